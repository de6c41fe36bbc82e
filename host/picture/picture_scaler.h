// The emulated screen as a picture of 32-bit pixels, and the one scaler that
// makes it larger, for the window and for the recorder alike.
#ifndef ADVERT_HOST_PICTURE_PICTURE_SCALER_H
#define ADVERT_HOST_PICTURE_PICTURE_SCALER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "emu/machine.h"

namespace host {

// A 32-bit value for each of the 256 colour indices.
using ColourValues = std::array<uint32_t, 256>;

// The DAC's colours in 32-bit ARGB (SDL_PIXELFORMAT_ARGB8888), each level
// expanded to 8 bits as the screenshots do.
ColourValues argb_colours(const uint8_t (&palette)[256][3]);

// Makes the screen's picture, its colour indices through a table of 32-bit
// values of four 8-bit channels each (ARGB for the window, packed Y'CbCr
// for a video), larger: prescaled by whole pixels (nearest) and then
// smoothed (bilinear, sampling at pixel centres) to the picture's size. At
// a size that is the prescale exactly, every output pixel is a copy of one
// source pixel. It keeps what it drew and redraws only the rows that a new
// frame changes: those whose indices changed, or that show a colour whose
// value changed.
class PictureScaler {
public:
    // Sets the sizes; everything is drawn anew at the next draw.
    void configure(int screen_width, int screen_height, int prescale, int picture_width,
                   int picture_height);

    // Draws the screen (screen_width × screen_height indices) through
    // `colours` into out (picture_width × picture_height pixels, rows
    // pitch_pixels apart) and returns the first and one past the last
    // output row it changed (equal when none).
    std::pair<int, int> draw(const uint8_t* screen, const ColourValues& colours, uint32_t* out,
                             size_t pitch_pixels);

    // Draw everything at the next draw (the output was lost).
    void invalidate() { valid_ = false; }

private:
    struct Tap {
        int first = 0;   // source index
        int second = 0;  // source index of the neighbour
        uint32_t weight = 0;  // of the second, 0..256
    };
    static std::vector<Tap> taps(int source, int prescale, int target);
    void scale_row(const uint8_t* source, const ColourValues& colours, uint32_t* row) const;

    int screen_width_ = 0;
    int screen_height_ = 0;
    int width_ = 0;
    int height_ = 0;
    int whole_across_ = 0;  // the picture is the screen this many times across, else 0
    std::vector<Tap> columns_;
    std::vector<Tap> rows_;
    std::vector<uint8_t> previous_;  // the screen last drawn
    ColourValues previous_colours_{};
    std::vector<uint32_t> scaled_rows_;  // each screen row scaled across
    std::vector<uint8_t> row_changed_;
    bool valid_ = false;
};

}  // namespace host

#endif
