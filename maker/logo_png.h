// The logo from a PNG file (libpng), in colours of its own: the display
// palette's entries that neither the fireworks nor the board lines use are
// the logo's, set to the picture's colours at the DAC's 6-bit levels.
#ifndef ADVERT_MAKER_LOGO_PNG_H
#define ADVERT_MAKER_LOGO_PNG_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace maker {

// Red, green and blue as 6-bit DAC levels (0-63).
using Levels = std::array<uint8_t, 3>;

// The palette entries a logo of its own gets: 1-14, 16-49, 88-95, 112-114
// and 147-161. Besides them a logo uses colour 0, the background that the
// fireworks draw on and the flash turns red, for its transparent pixels.
constexpr size_t kLogoEntryCount = 74;
extern const std::array<uint8_t, kLogoEntryCount> kLogoEntries;

// The 6-bit DAC level that shows nearest to an 8-bit level (the screen
// shows level v as (v << 2) | (v >> 4)); the lower one on a tie.
uint8_t nearest_dac_level(uint8_t value);

// How far the colours on the screen are from the picture's, over its
// opaque pixels: CIEDE2000 between the picture's sRGB colour (over black)
// and the colour that its palette entry shows, in CIE Lab (D50, through
// LittleCMS's sRGB profile).
struct ColourError {
    double mean = 0;
    double p95 = 0;  // the 95th percentile
    double max = 0;
};

// Above either figure, the colours moved noticeably: the advert says so.
constexpr double kNoticeableMean = 2.0;
constexpr double kNoticeableP95 = 5.0;

struct Logo {
    uint16_t width = 0;
    uint16_t height = 0;
    std::vector<uint8_t> pixels;  // 0 or a logo entry, row-major, top row first
    // Levels of kLogoEntries[k] for k below colours.size(); the entries
    // past them keep the display palette's own colours.
    std::vector<Levels> colours{};
    ColourError error{};
    bool quantised = false;  // more colours than entries: reduced to 74
};

// A picture as 8-bit red, green, blue and alpha, row-major.
struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
};

// Reads any PNG (indexed ones with their PLTE and tRNS, grey, 16-bit,
// interlaced) as 8-bit RGBA, a file of at most 16 MiB. Throws AdvertFileError (maker/boards_file.h)
// with a one-line reason.
Picture read_png_picture(const std::string& path);

// The largest logo in pixels that plays on every target at its defaults:
// the DOS program (whose heap shrinks as the data block grows) and the
// emulated PC's default heap of 65,536 bytes (the window, the recordings,
// the web page). Both picture buffers and the seven lines must fit.
uint32_t largest_logo_pixels();

// The largest size at the picture's own aspect ratio that fits within
// 320 × 74 and largest_logo_pixels().
struct Size {
    uint32_t width;
    uint32_t height;
};
Size largest_logo_size(uint32_t width, uint32_t height);

// The picture scaled down to that size (OpenCV's area resampling, over
// premultiplied colours, so that transparent pixels lend no colour).
Picture fit_picture(const Picture& picture);

// The logo of a picture that fits: pixels less than half opaque become
// colour 0; the opaque ones' colours (over black) at 6-bit levels, each
// an entry of its own when there are at most 74, or else reduced to 74 by
// k-means clustering in CIE Lab (OpenCV) and mapped with Floyd-Steinberg
// dithering that stays within smooth areas (no error crosses an edge).
Logo logo_from_picture(const Picture& picture);

// Reads the PNG and makes its logo. A picture larger than 320 × 74 or
// largest_logo_pixels() is refused naming the largest size at its shape,
// or with `fit`, scaled down to it.
Logo read_logo_png(const std::string& path, bool fit = false);

// The one line that says how far the colours moved, or "" when they did
// not move noticeably.
std::string colour_notice(const std::string& path, const Logo& logo);

}  // namespace maker

#endif
