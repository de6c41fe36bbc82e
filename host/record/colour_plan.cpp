#include "host/record/colour_plan.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "host/png_file.h"

namespace host::record {

Palette expand_palette(const uint8_t (*levels)[3]) {
    Palette colours{};
    for (int k = 0; k < 256; ++k) {
        colours[k] = (Rgb{expand_level(levels[k][0])} << 16) |
                     (Rgb{expand_level(levels[k][1])} << 8) | expand_level(levels[k][2]);
    }
    return colours;
}

size_t table_size(size_t colours) {
    size_t size = 2;
    while (size < colours && size < 256) {
        size *= 2;
    }
    return size;
}

void ColourSurvey::add(const emu::Screen& screen) {
    if (has_first_ && screen.pixels == last_pixels_ &&
        std::memcmp(screen.palette, last_levels_, sizeof last_levels_) == 0) {
        return;
    }
    const Palette colours = expand_palette(screen.palette);
    const Palette before = expand_palette(last_levels_);
    bool recoloured[256];
    for (int k = 0; k < 256; ++k) {
        recoloured[k] = !has_first_ || colours[k] != before[k];
    }
    bool used[256] = {};
    bool drawn[256] = {};  // indices of the pixels that look different now
    const size_t count = screen.pixels.size();
    last_pixels_.resize(count);
    for (size_t k = 0; k < count; ++k) {
        const uint8_t index = screen.pixels[k];
        used[index] = true;
        if (index != last_pixels_[k] || recoloured[index]) {
            drawn[index] = true;
        }
    }
    has_first_ = true;
    std::set<Rgb> drawn_colours;
    for (int k = 0; k < 256; ++k) {
        if (drawn[k]) {
            drawn_colours.insert(colours[k]);
        }
    }
    for (Rgb colour : drawn_colours) {
        ++drawn_[colour];
    }
    for (int k = 0; k < 256; ++k) {
        if (used[k]) {
            ++shown_[k][colours[k]];
        }
    }
    last_pixels_ = screen.pixels;
    std::memcpy(last_levels_, screen.palette, sizeof last_levels_);
}

ColourTable ColourSurvey::global_table() const {
    ColourTable table;
    std::set<Rgb> present;
    for (int k = 0; k < 256; ++k) {
        if (shown_[k].empty()) {
            continue;
        }
        // The most frequent colour; among equals the lowest value.
        auto best = shown_[k].begin();
        for (auto it = shown_[k].begin(); it != shown_[k].end(); ++it) {
            if (it->second > best->second) {
                best = it;
            }
        }
        if (present.insert(best->first).second) {
            table.push_back(best->first);
        }
    }
    std::map<Rgb, uint64_t> others;
    for (int k = 0; k < 256; ++k) {
        for (const auto& [colour, count] : shown_[k]) {
            if (present.count(colour) == 0) {
                others[colour] += count;
            }
        }
    }
    std::vector<std::pair<Rgb, uint64_t>> order(others.begin(), others.end());
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    for (size_t k = 0; k < order.size() && table.size() < 256; ++k) {
        table.push_back(order[k].first);
    }
    // The colours that pictures draw most often first: small images then
    // use only low values and get short LZW codes.
    std::stable_sort(table.begin(), table.end(), [&](Rgb a, Rgb b) {
        const auto drawn_a = drawn_.find(a);
        const auto drawn_b = drawn_.find(b);
        return (drawn_a == drawn_.end() ? 0 : drawn_a->second) >
               (drawn_b == drawn_.end() ? 0 : drawn_b->second);
    });
    table.resize(table_size(table.size()), 0);
    return table;
}

}  // namespace host::record
