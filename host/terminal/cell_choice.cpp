#include "host/terminal/private/cell_choice.h"

#include <algorithm>
#include <unordered_map>

namespace host::term {

namespace {

// A colour's share of each quarter in a character: 0-4 fourths.
struct Shape {
    uint8_t code;
    uint8_t share[4];
};

// What code page 437 shows of two colours, the foreground's shares.
constexpr Shape kUpper{kUpperHalf, {4, 4, 0, 0}};
constexpr Shape kLeft{kLeftHalf, {4, 0, 4, 0}};
constexpr Shape kShades[3] = {{kLightShade, {1, 1, 1, 1}},
                              {kMediumShade, {2, 2, 2, 2}},
                              {kDarkShade, {3, 3, 3, 3}}};

uint32_t mix(uint32_t front, uint32_t back, int fourths) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t f = (front >> shift) & 0xFF, b = (back >> shift) & 0xFF;
        out |= ((f * static_cast<uint32_t>(fourths) + b * static_cast<uint32_t>(4 - fourths) + 2) / 4)
               << shift;
    }
    return out;
}

struct Choice {
    uint8_t code;
    uint32_t front;
    uint32_t back;
    uint64_t error;
};

uint64_t shape_error(const uint32_t target[4], const Shape& shape, uint32_t front, uint32_t back) {
    uint64_t error = 0;
    for (int q = 0; q < 4; ++q) {
        error += colour_distance(target[q], mix(front, back, shape.share[q]));
    }
    return error;
}

// The shade of two of the sixteen colours (the background one of the dark
// eight, the show's colour 0 never: it flashes) nearest to a colour.
Choice nearest_shade(uint32_t rgb, Colours colours) {
    thread_local std::unordered_map<uint64_t, Choice> known;
    const uint64_t key = uint64_t{rgb} << 8 | static_cast<uint64_t>(colours);
    if (const auto found = known.find(key); found != known.end()) {
        return found->second;
    }
    Choice best{' ', 0, 0, UINT64_MAX};
    const uint32_t first_back = colours == Colours::ansi_palette ? 1 : 0;
    for (uint32_t back = first_back; back < 8; ++back) {
        for (uint32_t front = 1; front < 16; ++front) {
            if (front == back) {
                continue;
            }
            for (int k = 0; k < 3; ++k) {
                const uint64_t error = colour_distance(
                    rgb, mix(model_rgb(front, colours), model_rgb(back, colours), k + 1));
                if (error < best.error) {
                    best = {kShades[k].code, front, back, error};
                }
            }
        }
    }
    if (known.size() > 4096) {
        known.clear();
    }
    known.emplace(key, best);
    return best;
}

// A background the ANSI models allow (one of the dark eight): the other
// half or shade where the foreground is dark, else the background darkened.
TermCell ansi_cell(const Choice& choice) {
    const uint32_t front = choice.front, back = choice.back;
    if (front == back) {
        return front >= 8 ? TermCell{kFullBlock, front, 0} : TermCell{' ', 7, front};
    }
    if (back < 8) {
        return {choice.code, front, back};
    }
    if (front >= 8) {
        return {choice.code, front, back - 8};
    }
    switch (choice.code) {
        case kUpperHalf:
            return {kLowerHalf, back, front};
        case kLeftHalf:
            return {kRightHalf, back, front};
        case kLightShade:
            return {kDarkShade, back, front};
        case kDarkShade:
            return {kLightShade, back, front};
        default:
            return {choice.code, back, front};
    }
}

// The two colours of the quarters' model values that serve them best (the
// least sum of distances, each quarter taking the nearer), and which
// quarters take the first (a mask, bit 0 the top left).
void best_pair(const uint32_t target[4], const uint32_t value[4], Colours colours, uint32_t* a,
               uint32_t* b, int* mask) {
    uint64_t best = UINT64_MAX;
    for (int i = 0; i < 4; ++i) {
        for (int j = i + 1; j < 4; ++j) {
            if (value[i] == value[j]) {
                continue;
            }
            const uint32_t rgb_i = model_rgb(value[i], colours), rgb_j = model_rgb(value[j], colours);
            uint64_t error = 0;
            int m = 0;
            for (int q = 0; q < 4; ++q) {
                const uint32_t di = value[q] == value[i] ? 0 : colour_distance(target[q], rgb_i);
                const uint32_t dj = value[q] == value[j] ? 0 : colour_distance(target[q], rgb_j);
                if (value[q] == value[i] || (value[q] != value[j] && di <= dj)) {
                    m |= 1 << q;
                    error += di;
                } else {
                    error += dj;
                }
            }
            if (error < best) {
                best = error;
                *a = value[i];
                *b = value[j];
                *mask = m;
            }
        }
    }
}

// Of two colours, the half (upper, lower, left, right) or the block
// nearest to the quarters. A shade of the two would come nearer in colour
// in some cells but blur the edge the cell holds (measured: of the logo's
// edges, 49 % kept against 76 %), so shades are for cells of one colour.
TermCell cp437_cell(const uint32_t target[4], uint32_t a, uint32_t b, Colours colours) {
    Choice best{kUpperHalf, a, a, UINT64_MAX};
    auto consider = [&](const Shape& shape, uint32_t front, uint32_t back) {
        const uint64_t error = shape_error(target, shape, model_rgb(front, colours),
                                           model_rgb(back, colours));
        if (error < best.error) {
            best = {shape.code, front, back, error};
        }
    };
    consider(kUpper, a, b);
    consider(kUpper, b, a);
    consider(kLeft, a, b);
    consider(kLeft, b, a);
    consider(kUpper, a, a);
    consider(kUpper, b, b);
    return ansi_cell(best);
}

}  // namespace

TermCell picture_cell(const Cell& cell, Colours colours) {
    uint32_t target[4];
    uint32_t value[4];
    for (int q = 0; q < 4; ++q) {
        target[q] = rgb_of(cell.quarters[static_cast<size_t>(q)]);
        value[q] = model_value(cell.quarters[static_cast<size_t>(q)], colours);
    }
    const bool uniform = std::all_of(value, value + 4, [&](uint32_t v) { return v == value[0]; });
    if (uniform) {
        const uint32_t v = value[0];
        if (!cp437_model(colours)) {
            return {' ', colours == Colours::truecolour ? 0xAAAAAAu : 7u, v};
        }
        const bool background = (cell.quarters[0] & kBackground) != 0;
        if (!background) {
            // A colour between two of the sixteen, as a shade of them,
            // where that is nearer by half.
            uint32_t sum[3] = {0, 0, 0};
            for (const uint32_t t : target) {
                sum[0] += t >> 16;
                sum[1] += (t >> 8) & 0xFF;
                sum[2] += t & 0xFF;
            }
            const uint32_t mean = (sum[0] + 2) / 4 << 16 | (sum[1] + 2) / 4 << 8 | (sum[2] + 2) / 4;
            const Choice shade = nearest_shade(mean, colours);
            if (2 * shade.error < colour_distance(mean, model_rgb(v, colours))) {
                return ansi_cell(shade);
            }
        }
        return ansi_cell({kUpperHalf, v, v, 0});
    }
    uint32_t a = value[0], b = value[0];
    int mask = 0;
    best_pair(target, value, colours, &a, &b, &mask);
    if (cp437_model(colours)) {
        return cp437_cell(target, a, b, colours);
    }
    if ((mask & 1) == 0) {
        mask ^= 15;
        std::swap(a, b);
    }
    switch (mask) {
        case 3:
            return {kUpperHalf, a, b};
        case 5:
            return {kLeftHalf, a, b};
        default:
            break;
    }
    return {0, a, b, static_cast<uint8_t>(mask)};
}

void cell_glyph(const TermCell& cell, const uint8_t* font, uint8_t rows[16]) {
    for (int y = 0; y < 16; ++y) {
        if (cell.quadrants != 0) {
            const int half = y < 8 ? 0 : 2;
            rows[y] = static_cast<uint8_t>(((cell.quadrants >> half) & 1 ? 0xF0 : 0) |
                                           ((cell.quadrants >> (half + 1)) & 1 ? 0x0F : 0));
        } else {
            rows[y] = font[16 * cell.code + y];
        }
    }
}

}  // namespace host::term
