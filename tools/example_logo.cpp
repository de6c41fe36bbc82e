// Draws the example advert's logo, examples/logo.png: 200 x 60 pixels in
// display colours that the fireworks leave alone, as an indexed PNG whose
// palette is the display palette.
//
//   build/example-logo examples/logo.png
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "assets/assets.h"
#include "emu/palettes.h"
#include "emu/video_rom.h"
#include "files/png_file.h"

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 60;

// Text in the 8 x 16 font, each font pixel a scale x scale block; the
// colour of glyph row r comes from the ramp.
void text(emu::Screen& screen, int x, int y, const char* line, int scale, int first, int count) {
    for (int c = 0; line[c] != 0; ++c) {
        const uint8_t* glyph = emu::kRomFont8x16 + 16 * static_cast<uint8_t>(line[c]);
        for (int r = 0; r < 16; ++r) {
            const auto colour = static_cast<uint8_t>(first + r * count / 16);
            for (int b = 0; b < 8; ++b) {
                if ((glyph[r] & (0x80 >> b)) == 0) {
                    continue;
                }
                for (int dy = 0; dy < scale; ++dy) {
                    for (int dx = 0; dx < scale; ++dx) {
                        const int px = x + (8 * c + b) * scale + dx;
                        const int py = y + r * scale + dy;
                        screen.pixels[static_cast<size_t>(py * kWidth + px)] = colour;
                    }
                }
            }
        }
    }
}

void rule(emu::Screen& screen, int x0, int x1, int y, uint8_t colour) {
    for (int x = x0; x <= x1; ++x) {
        screen.pixels[static_cast<size_t>(y * kWidth + x)] = colour;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: example-logo OUT.png\n");
        return 2;
    }
    emu::Screen screen;
    screen.width = kWidth;
    screen.height = kHeight;
    screen.mode = 0x13;
    screen.pixels.assign(kWidth * kHeight, 0);
    std::memcpy(screen.palette, emu::kMode13DefaultPalette, sizeof screen.palette);
    std::memcpy(screen.palette, advert::palette_table, sizeof advert::palette_table);

    // "NORTHWIND" twice the font's size, pale blue at the top to dark blue
    // at the foot (colours 147-160); under it "BBS NETWORK" in greys
    // between two rules of green.
    text(screen, (kWidth - 9 * 16) / 2, 3, "NORTHWIND", 2, 147, 14);
    text(screen, (kWidth - 11 * 8) / 2, 39, "BBS NETWORK", 1, 17, 12);
    for (int k = 0; k < 2; ++k) {
        rule(screen, 8, 48, 46 + 2 * k, static_cast<uint8_t>(100 + 4 * k));
        rule(screen, kWidth - 49, kWidth - 9, 46 + 2 * k, static_cast<uint8_t>(100 + 4 * k));
    }
    try {
        files::write_screen_png(argv[1], screen);
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "example-logo: %s\n", error.what());
        return 1;
    }
    return 0;
}
