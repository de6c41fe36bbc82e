// The advert program with --terminal: its options, over pipes as a door's
// socket would be, and in tmux, a real terminal, typed into.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../scratch.h"
#include "../start_program.h"
#include "vterm_screen.h"

namespace fs = std::filesystem;

namespace {

// Each text is 25 characters wide and stands after 27 blanks, on every second row from 10 to 22.
// The tests below compare whole rows, so the inner spacing counts as well.
const char* const kLines[] = {
    "Harbor Lights       (012)", "Velvet Static       (034)", "Night Owl Station   (056)",
    "Paper Lanterns      (078)", "Lunar Outpost       (091)", "Amber Meadow        (013)",
    "Iron Orchard        (035)"};

// A file that cannot be opened gives an empty string and no error. Callers that must tell a
// missing file from an empty one check for it themselves.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

using test::Scratch;

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// The arguments go through a shell, which is how '' in a test row becomes an empty argument. For
// the same reason the folder's path must hold no blanks. Both output files are overwritten at each
// run, so the outcome has to be read before the next one.
Outcome run_advert(const std::string& args, const std::string& folder) {
    const std::string out = folder + "/out", err = folder + "/err";
    const std::string command =
        std::string(ADVERT_BINARY) + " " + args + " </dev/null >" + out + " 2>" + err;
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
}

TEST_F(Scratch, OptionsThatDoNothingWithTheTerminalOrWithoutItAreRefused) {
    std::ofstream(at("door32.sys")) << "2\r\n5\r\nfast\r\n";
    std::ofstream(at("bad.sys")) << "2\r\n5\r\nfast\r\nBBS\r\n1\r\nA\r\nA\r\n1\r\n5\r\n1\r\n1\r\n";
    const struct {
        std::string args;
        int status;
        std::string says;
    } cases[] = {
        {"--terminal --screenshot " + at("a.png") + " --at 1",
         2, "--screenshot: only for a show that runs here outside the terminal, and --terminal plays"},
        {"--terminal --record " + at("a.gif"), 2, "--record: only for a show that runs here outside the terminal, and --terminal plays"},
        {"--terminal --headless --key-at 1", 2, "--headless: only for a show that runs here outside the terminal, and --terminal"},
        {"--terminal --fullscreen", 2, "--fullscreen: only for the window, and --terminal plays the show in the terminal"},
        {"--terminal --scale 2", 2, "--scale: only for the window, and --terminal"},
        {"--baud 9600", 2, "--baud: only for --terminal, and the show runs in the window"},
        {"--terminal-type ansi", 2, "--terminal-type: only for --terminal"},
        {"--door32 " + at("door32.sys"), 2, "--door32: only for --terminal"},
        {"--terminal --baud 299", 2, "--baud: 299 is out of range; bits a second from 300 to"},
        {"--terminal --baud 0x100", 2, "0x100 is not a decimal number"},
        {"--terminal --terminal-type vt52", 2, "--terminal-type: vt52 is not one of ansi, utf8, sixel"},
        {"--terminal --door32 " + at("door32.sys"), 2,
         at("door32.sys") + ":4: the file ends after 3 lines"},
        {"--terminal --door32 " + at("bad.sys"), 2,
         at("bad.sys") + ":3: \"fast\" is not the line speed in bits a second"},
        {"--terminal --door32 " + at("none.sys"), 2, at("none.sys") + ": cannot read the drop file"},
        {"--write-ansi ''", 2, "--write-ansi: a file name is expected"},
        {"--write-ansi " + at("no/such/folder/A.ANS"), 1, "advert: cannot write"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = run_advert(c.args, dir.string());
        EXPECT_EQ(outcome.status, c.status) << c.args << ": " << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1)
            << c.args << ": " << outcome.err;
        EXPECT_NE(outcome.err.find(c.says), std::string::npos) << c.args << ": " << outcome.err;
        EXPECT_EQ(outcome.out, "") << c.args;
    }
}

TEST_F(Scratch, ACallerWhoseTerminalShowsNoColoursIsOneLine) {
    std::ofstream(at("door32.sys"))
        << "2\r\n5\r\n38400\r\nBBS 1.0\r\n1\r\nAnn\r\nAnn\r\n10\r\n30\r\n0\r\n1\r\n";
    const struct {
        const char* term;
        std::string args;
        std::string says;  // empty: accepted, the show played
    } cases[] = {
        {"xterm", "--terminal --door32 " + at("door32.sys"),
         at("door32.sys") + " says the caller's terminal shows plain ASCII (emulation 0); the show needs ANSI\n"},
        {"dumb", "--terminal",
         "the terminal is TERM=dumb, which shows no colours; the show needs ANSI (--terminal-type chooses a type)\n"},
        {"unknown", "--terminal",
         "the terminal is TERM=unknown, which shows no colours; the show needs ANSI (--terminal-type chooses a "
         "type)\n"},
        {"dumb", "--terminal --terminal-type ansi", ""},
    };
    const char* term = std::getenv("TERM");
    const std::string kept = term != nullptr ? term : "";
    for (const auto& c : cases) {
        setenv("TERM", c.term, 1);
        const Outcome outcome = run_advert(c.args, dir.string());
        EXPECT_EQ(outcome.status, c.says.empty() ? 0 : 1) << c.term << " " << c.args;
        EXPECT_EQ(outcome.err, c.says.empty() ? "" : "advert: " + c.says) << c.term << " " << c.args;
    }
    if (term != nullptr) {
        setenv("TERM", kept.c_str(), 1);
    } else {
        unsetenv("TERM");
    }
}

// The program on two pipes, as a board hands a door its caller's socket.
class Piped {
public:
    explicit Piped(const std::vector<std::string>& args) {
        int in[2];
        int out[2];
        EXPECT_EQ(pipe(in), 0);
        EXPECT_EQ(pipe(out), 0);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[0]);
            close(in[1]);
            close(out[0]);
            close(out[1]);
            setenv("TERM", "xterm", 1);  // a terminal that shows colours, whatever runs the tests
            test::exec_program(ADVERT_BINARY, args);
        }
        close(in[0]);
        close(out[1]);
        to_ = in[1];
        from_ = out[0];
    }
    ~Piped() {
        if (to_ >= 0) {
            close(to_);
        }
        if (from_ >= 0) {
            close(from_);
        }
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // Reads what comes for the time given (or until the end of output).
    void read_for(std::chrono::milliseconds time) {
        // The end is fixed once and the time left worked out anew in each round, so a program that
        // writes all the time cannot stretch the wait.
        const auto until = std::chrono::steady_clock::now() + time;
        while (from_ >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return;
            }
            pollfd watch{from_, POLLIN, 0};
            // A timeout or an interrupted poll goes back to the loop's head, where the clock
            // decides whether to return.
            if (poll(&watch, 1, static_cast<int>(left.count())) <= 0) {
                continue;
            }
            char buffer[65536];
            const ssize_t got = read(from_, buffer, sizeof buffer);
            // Zero is the end of output and a negative value an error. Both close the pipe, and
            // from_ = -1 then tells the other methods that there is nothing more to read.
            if (got <= 0) {
                close(from_);
                from_ = -1;
                return;
            }
            output.append(buffer, static_cast<size_t>(got));
        }
    }
    void type(const std::string& keys) { EXPECT_EQ(write(to_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }
    // Closes the program's input alone. Its output can still be read, so a test can see whether it
    // wrote anything more.
    void hang_up() {
        close(to_);
        to_ = -1;
    }
    void stop_reading() {
        close(from_);
        from_ = -1;
    }
    void signal(int number) { kill(pid_, number); }
    // The exit status (128 + the signal when killed), waiting up to 30 s.
    int status() {
        // 3000 rounds of about 10 ms make the 30 seconds.
        for (int k = 0; k < 3000; ++k) {
            int raw = 0;
            if (waitpid(pid_, &raw, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            }
            // The output is read on while waiting. A pipe holds a limited amount, and a program
            // stuck in a write to a full one would not get as far as its exit.
            if (from_ >= 0) {
                read_for(std::chrono::milliseconds(10));
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        return -1;
    }

    std::string output;

private:
    pid_t pid_ = -1;
    int to_ = -1;
    int from_ = -1;
};

// Pen reset, line wrap on, cursor shown, screen cleared, cursor home. The clearing near the end is
// why a test that wants the picture has to cut this off first.
const std::string kRestore = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[2J\x1b[H";

TEST(TerminalProgram, OverPipesItAsksFallsBackToAnsiAndAKeyEndsIt) {
    Piped advert({"--terminal"});
    advert.read_for(std::chrono::milliseconds(4500));  // the lines have risen by 3.4 s
    advert.type("k");
    EXPECT_EQ(advert.status(), 0);
    const std::string& out = advert.output;
    EXPECT_EQ(out.rfind("\x1b[14t\x1b[16t\x1b[18t\x1b[c\x1b[>c", 0), 0u);  // it asked
    ASSERT_TRUE(out.ends_with(kRestore));
    EXPECT_EQ(out.find("\xE2\x96"), std::string::npos);  // code page 437: no UTF-8
    test::VtermScreen terminal(true);
    terminal.feed(std::string_view(out).substr(0, out.size() - kRestore.size()));
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(terminal.row_text(10 + 2 * k), std::string(27, ' ') + kLines[k]) << k;
    }
}

TEST(TerminalProgram, EveryEndOverPipes) {
    struct Case {
        const char* name;
        int end;  // 0: hang-up, 1: SIGTERM, 2: the reader goes, 3: SIGHUP
        int status;
        bool restored;
    };
    // A signal ends the door as it ends a recording: by the signal, once
    // the terminal is back; a line that breaks is a failure.
    const Case cases[] = {{"hang-up", 0, 0, true},
                          {"SIGTERM", 1, 128 + SIGTERM, true},
                          {"the caller's line breaks", 2, 1, false},
                          {"SIGHUP", 3, 128 + SIGHUP, true}};
    for (const Case& c : cases) {
        Piped advert({"--terminal", "--terminal-type", "ansi"});
        advert.read_for(std::chrono::milliseconds(1500));
        switch (c.end) {
            case 0: advert.hang_up(); break;
            case 1: advert.signal(SIGTERM); break;
            case 2: advert.stop_reading(); break;
            default: advert.signal(SIGHUP); break;
        }
        EXPECT_EQ(advert.status(), c.status) << c.name;  // no death by SIGPIPE
        if (c.end != 2) {
            EXPECT_EQ(advert.output.ends_with(kRestore), c.restored) << c.name;
        }
    }
}

TEST(TerminalProgram, TheShowsClockStartsWithTheProgramNotAfterTheQuestion) {
    // Nothing answers over pipes: the question waits its second, and the
    // show still ends --end-after's seconds after the start.
    const auto start = std::chrono::steady_clock::now();
    Piped advert({"--terminal", "--end-after", "6"});
    EXPECT_EQ(advert.status(), 0);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(took, 5.9);
    EXPECT_LT(took, 6.9);  // 7.04 s when the clock started after the question
    EXPECT_TRUE(advert.output.ends_with(kRestore));
}

// A terminal on a pty of its own: the program's standard output, its
// input the pty too or a pipe (as `cat | advert --terminal` in a
// terminal). The terminal answers each question it is asked as given.
struct PtyRun {
    int status = -1;
    std::string out;
    bool modes_back = false;   // the tty's modes and flags as they were
    bool echoed_cooked = false;  // the tty echoed before the program ran
};

PtyRun run_on_pty(const std::vector<std::string>& args, bool input_from_pipe,
                  const std::vector<std::pair<std::string, std::string>>& answers) {
    PtyRun run;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(grantpt(master), 0);
    EXPECT_EQ(unlockpt(master), 0);
    const int tty = open(ptsname(master), O_RDWR | O_NOCTTY);
    EXPECT_GE(tty, 0);
    const winsize window{30, 96, 0, 0};
    ioctl(tty, TIOCSWINSZ, &window);
    termios before{};
    EXPECT_EQ(tcgetattr(tty, &before), 0);
    run.echoed_cooked = (before.c_lflag & ECHO) != 0;
    int in[2];
    EXPECT_EQ(pipe(in), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(input_from_pipe ? in[0] : tty, 0);
        dup2(tty, 1);
        close(in[0]);
        close(in[1]);
        close(master);
        close(tty);
        setenv("LC_ALL", "C.UTF-8", 1);
        setenv("TERM", "xterm", 1);
        test::exec_program(ADVERT_BINARY, args);
    }
    close(in[0]);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int raw = 0;
    size_t asked = 0;  // how far the output has been looked through for questions
    bool ended = false;
    for (;;) {
        pollfd watch{master, POLLIN, 0};
        if (poll(&watch, 1, ended ? 50 : 20) > 0) {
            char buffer[65536];
            const ssize_t got = read(master, buffer, sizeof buffer);
            if (got > 0) {
                run.out.append(buffer, static_cast<size_t>(got));
                continue;
            }
        }
        if (ended || std::chrono::steady_clock::now() > until) {
            break;
        }
        // Each question answered once, in the order asked.
        for (size_t at = run.out.find("\x1b[", asked); at != std::string::npos && at < run.out.size();
             at = run.out.find("\x1b[", at + 1)) {
            for (const auto& [question, answer] : answers) {
                if (run.out.compare(at, question.size(), question) == 0) {
                    EXPECT_EQ(write(master, answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
                }
            }
            asked = at + 1;
        }
        ended = waitpid(pid, &raw, WNOHANG) == pid;
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &raw, 0);
    }
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    termios after{};
    EXPECT_EQ(tcgetattr(tty, &after), 0);
    run.modes_back = after.c_lflag == before.c_lflag && after.c_iflag == before.c_iflag &&
                     after.c_oflag == before.c_oflag && (fcntl(tty, F_GETFL) & O_NONBLOCK) == 0;
    close(in[1]);
    close(tty);
    close(master);
    return run;
}

const std::vector<std::pair<std::string, std::string>> kVtAnswers = {
    {"\x1b[c", "\x1b[?62;22c"}, {"\x1b[>c", "\x1b[>1;10;0c"}};

TEST(TerminalProgram, OutputToATtyAndInputFromAPipeAnswersAreNotEchoedAndTheModesComeBack) {
    const PtyRun run = run_on_pty({"--terminal", "--end-after", "4"}, true, kVtAnswers);
    EXPECT_TRUE(run.echoed_cooked);  // as a shell leaves it
    EXPECT_EQ(run.status, 0);
    // The answers were read, not echoed (as ^[[?62;22c or as they are).
    EXPECT_EQ(run.out.find("62;22c"), std::string::npos);
    // Read: a VT answered, the locale is UTF-8: utf8's half blocks.
    EXPECT_NE(run.out.find("\xE2\x96"), std::string::npos);
    EXPECT_TRUE(run.out.ends_with("\x1b[?1049l")) << "not put back";
    EXPECT_TRUE(run.modes_back);
}

// A terminal of 96 x 30 cells of 10 x 20 pixels that shows sixel: the
// picture scaled to it at 4:3 (773 x 580, a row kept free) and centred.
TEST(TerminalProgram, TheSixelPictureFitsATerminalThatSaysItsSize) {
    std::vector<std::pair<std::string, std::string>> answers = {
        {"\x1b[c", "\x1b[?63;1;2;4;6;9;15;22c"}, {"\x1b[>c", "\x1b[>41;380;0c"},
        {"\x1b[14t", "\x1b[4;600;960t"}, {"\x1b[16t", "\x1b[6;20;10t"}, {"\x1b[18t", "\x1b[8;30;96t"}};
    for (const bool asked : {true, false}) {
        std::vector<std::string> args = {"--terminal", "--end-after", "4"};
        if (!asked) {
            args.insert(args.end(), {"--terminal-type", "sixel"});
        }
        const PtyRun run = run_on_pty(args, false, answers);
        EXPECT_EQ(run.status, 0) << asked;
        EXPECT_TRUE(run.modes_back) << asked;
        const size_t start = run.out.find("\x1b[1;10H\x1bP");
        ASSERT_NE(start, std::string::npos) << asked << ": no picture at row 1, column 10";
        const size_t end = run.out.find("\x1b\\", start);
        ASSERT_NE(end, std::string::npos) << asked;
        char folder[] = "/tmp/advert-pty-sixel-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        const std::string six = std::string(folder) + "/picture.six";
        std::ofstream(six, std::ios::binary) << run.out.substr(start + 7, end + 2 - start - 7);
        const std::string size_file = std::string(folder) + "/size";
        const std::string command = "identify -format %wx%h " + six + " > " + size_file;
        EXPECT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(slurp(size_file), "773x580") << asked;
        fs::remove_all(folder);
    }
}

// tmux: a terminal of 80 x 25 on a server of the test's own.
class Tmux {
public:
    // A socket name with the process number gives the test its own server. kill-server in the
    // destructor then ends nobody else's sessions.
    Tmux() : socket_("advert-test-" + std::to_string(getpid())) {}
    ~Tmux() { run("kill-server"); }

    std::string run(const std::string& args) {
        const std::string command = "tmux -L " + socket_ + " " + args + " 2>/dev/null";
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            size_t got = 0;
            while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
                out.append(buffer, got);
            }
            pclose(pipe);
        }
        return out;
    }
    std::string value(const std::string& format) {
        std::string out = run("display-message -p -t advert '" + format + "'");
        while (!out.empty() && out.back() == '\n') {
            out.pop_back();
        }
        return out;
    }
    std::vector<std::string> screen() {
        std::vector<std::string> rows;
        std::istringstream in(run("capture-pane -p -t advert"));
        for (std::string row; std::getline(in, row);) {
            rows.push_back(row);
        }
        // A capture that fails gives no rows at all. Filling up to 25 keeps the fixed row numbers
        // used by the test within the vector.
        rows.resize(25);
        return rows;
    }
    // Waits up to 20 s for the condition.
    template <typename Condition>
    // Waits for the condition, bounded generously (a minute) for a loaded
    // machine of two cores.
    bool wait_for(Condition condition) {
        // 1200 rounds with 50 ms between them make the minute; the time the condition itself takes
        // comes on top.
        for (int k = 0; k < 1200; ++k) {
            if (condition()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

private:
    std::string socket_;
};

std::string joined(const std::vector<std::string>& rows) {
    std::string text;
    for (const std::string& row : rows) {
        text += row + '\n';
    }
    return text;
}

TEST_F(Scratch, InTmuxTheLinesAreTextAKeyEndsItAndTheTerminalComesBack) {
    struct Case {
        const char* name;
        std::string args;
        std::string keys;  // what ends it
        const char* status;
    };
    const Case cases[] = {
        {"utf8, a key", "--terminal --terminal-type utf8", "x", "0\n"},
        {"asked (tmux answers, the locale is UTF-8: utf8), Ctrl+C", "--terminal", "C-c", "130\n"},
    };
    for (const Case& c : cases) {
        Tmux tmux;
        // A shell keeps the tty: its modes before and after, and the status
        // (the shell itself ignores Ctrl+C, so that it outlives the show).
        const std::string before = at("before");
        const std::string after = at("after");
        tmux.run("-f /dev/null new-session -d -s advert -x 80 -y 25 \"sh -c 'trap \\\"\\\" INT; stty -g > " + before +
                 "; LC_ALL=C.UTF-8 " + ADVERT_BINARY + " " + c.args + "; echo \\$? > " + at("status") +
                 "; stty -g > " + after + "; exec sleep 60'\"");
        // Every line as text in its row. Once they stand the fireworks may
        // pass over a row at the moment of a capture (a slow machine's
        // captures come late), so each is looked for until it is seen.
        std::vector<std::string> rows;
        bool seen[7] = {};
        const bool risen = tmux.wait_for([&] {
            rows = tmux.screen();
            bool all = true;
            for (int k = 0; k < 7; ++k) {
                seen[k] = seen[k] || rows[static_cast<size_t>(10 + 2 * k)] == std::string(27, ' ') + kLines[k];
                all = all && seen[k];
            }
            return all;
        });
        for (int k = 0; k < 7; ++k) {
            EXPECT_TRUE(seen[k]) << c.name << ": never seen as text: " << kLines[k] << "; its row: "
                                 << rows[static_cast<size_t>(10 + 2 * k)];
        }
        ASSERT_TRUE(risen) << c.name << ": the screen:\n" << joined(rows);
        // The logo in UTF-8 half blocks above them.
        int blocks = 0;
        for (int r = 0; r < 9; ++r) {
            for (size_t at = rows[static_cast<size_t>(r)].find("\xE2\x96"); at != std::string::npos;
                 at = rows[static_cast<size_t>(r)].find("\xE2\x96", at + 1)) {
                ++blocks;
            }
        }
        EXPECT_GT(blocks, 50) << c.name;
        EXPECT_EQ(tmux.value("#{cursor_flag}"), "0") << c.name;
        tmux.run("send-keys -t advert " + c.keys);
        ASSERT_TRUE(tmux.wait_for([&] { return fs::exists(after) && !slurp(after).empty(); }))
            << c.name << ": no end after the key; the screen:\n" << joined(tmux.screen());
        EXPECT_EQ(slurp(at("status")), c.status) << c.name;
        EXPECT_EQ(tmux.value("#{cursor_flag}"), "1") << c.name;
        EXPECT_EQ(tmux.value("#{alternate_on}"), "0") << c.name;
        const std::string modes = slurp(after);
        fs::remove(after);
        EXPECT_EQ(modes, slurp(before)) << c.name << ": the tty's modes are not as they were";
    }
}

}  // namespace
