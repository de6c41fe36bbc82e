#include "host/terminal/private/sixel_frame.h"

#include <sixel.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "emu/dac_colour.h"

namespace host::term {

namespace {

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

std::string sixel_image(const emu::Screen& screen) {
    std::string out;
    sixel_output_t* output = nullptr;
    check(sixel_output_new(&output, append_output, &out, nullptr), "make its output");
    std::unique_ptr<sixel_output_t, void (*)(sixel_output_t*)> output_owner(output,
                                                                            sixel_output_unref);
    sixel_dither_t* dither = nullptr;
    check(sixel_dither_new(&dither, 256, nullptr), "make its palette");
    std::unique_ptr<sixel_dither_t, void (*)(sixel_dither_t*)> dither_owner(dither,
                                                                            sixel_dither_unref);
    unsigned char palette[256 * 3];
    for (int k = 0; k < 256; ++k) {
        for (int c = 0; c < 3; ++c) {
            palette[3 * k + c] = emu::dac_level_to_8bit(screen.palette[k][c]);
        }
    }
    sixel_dither_set_palette(dither, palette);
    sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
    std::vector<unsigned char> pixels(screen.pixels.begin(), screen.pixels.end());
    check(sixel_encode(pixels.data(), screen.width, screen.height, 8, dither, output),
          "encode the picture");
    return out;
}

}  // namespace host::term
