// A small input file read whole, up to a bound: a folder, a device (or,
// where only files are taken, a pipe or a socket) is refused for what it
// is, and a file longer than the bound (/dev/zero, a pipe that never
// ends) is refused once it passes it. The caller says it in its own words.
#ifndef ADVERT_FILES_BOUNDED_FILE_H
#define ADVERT_FILES_BOUNDED_FILE_H

#include <cstddef>
#include <stdexcept>
#include <string>

namespace files {

struct BoundedFileError : std::runtime_error {
    enum class Fault { cannot_read, folder, device, not_a_file, too_long };
    BoundedFileError(Fault what_fault, const std::string& reason)
        : std::runtime_error(reason), fault(what_fault) {}
    Fault fault;  // what() is the system's reason where it cannot be read
};

// The file's bytes, at most `most` of them. With `files_only` a pipe or a
// socket is refused (not_a_file) and a FIFO is opened without waiting for
// its writer; else a pipe (--boards <(...)) is read as its writer writes.
std::string read_bounded_file(const std::string& path, size_t most, bool files_only);

}  // namespace files

#endif
