// Starting a program for the tests and the benchmarks, the one way: its
// arguments and environment as C strings, its standard streams, and
// posix_spawnp (or, where it must be limited or moved first, fork).
#ifndef ADVERT_TESTS_START_PROGRAM_H
#define ADVERT_TESTS_START_PROGRAM_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

extern char** environ;

namespace test {

// The strings as a null-terminated array, for exec and posix_spawn; valid
// while the strings are.
inline std::vector<char*> c_strings(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) {
        out.push_back(s.data());
    }
    out.push_back(nullptr);
    return out;
}

// In a forked child whose streams are set: runs the binary with the
// arguments, or ends the child with 127 when it cannot be run.
[[noreturn]] inline void exec_program(const std::string& binary, const std::vector<std::string>& args) {
    std::vector<std::string> all = {binary};
    all.insert(all.end(), args.begin(), args.end());
    const std::vector<char*> argv = c_strings(all);
    execv(binary.c_str(), argv.data());
    _exit(127);
}

// This process's environment.
inline std::vector<std::string> own_environment() {
    std::vector<std::string> out;
    for (char** e = environ; *e != nullptr; ++e) {
        out.push_back(*e);
    }
    return out;
}

// One standard stream of a started program: a file opened for it (an
// output is made or emptied), a descriptor of this process, or neither:
// this process's own.
struct Stream {
    std::string file;
    int fd = -1;
};
inline const Stream kNowhere{"/dev/null"};

struct Streams {
    Stream in, out, err;
    std::vector<int> close;  // descriptors the program does not keep
};

// Starts args[0] (searched on PATH when it has no slash) with the streams
// and the environment. Returns 0 and sets pid, or posix_spawn's error.
inline int spawn_program(pid_t& pid, std::vector<std::string> args, const Streams& streams,
                         std::vector<std::string> environment = own_environment()) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const Stream* each[3] = {&streams.in, &streams.out, &streams.err};
    for (int fd = 0; fd < 3; ++fd) {
        if (!each[fd]->file.empty()) {
            posix_spawn_file_actions_addopen(&actions, fd, each[fd]->file.c_str(),
                                             fd == 0 ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC, 0644);
        } else if (each[fd]->fd >= 0) {
            posix_spawn_file_actions_adddup2(&actions, each[fd]->fd, fd);
        }
    }
    for (const int fd : streams.close) {
        posix_spawn_file_actions_addclose(&actions, fd);
    }
    const std::vector<char*> argv = c_strings(args);
    const std::vector<char*> envp = c_strings(environment);
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed;
}

// Starts a program of the build with no standard input, standard output
// thrown away and standard error into a file, as the tests of the writers
// and of the recorder run advert.

// How the program is started, besides its arguments.
struct Launch {
    std::string path;              // replaces PATH when not empty
    uint64_t file_size_limit = 0;  // above 0: RLIMIT_FSIZE in bytes (ulimit -f), for its children too
    std::string directory;         // its working directory when not empty
};

// The child's pid; the child ends with 126 when its set-up fails and 127
// when the program cannot be run.
inline pid_t start_program(const std::string& binary, const std::vector<std::string>& args,
                           const std::string& errors_file, const Launch& launch) {
    std::vector<std::string> all = {binary};
    all.insert(all.end(), args.begin(), args.end());
    const std::vector<char*> argv = c_strings(all);
    std::vector<std::string> env_strings;
    for (std::string& e : own_environment()) {
        if (!launch.path.empty() && e.rfind("PATH=", 0) == 0) {
            continue;
        }
        env_strings.push_back(std::move(e));
    }
    if (!launch.path.empty()) {
        env_strings.push_back("PATH=" + launch.path);
    }
    const std::vector<char*> envp = c_strings(env_strings);
    const pid_t child = fork();
    if (child == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open("/dev/null", O_WRONLY);
        const int err = open(errors_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0) {
            _exit(126);
        }
        if (launch.file_size_limit > 0) {
            const rlimit limit{launch.file_size_limit, launch.file_size_limit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                _exit(126);
            }
        }
        if (!launch.directory.empty() && chdir(launch.directory.c_str()) != 0) {
            _exit(126);
        }
        execve(binary.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    return child;
}

}  // namespace test

#endif
