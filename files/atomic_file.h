// A file that appears at its path complete or not at all.
#ifndef ADVERT_FILES_ATOMIC_FILE_H
#define ADVERT_FILES_ATOMIC_FILE_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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

// The file a name leads to as one name: absolute, its links followed and
// "." and ".." resolved, so that two names of one file compare equal (a
// file that is not there yet included); empty for a device or a pipe, which
// loses nothing when written twice. For refusing a file named twice, or an
// output named as an input.
std::string one_name(const std::string& path);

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

// The bytes of one file of a set written together.
struct FileBytes {
    std::string target;
    std::vector<uint8_t> bytes;
};

// Writes the files as one: each under a temporary name beside its target (as
// create_beside makes it), synchronised to the disk, and only when every one
// is complete are they renamed onto their targets. The folders, when
// missing, are made first (with those above them). A failure, or a signal
// noted by an InterruptScope (files/interrupt.h), leaves every target and
// folder as it was: the temporary files are removed, the folders made are
// removed again, and should a rename fail, the targets already replaced get
// their earlier files back (kept under a second name until the end). A
// target that is a device or a pipe is written in place once the others are
// complete. Throws std::runtime_error "cannot write TARGET: why" (or
// "cannot make the folder ..."), or Interrupted.
void write_together(const std::vector<FileBytes>& files,
                    const std::vector<std::string>& folders = {});

}  // namespace files

#endif
