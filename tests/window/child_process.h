// Child processes for the window's tests and benchmark: starting a program
// with its own environment and output files, waiting for it with a time
// limit, and a virtual X server of its own.
#ifndef ADVERT_TESTS_WINDOW_CHILD_PROCESS_H
#define ADVERT_TESTS_WINDOW_CHILD_PROCESS_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../start_program.h"

namespace child {

using Clock = std::chrono::steady_clock;

// Starts a program; standard input from /dev/null, standard output and
// error into files (or /dev/null).
inline pid_t spawn(const std::vector<std::string>& args,
                   const std::vector<std::string>& environment,
                   const std::string& out = "/dev/null", const std::string& err = "/dev/null") {
    pid_t pid = -1;
    const int failed =
        test::spawn_program(pid, args, {test::kNowhere, {out}, {err}, {}}, environment);
    if (failed != 0) {
        throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(failed));
    }
    return pid;
}

// This process's environment without the display and the window's hooks,
// with the given entries added.
inline std::vector<std::string> environment_without_display(
    const std::vector<std::string>& extra = {}) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (text.rfind("DISPLAY=", 0) == 0 || text.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
            text.rfind("SDL_VIDEODRIVER=", 0) == 0 || text.rfind("ADVERT_WINDOW_", 0) == 0) {
            continue;
        }
        result.push_back(text);
    }
    result.insert(result.end(), extra.begin(), extra.end());
    return result;
}

// The exit status of a child (128 + signal when killed), once it has ended.
inline std::optional<int> wait_exit(pid_t pid, Clock::duration timeout) {
    const Clock::time_point until = Clock::now() + timeout;
    for (;;) {
        int raw = 0;
        const pid_t done = waitpid(pid, &raw, WNOHANG);
        if (done == pid) {
            return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        }
        if (done < 0 || Clock::now() >= until) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// Sends the signal and waits up to five seconds, then kills.
inline void stop(pid_t pid, int signal_number) {
    kill(pid, signal_number);
    if (!wait_exit(pid, std::chrono::seconds(5))) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

// A virtual X server of its own: Xvfb picks a free display number and
// writes it to a pipe.
class XvfbServer {
public:
    XvfbServer() {
        int fds[2];
        if (pipe(fds) != 0) {
            throw std::runtime_error("no pipe");
        }
        pid_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                      "1280x1024x24", "-nolisten", "tcp", "-noreset"},
                     environment_without_display());
        close(fds[1]);
        std::string number;
        pollfd wait_for{fds[0], POLLIN, 0};
        const Clock::time_point until = Clock::now() + std::chrono::seconds(20);
        while (number.find('\n') == std::string::npos && Clock::now() < until) {
            if (poll(&wait_for, 1, 100) > 0) {
                char buffer[32];
                const ssize_t got = read(fds[0], buffer, sizeof buffer);
                if (got <= 0) {
                    break;
                }
                number.append(buffer, static_cast<size_t>(got));
            }
        }
        close(fds[0]);
        if (number.find('\n') == std::string::npos) {
            stop(pid_, SIGKILL);
            throw std::runtime_error("Xvfb did not start");
        }
        name_ = ":" + number.substr(0, number.find('\n'));
    }
    ~XvfbServer() { stop(pid_, SIGTERM); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& name() const { return name_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace child

#endif
