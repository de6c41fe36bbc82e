// Ctrl-C, SIGTERM and SIGHUP while files are being made (a recording, a
// DOS program, a web page's folder): the handlers only note the signal; the
// writer checks for it at every step (a frame, a file) and at every blocked
// call, unwinds (removing its temporary files) and then ends the process
// with the same signal.
#ifndef ADVERT_FILES_INTERRUPT_H
#define ADVERT_FILES_INTERRUPT_H

namespace files {

// Thrown when a noted signal is found.
struct Interrupted {
    int signal;
};

// Installs the handlers for its lifetime (SIGINT, SIGTERM, SIGHUP noted;
// SIGPIPE ignored, so that a writer sees EPIPE instead of dying).
class InterruptScope {
public:
    InterruptScope();
    ~InterruptScope();
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;
};

// The noted signal, or 0.
int pending_signal();
// Throws Interrupted when a signal has been noted.
void check_interrupt();
// Ends the process by the given signal with its default action.
[[noreturn]] void die_by(int signal);

}  // namespace files

#endif
