// Ctrl-C and SIGTERM during a recording: the handlers only note the signal;
// the recording checks for it at every frame and at every blocked write,
// unwinds (removing its temporary file) and then ends the process with the
// same signal.
#ifndef ADVERT_HOST_RECORD_INTERRUPT_H
#define ADVERT_HOST_RECORD_INTERRUPT_H

namespace host::record {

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

}  // namespace host::record

#endif
