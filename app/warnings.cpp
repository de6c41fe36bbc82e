/*
 * Gathers advice about an advert that is accepted but may look poor, as lines of text for the
 * caller to show. advert_warnings starts an empty list and hands it to the checks of the line
 * colours and of the logo, each of which adds to it or returns early when the advert brings
 * nothing of that kind. The colours are judged by contrast_ratio, after conversion from DAC levels
 * to the 8-bit values seen on the screen. The logo is judged from its PNG file, read again here,
 * since transparency and original size are needed.
 */
#include "app/warnings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "emu/dac_colour.h"
#include "maker/logo_png.h"

namespace app {

namespace {

// The flash's full red: colour 0 at red level 40.
constexpr uint8_t kFlashRedLevel = 40;
constexpr double kLeastContrast = 3.0;
constexpr uint8_t kHalfOpaque = 128;

std::string hex(const maker::Rgb& c) {
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", c[0], c[1], c[2]);
    return text;
}

std::string ratio_text(double ratio) {
    char text[16];
    // Rounded down, so that a ratio just under the limit never reads as if it met it: 2.996 is
    // shown as 2.99:1, where plain %.2f would give 3.00:1.
    std::snprintf(text, sizeof text, "%.2f:1", std::floor(ratio * 100) / 100);
    return text;
}

// The gradient's rows as the screen shows them, against a background: the
// row of least contrast, when it is below 3:1.
void contrast_warnings(const Options& options, std::vector<std::string>& warnings) {
    // Both are needed: the two end colours to name in the message and the 16 rows made from them
    // to measure. Without colours of its own the advert is not judged.
    if (!options.advert.line_colours || !options.advert.source.line_colours) {
        return;
    }
    const auto& [top, bottom] = *options.advert.line_colours;
    const maker::Rgb red{emu::dac_level_to_8bit(kFlashRedLevel), 0, 0};
    const struct {
        maker::Rgb background;
        std::string name;
    } backgrounds[] = {{red, "the flash's red " + hex(red)}, {{0, 0, 0}, "black"}};
    std::string faults;
    for (const auto& background : backgrounds) {
        // The greatest possible ratio is 21, so starting at 22 makes the first row replace it and
        // worst_colour is set.
        double least = 22;
        size_t worst = 0;
        maker::Rgb worst_colour{};
        for (size_t row = 0; row < 16; ++row) {
            const maker::Levels& levels = (*options.advert.source.line_colours)[row];
            const maker::Rgb colour{emu::dac_level_to_8bit(levels[0]), emu::dac_level_to_8bit(levels[1]),
                                    emu::dac_level_to_8bit(levels[2])};
            if (const double ratio = contrast_ratio(colour, background.background); ratio < least) {
                least = ratio;
                worst = row;
                worst_colour = colour;
            }
        }
        if (least < kLeastContrast) {
            // Rows are counted from 1 in the message. Faults over both backgrounds are joined by
            // "and" into a single warning.
            faults += std::string(faults.empty() ? "" : " and ") + "over " + background.name + " (" +
                      ratio_text(least) + " at glyph row " + std::to_string(worst + 1) + ", " + hex(worst_colour) +
                      ")";
        }
    }
    if (!faults.empty()) {
        warnings.push_back("warning: the line colours " + hex(top) + "," + hex(bottom) + " are hard to read " +
                           faults + "; 3:1 is the least for legible text");
    }
}

void logo_warnings(const Options& options, std::vector<std::string>& warnings) {
    const maker::AdvertSource& source = options.advert.source;
    if (source.logo_file.empty()) {
        return;
    }
    const maker::Picture picture = maker::read_png_picture(source.logo_file);
    const std::string& name = source.logo_file;
    size_t partly = 0, cut = 0;
    for (size_t k = 0; k < picture.rgba.size(); k += 4) {
        const uint8_t alpha = picture.rgba[k + 3];
        // The second count is a part of the first. An alpha of 100 adds to both, 200 only to
        // partly, and 0 or 255 to neither.
        partly += alpha != 0 && alpha != 255 ? 1 : 0;
        cut += alpha != 0 && alpha < kHalfOpaque ? 1 : 0;
    }
    if (partly > 0) {
        warnings.push_back("warning: " + name + ": " + std::to_string(partly) +
                           " pixels are partly transparent; the show has no such pixels: the " +
                           std::to_string(cut) + " under half opacity are cut away and the rest drawn opaque "
                           "(flatten the logo over black to keep its soft edges)");
    }
    const size_t w = picture.width, h = picture.height;
    // Pixel numbers of the four corners: a 4 x 3 picture gives 0, 3, 8 and 11. With a zero side
    // the subtraction would wrap round, so the sizes are tested before any of them is used as an
    // index.
    const size_t corners[] = {0, w - 1, (h - 1) * w, h * w - 1};
    if (w > 0 && h > 0 &&
        std::all_of(std::begin(corners), std::end(corners),
                    [&](size_t k) { return picture.rgba[4 * k + 3] >= kHalfOpaque; })) {
        warnings.push_back("warning: " + name + ": the background is opaque (all four corners are drawn), so it shows as a "
                                  "box over the fireworks' red flash; make it transparent");
    }
    if (source.fit_logo) {
        const maker::Size size = maker::largest_logo_size(picture.width, picture.height);
        // The note appears only when a side really shrinks; a logo that already fits is passed
        // over.
        if (size.width < picture.width || size.height < picture.height) {
            warnings.push_back("note: " + name + ": " + std::to_string(picture.width) + " x " +
                               std::to_string(picture.height) + " pixels, scaled down by --fit-logo to " +
                               std::to_string(size.width) + " x " + std::to_string(size.height));
        }
    }
}

}  // namespace

// The contrast ratio of WCAG: each sRGB channel is made linear, weighted by how bright it looks
// and summed. The lighter colour goes on top, so the order of the arguments does not matter. Equal
// colours give 1, and white on black gives (1 + 0.05) / (0 + 0.05) = 21.
double contrast_ratio(const maker::Rgb& a, const maker::Rgb& b) {
    auto luminance = [](const maker::Rgb& c) {
        double sum = 0;
        const double weights[] = {0.2126, 0.7152, 0.0722};
        for (size_t k = 0; k < 3; ++k) {
            const double s = c[k] / 255.0;
            sum += weights[k] * (s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4));
        }
        return sum;
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::vector<std::string> advert_warnings(const Options& options) {
    std::vector<std::string> warnings;
    contrast_warnings(options, warnings);
    logo_warnings(options, warnings);
    // The note on speed names the DOS program, so it is added only when one is asked for.
    if (!options.advert.write_dos.empty()) {
        warnings.push_back("note: to see " + options.advert.write_dos +
                           " at the show's pace in DOSBox, give it cycles=fixed 1000 (the [cpu] section of its "
                           "configuration, or dosbox -c \"config -set cpu cycles=fixed 1000\")");
    }
    return warnings;
}

}  // namespace app
