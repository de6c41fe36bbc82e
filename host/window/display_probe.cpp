#include "host/window/display_probe.h"

#include <SDL_syswm.h>

#include <initializer_list>

namespace host {

bool may_render_on_gpu(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return true;
    }
    Display* display = info.info.x11.display;
    for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
        int opcode = 0;
        int event = 0;
        int error = 0;
        if (XQueryExtension(display, extension, &opcode, &event, &error) != 0) {
            return true;
        }
    }
    return false;
#else
    (void)window;
    return true;
#endif
}

}  // namespace host
