// What the front door's tests share: a scratch folder and the programs run
// in it.
#ifndef ADVERT_TESTS_APP_APP_SUPPORT_H
#define ADVERT_TESTS_APP_APP_SUPPORT_H

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace app_test {

namespace fs = std::filesystem;

// Gives each test a directory of its own and runs shell commands inside it, handing back exit
// status and both output streams as plain values. A Folder must outlive the runs and reads that
// use its path, because its destructor deletes the whole tree.
struct Folder {
    fs::path path;
    Folder() {
        static int count = 0;
        // The process id keeps parallel test processes apart and the counter keeps folders within
        // one process apart: process 4242 gets advert-app-4242-0, then advert-app-4242-1.
        path = fs::temp_directory_path() / ("advert-app-" + std::to_string(getpid()) + "-" + std::to_string(count++));
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    std::string file(const std::string& name) const { return (path / name).string(); }
};

inline std::string bytes_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_text(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Every name under the folder, relative to it.
inline std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Directories are listed as well as files, so an empty one left behind shows up too.
        names.insert(fs::relative(entry.path(), folder).string());
    }
    return names;
}

struct Ran {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs PROGRAM ARGS in the folder, standard input closed.
inline Ran run_in(const Folder& folder, const std::string& program, const std::string& args) {
    // The captured output lies outside the folder, so listings of the folder hold no trace of it.
    const fs::path scratch = fs::temp_directory_path() / ("advert-app-out-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    const std::string command = "cd '" + folder.path.string() + "' && " + program + " " + args + " </dev/null >" +
                                (scratch / "out").string() + " 2>" + (scratch / "err").string();
    const int raw = std::system(command.c_str());
    // Both files are read here, before the scratch folder goes.
    Ran ran{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, bytes_of(scratch / "out"), bytes_of(scratch / "err")};
    fs::remove_all(scratch);
    return ran;
}

inline Ran run_advert(const Folder& folder, const std::string& args) {
    return run_in(folder, ADVERT_BINARY, args);
}

}  // namespace app_test

#endif
