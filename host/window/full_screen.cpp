/*
 * Switches the window between windowed and full screen, either through SDL's desktop full-screen
 * mode or, where no window manager would act on that, by removing the border and stretching the
 * window over its display.
 */
#include "host/window/private/full_screen.h"

#include <SDL.h>

#include "host/window/private/display_probe.h"

namespace host::win {

void FullScreen::set(bool on) {
    if (on == on_) {
        return;
    }
    if (on) {
        // Kept for the way back, which has to undo the same method even if a window manager has
        // come or gone since.
        by_hand_ = !window_manager_does_full_screen(window_);
        SDL_Rect display{};
        const int index = SDL_GetWindowDisplayIndex(window_);
        if (by_hand_ && (index < 0 || SDL_GetDisplayBounds(index, &display) != 0)) {
            return;  // nowhere to go
        }
        if (by_hand_) {
            // Saved before the calls below overwrite the position and size.
            SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
            SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
            SDL_SetWindowBordered(window_, SDL_FALSE);
            SDL_SetWindowPosition(window_, display.x, display.y);
            SDL_SetWindowSize(window_, display.w, display.h);
            SDL_RaiseWindow(window_);
        } else {
            SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
    } else if (by_hand_) {
        SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
        SDL_SetWindowBordered(window_, SDL_TRUE);
    } else {
        SDL_SetWindowFullscreen(window_, 0);
    }
    on_ = on;
    SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
}

}  // namespace host::win
