// The caller's line: what the door reads keys from and writes the show to,
// and the clock that paces it. The real one is standard input and output
// (a tty, a board's socket or a pipe); tests hand in their own.
#ifndef ADVERT_HOST_TERMINAL_LINE_H
#define ADVERT_HOST_TERMINAL_LINE_H

#include <termios.h>

#include <chrono>
#include <string>
#include <string_view>

#include "files/interrupt.h"
#include "host/terminal/private/layout.h"

namespace host::term {

using Clock = std::chrono::steady_clock;

struct Input {
    std::string bytes;
    bool hung_up = false;    // end of input, or reading failed
    bool signalled = false;  // SIGINT, SIGTERM or SIGHUP came
};

// Nothing ever waits on the caller: what the line does not take at once
// is held (queued) and goes out while the show waits for its next frame.
class Line {
public:
    virtual ~Line() = default;
    virtual Clock::time_point now() = 0;
    // Waits until `until` or until something comes in, and returns what
    // did; what is queued goes out meanwhile as the line takes it.
    virtual Input wait(Clock::time_point until) = 0;
    // Queues the bytes and writes what the line takes now, never waiting;
    // false when a write failed (the line is gone: nothing more goes).
    virtual bool send(std::string_view bytes) = 0;
    // The bytes queued that have not gone out.
    virtual size_t queued() const { return 0; }
    // Forgets them (the show's end does not wait behind a frame).
    virtual void drop_queued() {}
    // Writes what is queued until it has gone or `until` comes (a signal
    // does not cut it short: it is how the show's end is offered to the
    // line); true when all went.
    virtual bool flush(Clock::time_point until) {
        (void)until;
        return true;
    }
};

// Standard input and output. The output is made non-blocking for the
// object's lifetime (its flags come back after). Writes never raise
// SIGPIPE (it is ignored while a SignalScope lives): a broken line is a
// failed write.
class FdLine : public Line {
public:
    FdLine(int in, int out);
    ~FdLine() override;
    FdLine(const FdLine&) = delete;
    FdLine& operator=(const FdLine&) = delete;
    Clock::time_point now() override { return Clock::now(); }
    Input wait(Clock::time_point until) override;
    bool send(std::string_view bytes) override;
    size_t queued() const override { return queue_.size() - written_; }
    void drop_queued() override;
    bool flush(Clock::time_point until) override;
    // Where input is read from from now on (the tty that is asked, while
    // the terminal is asked).
    void read_from(int in);
    // The error of the write that failed (errno), or 0.
    int write_error() const { return write_error_; }

private:
    // Writes what the line takes now; false on a failed write.
    bool push();
    int in_;
    int out_;
    int out_flags_ = -1;  // as they were, -1: not changed
    bool ended_ = false;
    std::string queue_;
    size_t written_ = 0;
    int write_error_ = 0;
};

// SIGINT, SIGTERM and SIGHUP noted (not fatal) and SIGPIPE ignored for its
// lifetime, the old handlers back after: the writers' scope.
using SignalScope = files::InterruptScope;
inline bool signal_noted() {
    return files::pending_signal() != 0;
}

// A tty's modes: raw input without echo (signals still raised by the tty's
// keys), output untranslated; the modes it had come back when the object
// goes, whatever ends the show. Nothing is done where the descriptor is
// no tty (a socket, a pipe).
class RawMode {
public:
    // fd -1: nothing.
    explicit RawMode(int fd);
    ~RawMode();
    void restore();
    RawMode(const RawMode&) = delete;
    RawMode& operator=(const RawMode&) = delete;

private:
    int fd_;
    bool saved_ = false;
    termios modes_{};
};

// What the terminal said it is, from its answers to the device-attributes
// queries CSI c and CSI > c, and its size from CSI 14 t (the text area in
// pixels: CSI 4 ; height ; width t), CSI 16 t (a cell: CSI 6 ; height ;
// width t) and CSI 18 t (CSI 8 ; rows ; columns t).
struct TerminalAnswer {
    bool answered = false;  // any answer to CSI c or CSI > c
    bool syncterm = false;  // CSI = 67;84;101;114;109;... c ("CTerm")
    bool sixel = false;     // primary attribute 4
    TerminalSize size;
    std::string keys;       // what came that was no answer: keys typed meanwhile
};

// The size questions, then the device attributes, written out (a terminal
// answers in order, so the size has come once the attributes have); the
// answers read for up to `timeout` (less once both attributes have come).
// size_only: only the size, then CSI c as the mark of its end.
TerminalAnswer ask_terminal(Line& line, std::chrono::milliseconds timeout, bool& hung_up,
                            bool size_only = false);

// Reads answers (CSI ? > or = ... c, CSI digits ; ... t) out of what came
// in; what is left is keys. Holds an answer cut short by the end of a read
// until the rest comes.
class AnswerFilter {
public:
    // Returns the keys among the bytes.
    std::string feed(std::string_view bytes, TerminalAnswer* answer = nullptr);
    // What is held as the start of an answer, given up as keys (a lone
    // Esc is a key once nothing follows it).
    std::string flush();
    bool primary_seen() const { return primary_; }
    bool secondary_seen() const { return secondary_; }

private:
    std::string pending_;
    bool primary_ = false;
    bool secondary_ = false;
};

}  // namespace host::term

#endif
