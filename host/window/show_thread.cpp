#include "host/window/private/show_thread.h"

#include <cstring>
#include <exception>
#include <utility>

#include "emu/vga_timing.h"
#include "host/window/private/stop_signal.h"

namespace host::win {

namespace {

// The key that ends the show when the window is closed or a signal comes.
constexpr uint8_t kEndingKey = 0x1B;
// Behind by more than this, the clock is put back in step rather than
// hurried: nothing in the show needs the lost time back.
constexpr std::chrono::milliseconds kMaxLag{250};
// How often a show thread that waits for more than a frame (for a key)
// looks at the signal flag.
constexpr std::chrono::milliseconds kSignalPoll{10};

}  // namespace

void ShowThread::run() {
    int status = 1;
    std::string error;
    uint64_t ended_at = 0;
    try {
        // --key-at: presses at those virtual times, as the user's would be.
        show_pc::Hooks hooks;
        hooks.frame = [this](emu::Machine& m, uint64_t frame) { return at_frame(m, frame); };
        hooks.key_wait = [this](emu::Machine& m) { wait_for_key(m); };
        start_ = Clock::now();
        const show_pc::Outcome outcome = show_pc::run_show(show_, hooks);
        status = outcome.status;
        ended_at = outcome.ended;
    } catch (const std::exception& failure) {
        error = failure.what();
    }
    std::lock_guard lock(exchange_.mutex);
    exchange_.show_done = true;
    exchange_.status = status;
    exchange_.error = error;
    exchange_.ended_at = ended_at;
    notify_window_locked();
}

// Takes the keys that came in and tells whether the show is to end.
bool ShowThread::take_input(emu::Machine& machine, std::unique_lock<std::mutex>& lock) {
    while (!exchange_.keys.empty()) {
        const DosKey key = exchange_.keys.front();
        exchange_.keys.pop_front();
        machine.press_key(machine.now(), key.first, key.second);
    }
    if (stop_signalled()) {
        exchange_.end_requested = true;
    }
    (void)lock;
    return exchange_.end_requested;
}

bool ShowThread::end_now(emu::Machine& machine) {
    if (!ending_) {
        ending_ = true;
        machine.press_key(machine.now(), kEndingKey);
    }
    return false;  // no more pacing: the rest runs at full speed
}

bool ShowThread::at_frame(emu::Machine& machine, uint64_t frame) {
    std::unique_lock lock(exchange_.mutex);
    if (take_input(machine, lock)) {
        return end_now(machine);
    }
    lock.unlock();

    // The picture of this moment, handed over only when it changed.
    emu::Screen screen = machine.screen();
    const bool changed = !have_last_ || screen.width != last_.width ||
                         screen.height != last_.height || screen.pixels != last_.pixels ||
                         std::memcmp(screen.palette, last_.palette, sizeof screen.palette) != 0;
    if (changed) {
        last_ = screen;
        pending_.screen = std::move(screen);
        have_last_ = true;
    }

    // Sleep until the frame's wall-clock moment.
    Clock::time_point due = start_ + frame_wall_time(frame);
    lock.lock();
    // A close wakes it at once; a signal is seen at the next frame.
    exchange_.changed.wait_until(lock, due, [this] { return exchange_.end_requested; });
    if (take_input(machine, lock)) {
        return end_now(machine);
    }
    const Clock::time_point now = Clock::now();
    if (now - due > kFramePeriod) {
        ++exchange_.frames_behind;
        if (now - due > kMaxLag) {
            start_ += now - due;
            due = now;
        }
    }
    if (changed) {
        pending_.number = frame;
        pending_.due = due;
        std::swap(exchange_.newest, pending_);
        exchange_.fresh = true;
        notify_window_locked();
    }

    if (hooks_.hold_frame && *hooks_.hold_frame == frame) {
        while (exchange_.keys.empty() && !exchange_.end_requested && !stop_signalled()) {
            exchange_.changed.wait_for(lock, kSignalPoll);
        }
        // The clock stood still: the next frames keep their distance.
        start_ = Clock::now() - frame_wall_time(frame);
        if (take_input(machine, lock)) {
            return end_now(machine);
        }
    }
    return true;
}

// The show reads a key and none is coming: wait for the user's.
void ShowThread::wait_for_key(emu::Machine& machine) {
    std::unique_lock lock(exchange_.mutex);
    while (exchange_.keys.empty() && !exchange_.end_requested && !stop_signalled()) {
        exchange_.changed.wait_for(lock, kSignalPoll);
    }
    if (take_input(machine, lock)) {
        end_now(machine);
    }
}

void ShowThread::notify_window_locked() {
    exchange_.shown.notify_all();
}

}  // namespace host::win
