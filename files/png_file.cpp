/*
 * Encodes an emulated screen as a palette PNG in memory, then puts the bytes into a file that
 * replaces its target on commit. libpng hands its output to a callback that appends to a vector,
 * and reports errors through another that jumps back into the encoder, where they become
 * exceptions.
 */
#include "files/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "emu/dac_colour.h"
#include "files/atomic_file.h"

namespace files {

namespace {

// libpng requires that an error handler does not return. The message is stored in the string given
// to png_create_write_struct before the jump to the setjmp in screen_png.
void on_png_error(png_structp png, png_const_charp message) {
    auto* reason = static_cast<std::string*>(png_get_error_ptr(png));
    *reason = message;
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// Called many times for one image, each call bringing the next piece of the stream.
void write_png_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flush_nothing(png_structp) {}

}  // namespace

std::vector<uint8_t> screen_png(const emu::Screen& screen) {
    std::string reason = "PNG encoding failed";
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &reason, on_png_error, on_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        throw std::runtime_error("out of memory");
    }
    std::vector<png_bytep> rows(static_cast<size_t>(screen.height));
    // A copy, because libpng takes row pointers to non-const bytes. At a width of 320, row 2
    // starts at byte 640.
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
    // Held by a pointer that does not change after setjmp, so that it is
    // still what it was should libpng jump back.
    const auto bytes = std::make_unique<std::vector<uint8_t>>();
    // Errors in the calls below land here. The vectors are built before this point, so the jump
    // passes over no destructor.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error(reason);
    }
    png_set_write_fn(png, bytes.get(), write_png_bytes, flush_nothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(screen.width),
                 static_cast<png_uint_32>(screen.height), 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, 256);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::move(*bytes);
}

void write_screen_png(const std::string& path, const emu::Screen& screen) {
    // Opened before encoding, so a path that cannot be written fails before that work is done.
    AtomicFile file(path);
    std::vector<uint8_t> bytes;
    try {
        bytes = screen_png(screen);
    } catch (const std::runtime_error& error) {
        // Rethrown through fail so that the message names the target.
        file.fail(error.what());
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size()) {
        file.fail(std::strerror(errno));
    }
    file.commit();
}

}  // namespace files
