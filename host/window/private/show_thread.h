// The show thread of the window: it runs the emulated PC, and at every frame
// boundary takes the keys that came in, converts the screen to colours,
// sleeps until the frame's wall-clock moment and hands the frame over.
#ifndef ADVERT_HOST_WINDOW_SHOW_THREAD_H
#define ADVERT_HOST_WINDOW_SHOW_THREAD_H

#include <SDL.h>

#include <cstdint>

#include "emu/machine.h"
#include "host/options.h"
#include "host/window/frame_exchange.h"

namespace host::win {

class ShowThread {
public:
    ShowThread(Exchange& exchange, const Options& options, const Hooks& hooks,
               uint32_t frame_event)
        : exchange_(exchange), options_(options), hooks_(hooks), frame_event_(frame_event) {}

    void run();

private:
    // Takes the keys that came in and tells whether the show is to end.
    bool take_input(emu::Machine& machine, std::unique_lock<std::mutex>& lock);
    uint64_t end_now(emu::Machine& machine);
    uint64_t at_frame(emu::Machine& machine);
    // The show reads a key and none is coming: wait for the user's.
    void wait_for_key(emu::Machine& machine);
    void notify_window_locked();

    Exchange& exchange_;
    const Options& options_;
    const Hooks& hooks_;
    const uint32_t frame_event_;
    Clock::time_point start_;
    bool ending_ = false;
    Frame pending_;
    emu::Screen last_;
    bool have_last_ = false;
};

}  // namespace host::win

#endif
