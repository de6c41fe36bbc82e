/*
 * Reads a whole file into a string under a size bound, reporting failures as an AdvertFileError
 * that begins with the path. The file is opened before it is examined, so the type checks apply to
 * the very file that is read, and Closer releases the descriptor on return and on throw.
 */
#include "maker/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "maker/boards_file.h"

namespace maker {

namespace {

// Closes the file however the reading ends.
struct Closer {
    int fd;
    ~Closer() { close(fd); }
};

}  // namespace

std::string read_input_file(const std::string& path, size_t most, const std::string& kind,
                            const std::string& too_long) {
    // Not O_NONBLOCK: a pipe (--boards <(...)) is read as its writer writes.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw AdvertFileError(path + ": cannot be read: " + std::strerror(errno));
    }
    // Made only once the open has succeeded, so it holds a valid descriptor.
    const Closer closer{fd};
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        throw AdvertFileError(path + ": cannot be read: " + std::strerror(errno));
    }
    if (S_ISDIR(info.st_mode)) {
        throw AdvertFileError(path + ": is a directory; " + kind);
    }
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
        throw AdvertFileError(path + ": is a device; " + kind);
    }
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0) {
            // A signal came before any byte was read, so trying again loses nothing.
            if (errno == EINTR) {
                continue;
            }
            throw AdvertFileError(path + ": cannot be read: " + std::strerror(errno));
        }
        if (got == 0) {
            return bytes;
        }
        bytes.append(buffer, static_cast<size_t>(got));
        // Exactly `most` bytes pass; testing after each append holds at most one buffer beyond the
        // bound.
        if (bytes.size() > most) {
            throw AdvertFileError(path + ": longer than " + std::to_string(most) + " bytes; " +
                                  too_long);
        }
    }
}

}  // namespace maker
