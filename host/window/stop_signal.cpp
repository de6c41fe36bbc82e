/*
 * Keeps one process-wide flag that either signal raises; creating a SignalHandlers clears it and
 * nothing else here does, so a stop once seen stays seen.
 */
#include "host/window/private/stop_signal.h"

#include <cstring>

namespace host::win {

namespace {

volatile std::sig_atomic_t g_stop_signal = 0;

extern "C" void on_stop_signal(int) { g_stop_signal = 1; }

}  // namespace

bool stop_signalled() { return g_stop_signal != 0; }

SignalHandlers::SignalHandlers() {
    // Cleared before either handler goes in, so a signal that lands between the two installations
    // still counts.
    g_stop_signal = 0;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &old_int_);
    sigaction(SIGTERM, &action, &old_term_);
}

SignalHandlers::~SignalHandlers() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGTERM, &old_term_, nullptr);
}

}  // namespace host::win
