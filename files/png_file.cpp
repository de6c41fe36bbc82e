#include "files/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "emu/dac_colour.h"
#include "files/atomic_file.h"

namespace files {

namespace {

void on_png_error(png_structp png, png_const_charp message) {
    auto* reason = static_cast<std::string*>(png_get_error_ptr(png));
    *reason = message;
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

}  // namespace

void write_screen_png(const std::string& path, const emu::Screen& screen) {
    AtomicFile file(path);
    std::string reason = "PNG encoding failed";
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &reason, on_png_error, on_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        file.fail("out of memory");
    }
    std::vector<png_bytep> rows(static_cast<size_t>(screen.height));
    std::vector<unsigned char> pixels = screen.pixels;
    for (int y = 0; y < screen.height; ++y) {
        rows[static_cast<size_t>(y)] = pixels.data() + static_cast<size_t>(y) * screen.width;
    }
    png_color palette[256];
    for (int k = 0; k < 256; ++k) {
        palette[k].red = emu::dac_level_to_8bit(screen.palette[k][0]);
        palette[k].green = emu::dac_level_to_8bit(screen.palette[k][1]);
        palette[k].blue = emu::dac_level_to_8bit(screen.palette[k][2]);
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        file.fail(errno != 0 ? std::strerror(errno) : reason);
    }
    errno = 0;
    png_init_io(png, file.stream());
    png_set_IHDR(png, info, static_cast<png_uint_32>(screen.width),
                 static_cast<png_uint_32>(screen.height), 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, 256);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    file.commit();
}

}  // namespace files
