#include "app/window_module.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <vector>

namespace app {

namespace {

using RunWindow = int (*)(const show_pc::Settings*, const host::WindowOptions*);

constexpr const char* kModuleName = "advert-window.so";

// The folder of the running program, with its links followed.
std::string program_folder() {
    std::vector<char> path(4096);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0) {
            return ".";
        }
        if (static_cast<size_t>(length) < path.size()) {
            const std::string program(path.data(), static_cast<size_t>(length));
            const size_t slash = program.find_last_of('/');
            return slash == std::string::npos ? "." : program.substr(0, slash);
        }
        path.resize(path.size() * 2);
    }
}

bool exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::string window_module_path() {
    const std::string folder = program_folder();
    const std::string beside = folder + "/" + kModuleName;
    if (exists(beside)) {
        return beside;
    }
    return folder + "/" + ADVERT_WINDOW_MODULE_FROM_PROGRAM + "/" + kModuleName;
}

int run_window_module(const show_pc::Settings& show, const host::WindowOptions& options) {
    const std::string path = window_module_path();
    // Kept loaded to the end: SDL's threads and handlers may outlive the
    // call.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::cerr << "advert: cannot open a window: " << dlerror() << '\n';
        return 1;
    }
    auto run = reinterpret_cast<RunWindow>(dlsym(module, "advert_run_window"));
    if (run == nullptr) {
        std::cerr << "advert: cannot open a window: " << path << " has no advert_run_window\n";
        return 1;
    }
    return run(&show, &options);
}

}  // namespace app
