// The door with a caller who stays connected and reads nothing: a socket
// pair with small buffers whose other end is never read. Every end comes
// on time all the same (the moment of the end and 2 s at most), with the
// statuses a board sees; and, in the slow label, thirty callers on
// loopback TCP of whom a third read, a third stall and a third hang up.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../start_program.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void small_buffers(int fd) {
    const int size = 4096;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

// A door: the program started on `line` (its standard input, and its
// output unless `out` is given), standard error into a file.
class Door {
public:
    Door(const std::vector<std::string>& args, int line, int out, const std::string& errors)
        : errors_(errors) {
        started_ = Clock::now();
        pid_ = fork();
        if (pid_ == 0) {
            const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err < 0 || dup2(line, 0) < 0 || dup2(out >= 0 ? out : line, 1) < 0 || dup2(err, 2) < 0) {
                _exit(126);
            }
            for (int fd = 3; fd < 1024; ++fd) {
                close(fd);  // the other callers' sockets are none of its own
            }
            test::exec_program(ADVERT_BINARY, args);
        }
    }
    ~Door() {
        if (running()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Door(const Door&) = delete;
    Door& operator=(const Door&) = delete;

    // Looks whether it has ended; its status is 128 + the signal when a
    // signal ended it.
    bool running() {
        if (status_ != -1) {
            return false;
        }
        int raw = 0;
        if (waitpid(pid_, &raw, WNOHANG) != pid_) {
            return true;
        }
        ended_ = Clock::now();
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        return false;
    }
    void signal(int number) const { kill(pid_, number); }
    double seconds() const { return std::chrono::duration<double>(ended_ - started_).count(); }
    double since_start() const { return std::chrono::duration<double>(Clock::now() - started_).count(); }
    int status() const { return status_; }
    std::string errors() const { return slurp(errors_); }

private:
    pid_t pid_ = -1;
    std::string errors_;
    Clock::time_point started_;
    Clock::time_point ended_;
    int status_ = -1;
};

// Waits until every door has ended or `limit` seconds have passed, doing
// each of `actions` at its moment (seconds from the start); the doors
// still running then are killed (their status stays -1).
struct Action {
    double at;
    std::function<void()> act;
    bool done = false;
};
void wait_for_doors(std::vector<Door*> doors, std::vector<Action> actions, double limit) {
    const Clock::time_point start = Clock::now();
    for (;;) {
        const double now = std::chrono::duration<double>(Clock::now() - start).count();
        for (Action& action : actions) {
            if (!action.done && now >= action.at) {
                action.act();
                action.done = true;
            }
        }
        bool any = false;
        for (Door* door : doors) {
            any = door->running() || any;
        }
        if (!any || now > limit) {
            return;
        }
        std::this_thread::sleep_for(milliseconds(10));
    }
}

class StalledCaller : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("advert-stalled-" + std::to_string(getpid()) + "-" +
                                           std::string(GetParam()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string at(const std::string& name) const { return (dir / name).string(); }
    fs::path dir;
};

TEST_P(StalledCaller, EveryEndComesOnTimeWithItsStatus) {
    // Time left 0 minutes: the show ends as soon as a key would.
    std::ofstream(at("door32.sys")) << "2\r\n5\r\n0\r\nBBS 1.0\r\n1\r\nAnn\r\nAnn\r\n10\r\n0\r\n1\r\n1\r\n";
    struct End {
        const char* name;
        std::vector<std::string> args;
        double moment;  // seconds from the start: what ends it
        int status;
        int signal = 0;       // sent at the moment
        bool key = false;     // typed at the moment
        bool hang_up = false; // the caller's end of input at the moment
        bool broken = false;  // the output is a pipe nobody reads
    };
    const std::vector<End> ends = {
        {"--end-after 6", {"--end-after", "6"}, 6, 0},
        {"SIGTERM", {}, 3, 128 + SIGTERM, SIGTERM},
        {"SIGHUP", {}, 3, 128 + SIGHUP, SIGHUP},
        {"SIGINT", {}, 3, 128 + SIGINT, SIGINT},
        {"a key in the fireworks", {}, 5, 0, 0, true},
        {"end of input", {}, 3, 0, 0, false, true},
        // A key at once waits for the fireworks, which begin at 3.4 s.
        {"the drop file's time left", {"--door32", at("door32.sys")}, 3.5, 0},
        {"a failed write", {}, 0, 1, 0, false, false, true},
    };
    struct Caller {
        int peer = -1;
        int line = -1;
        int broken[2] = {-1, -1};
        std::unique_ptr<Door> door;
    };
    std::vector<Caller> callers(ends.size());
    std::vector<Door*> doors;
    std::vector<Action> actions;
    for (size_t k = 0; k < ends.size(); ++k) {
        const End& end = ends[k];
        Caller& caller = callers[k];
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        small_buffers(pair[0]);
        small_buffers(pair[1]);
        caller.peer = pair[0];
        caller.line = pair[1];
        if (end.broken) {
            ASSERT_EQ(pipe(caller.broken), 0);
            close(caller.broken[0]);
        }
        std::vector<std::string> args = {"--terminal", "--terminal-type", GetParam()};
        args.insert(args.end(), end.args.begin(), end.args.end());
        caller.door = std::make_unique<Door>(args, caller.line, caller.broken[1],
                                             at("errors" + std::to_string(k)));
        doors.push_back(caller.door.get());
        Door* door = caller.door.get();
        const int peer = caller.peer;
        if (end.signal != 0) {
            actions.push_back({end.moment, [door, &end] { door->signal(end.signal); }});
        }
        if (end.key) {
            actions.push_back({end.moment, [peer] { EXPECT_EQ(write(peer, "k", 1), 1); }});
        }
        if (end.hang_up) {
            actions.push_back({end.moment, [peer] { shutdown(peer, SHUT_WR); }});
        }
    }
    wait_for_doors(doors, actions, 15);
    for (size_t k = 0; k < ends.size(); ++k) {
        const End& end = ends[k];
        Door& door = *callers[k].door;
        EXPECT_EQ(door.status(), end.status) << GetParam() << ", " << end.name << ": " << door.errors();
        EXPECT_LE(door.seconds(), end.moment + 2.0) << GetParam() << ", " << end.name;
        const std::string errors = door.errors();
        if (end.broken) {
            EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << end.name << ": " << errors;
            EXPECT_NE(errors.find("advert: the show cannot be written to the caller's line: Broken pipe"),
                      std::string::npos)
                << errors;
        } else {
            EXPECT_EQ(errors, "") << GetParam() << ", " << end.name;
        }
        close(callers[k].peer);
        close(callers[k].line);
        if (callers[k].broken[1] >= 0) {
            close(callers[k].broken[1]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Types, StalledCaller, ::testing::Values("ansi", "utf8", "sixel"));

// Thirty callers over loopback TCP, as inetd hands a door its connection:
// a third read all, a third read nothing, a third hang up at 2 s.
TEST(ManyCallers, ThirtyDoorsOnLoopbackAllEndOnTimeAndNoneIsLeft) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 64), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string errors =
        (fs::temp_directory_path() / ("advert-callers-" + std::to_string(getpid()))).string();
    constexpr int kCallers = 30;
    constexpr double kEnd = 6;  // --end-after
    const char* const types[] = {"ansi", "utf8", "sixel"};
    std::vector<int> clients;
    std::vector<std::unique_ptr<Door>> doors;
    for (int k = 0; k < kCallers; ++k) {
        const int client = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(client, 0);
        if (k % 3 == 1) {
            small_buffers(client);  // a stalled caller takes little
        }
        ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        const int line = accept(listener, nullptr, nullptr);
        ASSERT_GE(line, 0);
        clients.push_back(client);
        doors.push_back(std::make_unique<Door>(
            std::vector<std::string>{"--terminal", "--terminal-type", types[k % 3 == 1 ? k / 3 % 3 : k % 3],
                                     "--end-after", "6"},
            line, -1, errors + "-" + std::to_string(k)));
        close(line);
    }
    close(listener);
    // The readers read all the while; the third who hang up do at 2 s.
    std::vector<Door*> all;
    for (auto& door : doors) {
        all.push_back(door.get());
    }
    std::vector<Action> actions;
    for (int k = 2; k < kCallers; k += 3) {
        const int client = clients[static_cast<size_t>(k)];
        actions.push_back({2.0, [client] { close(client); }});
    }
    for (double t = 0.05; t < 12; t += 0.05) {
        actions.push_back({t, [&clients] {
                               char buffer[65536];
                               for (size_t k = 0; k < clients.size(); k += 3) {
                                   while (recv(clients[k], buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
                                   }
                               }
                           }});
    }
    wait_for_doors(all, actions, kEnd + 6);
    for (int k = 0; k < kCallers; ++k) {
        Door& door = *doors[static_cast<size_t>(k)];
        const char* kind = k % 3 == 0 ? "reading" : k % 3 == 1 ? "stalled" : "hung up";
        EXPECT_NE(door.status(), -1) << "caller " << k << " (" << kind << ") still running";
        // A hang-up ends the door at once (at 2 s: its output may fail first).
        EXPECT_LE(door.seconds(), (k % 3 == 2 ? 2.0 : kEnd) + 3.0) << "caller " << k << " (" << kind << ")";
        if (k % 3 != 2) {
            EXPECT_EQ(door.status(), 0) << "caller " << k << " (" << kind << "): " << door.errors();
        }
        fs::remove(errors + "-" + std::to_string(k));
        if (k % 3 != 2) {
            close(clients[static_cast<size_t>(k)]);
        }
    }
    doors.clear();  // any left running are killed and reaped
}

}  // namespace
