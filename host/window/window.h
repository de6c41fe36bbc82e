// The show in a window, in real time.
#ifndef ADVERT_HOST_WINDOW_WINDOW_H
#define ADVERT_HOST_WINDOW_WINDOW_H

#include <string>

#include "show_pc/run_show.h"

namespace host {

struct WindowOptions {
    bool fullscreen = false;
    int scale = 0;               // integer prescale; 0 = fit the window
    bool square_pixels = false;  // 320 × 200 at 1:1 instead of 4:3
    // What the program's front door says to do instead when no display can
    // be opened, after the reason; empty for nothing more.
    std::string without_display;
};

// Opens the window and plays the show until its end; returns the process's
// exit status (the show's, or 1 when no display can be opened).
int run_window(const show_pc::Settings& show, const WindowOptions& options);

}  // namespace host

#endif
