#include "maker/logo_png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "assets/advert_data.h"
#include "assets/assets.h"
#include "emu/dac_colour.h"
#include "maker/boards_file.h"
#include "maker/input_file.h"

namespace maker {

namespace {

struct Reader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::string reason;
    ~Reader() { png_destroy_read_struct(&png, &info, nullptr); }
};

void on_error(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// The most a logo's PNG is read of: 320 × 74 pixels of 16-bit RGBA are
// 190 KB even stored without compression; the rest is room for what
// drawing programs put beside the pixels (colour profiles, text).
constexpr size_t kMostPngBytes = 16 * 1024 * 1024;

// libpng reads the file's bytes from memory.
struct Bytes {
    const std::string& data;
    size_t at = 0;
};

void read_bytes(png_structp png, png_bytep out, png_size_t length) {
    auto* bytes = static_cast<Bytes*>(png_get_io_ptr(png));
    if (length > bytes->data.size() - bytes->at) {
        png_error(png, "the file ends too soon");
    }
    std::memcpy(out, bytes->data.data() + bytes->at, length);
    bytes->at += length;
}


}  // namespace

uint8_t nearest_logo_colour(uint8_t red, uint8_t green, uint8_t blue) {
    const uint8_t* palette = advert::palette_data();
    int best = 0;
    long best_distance = -1;
    for (int k = 0; k < advert::kPaletteColours; ++k) {
        if (!advert::logo_colour_allowed(static_cast<uint8_t>(k))) {
            continue;
        }
        const long dr = emu::dac_level_to_8bit(palette[3 * k]) - red;
        const long dg = emu::dac_level_to_8bit(palette[3 * k + 1]) - green;
        const long db = emu::dac_level_to_8bit(palette[3 * k + 2]) - blue;
        const long distance = dr * dr + dg * dg + db * db;
        if (best_distance < 0 || distance < best_distance) {
            best = k;
            best_distance = distance;
        }
    }
    return static_cast<uint8_t>(best);
}

Logo read_logo_png(const std::string& path) {
    const std::string file = read_input_file(
        path, kMostPngBytes, "a logo is a PNG file",
        "a logo of at most 320 x 74 pixels is far smaller");
    constexpr size_t kSignature = 8;
    if (file.size() < kSignature ||
        png_sig_cmp(reinterpret_cast<png_const_bytep>(file.data()), 0, kSignature) != 0) {
        throw AdvertFileError(path + ": not a PNG file");
    }
    Bytes bytes{file, kSignature};

    Reader r;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r.reason, on_error, on_warning);
    r.info = r.png ? png_create_info_struct(r.png) : nullptr;
    if (r.png == nullptr || r.info == nullptr) {
        throw AdvertFileError(path + ": out of memory");
    }
    Logo logo;
    std::vector<unsigned char> data;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(r.png))) {
        throw AdvertFileError(path + ": a broken PNG file (" + r.reason + ")");
    }
    png_set_read_fn(r.png, &bytes, read_bytes);
    png_set_sig_bytes(r.png, kSignature);
    png_read_info(r.png, r.info);
    const png_uint_32 width = png_get_image_width(r.png, r.info);
    const png_uint_32 height = png_get_image_height(r.png, r.info);
    if (width > advert::kLogoMaxWidth || height > advert::kLogoMaxHeight) {
        throw AdvertFileError(path + ": the logo is " + std::to_string(width) + " x " +
                              std::to_string(height) +
                              " pixels; it may be at most 320 wide and 74 high (the board "
                              "lines begin at row 75)");
    }
    const int colour_type = png_get_color_type(r.png, r.info);
    const bool indexed = colour_type == PNG_COLOR_TYPE_PALETTE;
    if (indexed) {
        png_set_packing(r.png);  // 1, 2 and 4 bits a pixel become a byte each
    } else {
        png_set_expand(r.png);  // grey below 8 bits, tRNS to alpha
        png_set_strip_16(r.png);
        png_set_gray_to_rgb(r.png);
        png_set_add_alpha(r.png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    const size_t stride = png_get_rowbytes(r.png, r.info);
    data.resize(stride * height);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) {
        rows[y] = data.data() + y * stride;
    }
    png_read_image(r.png, rows.data());
    png_read_end(r.png, nullptr);

    logo.width = static_cast<uint16_t>(width);
    logo.height = static_cast<uint16_t>(height);
    logo.pixels.resize(static_cast<size_t>(width) * height);
    for (png_uint_32 y = 0; y < height; ++y) {
        for (png_uint_32 x = 0; x < width; ++x) {
            uint8_t colour = 0;
            if (indexed) {
                colour = rows[y][x];
                if (!advert::logo_colour_allowed(colour)) {
                    throw AdvertFileError(
                        path + ": pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                        ") has colour " + std::to_string(colour) +
                        ", which the fireworks draw with or erase; a logo may use "
                        ADVERT_LOGO_COLOURS);
                }
            } else {
                const unsigned char* p = rows[y] + 4 * x;
                colour = p[3] < 128 ? 0 : nearest_logo_colour(p[0], p[1], p[2]);
            }
            logo.pixels[y * width + x] = colour;
        }
    }
    return logo;
}

}  // namespace maker
