/*
 * Scales a palette-indexed screen to a 32-bit picture as if each pixel were first enlarged by a
 * whole factor and the result then smoothed to the final size, without building the enlarged
 * image. configure works out, for each output column and row, the two source pixels to mix and
 * their weight. draw then scales changed screen rows across into a cache and mixes cached rows
 * down into the output. Since unchanged rows are skipped, configure must come first, and the
 * output buffer must keep its contents between draws.
 */
#include "host/picture/picture_scaler.h"

#include <algorithm>
#include <cstring>

#include "emu/dac_colour.h"

namespace host {

ColourValues argb_colours(const uint8_t (&palette)[256][3]) {
    ColourValues colours{};
    for (int k = 0; k < 256; ++k) {
        // The top byte is alpha, set to fully opaque.
        colours[static_cast<size_t>(k)] = 0xFF000000u | emu::dac_rgb(palette[k]);
    }
    return colours;
}

namespace {

// a × (256 − w) + b × w, over 256 and rounded, per channel, two channels at
// a time.
inline uint32_t blend(uint32_t a, uint32_t b, uint32_t weight) {
    if (a == b || weight == 0) {
        return a;
    }
    const uint32_t keep = 256 - weight;
    // Masking leaves 16 bits for each channel. The largest sum, 255 × 256 + 128 = 65408, still
    // fits, so nothing carries into the neighbouring channel.
    const uint32_t red_blue =
        (((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight + 0x00800080u) >> 8) &
        0x00FF00FFu;
    // These two channels are shifted down before the multiplication; their results then already
    // lie in the right bytes, so no shift back is needed.
    const uint32_t alpha_green =
        (((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * weight + 0x00800080u) &
        0xFF00FF00u;
    return red_blue | alpha_green;
}

// blend() for whole rows: the same sums for each channel, eight channels
// (two pixels) at a time in 16-bit lanes.
void blend_rows(const uint32_t* upper, const uint32_t* lower, uint32_t weight, uint32_t* target,
                size_t pixels) {
    using Lanes = uint16_t __attribute__((vector_size(16)));
    using Bytes = uint8_t __attribute__((vector_size(8)));
    const Lanes keep = Lanes{} + static_cast<uint16_t>(256 - weight);
    const Lanes take = Lanes{} + static_cast<uint16_t>(weight);
    const Lanes half = Lanes{} + static_cast<uint16_t>(128);
    size_t x = 0;
    for (; x + 2 <= pixels; x += 2) {
        Bytes a;
        Bytes b;
        // memcpy lets the rows have any alignment and avoids reading pixels through another type.
        std::memcpy(&a, upper + x, sizeof a);
        std::memcpy(&b, lower + x, sizeof b);
        const Lanes sum = __builtin_convertvector(a, Lanes) * keep +
                          __builtin_convertvector(b, Lanes) * take + half;
        const Bytes out = __builtin_convertvector(sum >> 8, Bytes);
        std::memcpy(target + x, &out, sizeof out);
    }
    // An odd width leaves one pixel over, which blend() rounds in the same way.
    for (; x < pixels; ++x) {
        target[x] = blend(upper[x], lower[x], weight);
    }
}

}  // namespace

// With source 320, prescale 2 and target 1000, the enlarged line has 640 pixels. Output 2 has its
// centre at 5 × 640 × 256 / 2000 − 128 = 281, which is enlarged pixel 1 and 25/256 of the way to
// pixel 2. Those belong to source pixels 0 and 1, so the tap is {0, 1, 25}.
std::vector<PictureScaler::Tap> PictureScaler::taps(int source, int prescale, int target) {
    // Output pixel x samples the prescaled line at (x + ½) × prescaled / target
    // − ½, between two prescaled pixels; each is a source pixel.
    const int64_t prescaled = static_cast<int64_t>(source) * prescale;
    std::vector<Tap> result(static_cast<size_t>(target));
    for (int x = 0; x < target; ++x) {
        // In 1/256ths of a prescaled pixel.
        const int64_t centre = ((2 * x + 1) * prescaled * 256) / (2 * int64_t{target}) - 128;
        // Centres near the edges can fall outside the line; output 0 in the example above gives
        // −47. Clamping repeats the edge pixel.
        const int64_t at = std::clamp<int64_t>(centre, 0, (prescaled - 1) * 256);
        const int64_t whole = at / 256;
        const int64_t next = std::min(whole + 1, prescaled - 1);
        Tap& tap = result[static_cast<size_t>(x)];
        tap.first = static_cast<int>(whole / prescale);
        tap.second = static_cast<int>(next / prescale);
        tap.weight = static_cast<uint32_t>(at - whole * 256);
        // Both neighbours come from one source pixel, so there is nothing to mix; weight 0 lets
        // draw copy the row instead of blending.
        if (tap.first == tap.second) {
            tap.weight = 0;
        }
    }
    return result;
}

void PictureScaler::configure(int screen_width, int screen_height, int prescale,
                              int picture_width, int picture_height) {
    screen_width_ = screen_width;
    screen_height_ = screen_height;
    width_ = picture_width;
    height_ = picture_height;
    columns_ = taps(screen_width, prescale, picture_width);
    rows_ = taps(screen_height, prescale, picture_height);
    // At exactly this width each centre falls on an enlarged pixel and the weights are all 0, so
    // scale_row can simply repeat pixels. Otherwise 0 selects the taps.
    whole_across_ = picture_width == screen_width * prescale ? prescale : 0;
    previous_.assign(static_cast<size_t>(screen_width) * screen_height, 0);
    previous_colours_ = {};
    scaled_rows_.assign(static_cast<size_t>(screen_height) * picture_width, 0);
    row_changed_.assign(static_cast<size_t>(screen_height), 1);
    // The cache matches nothing yet, so the next draw treats every row as changed.
    valid_ = false;
}

void PictureScaler::scale_row(const uint8_t* source, const ColourValues& colours,
                              uint32_t* row) const {
    if (whole_across_ > 0) {
        // Each source pixel repeated: no taps to look up.
        const int times = whole_across_;
        for (int x = 0; x < screen_width_; ++x) {
            std::fill_n(row + static_cast<ptrdiff_t>(x) * times, times, colours[source[x]]);
        }
        return;
    }
    for (int x = 0; x < width_; ++x) {
        const Tap& tap = columns_[static_cast<size_t>(x)];
        row[x] = blend(colours[source[tap.first]], colours[source[tap.second]], tap.weight);
    }
}

// Returns the output rows touched as a half-open range, {0, 0} when nothing changed; unchanged
// rows inside the range are left as they were. With 200 rows scaled to 400 at prescale 1, a change
// in screen row 10 alone redraws rows 19 to 22 and returns {19, 23}. The pitch counts pixels, not
// bytes.
std::pair<int, int> PictureScaler::draw(const uint8_t* screen, const ColourValues& colours,
                                        uint32_t* out, size_t pitch_pixels) {
    const size_t screen_row = static_cast<size_t>(screen_width_);
    const size_t picture_row = static_cast<size_t>(width_);
    // The colours whose values changed; rows that show one are drawn again.
    bool recoloured[256] = {};
    bool any_recoloured = false;
    for (size_t k = 0; k < 256; ++k) {
        recoloured[k] = colours[k] != previous_colours_[k];
        any_recoloured = any_recoloured || recoloured[k];
    }
    // Can be stored before the rows are checked: a row that does not show a changed colour now
    // will differ in its pixels when it later does, and is drawn then.
    previous_colours_ = colours;
    bool any = !valid_;
    for (int y = 0; y < screen_height_; ++y) {
        const uint8_t* now = screen + static_cast<size_t>(y) * screen_row;
        uint8_t* before = &previous_[static_cast<size_t>(y) * screen_row];
        bool changed = !valid_ || std::memcmp(now, before, screen_row) != 0;
        // Needed for palette changes, where the picture changes though the indices do not. The
        // scan ends at the first recoloured pixel.
        for (size_t x = 0; !changed && any_recoloured && x < screen_row; ++x) {
            changed = recoloured[now[x]];
        }
        row_changed_[static_cast<size_t>(y)] = changed ? 1 : 0;
        if (changed) {
            std::memcpy(before, now, screen_row);
            scale_row(before, colours, &scaled_rows_[static_cast<size_t>(y) * picture_row]);
            any = true;
        }
    }
    if (!any) {
        return {0, 0};
    }
    int first = height_;
    int last = 0;
    for (int y = 0; y < height_; ++y) {
        const Tap& tap = rows_[static_cast<size_t>(y)];
        // An output row depends on two screen rows, so it may be skipped only if neither changed.
        if (valid_ && !row_changed_[static_cast<size_t>(tap.first)] &&
            !row_changed_[static_cast<size_t>(tap.second)]) {
            continue;
        }
        first = std::min(first, y);
        last = y + 1;
        const uint32_t* upper = &scaled_rows_[static_cast<size_t>(tap.first) * picture_row];
        const uint32_t* lower = &scaled_rows_[static_cast<size_t>(tap.second) * picture_row];
        uint32_t* target = out + static_cast<size_t>(y) * pitch_pixels;
        // Mixing two equal rows would give the same row, so plain areas are copied.
        if (tap.weight == 0 ||
            std::memcmp(upper, lower, picture_row * sizeof(uint32_t)) == 0) {
            std::memcpy(target, upper, picture_row * sizeof(uint32_t));
        } else {
            blend_rows(upper, lower, tap.weight, target, picture_row);
        }
    }
    valid_ = true;
    return {first, last};
}

}  // namespace host
