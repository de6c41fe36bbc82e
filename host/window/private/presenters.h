// Drawing frames in the window: through SDL's renderer on a graphics
// processor, or on the CPU into the window's surface without one.
#ifndef ADVERT_HOST_WINDOW_PRESENTERS_H
#define ADVERT_HOST_WINDOW_PRESENTERS_H

#include <SDL.h>

#include <memory>

#include "host/window/window.h"
#include "host/window/private/frame_exchange.h"

namespace host::win {

// Draws frames in the window.
class Presenter {
public:
    virtual ~Presenter() = default;
    // Shows the frame; `fresh` when it has not been shown before, otherwise
    // the window needs it again (exposed, resized, full screen toggled).
    virtual void show(const Frame* frame, bool fresh) = 0;
    // The window changed size or went full screen or back.
    virtual void reshaped() {}
    virtual const char* name() const = 0;
};

// The presenter for this window: ADVERT_WINDOW_PRESENT=surface or renderer
// chooses; otherwise a renderer that draws on a graphics processor, or
// the surface. The X server tells cheaply whether there can be one; the
// OpenGL driver, once a renderer is made, tells whether there is.
std::unique_ptr<Presenter> make_presenter(SDL_Window* window, const WindowOptions& options);

}  // namespace host::win

#endif
