/*
 * Carries bytes between the show and the caller's terminal. FdLine waits for input up to a
 * deadline and writes output in full, remembering in ended_ that the line is gone; RawMode
 * switches a terminal to unprocessed input and output and back. ask_terminal sends two attribute
 * queries and passes what arrives through AnswerFilter, which separates the terminal's answers
 * from the keys typed meanwhile.
 */
#include "host/terminal/private/line.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <algorithm>

namespace host::term {

namespace {

// A deadline already past gives zero, which makes ppoll look once without blocking. 1.5 seconds
// left becomes 1 s and 500000000 ns.
timespec until_now(Clock::time_point until) {
    const auto left = until - Clock::now();
    if (left <= Clock::duration::zero()) {
        return timespec{0, 0};
    }
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

// The longest answer kept while its end has not come.
constexpr size_t kLongestAnswer = 64;

}  // namespace

// Returns when bytes arrive, a signal has been noted, the line ends or the time is up; in the last
// case the Input is left as it was constructed. Once the line has ended, each later call reports
// that at once.
Input FdLine::wait(Clock::time_point until) {
    Input input;
    if (ended_) {
        input.hung_up = true;
        return input;
    }
    for (;;) {
        if (signal_noted()) {
            input.signalled = true;
            return input;
        }
        pollfd watch{in_, POLLIN, 0};
        // Worked out afresh on each pass, so an interrupted wait does not start the full time
        // again.
        const timespec timeout = until_now(until);
        const int ready = ppoll(&watch, 1, &timeout, nullptr);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            ended_ = input.hung_up = true;
            return input;
        }
        if (ready == 0) {
            return input;
        }
        char buffer[4096];
        const ssize_t got = read(in_, buffer, sizeof buffer);
        if (got > 0) {
            input.bytes.assign(buffer, static_cast<size_t>(got));
            return input;
        }
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        ended_ = input.hung_up = true;  // end of input, or the line failed
        return input;
    }
}

// Loops because write may take only part of the bytes. True does not prove that all were sent: a
// noted signal also ends the call with true.
bool FdLine::send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = write(out_, bytes.data(), bytes.size());
        if (put > 0) {
            bytes.remove_prefix(static_cast<size_t>(put));
            continue;
        }
        if (put < 0 && errno == EINTR) {
            if (signal_noted()) {
                return true;  // the show ends; what is left of this frame goes
            }
            continue;
        }
        // A non-blocking descriptor has no room just now; wait for it with no time limit instead
        // of spinning.
        if (put < 0 && errno == EAGAIN) {
            pollfd watch{out_, POLLOUT, 0};
            if (poll(&watch, 1, -1) < 0 && errno != EINTR) {
                return false;
            }
            continue;
        }
        ended_ = true;  // EPIPE, EIO: the caller has gone
        return false;
    }
    return true;
}

// If `fd` is not a terminal nothing is saved, and restore does nothing. ISIG is left alone, so the
// interrupt key still raises a signal if it did before. With OPOST off a line feed is no longer
// given a carriage return, and with ICRNL off Enter arrives as CR.
RawMode::RawMode(int fd) : fd_(fd) {
    if (!isatty(fd) || tcgetattr(fd, &modes_) != 0) {
        return;
    }
    saved_ = true;
    termios raw = modes_;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSAFLUSH, &raw);
}

// Clearing saved_ lets the destructor run after an explicit call without setting the modes twice.
// TCSAFLUSH also throws away input not yet read.
void RawMode::restore() {
    if (saved_) {
        tcsetattr(fd_, TCSAFLUSH, &modes_);
        saved_ = false;
    }
}

RawMode::~RawMode() {
    restore();
}

// Returns the bytes that are not part of an answer, and keeps an unfinished one in pending_ for
// the next call. After "a", ESC and "[?6" it returns "a"; a following "2;4c" completes the answer
// and sets `sixel`. A lone ESC is held back too, until more bytes or flush settle it.
std::string AnswerFilter::feed(std::string_view bytes, TerminalAnswer* answer) {
    std::string keys;
    pending_.append(bytes);
    size_t k = 0;
    while (k < pending_.size()) {
        if (pending_[k] != '\x1b') {
            keys += pending_[k++];
            continue;
        }
        // ESC [ then ? > or =, then digits and semicolons, then c.
        size_t end = k + 1;
        bool complete = false;
        bool matches = true;
        if (end < pending_.size()) {
            matches = pending_[end] == '[';
            ++end;
        }
        if (matches && end < pending_.size()) {
            matches = pending_[end] == '?' || pending_[end] == '>' || pending_[end] == '=';
            ++end;
        }
        while (matches && end < pending_.size()) {
            const char c = pending_[end];
            if (c == 'c') {
                complete = true;
                ++end;
                break;
            }
            matches = (c >= '0' && c <= '9') || c == ';';
            ++end;
        }
        if (matches && !complete) {
            // Beyond the limit it is taken as typed input, so an endless run of digits cannot hold
            // back the keys for good.
            if (pending_.size() - k <= kLongestAnswer) {
                break;  // the rest is still to come
            }
            matches = false;
        }
        if (!matches) {
            // Only the ESC is released and the scan goes on right behind it, so an arrow key such
            // as ESC [A comes out complete and in order.
            keys += pending_[k++];
            continue;
        }
        // A complete match has at least four characters, ESC [ ? c being the shortest, so reading
        // the third one and cutting four off the length below are within bounds.
        const std::string_view reply(pending_.data() + k, end - k);
        const char kind = reply[2];
        if (kind == '>') {
            secondary_ = true;
        } else {
            primary_ = true;
        }
        if (answer != nullptr) {
            answer->answered = true;
            if (kind == '=' && reply.substr(3).starts_with("67;84;101;114;109")) {
                answer->syncterm = true;
            }
            if (kind == '?') {
                // The attributes after the class: 4 is sixel graphics.
                std::string_view list = reply.substr(3, reply.size() - 4);
                size_t at = 0;
                int index = 0;
                while (at <= list.size()) {
                    const size_t semi = list.find(';', at);
                    const std::string_view item =
                        list.substr(at, semi == std::string_view::npos ? std::string_view::npos
                                                                       : semi - at);
                    if (index > 0 && item == "4") {
                        answer->sixel = true;
                    }
                    ++index;
                    if (semi == std::string_view::npos) {
                        break;
                    }
                    at = semi + 1;
                }
            }
        }
        k = end;
    }
    pending_.erase(0, k);
    return keys;
}

// Hands over what is still held back as keys, for when no more input is expected to complete it.
std::string AnswerFilter::flush() {
    std::string keys;
    keys.swap(pending_);
    return keys;
}

// `hung_up` is also set when a signal ends the wait. Keys typed during the exchange are not lost:
// they come back in answer.keys. A silent terminal costs the whole timeout and leaves `answered`
// unset by the filter.
TerminalAnswer ask_terminal(Line& line, std::chrono::milliseconds timeout, bool& hung_up) {
    TerminalAnswer answer;
    hung_up = false;
    if (!line.send("\x1b[c\x1b[>c")) {
        hung_up = true;
        return answer;
    }
    AnswerFilter filter;
    const Clock::time_point deadline = line.now() + timeout;
    // Once one answer has come, the other gets a short while more: a
    // terminal answers both at once or not at all.
    constexpr std::chrono::milliseconds kSecondAnswer{150};
    Clock::time_point until = deadline;
    while (line.now() < until) {
        Input input = line.wait(until);
        answer.keys += filter.feed(input.bytes, &answer);
        if (input.hung_up || input.signalled) {
            hung_up = true;
            break;
        }
        if (filter.primary_seen() && filter.secondary_seen()) {
            break;
        }
        // The comparison with `deadline` lets the wait be shortened once, not extended by later
        // keys. With a timeout of 1000 ms, a first answer at 200 ms moves the end to 350 ms; one
        // at 950 ms leaves it at 1000 ms.
        if ((filter.primary_seen() || filter.secondary_seen()) && until == deadline) {
            until = std::min(deadline, line.now() + kSecondAnswer);
        }
    }
    answer.keys += filter.flush();
    return answer;
}

}  // namespace host::term
