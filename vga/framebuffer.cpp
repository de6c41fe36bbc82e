#include "vga/framebuffer.h"

#include "platform/platform.h"
#include "vga/wrap16.h"

namespace advert {

namespace {

uint16_t screen_offset(int16_t x, int16_t y) {
    return add16(mul16(static_cast<uint16_t>(y), static_cast<uint16_t>(kScreenWidth)),
                 static_cast<uint16_t>(x));
}

}  // namespace

void put_block(int16_t x, int16_t y, int16_t w, int16_t h, const uint8_t* src) {
    if (w <= 0 || h <= 0) {
        return;  // an empty block writes nothing
    }
    uint16_t d = screen_offset(x, y);
    for (int16_t row = 0; row < h; ++row) {
        platform::far_write_block(kScreenSegment, d, src, static_cast<uint16_t>(w));
        src += w;
        d = add16(d, static_cast<uint16_t>(kScreenWidth));
    }
}

void replace_pixel(int16_t x, int16_t y, uint16_t new_colour, uint16_t old_colour) {
    const uint16_t p = screen_offset(x, y);
    if (platform::far_read(kScreenSegment, p) == low_byte(old_colour)) {
        platform::far_write(kScreenSegment, p, low_byte(new_colour));
    }
}

void build_scale_map(int16_t S, int16_t D, int16_t* map) {
    if (S < 1 || D < 0) {
        return;  // no source to sample: nothing is written
    }
    if (D < S) {
        // Shrinking: each slot keeps the last source index that falls into
        // it. The error term stays below S before each addition, so e + D
        // is below 2S and is formed in 32 bits to stay exact for any S.
        int32_t e = 0;
        int16_t j = 0;
        for (int32_t s = 0; s <= S; ++s) {
            e += D;
            if (e >= S) {
                e -= S;
                ++j;
            }
            map[j] = static_cast<int16_t>(s);
        }
        return;
    }
    if (D == S) {
        for (int16_t k = 0; k < S; ++k) {
            map[k] = k;
        }
        return;
    }
    // Enlarging: destination j shows source floor(j × S / D), so the D
    // entries never decrease, stay within 0..S-1 and nothing is written
    // past entry D - 1.
    int32_t e = 0;
    int16_t s = 0;
    for (int16_t j = 0; j < D; ++j) {
        map[j] = s;
        e += S;
        while (e >= D) {
            e -= D;
            ++s;
        }
    }
}

void scale_copy(int16_t W, int16_t H, int16_t w, int16_t h, const int16_t* CM,
                const int16_t* RM, const uint8_t* src, uint8_t* dst) {
    (void)H;  // H only bounds the row map's entries
    for (int16_t i = 0; i < h; ++i) {
        const uint16_t base = mul16(static_cast<uint16_t>(RM[i]), static_cast<uint16_t>(W));
        for (int16_t j = 0; j < w; ++j) {
            *dst++ = src[add16(base, static_cast<uint16_t>(CM[j]))];
        }
    }
}

}  // namespace advert
