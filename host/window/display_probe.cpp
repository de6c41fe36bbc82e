#include "host/window/private/display_probe.h"

#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif

#include <initializer_list>

namespace host {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

Display* x_display_of(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return nullptr;
    }
    return info.info.x11.display;
}

// The values of a 32-bit property of a window (a WINDOW or ATOM list).
template <typename Each>
void for_each_value(Display* display, ::Window window, Atom property, Atom type, Each each) {
    Atom actual_type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actual_type, &format,
                           &items, &after, &data) != Success) {
        return;
    }
    if (data != nullptr && actual_type == type && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long k = 0; k < items; ++k) {
            each(values[k]);
        }
    }
    if (data != nullptr) {
        XFree(data);
    }
}

// A window that no longer exists makes the property read fail with an X
// error; that means no window manager, not a reason to stop the program.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

}  // namespace
#endif

bool may_render_on_gpu(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* display = x_display_of(window);
    if (display == nullptr) {
        return true;
    }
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

bool window_manager_does_full_screen(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* display = x_display_of(window);
    if (display == nullptr) {
        return true;
    }
    const ::Window root = DefaultRootWindow(display);
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    // A running window manager names a window of its own on the root
    // window, and that window names itself (a stale name from a manager
    // that has gone does not).
    XSync(display, False);
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(ignore_x_error);
    unsigned long named = 0;
    for_each_value(display, root, check, XA_WINDOW, [&](unsigned long value) { named = value; });
    bool running = false;
    if (named != 0) {
        for_each_value(display, static_cast<::Window>(named), check, XA_WINDOW,
                       [&](unsigned long value) { running = running || value == named; });
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    if (!running) {
        return false;
    }
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
    const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    bool does = false;
    for_each_value(display, root, supported, XA_ATOM,
                   [&](unsigned long value) { does = does || value == fullscreen; });
    return does;
#else
    (void)window;
    return true;
#endif
}

}  // namespace host
