/*
 * Writes go to a temporary file in the target's own folder, which commit renames over the target;
 * sharing a folder keeps the rename within one file system. An empty temporary name marks a target
 * written in place, and both commit and the destructor go by it.
 */
#include "host/atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace host {

Beside create_beside(const std::string& target) {
    struct stat existing {};
    if (stat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        return {};
    }
    std::string pattern = target + ".partial-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        throw std::runtime_error("cannot write " + target + ": " + std::strerror(errno));
    }
    // mkstemp makes the file private; give it the mode a new file would get.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, static_cast<mode_t>(0666 & ~mask));
    return {fd, name.data()};
}

AtomicFile::AtomicFile(std::string target) : target_(std::move(target)) {
    const Beside beside = create_beside(target_);
    if (beside.fd < 0) {
        stream_ = std::fopen(target_.c_str(), "wb");
        if (stream_ == nullptr) {
            fail(std::strerror(errno));
        }
        return;
    }
    temporary_ = beside.name;
    stream_ = fdopen(beside.fd, "wb");
    if (stream_ == nullptr) {
        // The destructor does not run for a constructor that throws, so the descriptor and the
        // file are cleaned up here; errno is kept first because close may change it.
        const int error = errno;
        close(beside.fd);
        std::remove(temporary_.c_str());
        fail(std::strerror(error));
    }
}

AtomicFile::~AtomicFile() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
    }
    if (!temporary_.empty()) {
        std::remove(temporary_.c_str());
    }
}

void AtomicFile::fail(const std::string& why) const {
    throw std::runtime_error("cannot write " + target_ + ": " + why);
}

void AtomicFile::commit() {
    // The data is synchronised before the rename, so that the target's name does not come to stand
    // for contents still unwritten. In-place targets skip fsync, which pipes refuse.
    const bool flushed =
        std::fflush(stream_) == 0 && (temporary_.empty() || fsync(fileno(stream_)) == 0);
    const int error = errno;
    const bool closed = std::fclose(stream_) == 0;
    // Keeps the destructor from closing the stream twice; after this, stream() returns null and
    // commit must not be called again.
    stream_ = nullptr;
    if (!flushed || !closed) {
        fail(std::strerror(flushed ? errno : error));
    }
    if (temporary_.empty()) {
        return;  // written in place
    }
    // If this fails, the temporary name is still set and the destructor removes the file.
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        fail(std::strerror(errno));
    }
    temporary_.clear();
}

}  // namespace host
