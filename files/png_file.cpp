/*
 * Encodes pixels into PNG bytes in memory with libpng, whose output callback appends to a vector.
 * The indexed and the truecolour functions only prepare palette, colour type and row length, and
 * share encode_png for the rest. A libpng error is noted as text, jumps back into encode_png and
 * leaves it as a std::runtime_error. Writing to a path puts the finished bytes through an
 * AtomicFile.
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

void on_png_error(png_structp png, png_const_charp message) {
    // The error pointer is the `reason` string that encode_png handed to png_create_write_struct.
    auto* reason = static_cast<std::string*>(png_get_error_ptr(png));
    *reason = message;
    // libpng requires that an error handler does not return. The jump lands at the setjmp in
    // encode_png, since a C++ exception could not be relied on to cross libpng's C frames.
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

void write_png_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Given in place of a null pointer, for which libpng would use its own flush and take the vector
// for a FILE.
void flush_nothing(png_structp) {}

}  // namespace

namespace {

// The PNG of `height` rows of 8-bit samples in libpng's colour type, with
// the palette of an indexed one.
std::vector<uint8_t> encode_png(int width, int height, int colour_type, const uint8_t* pixels,
                                size_t row_bytes, const png_color* palette) {
    std::string reason = "PNG encoding failed";
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &reason, on_png_error, on_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        // Serves both failures: libpng does nothing for a null png, and there is no info to free
        // in either case.
        png_destroy_write_struct(&png, nullptr);
        throw std::runtime_error("out of memory");
    }
    // Built before setjmp, as is the output vector, so that a jump back passes over no object
    // whose destructor would have to run.
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        // libpng takes rows it does not write to as non-const.
        rows[static_cast<size_t>(y)] = const_cast<uint8_t*>(pixels) + static_cast<size_t>(y) * row_bytes;
    }
    // Held by a pointer that does not change after setjmp, so that it is
    // still what it was should libpng jump back.
    const auto bytes = std::make_unique<std::vector<uint8_t>>();
    // Returns 0 when first reached and non-zero when on_png_error jumps here; only then is the C++
    // exception thrown, outside libpng.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error(reason);
    }
    png_set_write_fn(png, bytes.get(), write_png_bytes, flush_nothing);
    // The header has to be set before the palette, and both before png_write_info, which writes
    // them ahead of the pixels.
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (palette != nullptr) {
        // Reads 256 entries, so a palette passed in must have that many.
        png_set_PLTE(png, info, palette, 256);
    }
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::move(*bytes);
}

}  // namespace

std::vector<uint8_t> screen_png(const emu::Screen& screen) {
    png_color palette[256];
    for (int k = 0; k < 256; ++k) {
        palette[k].red = emu::dac_level_to_8bit(screen.palette[k][0]);
        palette[k].green = emu::dac_level_to_8bit(screen.palette[k][1]);
        palette[k].blue = emu::dac_level_to_8bit(screen.palette[k][2]);
    }
    return encode_png(screen.width, screen.height, PNG_COLOR_TYPE_PALETTE, screen.pixels.data(),
                      static_cast<size_t>(screen.width), palette);
}

std::vector<uint8_t> truecolour_png(int width, int height, bool alpha,
                                    const std::vector<uint8_t>& pixels) {
    const size_t channels = alpha ? 4 : 3;
    // The signs are tested first, because a negative size cast to size_t would become huge. A 2 by
    // 2 picture needs 12 bytes as RGB and 16 with alpha.
    if (width <= 0 || height <= 0 ||
        pixels.size() != channels * static_cast<size_t>(width) * static_cast<size_t>(height)) {
        throw std::logic_error("a truecolour PNG's pixels do not fill its size");
    }
    return encode_png(width, height, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                      pixels.data(), channels * static_cast<size_t>(width), nullptr);
}

void write_screen_png(const std::string& path, const emu::Screen& screen) {
    AtomicFile file(path);
    std::vector<uint8_t> bytes;
    try {
        bytes = screen_png(screen);
    } catch (const std::runtime_error& error) {
        // Throws again with the target named; as commit() is not reached, the temporary file goes
        // with `file`.
        file.fail(error.what());
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size()) {
        file.fail(std::strerror(errno));
    }
    file.commit();
}

}  // namespace files
