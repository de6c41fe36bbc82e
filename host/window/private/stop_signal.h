// SIGINT and SIGTERM while the window is open: the handlers only set a
// flag, which the show thread looks at.
#ifndef ADVERT_HOST_WINDOW_STOP_SIGNAL_H
#define ADVERT_HOST_WINDOW_STOP_SIGNAL_H

#include <csignal>

namespace host::win {

// Whether SIGINT or SIGTERM came since the handlers were installed.
bool stop_signalled();

// Installs the handlers for its lifetime, and puts back the ones it found.
class SignalHandlers {
public:
    SignalHandlers();
    ~SignalHandlers();
    SignalHandlers(const SignalHandlers&) = delete;
    SignalHandlers& operator=(const SignalHandlers&) = delete;

private:
    struct sigaction old_int_ {};
    struct sigaction old_term_ {};
};

}  // namespace host::win

#endif
