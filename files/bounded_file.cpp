/*
 * Opens the path once and judges the open descriptor rather than the name, so what fstat looked at
 * is what is read. The content is then gathered in chunks until read returns 0 or the bound is
 * passed. Each refusal leaves as a BoundedFileError, and Closer closes the descriptor on that way
 * out as on the normal one.
 */
#include "files/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace files {

namespace {

// Closes the file however the reading ends.
struct Closer {
    int fd;
    ~Closer() { close(fd); }
};

[[noreturn]] void fail(BoundedFileError::Fault fault, const char* reason = "") {
    throw BoundedFileError(fault, reason);
}

}  // namespace

std::string read_bounded_file(const std::string& path, size_t most, bool files_only) {
    using Fault = BoundedFileError::Fault;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | (files_only ? O_NONBLOCK : 0));
    if (fd < 0) {
        fail(Fault::cannot_read, std::strerror(errno));
    }
    const Closer closer{fd};
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        fail(Fault::cannot_read, std::strerror(errno));
    }
    if (S_ISDIR(info.st_mode)) {
        fail(Fault::folder);
    }
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
        fail(Fault::device);
    }
    if (files_only && !S_ISREG(info.st_mode)) {
        fail(Fault::not_a_file);
    }
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(Fault::cannot_read, std::strerror(errno));
        }
        if (got == 0) {
            return bytes;
        }
        bytes.append(buffer, static_cast<size_t>(got));
        // Tested after the append, so exactly `most` bytes still pass: with a bound of 10, a file
        // of 11 is refused.
        if (bytes.size() > most) {
            fail(Fault::too_long);
        }
    }
}

}  // namespace files
