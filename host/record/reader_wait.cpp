#include "host/record/reader_wait.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "files/atomic_file.h"
#include "files/interrupt.h"

namespace host::record {

namespace {
// How long one wait lasts before the signal flag is looked at again.
constexpr int kWaitMs = 10;
}  // namespace

bool written_in_place(const std::string& target) {
    std::string destination;
    try {
        destination = files::follow_links(target);
    } catch (const std::runtime_error&) {
        return false;  // (a loop of links: the file's own making says so)
    }
    struct stat info {};
    return stat(destination.c_str(), &info) == 0 && !S_ISREG(info.st_mode) &&
           !S_ISDIR(info.st_mode);
}

ReaderWait::ReaderWait(const std::string& target) {
    const std::string destination = files::follow_links(target);
    // O_NONBLOCK: a pipe with no reader yet says ENXIO at once.
    while ((fd_ = open(destination.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
        if (errno != ENXIO && errno != EINTR) {
            throw std::runtime_error("cannot write " + target + ": " + std::strerror(errno));
        }
        files::check_interrupt();
        poll(nullptr, 0, kWaitMs);
    }
    files::check_interrupt();
}

ReaderWait::~ReaderWait() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

}  // namespace host::record
