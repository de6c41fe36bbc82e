// Starts a program of the build with no standard input, standard output
// thrown away and standard error into a file, as the tests of the writers
// and of the recorder run advert.
#ifndef ADVERT_TESTS_START_PROGRAM_H
#define ADVERT_TESTS_START_PROGRAM_H

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

extern char** environ;

namespace test {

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
    std::vector<char*> argv;
    for (std::string& arg : all) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> env_strings;
    for (char** e = environ; *e != nullptr; ++e) {
        if (!launch.path.empty() && std::string(*e).rfind("PATH=", 0) == 0) {
            continue;
        }
        env_strings.push_back(*e);
    }
    if (!launch.path.empty()) {
        env_strings.push_back("PATH=" + launch.path);
    }
    std::vector<char*> envp;
    for (std::string& e : env_strings) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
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
