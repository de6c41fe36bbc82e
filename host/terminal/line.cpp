/*
 * Carries bytes to and from the caller without blocking, and reads the terminal's answers out of
 * the keys. FdLine::send appends to a queue that push writes from; wait and flush call push again
 * as poll reports room, all sharing the queue, its written offset and a write error that stays
 * set. ask_terminal sends the queries through a Line, passes what wait returns to an AnswerFilter,
 * and the filter hands each whole reply to take_answer. RawMode holds a tty's earlier modes until
 * restore or destruction.
 */
#include "host/terminal/private/line.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <vector>

namespace host::term {

namespace {

// The longest a poll sleeps at a time: a signal that comes just before a
// poll is found this soon.
constexpr std::chrono::milliseconds kLongestSleep{50};

// Rounds up, so that a remaining 0.3 ms sleeps 1 ms instead of spinning on zero timeouts until the
// time comes.
int poll_ms(Clock::time_point until) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) {
        return 0;
    }
    return static_cast<int>(std::min(left, kLongestSleep).count());
}

// The longest answer kept while its end has not come.
constexpr size_t kLongestAnswer = 64;

}  // namespace

FdLine::FdLine(int in, int out) : in_(in), out_(out) {
    const int flags = fcntl(out_, F_GETFL);
    // The old flags are kept only when this call changed them, so the destructor leaves alone an
    // output that was non-blocking already.
    if (flags >= 0 && (flags & O_NONBLOCK) == 0 && fcntl(out_, F_SETFL, flags | O_NONBLOCK) == 0) {
        out_flags_ = flags;
    }
}

FdLine::~FdLine() {
    if (out_flags_ >= 0) {
        fcntl(out_, F_SETFL, out_flags_);
    }
}

void FdLine::read_from(int in) {
    in_ = in;
    ended_ = false;
}

bool FdLine::push() {
    while (written_ < queue_.size()) {
        const ssize_t put = write(out_, queue_.data() + written_, queue_.size() - written_);
        if (put > 0) {
            // A partial write moves the offset and leaves the queue as it is; both are reset once
            // everything has gone.
            written_ += static_cast<size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR) {
            // The rest stays queued and this is no failure, so wait can go on to report the
            // signal.
            if (signal_noted()) {
                return true;
            }
            continue;
        }
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true;  // the line is full: the rest waits
        }
        write_error_ = put < 0 ? errno : EIO;  // EPIPE, EIO, ENOSPC: the caller has gone
        return false;
    }
    queue_.clear();
    written_ = 0;
    return true;
}

bool FdLine::send(std::string_view bytes) {
    if (write_error_ != 0) {
        return false;
    }
    queue_.append(bytes);
    return push();
}

void FdLine::drop_queued() {
    queue_.clear();
    written_ = 0;
}

bool FdLine::flush(Clock::time_point until) {
    for (;;) {
        if (write_error_ != 0 || !push()) {
            return false;
        }
        if (queued() == 0) {
            return true;
        }
        if (Clock::now() >= until) {
            return false;
        }
        // The result is not needed: after room, a timeout or an interruption the loop pushes again
        // and checks the time.
        pollfd watch{out_, POLLOUT, 0};
        poll(&watch, 1, poll_ms(until));
    }
}

Input FdLine::wait(Clock::time_point until) {
    Input input;
    for (;;) {
        if (signal_noted()) {
            input.signalled = true;
            return input;
        }
        if (write_error_ == 0 && queued() > 0 && !push()) {
            return input;  // the next send finds the line gone
        }
        // poll skips a negative descriptor. Output is watched only while bytes are queued, since a
        // writable line would otherwise end every poll at once.
        pollfd watch[2] = {{ended_ ? -1 : in_, POLLIN, 0},
                           {write_error_ == 0 && queued() > 0 ? out_ : -1, POLLOUT, 0}};
        const int ready = poll(watch, 2, poll_ms(until));
        if (ready < 0 && errno != EINTR) {
            ended_ = input.hung_up = true;
            return input;
        }
        // A hang-up is read too, so that bytes sent before it are returned first; the end shows on
        // a later read.
        if (ready > 0 && (watch[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) {
            char buffer[4096];
            const ssize_t got = read(in_, buffer, sizeof buffer);
            if (got > 0) {
                input.bytes.assign(buffer, static_cast<size_t>(got));
                return input;
            }
            if (got == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
                ended_ = true;  // end of input, or reading failed
            }
        }
        if (ended_) {
            input.hung_up = true;
            return input;
        }
        // Checked after the poll, so a time already past still picks up input that is waiting.
        if (Clock::now() >= until) {
            return input;
        }
    }
}

RawMode::RawMode(int fd) : fd_(fd) {
    if (fd < 0 || !isatty(fd) || tcgetattr(fd, &modes_) != 0) {
        return;
    }
    saved_ = true;
    termios raw = modes_;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // ISIG is left as it was, which is what keeps the tty's signal keys working.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSAFLUSH, &raw);
}

void RawMode::restore() {
    if (saved_) {
        tcsetattr(fd_, TCSAFLUSH, &modes_);
        // Makes a second call, such as the destructor's after an explicit restore, do nothing.
        saved_ = false;
    }
}

RawMode::~RawMode() {
    restore();
}

namespace {

// "4;600;800" gives 4, 600, 800, and an empty field gives 0. Digits are dropped once a value
// reaches 1000000, so it stays at or below 9999999 and cannot overflow. The list must hold digits
// and semicolons alone, as feed ensures.
std::vector<int> parameters(std::string_view list) {
    std::vector<int> values;
    int value = 0;
    for (const char c : list) {
        if (c == ';') {
            values.push_back(value);
            value = 0;
        } else if (value < 1000000) {
            value = value * 10 + (c - '0');
        }
    }
    values.push_back(value);
    return values;
}

// Needs a whole reply of at least four bytes, which feed's pattern guarantees: ESC, [, a prefix or
// digit, and the final letter.
void take_answer(std::string_view reply, TerminalAnswer& answer) {
    const char kind = reply[2];
    const char final = reply.back();
    const bool prefixed = kind == '?' || kind == '>' || kind == '=';
    const std::string_view list = reply.substr(prefixed ? 3 : 2, reply.size() - (prefixed ? 4 : 3));
    const std::vector<int> values = parameters(list);
    if (final == 't') {
        if (values.size() == 3 && values[0] == 4) {
            answer.size.text_height = values[1];
            answer.size.text_width = values[2];
        } else if (values.size() == 3 && values[0] == 6) {
            answer.size.cell_height = values[1];
            answer.size.cell_width = values[2];
        } else if (values.size() == 3 && values[0] == 8) {
            answer.size.rows = values[1];
            answer.size.columns = values[2];
        }
        return;
    }
    answer.answered = true;
    if (kind == '=' && list.starts_with("67;84;101;114;109")) {
        answer.syncterm = true;
    }
    if (kind == '?') {
        // The attributes after the class: 4 is sixel graphics.
        for (size_t k = 1; k < values.size(); ++k) {
            answer.sixel = answer.sixel || values[k] == 4;
        }
    }
}

}  // namespace

std::string AnswerFilter::feed(std::string_view bytes, TerminalAnswer* answer) {
    std::string keys;
    pending_.append(bytes);
    size_t k = 0;
    while (k < pending_.size()) {
        if (pending_[k] != '\x1b') {
            keys += pending_[k++];
            continue;
        }
        // ESC [, then ? > or = (for c only), then digits and semicolons,
        // then c or t.
        size_t end = k + 1;
        bool complete = false;
        bool matches = true;
        bool prefixed = false;
        if (end < pending_.size()) {
            matches = pending_[end] == '[';
            ++end;
        }
        if (matches && end < pending_.size()) {
            const char c = pending_[end];
            prefixed = c == '?' || c == '>' || c == '=';
            matches = prefixed || (c >= '0' && c <= '9');
            ++end;
        }
        while (matches && end < pending_.size()) {
            const char c = pending_[end];
            if (c == 'c' || (c == 't' && !prefixed)) {
                complete = true;
                ++end;
                break;
            }
            matches = (c >= '0' && c <= '9') || c == ';';
            ++end;
        }
        // The bytes ran out while still matching, so they are held for the next call, unless they
        // have grown past the limit.
        if (matches && !complete) {
            if (pending_.size() - k <= kLongestAnswer) {
                break;  // the rest is still to come
            }
            matches = false;
        }
        if (!matches) {
            // Gives up the ESC alone and scans on from the next byte, so a reply right behind a
            // typed Esc is still found.
            keys += pending_[k++];
            continue;
        }
        // A view into pending_, valid until the erase below the loop.
        const std::string_view reply(pending_.data() + k, end - k);
        if (reply.back() == 'c') {
            if (reply[2] == '>') {
                secondary_ = true;
            } else {
                // Replies with ?, = or no prefix all count as primary.
                primary_ = true;
            }
        }
        if (answer != nullptr) {
            take_answer(reply, *answer);
        }
        k = end;
    }
    pending_.erase(0, k);
    return keys;
}

std::string AnswerFilter::flush() {
    std::string keys;
    keys.swap(pending_);
    return keys;
}

TerminalAnswer ask_terminal(Line& line, std::chrono::milliseconds timeout, bool& hung_up,
                            bool size_only) {
    TerminalAnswer answer;
    hung_up = false;
    const char* const sizes = "\x1b[14t\x1b[16t\x1b[18t";
    if (!line.send(std::string(sizes) + (size_only ? "\x1b[c" : "\x1b[c\x1b[>c"))) {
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
            // A signal is reported to the caller the same way as a lost line.
            hung_up = true;
            break;
        }
        if (filter.primary_seen() && (size_only || filter.secondary_seen())) {
            break;
        }
        // The comparison with deadline lets the wait be shortened once: with a 1000 ms timeout and
        // a first answer at 200 ms, it ends at 350 ms.
        if ((filter.primary_seen() || filter.secondary_seen()) && until == deadline) {
            until = std::min(deadline, line.now() + kSecondAnswer);
        }
    }
    // A reply still incomplete here is handed back as keys, so no typed byte is lost.
    answer.keys += filter.flush();
    return answer;
}

}  // namespace host::term
