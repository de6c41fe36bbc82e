// Where the emulated screen goes in the window, and its colours.
#ifndef ADVERT_HOST_WINDOW_PICTURE_H
#define ADVERT_HOST_WINDOW_PICTURE_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "emu/machine.h"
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

// The screen in 32-bit ARGB (SDL_PIXELFORMAT_ARGB8888), each DAC level
// expanded to 8 bits as the screenshots do.
void screen_to_argb(const emu::Screen& screen, std::vector<uint32_t>& argb);

// The picture made on the CPU, for windows without a graphics processor:
// the screen (ARGB) prescaled by whole pixels (nearest) and then smoothed
// (bilinear, sampling at pixel centres) to the picture's size, written into
// a 32-bit XRGB/ARGB buffer. It keeps what it drew and redraws only the
// rows that a new frame changes.
class PictureScaler {
public:
    // Sets the sizes; everything is drawn anew at the next draw.
    void configure(int screen_width, int screen_height, int prescale, int picture_width,
                   int picture_height);

    // Draws the screen into out (picture_width × picture_height pixels,
    // rows pitch_pixels apart) and returns the first and one past the last
    // output row it changed (equal when none).
    std::pair<int, int> draw(const uint32_t* screen, uint32_t* out, size_t pitch_pixels);

    // Draw everything at the next draw (the output was lost).
    void invalidate() { valid_ = false; }

private:
    struct Tap {
        int first = 0;   // source index
        int second = 0;  // source index of the neighbour
        uint32_t weight = 0;  // of the second, 0..256
    };
    static std::vector<Tap> taps(int source, int prescale, int target);
    void scale_row(const uint32_t* source, uint32_t* row) const;

    int screen_width_ = 0;
    int screen_height_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::vector<Tap> columns_;
    std::vector<Tap> rows_;
    std::vector<uint32_t> previous_;  // the screen last drawn
    std::vector<uint32_t> scaled_rows_;  // each screen row scaled across
    std::vector<uint8_t> row_changed_;
    bool valid_ = false;
};

}  // namespace host

#endif
