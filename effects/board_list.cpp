#include "effects/board_list.h"

#include "assets/assets.h"
#include "platform/platform.h"
#include "vga/display.h"
#include "vga/framebuffer.h"
#include "vga/text_gradient.h"
#include "vga/wrap16.h"

namespace advert {

namespace {
constexpr uint16_t kRomFont8x16 = 6;
constexpr uint8_t kForeground = 96;
constexpr uint8_t kBackground = 0;
constexpr int16_t kLeftEdge = 60;
constexpr int16_t kCopyWidth = 200;
constexpr int16_t kFirstBaseline = 90;
constexpr int16_t kLinePitch = 16;
constexpr int16_t kSubSteps = 16;
}  // namespace

uint8_t* line_bitmaps[kBoardLines];

namespace {

// The longest text whose bitmap, 128 bytes a character, has a 16-bit size.
constexpr uint16_t kLongestText = 511;

[[noreturn]] void line_bitmap_failed() {
    platform::rt_print("Out of memory error #2\n");
    platform::rt_exit(1);
}

}  // namespace

uint8_t* render_text_line(const char* text, uint8_t foreground, uint8_t background) {
    const uint16_t n = platform::rt_strlen(text);
    if (n > kLongestText) {
        line_bitmap_failed();  // its size would wrap and the block be too short
    }
    const uint16_t width = mul16(8, n);
    const uint16_t size = mul16(16, width);
    // An empty text gets a block of its own: the heap hands out nothing for
    // a request of zero bytes.
    uint8_t* bitmap = static_cast<uint8_t*>(platform::rt_calloc(n == 0 ? 1 : size, 1));
    if (bitmap == nullptr) {
        line_bitmap_failed();
    }
    draw_text_gradient(text, foreground, background, bitmap, static_cast<int16_t>(width));
    return bitmap;
}

void reveal_board_list() {
    load_rom_font(kRomFont8x16);
    for (int16_t k = 0; k < kBoardLines; ++k) {
        line_bitmaps[k] = render_text_line(board_text(k), kForeground, kBackground);
    }
    int16_t baseline = kFirstBaseline;
    for (int16_t k = 0; k < kBoardLines; ++k) {
        for (int16_t r = 0; r < kSubSteps; ++r) {
            put_block(kLeftEdge, static_cast<int16_t>(baseline - r), kCopyWidth,
                      static_cast<int16_t>(r + 1), line_bitmaps[k]);
            wait_retrace();
        }
        baseline = static_cast<int16_t>(baseline + kLinePitch);
    }
}

}  // namespace advert
