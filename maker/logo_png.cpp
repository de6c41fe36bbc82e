/*
 * Turns a PNG file into a logo: the bytes are read whole into memory, decoded by libpng to 8-bit
 * RGBA, checked against the largest size that plays, scaled down on request, and handed to the
 * colour code behind logo_colours(). The size limit comes from the memory of the targets, found
 * once and then shared by the check, the scaling and the error text. File and size failures leave
 * as AdvertFileError with one line that starts with the path. The palette entries and the level
 * search defined here also serve the colour code.
 */
#include "maker/logo_png.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "assets/advert_data.h"
#include "emu/dac_colour.h"
#include "emu/machine.h"
#include "maker/boards_file.h"
#include "maker/dos_writer.h"
#include "maker/input_file.h"
#include "maker/logo_colours.h"

namespace maker {

namespace {

// The seven text lines of 25 characters, 8 × 16 pixels each: what the
// emulated runtime's heap holds beside the two picture buffers.
constexpr uint32_t kTextLinesBytes = 7 * 25 * 8 * 16;

// Owns libpng's two structures, so each way out of read_png_picture, a throw included, frees them.
// libpng holds the address of `reason` as its error pointer, so a Reader must stay where it is
// while `png` lives.
struct Reader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::string reason;
    ~Reader() { png_destroy_read_struct(&png, &info, nullptr); }
};

// libpng requires that an error handler does not return. The message is copied first, then the
// jump lands at the setjmp in read_png_picture, which turns it into an exception in its own frame
// instead of throwing through libpng's C frames.
void on_error(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// The most a logo's PNG is read of: a picture that --fit-logo scales down
// may be large, but a PNG past 16 MiB is no logo's; the bound also ends a
// pipe or a device that never ends.
constexpr size_t kMostPngBytes = 16 * 1024 * 1024;

// libpng reads the file's bytes from memory.
struct Bytes {
    const std::string& data;
    size_t at = 0;
};

void read_bytes(png_structp png, png_bytep out, png_size_t length) {
    auto* bytes = static_cast<Bytes*>(png_get_io_ptr(png));
    // `at` never passes the size, so the subtraction cannot wrap; comparing at + length instead
    // could overflow.
    if (length > bytes->data.size() - bytes->at) {
        png_error(png, "the file ends too soon");
    }
    std::memcpy(out, bytes->data.data() + bytes->at, length);
    bytes->at += length;
}

std::string thousands(uint32_t n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (size_t k = 0; k < digits.size(); ++k) {
        // A comma goes in where the digits still to come are a multiple of three: for 21568 that
        // is at k = 2, giving 21,568.
        if (k > 0 && (digits.size() - k) % 3 == 0) {
            out.push_back(',');
        }
        out.push_back(digits[k]);
    }
    return out;
}

}  // namespace

// The ranges hold 14 + 34 + 8 + 3 + 15 = 74 entries, exactly kLogoEntryCount. A change to a range
// must keep that sum, since the loop writes without a bounds check. The order matters too: a
// logo's colours[k] belongs to kLogoEntries[k].
const std::array<uint8_t, kLogoEntryCount> kLogoEntries = [] {
    std::array<uint8_t, kLogoEntryCount> entries{};
    size_t n = 0;
    for (const auto& [first, last] : {std::pair{1, 14}, std::pair{16, 49}, std::pair{88, 95},
                                      std::pair{112, 114}, std::pair{147, 161}}) {
        for (int k = first; k <= last; ++k) {
            entries[n++] = static_cast<uint8_t>(k);
        }
    }
    return entries;
}();

uint8_t nearest_dac_level(uint8_t value) {
    uint8_t best = 0;
    // 256 is more than two 8-bit values can differ by, so level 0 is always taken first. The
    // strict comparison below then keeps the lower level on a tie: 2 lies midway between 0 (level
    // 0) and 4 (level 1) and gives 0.
    int best_distance = 256;
    for (uint8_t level = 0; level < 64; ++level) {
        const int d = std::abs(emu::dac_level_to_8bit(level) - value);
        if (d < best_distance) {
            best = level;
            best_distance = d;
        }
    }
    return best;
}

Picture read_png_picture(const std::string& path) {
    const std::string file =
        read_input_file(path, kMostPngBytes, "a logo is a PNG file", "no logo's picture needs more");
    constexpr size_t kSignature = 8;
    if (file.size() < kSignature ||
        png_sig_cmp(reinterpret_cast<png_const_bytep>(file.data()), 0, kSignature) != 0) {
        throw AdvertFileError(path + ": not a PNG file");
    }
    // Reading starts after the signature, already checked above; png_set_sig_bytes must tell
    // libpng the same count.
    Bytes bytes{file, kSignature};
    // A picture far larger than any logo is not read into memory at all:
    // its size is in the IHDR chunk, the first after the signature.
    constexpr uint32_t kMostSide = 16384;
    // After the 8 signature bytes come the chunk's length (4), its type at 12, then width at 16
    // and height at 20, both big-endian, hence 24 bytes. A file without this layout goes on to
    // libpng, which reports it and applies the same limit on the sides.
    if (file.size() >= 24 && file.compare(12, 4, "IHDR") == 0) {
        auto side = [&file](size_t at) {
            uint32_t value = 0;
            for (size_t k = 0; k < 4; ++k) {
                value = (value << 8) | static_cast<uint8_t>(file[at + k]);
            }
            return value;
        };
        const uint32_t width = side(16), height = side(20);
        if (width > kMostSide || height > kMostSide) {
            throw AdvertFileError(path + ": the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                                  " pixels, too large to be read (at most " + std::to_string(kMostSide) + " x " +
                                  std::to_string(kMostSide) + "; a logo is at most 320 x 74)");
        }
    }

    Reader r;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r.reason, on_error, on_warning);
    r.info = r.png ? png_create_info_struct(r.png) : nullptr;
    if (r.png == nullptr || r.info == nullptr) {
        throw AdvertFileError(path + ": out of memory");
    }
    // Both are constructed before the setjmp, so that a jump out of libpng passes over no
    // constructor or destructor.
    Picture picture;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(r.png))) {
        throw AdvertFileError(path + ": a broken PNG file (" + r.reason + ")");
    }
    png_set_read_fn(r.png, &bytes, read_bytes);
    png_set_sig_bytes(r.png, kSignature);
    png_set_user_limits(r.png, kMostSide, kMostSide);
    png_read_info(r.png, r.info);
    picture.width = png_get_image_width(r.png, r.info);
    picture.height = png_get_image_height(r.png, r.info);
    // These conversions bring every PNG format to four bytes a pixel, which the buffer and row
    // pointers below rely on. They must be set before png_read_update_info. The filler alpha of
    // 0xFF goes only to pictures that have no alpha by then.
    png_set_expand(r.png);  // the PLTE's colours, grey below 8 bits, tRNS to alpha
    png_set_strip_16(r.png);
    png_set_gray_to_rgb(r.png);
    png_set_add_alpha(r.png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    picture.rgba.resize(4 * static_cast<size_t>(picture.width) * picture.height);
    rows.resize(picture.height);
    for (png_uint_32 y = 0; y < picture.height; ++y) {
        rows[y] = picture.rgba.data() + 4 * static_cast<size_t>(y) * picture.width;
    }
    png_read_image(r.png, rows.data());
    png_read_end(r.png, nullptr);
    return picture;
}

uint32_t largest_logo_pixels() {
    // Found once (every run's --help text states it): the bound walks down
    // from 320 x 74 a pixel at a time.
    static const uint32_t largest = [] {
        const uint32_t heap = emu::MachineConfig().heap_capacity;
        uint32_t pixels = static_cast<uint32_t>(advert::kLogoMaxWidth) * advert::kLogoMaxHeight;
        // Two buffers of a byte a pixel and 22,400 bytes of text lines must fit: a 65,536-byte
        // heap allows 21,568 pixels by this condition alone. The DOS capacity itself changes with
        // the pixel count, so each count is tested.
        while (pixels > 0 &&
               (2 * pixels + kTextLinesBytes > heap ||
                dos_heap_needed(pixels, 1) > dos_heap_capacity(advert::block_size_for(pixels, 1)))) {
            --pixels;
        }
        return pixels;
    }();
    return largest;
}

Size largest_logo_size(uint32_t width, uint32_t height) {
    const uint32_t most = largest_logo_pixels();
    if (width <= advert::kLogoMaxWidth && height <= advert::kLogoMaxHeight &&
        static_cast<uint64_t>(width) * height <= most) {
        return {width, height};
    }
    // The largest scale that keeps both sides within their bounds, then a
    // pixel less where the rounding still leaves too many.
    double scale = std::min({static_cast<double>(advert::kLogoMaxWidth) / width,
                             static_cast<double>(advert::kLogoMaxHeight) / height,
                             std::sqrt(static_cast<double>(most) / (static_cast<double>(width) * height))});
    // Rounding down keeps the sides within bounds, and the floor of 1 keeps a thin picture from
    // vanishing: 16384 x 1 scales by 320/16384 to 320 x 1.
    Size size{std::max<uint32_t>(1, static_cast<uint32_t>(std::floor(width * scale))),
              std::max<uint32_t>(1, static_cast<uint32_t>(std::floor(height * scale)))};
    while (static_cast<uint64_t>(size.width) * size.height > most) {
        // The cross products compare the two aspect ratios without division: the side that is
        // relatively too long loses the pixel, but a width of 1 stays.
        if (size.width * height >= size.height * width && size.width > 1) {
            --size.width;
        } else {
            --size.height;
        }
    }
    return size;
}

Logo read_logo_png(const std::string& path, bool fit) {
    Picture picture = read_png_picture(path);
    const Size largest = largest_logo_size(picture.width, picture.height);
    // A picture that already fits comes back with its own size, so any difference means it is too
    // large.
    if (largest.width != picture.width || largest.height != picture.height) {
        if (!fit) {
            const std::string why =
                picture.width > advert::kLogoMaxWidth || picture.height > advert::kLogoMaxHeight
                    ? "it may be at most 320 wide and 74 high (the board lines begin at row 75) "
                      "and " + thousands(largest_logo_pixels()) + " pixels in all"
                    : "it may have at most " + thousands(largest_logo_pixels()) +
                          " pixels to play on every target";
            throw AdvertFileError(path + ": the logo is " + std::to_string(picture.width) + " x " +
                                  std::to_string(picture.height) + " pixels; " + why +
                                  ": at its shape " + std::to_string(largest.width) + " x " +
                                  std::to_string(largest.height) +
                                  " (--fit-logo scales it down to that)");
        }
        // Scaling must come before from_picture, which stores the sides in 16 bits and expects a
        // picture that fits. A refused picture never reaches the colour code.
        picture = logo_colours().fit(picture);
    }
    return logo_colours().from_picture(picture);
}

std::string colour_notice(const std::string& path, const Logo& logo) {
    // Either figure above its bound is enough, and a figure equal to it stays silent. A logo
    // without opaque pixels keeps both at 0 and gives "".
    if (logo.error.mean <= kNoticeableMean && logo.error.p95 <= kNoticeableP95) {
        return "";
    }
    char figures[160];
    std::snprintf(figures, sizeof figures,
                  "mean CIEDE2000 %.1f, 95th percentile %.1f; said above %.0f or %.0f", logo.error.mean,
                  logo.error.p95, kNoticeableMean, kNoticeableP95);
    return "advert: " + path + ": the logo's colours moved noticeably to fit the " +
           std::to_string(kLogoEntryCount) + " colours a logo has (" + figures + ")";
}

}  // namespace maker
