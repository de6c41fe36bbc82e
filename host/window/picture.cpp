/*
 * Works out the geometry for showing an emulated screen: the largest centred rectangle of the
 * right shape that fits the output, the whole-number factor for enlarging pixels beforehand, and
 * the window's first size. Nothing here draws or keeps state.
 */
#include "host/window/private/picture.h"

#include <algorithm>

#include "emu/dac_colour.h"

namespace host {

namespace {
constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr int kDefaultWidth = 960;
constexpr int kDefaultHeight = 720;
}  // namespace

int displayed_height(int screen_width, int screen_height, const WindowOptions& options) {
    // Without square pixels the height follows from the width alone, as 4:3: a 320x200 screen is
    // shown 240 high.
    return options.square_pixels ? screen_height : screen_width * 3 / 4;
}

PictureLayout layout_picture(int screen_width, int screen_height, int output_width,
                             int output_height, const WindowOptions& options,
                             int max_texture_side) {
    PictureLayout layout;
    const int shape_width = screen_width;
    const int shape_height = displayed_height(screen_width, screen_height, options);
    // Width-bound or height-bound, in whole pixels, rounded to the nearest.
    const int64_t across = static_cast<int64_t>(output_width) * shape_height;
    // Comparing cross products avoids dividing, and 64 bits keep them from overflowing. For
    // 1000x720 and a 320x240 shape, 240000 exceeds 230400, so the height binds and the width
    // becomes 960.
    const int64_t down = static_cast<int64_t>(output_height) * shape_width;
    if (across <= down) {
        layout.picture.width = output_width;
        layout.picture.height =
            static_cast<int>((across + shape_width / 2) / shape_width);
    } else {
        layout.picture.height = output_height;
        layout.picture.width = static_cast<int>((down + shape_height / 2) / shape_height);
    }
    // A very small output could round a side down to 0.
    layout.picture.width = std::max(layout.picture.width, 1);
    layout.picture.height = std::max(layout.picture.height, 1);
    layout.picture.x = (output_width - layout.picture.width) / 2;
    layout.picture.y = (output_height - layout.picture.height) / 2;

    int prescale = options.scale;
    // Zero or less picks the factor from the picture: 960x720 for a 320x200 screen gives min(3,
    // 3).
    if (prescale <= 0) {
        prescale = std::min(layout.picture.width / screen_width,
                            layout.picture.height / screen_height);
    }
    if (max_texture_side > 0) {
        // Both sides must fit: 320x200 at 8 with a limit of 2048 comes down to 6.
        while (prescale > 1 && (screen_width * prescale > max_texture_side ||
                                screen_height * prescale > max_texture_side)) {
            --prescale;
        }
    }
    layout.prescale = std::max(prescale, 1);
    return layout;
}

void initial_window_size(const WindowOptions& options, int& width, int& height) {
    if (options.scale > 0) {
        width = kScreenWidth * options.scale;
        height = displayed_height(kScreenWidth, kScreenHeight, options) * options.scale;
        return;
    }
    width = kDefaultWidth;
    height = options.square_pixels ? kDefaultWidth * kScreenHeight / kScreenWidth
                                   : kDefaultHeight;
}

}  // namespace host
