// Where the emulated screen goes in the window, and its colours.
#ifndef ADVERT_HOST_WINDOW_PICTURE_H
#define ADVERT_HOST_WINDOW_PICTURE_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "emu/machine.h"
#include "host/picture/picture_scaler.h"
#include "host/window/window.h"

namespace host {

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const PixelRect&) const = default;
};

struct PictureLayout {
    int prescale = 1;  // integer nearest-neighbour scale before smoothing
    PixelRect picture;  // where the smoothed picture lands; the rest is black

    bool operator==(const PictureLayout&) const = default;
};

// The screen's shape on the monitor: 4:3 (a VGA monitor stretches 320 × 200
// and 640 × 400 to the same 4:3 picture, each pixel 1.2 times as tall as
// wide), or its own width and height with square pixels.
int displayed_height(int screen_width, int screen_height, const WindowOptions& options);

// The largest picture of that shape that the output holds, centred, and
// the prescale: the option's, or the largest whole multiple of the screen
// that fits inside the picture (at least 1). The prescaled texture stays
// within max_texture_side (0 = no limit).
PictureLayout layout_picture(int screen_width, int screen_height, int output_width,
                             int output_height, const WindowOptions& options,
                             int max_texture_side);

// The window's size when it opens: 960 × 720, or the screen times --scale
// at its displayed shape.
void initial_window_size(const WindowOptions& options, int& width, int& height);

}  // namespace host

#endif
