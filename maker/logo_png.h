// The logo from a PNG file (libpng): at most 320 × 74 pixels, in colours
// that the fireworks neither draw with nor erase.
#ifndef ADVERT_MAKER_LOGO_PNG_H
#define ADVERT_MAKER_LOGO_PNG_H

#include <cstdint>
#include <string>
#include <vector>

namespace maker {

struct Logo {
    uint16_t width = 0;
    uint16_t height = 0;
    std::vector<uint8_t> pixels;  // colour indices, row-major, top row first
};

// The display palette's colour nearest to an 8-bit red, green and blue (as
// the screen shows the palette's 6-bit levels), among colours 0-169 that a
// logo may use (advert::logo_colour_allowed); the lowest such colour on a
// tie.
uint8_t nearest_logo_colour(uint8_t red, uint8_t green, uint8_t blue);

// Reads the PNG. An indexed PNG gives its indices as they are (its own
// palette is not looked at), and one that uses a colour no logo may use is
// refused naming a pixel; any other kind is matched pixel by pixel to the
// nearest colour, a pixel under half opaque becoming colour 0. Throws
// AdvertFileError (maker/boards_file.h) with a one-line reason.
Logo read_logo_png(const std::string& path);

}  // namespace maker

#endif
