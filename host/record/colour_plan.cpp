#include "host/record/colour_plan.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "emu/dac_colour.h"

namespace host::record {

Palette expand_palette(const uint8_t (*levels)[3]) {
    Palette colours{};
    for (int k = 0; k < 256; ++k) {
        colours[k] = emu::dac_rgb(levels[k]);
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
    const size_t count = screen.pixels.size();
    if (!has_first_) {
        last_pixels_ = screen.pixels;
        std::fill(std::begin(uses_), std::end(uses_), 0);
        for (uint8_t index : screen.pixels) {
            ++uses_[index];
        }
    }
    const Palette colours = expand_palette(screen.palette);
    const Palette before = expand_palette(last_levels_);
    bool drawn[256] = {};  // indices of the pixels that look different now
    // The pixels that changed, found a block at a time; the counts of the
    // indices in use follow them.
    constexpr size_t kBlock = 64;
    bool changed = !has_first_;
    // About how many pixels look different (a pixel whose index and colour
    // both changed may count twice): enough to tell a large picture.
    uint64_t looks_different = has_first_ ? 0 : count;
    for (size_t start = 0; start < count; start += kBlock) {
        const size_t length = std::min(kBlock, count - start);
        if (std::memcmp(&screen.pixels[start], &last_pixels_[start], length) == 0) {
            continue;
        }
        changed = true;
        for (size_t k = start; k < start + length; ++k) {
            const uint8_t index = screen.pixels[k];
            const uint8_t was = last_pixels_[k];
            looks_different += colours[index] != before[was] ? 1 : 0;
            if (index != was) {
                --uses_[was];
                ++uses_[index];
                drawn[index] = true;
                last_pixels_[k] = index;
            }
        }
    }
    for (int k = 0; k < 256; ++k) {
        if (uses_[k] > 0 && (!has_first_ || colours[k] != before[k])) {
            drawn[k] = true;
            changed = true;
            looks_different += has_first_ ? uses_[k] : 0;
        }
    }
    has_first_ = true;
    std::memcpy(last_levels_, screen.palette, sizeof last_levels_);
    if (!changed) {
        return;  // looks as before: counted once
    }
    std::set<Rgb> drawn_colours;
    for (int k = 0; k < 256; ++k) {
        if (drawn[k]) {
            drawn_colours.insert(colours[k]);
        }
    }
    const bool large = looks_different > count / 4;
    for (Rgb colour : drawn_colours) {
        Drawn& drawn_colour = drawn_[colour];
        ++drawn_colour.pictures;
        drawn_colour.large += large ? 1 : 0;
    }
    for (int k = 0; k < 256; ++k) {
        if (uses_[k] > 0) {
            ++shown_[k][colours[k]];
        }
    }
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
    // The colours that large pictures draw first (the flash recolouring the
    // background: most of the file's bytes), then those that pictures draw
    // most often: an image's LZW codes start as short as its largest value
    // allows, and the dictionary's codes stay a bit shorter all along.
    const auto rank = [&](Rgb colour) {
        const auto found = drawn_.find(colour);
        return found == drawn_.end() ? std::pair<uint64_t, uint64_t>{}
                                     : std::pair{found->second.large, found->second.pictures};
    };
    std::stable_sort(table.begin(), table.end(),
                     [&](Rgb a, Rgb b) { return rank(a) > rank(b); });
    table.resize(table_size(table.size()), 0);
    return table;
}

}  // namespace host::record
