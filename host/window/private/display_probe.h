// What the display can do, asked before choosing how to draw.
#ifndef ADVERT_HOST_WINDOW_DISPLAY_PROBE_H
#define ADVERT_HOST_WINDOW_DISPLAY_PROBE_H

#include <SDL_video.h>

namespace host {

// Whether the window is on an X server that offers OpenGL on a graphics
// processor: direct rendering (DRI2 or DRI3) or the NVIDIA driver's own.
// A virtual X server (Xvfb) has neither, and OpenGL there is a software
// rasteriser. Answers true where the window is not on X11 (nothing is
// known then).
bool may_render_on_gpu(SDL_Window* window);

// Whether a window manager is there that makes windows full screen when
// asked (it announces itself on the root window and lists the full-screen
// state among what it supports). Without one, a request to go full screen
// changes nothing on the screen. Answers true where the window is not on
// X11 (a Wayland compositor always does it).
bool window_manager_does_full_screen(SDL_Window* window);

}  // namespace host

#endif
