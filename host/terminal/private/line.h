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

namespace host::term {

using Clock = std::chrono::steady_clock;

struct Input {
    std::string bytes;
    bool hung_up = false;    // end of input, or the line failed
    bool signalled = false;  // SIGINT, SIGTERM or SIGHUP came
};

class Line {
public:
    virtual ~Line() = default;
    virtual Clock::time_point now() = 0;
    // Waits until `until` or until something comes in, and returns what did.
    virtual Input wait(Clock::time_point until) = 0;
    // Writes all the bytes; false when the line is gone.
    virtual bool send(std::string_view bytes) = 0;
};

// Standard input and output. Writes never raise SIGPIPE (it is ignored
// while a SignalScope lives): a broken line is a failed write.
class FdLine : public Line {
public:
    FdLine(int in, int out) : in_(in), out_(out) {}
    Clock::time_point now() override { return Clock::now(); }
    Input wait(Clock::time_point until) override;
    bool send(std::string_view bytes) override;

private:
    int in_;
    int out_;
    bool ended_ = false;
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
// queries CSI c and CSI > c.
struct TerminalAnswer {
    bool answered = false;  // any answer
    bool syncterm = false;  // CSI = 67;84;101;114;109;... c ("CTerm")
    bool sixel = false;     // primary attribute 4
    std::string keys;       // what came that was no answer: keys typed meanwhile
};

// The queries, written out; the answers read for up to `timeout` (less
// once both have come).
TerminalAnswer ask_terminal(Line& line, std::chrono::milliseconds timeout, bool& hung_up);

// Reads answers out of what came in; what is left is keys. Holds an
// answer cut short by the end of a read until the rest comes.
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
