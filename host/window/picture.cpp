#include "host/window/private/picture.h"

#include <algorithm>

#include "emu/dac_colour.h"

namespace host {

namespace {
constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr int kDefaultWidth = 960;
constexpr int kDefaultHeight = 720;
}  // namespace

int displayed_height(int screen_width, int screen_height, const WindowOptions& options) {
    return options.square_pixels ? screen_height : screen_width * 3 / 4;
}

PictureLayout layout_picture(int screen_width, int screen_height, int output_width,
                             int output_height, const WindowOptions& options,
                             int max_texture_side) {
    PictureLayout layout;
    const int shape_width = screen_width;
    const int shape_height = displayed_height(screen_width, screen_height, options);
    // Width-bound or height-bound, in whole pixels, rounded to the nearest.
    const int64_t across = static_cast<int64_t>(output_width) * shape_height;
    const int64_t down = static_cast<int64_t>(output_height) * shape_width;
    if (across <= down) {
        layout.picture.width = output_width;
        layout.picture.height =
            static_cast<int>((across + shape_width / 2) / shape_width);
    } else {
        layout.picture.height = output_height;
        layout.picture.width = static_cast<int>((down + shape_height / 2) / shape_height);
    }
    layout.picture.width = std::max(layout.picture.width, 1);
    layout.picture.height = std::max(layout.picture.height, 1);
    layout.picture.x = (output_width - layout.picture.width) / 2;
    layout.picture.y = (output_height - layout.picture.height) / 2;

    int prescale = options.scale;
    if (prescale <= 0) {
        prescale = std::min(layout.picture.width / screen_width,
                            layout.picture.height / screen_height);
    }
    if (max_texture_side > 0) {
        while (prescale > 1 && (screen_width * prescale > max_texture_side ||
                                screen_height * prescale > max_texture_side)) {
            --prescale;
        }
    }
    layout.prescale = std::max(prescale, 1);
    return layout;
}

void initial_window_size(const WindowOptions& options, int& width, int& height) {
    if (options.scale > 0) {
        width = kScreenWidth * options.scale;
        height = displayed_height(kScreenWidth, kScreenHeight, options) * options.scale;
        return;
    }
    width = kDefaultWidth;
    height = options.square_pixels ? kDefaultWidth * kScreenHeight / kScreenWidth
                                   : kDefaultHeight;
}

void screen_to_argb(const emu::Screen& screen, std::vector<uint32_t>& argb) {
    uint32_t colours[256];
    for (int k = 0; k < 256; ++k) {
        colours[k] = 0xFF000000u | (uint32_t{emu::dac_level_to_8bit(screen.palette[k][0])} << 16) |
                     (uint32_t{emu::dac_level_to_8bit(screen.palette[k][1])} << 8) |
                     uint32_t{emu::dac_level_to_8bit(screen.palette[k][2])};
    }
    argb.resize(screen.pixels.size());
    for (size_t k = 0; k < screen.pixels.size(); ++k) {
        argb[k] = colours[screen.pixels[k]];
    }
}

}  // namespace host

namespace host {

namespace {

// a × (256 − w) + b × w, over 256 and rounded, per channel, two channels at
// a time.
inline uint32_t blend(uint32_t a, uint32_t b, uint32_t weight) {
    if (a == b || weight == 0) {
        return a;
    }
    const uint32_t keep = 256 - weight;
    const uint32_t red_blue =
        (((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight + 0x00800080u) >> 8) &
        0x00FF00FFu;
    const uint32_t alpha_green =
        (((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * weight + 0x00800080u) &
        0xFF00FF00u;
    return red_blue | alpha_green;
}

}  // namespace

std::vector<PictureScaler::Tap> PictureScaler::taps(int source, int prescale, int target) {
    // Output pixel x samples the prescaled line at (x + ½) × prescaled / target
    // − ½, between two prescaled pixels; each is a source pixel.
    const int64_t prescaled = static_cast<int64_t>(source) * prescale;
    std::vector<Tap> result(static_cast<size_t>(target));
    for (int x = 0; x < target; ++x) {
        // In 1/256ths of a prescaled pixel.
        const int64_t centre = ((2 * x + 1) * prescaled * 256) / (2 * int64_t{target}) - 128;
        const int64_t at = std::clamp<int64_t>(centre, 0, (prescaled - 1) * 256);
        const int64_t whole = at / 256;
        const int64_t next = std::min(whole + 1, prescaled - 1);
        Tap& tap = result[static_cast<size_t>(x)];
        tap.first = static_cast<int>(whole / prescale);
        tap.second = static_cast<int>(next / prescale);
        tap.weight = static_cast<uint32_t>(at - whole * 256);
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
    previous_.assign(static_cast<size_t>(screen_width) * screen_height, 0);
    scaled_rows_.assign(static_cast<size_t>(screen_height) * picture_width, 0);
    row_changed_.assign(static_cast<size_t>(screen_height), 1);
    valid_ = false;
}

void PictureScaler::scale_row(const uint32_t* source, uint32_t* row) const {
    for (int x = 0; x < width_; ++x) {
        const Tap& tap = columns_[static_cast<size_t>(x)];
        row[x] = blend(source[tap.first], source[tap.second], tap.weight);
    }
}

std::pair<int, int> PictureScaler::draw(const uint32_t* screen, uint32_t* out,
                                        size_t pitch_pixels) {
    const size_t screen_row = static_cast<size_t>(screen_width_);
    const size_t picture_row = static_cast<size_t>(width_);
    bool any = !valid_;
    for (int y = 0; y < screen_height_; ++y) {
        const uint32_t* now = screen + static_cast<size_t>(y) * screen_row;
        uint32_t* before = &previous_[static_cast<size_t>(y) * screen_row];
        const bool changed =
            !valid_ || !std::equal(now, now + screen_row, before);
        row_changed_[static_cast<size_t>(y)] = changed ? 1 : 0;
        if (changed) {
            std::copy(now, now + screen_row, before);
            scale_row(before, &scaled_rows_[static_cast<size_t>(y) * picture_row]);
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
        if (valid_ && !row_changed_[static_cast<size_t>(tap.first)] &&
            !row_changed_[static_cast<size_t>(tap.second)]) {
            continue;
        }
        first = std::min(first, y);
        last = y + 1;
        const uint32_t* upper = &scaled_rows_[static_cast<size_t>(tap.first) * picture_row];
        const uint32_t* lower = &scaled_rows_[static_cast<size_t>(tap.second) * picture_row];
        uint32_t* target = out + static_cast<size_t>(y) * pitch_pixels;
        if (tap.weight == 0) {
            std::copy(upper, upper + picture_row, target);
        } else {
            for (size_t x = 0; x < picture_row; ++x) {
                target[x] = blend(upper[x], lower[x], tap.weight);
            }
        }
    }
    valid_ = true;
    return {first, last};
}

}  // namespace host
