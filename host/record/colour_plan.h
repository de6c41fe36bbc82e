// The GIF's global colour table: the colours of the DAC that the pictures
// show. Each colour index that some picture uses brings the colour it shows
// most of the time; then come the other colours that used indices take on
// for a while (the red levels that the flash writes into colour 0), so that
// frames showing them need no local colour table of their own. The table
// holds each colour once and is as small as a GIF table can be (a power of
// two), which also shortens every LZW code. The colours that large
// pictures (more than a quarter of the screen changed: the flash
// recolouring the background) change pixels to come first, then those that
// pictures change pixels to most often, so that the images that make most
// of the file, and the small images of the fireworks, use only low values
// and get short codes.
#ifndef ADVERT_HOST_RECORD_COLOUR_PLAN_H
#define ADVERT_HOST_RECORD_COLOUR_PLAN_H

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "emu/machine.h"

namespace host::record {

using Rgb = uint32_t;  // 0xRRGGBB, 8-bit levels
using Palette = std::array<Rgb, 256>;
using ColourTable = std::vector<Rgb>;  // 2, 4, ... or 256 entries

// The DAC's 6-bit levels as the colours a picture shows.
Palette expand_palette(const uint8_t (*levels)[3]);

// The size of a GIF colour table that holds `colours` entries.
size_t table_size(size_t colours);

class ColourSurvey {
public:
    // Counts, for each colour index that the picture uses, the colour it
    // shows there (a picture equal to the previous one counts once).
    void add(const emu::Screen& screen);
    ColourTable global_table() const;

private:
    std::vector<uint8_t> last_pixels_;
    uint32_t uses_[256] = {};  // pixels of each index in last_pixels_
    uint8_t last_levels_[256][3] = {};
    bool has_first_ = false;
    std::map<Rgb, uint64_t> shown_[256];  // colour -> pictures, per index
    struct Drawn {
        uint64_t large = 0;     // large pictures that change pixels to it
        uint64_t pictures = 0;  // all pictures that do
    };
    std::map<Rgb, Drawn> drawn_;
};

}  // namespace host::record

#endif
