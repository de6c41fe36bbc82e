// The advert compiled in: the project's board list and logo, as one data
// block (layout in assets/advert_data.h).
#include "assets/advert_data.h"

namespace advert {

namespace {
constexpr uint16_t kSize = sizeof(DefaultAdvert);
}

const DefaultAdvert default_advert = {
    {kBlockMark[0], kBlockMark[1], kBlockMark[2], kBlockMark[3], kBlockMark[4], kBlockMark[5],
     kBlockMark[6], kBlockMark[7], static_cast<uint8_t>(kSize & 0xFF),
     static_cast<uint8_t>(kSize >> 8), 158, 0, 67, 0, 0, 0},
    {
        "Harbor Lights       (012)",
        "Velvet Static       (034)",
        "Night Owl Station   (056)",
        "Paper Lanterns      (078)",
        "Lunar Outpost       (091)",
        "Amber Meadow        (013)",
        "Iron Orchard        (035)",
    },
    {
#include "logo_image.inc"
    },
};

}  // namespace advert
