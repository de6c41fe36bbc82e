// The show thread of the window: it runs the emulated PC, and at every frame
// boundary takes the keys that came in, sleeps until the frame's wall-clock
// moment and hands the frame over when it looks different from the last.
#ifndef ADVERT_HOST_WINDOW_SHOW_THREAD_H
#define ADVERT_HOST_WINDOW_SHOW_THREAD_H

#include <cstdint>

#include "emu/machine.h"
#include "show_pc/run_show.h"
#include "host/window/private/frame_exchange.h"

namespace host::win {

class ShowThread {
public:
    ShowThread(Exchange& exchange, const show_pc::Settings& show, const Hooks& hooks)
        : exchange_(exchange), show_(show), hooks_(hooks) {}

    void run();

private:
    // Takes the keys that came in and tells whether the show is to end.
    bool take_input(emu::Machine& machine, std::unique_lock<std::mutex>& lock);
    // Presses the ending key; returns false: no more pacing.
    bool end_now(emu::Machine& machine);
    // Paces frame k and hands it over; false once the show is to end.
    bool at_frame(emu::Machine& machine, uint64_t frame);
    // The show reads a key and none is coming: wait for the user's.
    void wait_for_key(emu::Machine& machine);
    void notify_window_locked();

    Exchange& exchange_;
    const show_pc::Settings& show_;
    const Hooks& hooks_;
    Clock::time_point start_;
    bool ending_ = false;
    Frame pending_;
    emu::Screen last_;
    bool have_last_ = false;
};

}  // namespace host::win

#endif
