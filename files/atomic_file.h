// A file that appears at its path complete or not at all.
#ifndef ADVERT_FILES_ATOMIC_FILE_H
#define ADVERT_FILES_ATOMIC_FILE_H

#include <cstdio>
#include <string>

namespace files {

// Where a file for `target` is to be written so that it appears complete or
// not at all. A symbolic link at the target is followed: the file that
// replaces is the one the link leads to (`destination`), and the link stays.
// The new file is made beside the destination, with the mode (and, where
// allowed, the owner) of the file it replaces, or the mode a new file gets;
// its name is the destination's with ".partial-XXXXXX" after it, the
// destination's name cut short where that would pass the file system's
// limit on a name. When the destination is a device or a pipe (/dev/stdout,
// /dev/full) fd is -1 and name empty: it is written in place, because
// renaming onto it would replace the device itself. Throws
// std::runtime_error naming the target when the file cannot be made.
struct Beside {
    int fd = -1;
    std::string name;         // the temporary file
    std::string destination;  // what is written: the target with its links followed
};
Beside create_beside(const std::string& target);

// The path with every symbolic link of its last part followed (a link
// whose end does not exist yet leads to that name). Throws
// std::runtime_error for a loop of links.
std::string follow_links(const std::string& path);

// Makes sure what has been written to the file reaches the disk: fsync and
// close. Returns 0, or the errno of the failure.
int sync_and_close(int fd);

// Opens a temporary file beside the target. commit() closes it and renames
// it onto the target; without a successful commit the temporary file is
// removed when the object goes. Failures throw std::runtime_error with a
// one-line reason naming the target.
class AtomicFile {
public:
    explicit AtomicFile(std::string target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    FILE* stream() const { return stream_; }
    const std::string& target() const { return target_; }
    void commit();
    [[noreturn]] void fail(const std::string& why) const;

private:
    std::string target_;
    std::string destination_;
    std::string temporary_;
    FILE* stream_ = nullptr;
};

}  // namespace files

#endif
