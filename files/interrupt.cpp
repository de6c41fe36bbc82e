/*
 * Signal handlers record the latest number in one process-wide flag, which the code that writes
 * files polls and turns into an exception, so that clean-up runs by ordinary unwinding. The scope
 * saves the earlier actions and puts them back; there is one place to keep them, so scopes must
 * not be nested.
 */
#include "files/interrupt.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace files {

namespace {

volatile std::sig_atomic_t g_signal = 0;

constexpr int kNoted[] = {SIGINT, SIGTERM, SIGHUP};

struct sigaction g_previous[3];
struct sigaction g_previous_pipe;

// Storing a sig_atomic_t is about all a handler may do; anything more could break into a half-done
// malloc or stdio call.
extern "C" void note_signal(int number) {
    g_signal = number;
}

}  // namespace

InterruptScope::InterruptScope() {
    // A signal noted under an earlier scope must not stop this one.
    g_signal = 0;
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked write returns EINTR
    for (int k = 0; k < 3; ++k) {
        sigaction(kNoted[k], &action, &g_previous[k]);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &g_previous_pipe);
}

InterruptScope::~InterruptScope() {
    for (int k = 0; k < 3; ++k) {
        sigaction(kNoted[k], &g_previous[k], nullptr);
    }
    sigaction(SIGPIPE, &g_previous_pipe, nullptr);
}

int pending_signal() {
    return g_signal;
}

void check_interrupt() {
    if (g_signal != 0) {
        throw Interrupted{g_signal};
    }
}

void die_by(int number) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(number, &fallback, nullptr);
    // A blocked signal would stay pending after raise.
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, number);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(number);
    // Reached only if raise did not end the process; SIGINT (2) gives 130, as a shell reports it.
    _exit(128 + number);
}

}  // namespace files
