/*
 * Turns a screen of palette indices into one sixel string. The colours in use are renumbered
 * without gaps, the pixels are resampled to the wanted size through that numbering, and libsixel
 * encodes the result, handing its bytes to a callback that appends them to the returned string.
 * Each libsixel object gets an owner once its creation is checked, so a later throw still releases
 * it.
 */
#include "host/terminal/private/sixel_frame.h"

#include <sixel.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

#include "emu/dac_colour.h"

namespace host::term {

namespace {

// priv is the address of the string in sixel_image, which is declared before the output's owner
// and so outlives it.
int append_output(char* data, int size, void* priv) {
    static_cast<std::string*>(priv)->append(data, static_cast<size_t>(size));
    return size;
}

void check(SIXELSTATUS status, const char* what) {
    if (SIXEL_FAILED(status)) {
        throw std::runtime_error(std::string("libsixel cannot ") + what);
    }
}

}  // namespace

std::string sixel_image(const emu::Screen& screen, int width, int height) {
    std::string out;
    sixel_output_t* output = nullptr;
    check(sixel_output_new(&output, append_output, &out, nullptr), "make its output");
    std::unique_ptr<sixel_output_t, void (*)(sixel_output_t*)> output_owner(output,
                                                                            sixel_output_unref);
    sixel_output_set_encode_policy(output, SIXEL_ENCODEPOLICY_FAST);
    // Only the colours the picture uses, numbered in the order of their
    // indices: the encoder's work and the image's palette grow with them.
    int number[256];
    std::fill(std::begin(number), std::end(number), -1);
    for (const uint8_t index : screen.pixels) {
        // Only a mark for "used"; the loop over the palette replaces it with the final number.
        number[index] = 0;
    }
    unsigned char palette[256 * 3] = {};
    int colours = 0;
    for (int k = 0; k < 256; ++k) {
        if (number[k] < 0) {
            continue;
        }
        // With indices 3, 7 and 200 in use, they become 0, 1 and 2.
        number[k] = colours;
        for (int c = 0; c < 3; ++c) {
            palette[3 * colours + c] = emu::dac_level_to_8bit(screen.palette[k][c]);
        }
        ++colours;
    }
    sixel_dither_t* dither = nullptr;
    // A picture of one colour still asks for two entries; the second is black from the zeroed
    // array, and no pixel refers to it.
    check(sixel_dither_new(&dither, std::max(colours, 2), nullptr), "make its palette");
    std::unique_ptr<sixel_dither_t, void (*)(sixel_dither_t*)> dither_owner(dither,
                                                                            sixel_dither_unref);
    sixel_dither_set_palette(dither, palette);
    sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
    // One missing dimension discards the other too.
    if (width <= 0 || height <= 0) {
        width = screen.width;
        height = screen.height;
    }
    // Each pixel the screen's pixel under its centre.
    std::vector<int> from_x(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        // From 320 to 640 columns, x = 1 gives 3 * 320 / 1280 = 0 and x = 639 gives 319, so the
        // result stays below the screen's width.
        from_x[static_cast<size_t>(x)] = static_cast<int>((2 * int64_t{x} + 1) * screen.width / (2 * int64_t{width}));
    }
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    unsigned char* out_row = pixels.data();
    // No row has this number, so the first row is never copied from before the buffer.
    size_t last_y = SIZE_MAX;
    for (int y = 0; y < height; ++y, out_row += width) {
        const size_t from_y = static_cast<size_t>((2 * int64_t{y} + 1) * screen.height / (2 * int64_t{height}));
        if (from_y == last_y) {
            std::copy(out_row - width, out_row, out_row);  // the row above, again
            continue;
        }
        last_y = from_y;
        const uint8_t* row = screen.pixels.data() + from_y * static_cast<size_t>(screen.width);
        for (int x = 0; x < width; ++x) {
            out_row[x] = static_cast<unsigned char>(number[row[from_x[static_cast<size_t>(x)]]]);
        }
    }
    check(sixel_encode(pixels.data(), width, height, 8, dither, output), "encode the picture");
    return out;
}

}  // namespace host::term
