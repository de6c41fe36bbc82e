// A file that appears at its path complete or not at all.
#ifndef ADVERT_HOST_ATOMIC_FILE_H
#define ADVERT_HOST_ATOMIC_FILE_H

#include <cstdio>
#include <string>

namespace host {

// Where a file for target is to be written so that it appears complete or
// not at all: an open descriptor of a new file beside the target (with the
// mode a new file gets) and its name, or -1 and an empty name when the
// target is a device or a pipe (/dev/stdout, /dev/full), which is written in
// place because renaming onto it would replace the device itself. Throws
// std::runtime_error naming the target when the file cannot be made.
struct Beside {
    int fd = -1;
    std::string name;
};
Beside create_beside(const std::string& target);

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
    std::string temporary_;
    FILE* stream_ = nullptr;
};

}  // namespace host

#endif
