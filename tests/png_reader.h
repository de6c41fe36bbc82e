// Reads back the indexed PNG files that advert writes, for tests.
#ifndef ADVERT_TESTS_PNG_READER_H
#define ADVERT_TESTS_PNG_READER_H

#include <png.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace test {

// The defaults mark what has not been read. Pixels are palette indices, row after row from the
// top, with no padding between rows.
struct IndexedPng {
    int width = 0;
    int height = 0;
    int color_type = -1;
    int bit_depth = 0;
    std::vector<png_color> palette;
    std::vector<uint8_t> pixels;
};

// Throws if the file cannot be opened or libpng rejects it, so a test never goes on with a
// half-read picture.
inline IndexedPng read_indexed_png(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) throw std::runtime_error("cannot open " + path);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    IndexedPng out;
    // With no error handlers given, libpng reports a failure by jumping back here, where setjmp
    // then returns nonzero. Both the reader and the file are released before the throw.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        throw std::runtime_error("bad PNG " + path);
    }
    png_init_io(png, file);
    png_read_info(png, info);
    out.width = static_cast<int>(png_get_image_width(png, info));
    out.height = static_cast<int>(png_get_image_height(png, info));
    out.color_type = png_get_color_type(png, info);
    out.bit_depth = png_get_bit_depth(png, info);
    png_colorp palette = nullptr;
    int entries = 0;
    // The entries belong to libpng and go with the read struct, so they are copied out.
    if (png_get_PLTE(png, info, &palette, &entries) != 0) {
        out.palette.assign(palette, palette + entries);
    }
    // One byte per pixel, as 8-bit indexed images need: 320 x 200 gives 64000. The row pointers
    // lead into this buffer, so it must not be resized afterwards.
    out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    std::vector<png_bytep> rows(static_cast<size_t>(out.height));
    for (int y = 0; y < out.height; ++y) {
        rows[static_cast<size_t>(y)] = out.pixels.data() + static_cast<size_t>(y) * out.width;
    }
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return out;
}

}  // namespace test

#endif
