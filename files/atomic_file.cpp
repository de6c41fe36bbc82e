#include "files/atomic_file.h"

#include <fcntl.h>
#include <poll.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "files/interrupt.h"

namespace files {

namespace {

constexpr char kSuffix[] = ".partial-XXXXXX";
constexpr size_t kSuffixLength = sizeof kSuffix - 1;
constexpr int kMaxLinks = 40;  // as the kernel follows at most

[[noreturn]] void cannot_write(const std::string& target, int error) {
    throw std::runtime_error("cannot write " + target + ": " + std::strerror(error));
}

std::string directory_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return std::string();
    }
    return path.substr(0, slash + 1);  // with its slash; "/" for the root
}

// The longest name the directory holds (NAME_MAX where it does not say).
size_t longest_name(const std::string& directory) {
    const long limit = pathconf(directory.empty() ? "." : directory.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<size_t>(limit) : size_t{NAME_MAX};
}

// The name's first bytes, at most `room` of them, not ending inside a UTF-8
// character.
std::string shortened(const std::string& name, size_t room) {
    if (name.size() <= room) {
        return name;
    }
    size_t end = room;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) {
        --end;  // name[end] continues a character: cut before that character
    }
    return name.substr(0, end);
}

}  // namespace

std::string follow_links(const std::string& path) {
    std::string at = path;
    for (int k = 0; k < kMaxLinks; ++k) {
        struct stat info {};
        if (lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return at;
        }
        std::vector<char> link(static_cast<size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
        const ssize_t length = readlink(at.c_str(), link.data(), link.size());
        if (length < 0 || static_cast<size_t>(length) >= link.size()) {
            return at;  // changed under us: let the open say what is wrong
        }
        const std::string leads_to(link.data(), static_cast<size_t>(length));
        const std::string next = !leads_to.empty() && leads_to.front() == '/'
                                     ? leads_to
                                     : directory_of(at) + leads_to;
        struct stat there {};
        if (lstat(next.c_str(), &there) != 0 && stat(at.c_str(), &there) == 0) {
            // A link that the kernel resolves but whose text names nothing,
            // as /proc/self/fd/1 reads "pipe:[...]": it is the file itself.
            return at;
        }
        at = next;
    }
    cannot_write(path, ELOOP);
}

std::string one_name(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        return std::string();
    }
    std::string followed = path;
    try {
        followed = follow_links(path);  // a link whose file is not there yet
    } catch (const std::runtime_error&) {
        // a loop of links: writing the file says so
    }
    const fs::path absolute = fs::absolute(followed, error).lexically_normal();
    const fs::path resolved = fs::weakly_canonical(absolute, error);
    return error ? absolute.string() : resolved.string();
}

int sync_and_close(int fd) {
    const int synced = fsync(fd) == 0 ? 0 : errno;
    const int closed = close(fd) == 0 ? 0 : errno;
    return synced != 0 ? synced : closed;
}

Beside create_beside(const std::string& target) {
    Beside beside;
    beside.destination = follow_links(target);
    struct stat existing {};
    const bool replaces = stat(beside.destination.c_str(), &existing) == 0;
    if (replaces && !S_ISREG(existing.st_mode)) {
        return beside;
    }
    const std::string directory = directory_of(beside.destination);
    const std::string name = beside.destination.substr(directory.size());
    const size_t room = longest_name(directory);
    if (name.size() > room) {
        cannot_write(target, ENAMETOOLONG);  // before anything is made
    }
    const std::string pattern =
        directory + shortened(name, room > kSuffixLength ? room - kSuffixLength : 0) + kSuffix;
    std::vector<char> made(pattern.begin(), pattern.end());
    made.push_back('\0');
    const int fd = mkstemp(made.data());
    if (fd < 0) {
        cannot_write(target, errno);
    }
    if (replaces) {
        // As the file it replaces; the owner only where that is allowed.
        if (existing.st_uid != geteuid() || existing.st_gid != getegid()) {
            [[maybe_unused]] const int ignored = fchown(fd, existing.st_uid, existing.st_gid);
        }
        fchmod(fd, existing.st_mode & 07777);
    } else {
        // mkstemp makes the file private; give it the mode a new file would get.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, static_cast<mode_t>(0666 & ~mask));
    }
    beside.fd = fd;
    beside.name = made.data();
    return beside;
}

AtomicFile::AtomicFile(std::string target) : target_(std::move(target)) {
    const Beside beside = create_beside(target_);
    destination_ = beside.destination;
    if (beside.fd < 0) {
        stream_ = std::fopen(destination_.c_str(), "wb");
        if (stream_ == nullptr) {
            fail(std::strerror(errno));
        }
        return;
    }
    temporary_ = beside.name;
    stream_ = fdopen(beside.fd, "wb");
    if (stream_ == nullptr) {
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
    FILE* stream = stream_;
    stream_ = nullptr;
    const int flushed = std::fflush(stream) == 0 ? 0 : errno;
    // The descriptor outlives the stream for fsync; fclose then frees both.
    const int fd = dup(fileno(stream));
    const int closed = std::fclose(stream) == 0 ? 0 : errno;
    int synced = fd >= 0 ? 0 : errno;
    if (fd >= 0) {
        synced = temporary_.empty() ? (close(fd) == 0 ? 0 : errno) : sync_and_close(fd);
    }
    const int error = flushed != 0 ? flushed : closed != 0 ? closed : synced;
    if (error != 0) {
        fail(std::strerror(error));
    }
    if (temporary_.empty()) {
        return;  // written in place
    }
    if (std::rename(temporary_.c_str(), destination_.c_str()) != 0) {
        fail(std::strerror(errno));
    }
    temporary_.clear();
}

namespace {

// Writes all the bytes; a signal that interrupts a blocked write is looked
// at (files/interrupt.h) and the write goes on. Returns 0 or the errno.
int write_fully(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) {
                check_interrupt();
                continue;
            }
            return errno;
        }
        done += static_cast<size_t>(wrote);
    }
    return 0;
}

// How long a wait for a pipe lasts before the signal flag is looked at
// again: the flag is set by a handler, and a signal that comes just after
// a look and before a blocking call would not end that call.
constexpr int kPipeWaitMs = 10;

void wait_a_little(int fd) {
    if (fd >= 0) {
        pollfd ready{fd, POLLOUT, 0};
        poll(&ready, 1, kPipeWaitMs);
    } else {
        poll(nullptr, 0, kPipeWaitMs);
    }
}

// A device or a pipe, written where it is. A pipe is opened and written
// without blocking, in short waits between which a noted signal is looked
// at: a pipe nobody reads (yet) holds the writing up, never the signal.
int write_in_place(const std::string& destination, const std::vector<uint8_t>& bytes) {
    int fd = -1;
    while ((fd = open(destination.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK)) < 0) {
        if (errno != ENXIO && errno != EINTR) {
            return errno;  // ENXIO: a pipe with no reader yet
        }
        check_interrupt();
        wait_a_little(-1);
    }
    struct Closer {
        int fd;
        ~Closer() {
            if (fd >= 0) {
                close(fd);
            }
        }
    } closer{fd};
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno != EAGAIN && errno != EINTR) {
                return errno;
            }
            check_interrupt();
            wait_a_little(fd);
            continue;
        }
        done += static_cast<size_t>(wrote);
    }
    closer.fd = -1;
    return close(fd) == 0 ? 0 : errno;
}

// A name of its own beside the file, for keeping the file under it: made
// as the temporary files are (mkstemp) and left free again.
std::string spare_name(const std::string& destination) {
    const std::string directory = directory_of(destination);
    const size_t room = longest_name(directory);
    std::string pattern = directory +
                          shortened(destination.substr(directory.size()),
                                    room > kSuffixLength ? room - kSuffixLength : 0) +
                          kSuffix;
    std::vector<char> made(pattern.begin(), pattern.end());
    made.push_back('\0');
    const int fd = mkstemp(made.data());
    if (fd < 0) {
        return std::string();
    }
    close(fd);
    unlink(made.data());
    return made.data();
}

// One file of the set on its way.
struct Pending {
    const FileBytes* file = nullptr;
    std::string destination;
    std::string temporary;  // empty: written in place
    std::string kept;       // the earlier file, linked here during the renames
    bool replaced = false;
};

// What is undone unless the set is complete.
class Undo {
public:
    ~Undo() {
        if (done_) {
            return;
        }
        for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
            if (it->replaced) {
                // Put back the earlier file, or remove the new one where
                // there was none.
                if (!it->kept.empty()) {
                    std::rename(it->kept.c_str(), it->destination.c_str());
                    it->kept.clear();
                } else {
                    unlink(it->destination.c_str());
                }
            }
            if (!it->temporary.empty()) {
                unlink(it->temporary.c_str());
            }
            if (!it->kept.empty()) {
                unlink(it->kept.c_str());
            }
        }
        for (auto it = made_folders.rbegin(); it != made_folders.rend(); ++it) {
            rmdir(it->c_str());
        }
    }
    void done() { done_ = true; }

    std::vector<Pending> pending;
    std::vector<std::string> made_folders;

private:
    bool done_ = false;
};

void make_folder(const std::string& folder, std::vector<std::string>& made) {
    std::filesystem::path so_far;
    for (const std::filesystem::path& part : std::filesystem::path(folder)) {
        so_far /= part;
        if (part.empty() || part == "/" || part == "." || part == "..") {
            continue;
        }
        const std::string at = so_far.string();
        if (mkdir(at.c_str(), 0777) == 0) {
            made.push_back(at);
            continue;
        }
        const int error = errno;
        struct stat info {};
        if (error == EEXIST && stat(at.c_str(), &info) == 0) {
            if (S_ISDIR(info.st_mode)) {
                continue;
            }
            throw std::runtime_error("cannot make the folder " + folder + ": " + at +
                                     " is a file, not a folder");
        }
        throw std::runtime_error("cannot make the folder " + folder + ": " + std::strerror(error));
    }
}

}  // namespace

void write_together(const std::vector<FileBytes>& files, const std::vector<std::string>& folders) {
    Undo undo;
    for (const std::string& folder : folders) {
        make_folder(folder, undo.made_folders);
    }
    check_interrupt();
    // Every file complete under its temporary name.
    undo.pending.reserve(files.size());
    for (const FileBytes& file : files) {
        const Beside beside = create_beside(file.target);
        undo.pending.push_back({&file, beside.destination, beside.name, {}, false});
        if (beside.fd < 0) {
            continue;  // a device or a pipe: written below
        }
        const int wrote = write_fully(beside.fd, file.bytes);
        const int synced = sync_and_close(beside.fd);
        if (wrote != 0 || synced != 0) {
            cannot_write(file.target, wrote != 0 ? wrote : synced);
        }
        check_interrupt();
    }
    for (const Pending& file : undo.pending) {
        if (file.temporary.empty()) {
            if (const int error = write_in_place(file.destination, file.file->bytes)) {
                cannot_write(file.file->target, error);
            }
            check_interrupt();
        }
    }
    // Then all of them in their places, the earlier files kept until the
    // last rename has been made. A signal now waits for the end of the set.
    for (Pending& file : undo.pending) {
        struct stat info {};
        if (!file.temporary.empty() && lstat(file.destination.c_str(), &info) == 0 &&
            S_ISREG(info.st_mode)) {
            file.kept = spare_name(file.destination);
            if (!file.kept.empty() && link(file.destination.c_str(), file.kept.c_str()) != 0) {
                file.kept.clear();  // no hard links here: the earlier file cannot come back
            }
        }
    }
    for (Pending& file : undo.pending) {
        if (file.temporary.empty()) {
            continue;
        }
        if (std::rename(file.temporary.c_str(), file.destination.c_str()) != 0) {
            cannot_write(file.file->target, errno);
        }
        file.temporary.clear();
        file.replaced = true;
    }
    for (Pending& file : undo.pending) {
        if (!file.kept.empty()) {
            unlink(file.kept.c_str());
            file.kept.clear();
        }
    }
    undo.done();
}

}  // namespace files
