/*
 * Finds a shared object from the place of the running program instead of the working directory,
 * loads it and returns the address of one of its symbols. The program's folder is worked out again
 * on each lookup and nothing is cached here.
 */
#include "files/module.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace files {

namespace {

// The folder of the running program, with its links followed.
std::string program_folder() {
    std::vector<char> path(4096);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0) {
            return ".";
        }
        // readlink cuts a long path short without an error and adds no terminating zero. A result
        // that fills all 4096 bytes may be cut, so the buffer is doubled and the link read again.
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

std::string module_path(const std::string& name) {
    const std::string folder = program_folder();
    const std::string beside = folder + "/" + name;
    if (exists(beside)) {
        return beside;
    }
    // Not checked for existence: dlopen reports a missing file, with its path in the message.
    return folder + "/" + ADVERT_MODULES_FROM_PROGRAM + "/" + name;
}

void* module_entry(const std::string& name, const char* entry) {
    const std::string path = module_path(name);
    // Kept loaded to the end: what it made (threads, handlers) may outlive
    // the call.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        throw std::runtime_error(dlerror());
    }
    // RTLD_NOW above resolves the module's functions at load, so an unresolved one fails there
    // with a message and not in the middle of a later call.
    void* found = dlsym(module, entry);
    if (found == nullptr) {
        throw std::runtime_error(path + " has no " + entry);
    }
    return found;
}

}  // namespace files
