// Full screen and back (--fullscreen, Alt+Enter).
#ifndef ADVERT_HOST_WINDOW_FULL_SCREEN_H
#define ADVERT_HOST_WINDOW_FULL_SCREEN_H

#include <SDL_video.h>

namespace host::win {

// Where a window manager makes windows full screen, the window asks it to
// (SDL's desktop full screen). Without one (a bare X server, as on a kiosk
// or under Xvfb) such a request changes nothing on the screen while SDL
// takes the window to be as large as the display, and the picture would be
// drawn for a size that nobody shows: there the window itself is moved
// over the whole display and put back afterwards, so that its size is
// always the size that is shown.
class FullScreen {
public:
    explicit FullScreen(SDL_Window* window) : window_(window) {}

    void set(bool on);
    void toggle() { set(!on_); }
    bool on() const { return on_; }

private:
    SDL_Window* window_;
    bool on_ = false;
    bool by_hand_ = false;  // moved and resized over the display
    SDL_Rect windowed_{};   // where it was before, when by hand
};

}  // namespace host::win

#endif
