// A recording into a pipe (a FIFO) or a device: its open can block until a
// reader comes, and a signal then ends the open with EINTR. The reader is
// waited for in short waits between which a noted signal is looked at
// (files/interrupt.h), and the target is held open for writing while the
// recorder opens it again its own way, which then does not block.
#ifndef ADVERT_HOST_RECORD_READER_WAIT_H
#define ADVERT_HOST_RECORD_READER_WAIT_H

#include <string>

namespace host::record {

// Whether the target, its links followed, is written in place (a pipe, a
// device) rather than replaced by a file made beside it.
bool written_in_place(const std::string& target);

class ReaderWait {
public:
    // Waits until `target` can be opened for writing; throws
    // files::Interrupted on a signal, std::runtime_error ("cannot write
    // TARGET: why") when it cannot be opened.
    explicit ReaderWait(const std::string& target);
    ~ReaderWait();
    ReaderWait(const ReaderWait&) = delete;
    ReaderWait& operator=(const ReaderWait&) = delete;

private:
    int fd_ = -1;
};

}  // namespace host::record

#endif
