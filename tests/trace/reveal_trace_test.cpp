// The board list reveal, watched at every retrace wait with a font whose
// every glyph row has ink, so that every sub-step changes the screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "effects/board_list.h"
#include "vga/display.h"
#include "recording_pc.h"
#include "reference.h"

namespace {

using trace::Event;
using trace::Op;

// Every row of every glyph distinct and with ink.
uint8_t glyph(int c, int r) { return static_cast<uint8_t>(((r + 1) * 15 + c) | 1); }

// Board row k as the rasteriser must draw it: ink 96 + r, background 0.
std::vector<uint8_t> expected_bitmap(int k) {
    const std::string text = reference::kBoardList[k];
    std::vector<uint8_t> bitmap(200 * 16, 0);
    for (int r = 0; r < 16; ++r) {
        for (int x = 0; x < 200; ++x) {
            const uint8_t bits = glyph(static_cast<uint8_t>(text[static_cast<size_t>(x / 8)]), r);
            bitmap[static_cast<size_t>(r * 200 + x)] =
                (bits & (0x80 >> (x % 8))) != 0 ? static_cast<uint8_t>(96 + r) : 0;
        }
    }
    return bitmap;
}

// The screen as it must stand after sub-step r of line k: the lines before k
// in place, line k's top r + 1 rows ending on its baseline, nothing else.
std::vector<uint8_t> expected_screen(const std::vector<std::vector<uint8_t>>& bitmaps, int k,
                                     int r) {
    std::vector<uint8_t> screen(64000, 0);
    auto put = [&](int line, int rows) {
        const int baseline = 90 + 16 * line;
        for (int i = 0; i < rows; ++i) {
            std::memcpy(&screen[static_cast<size_t>((baseline - (rows - 1) + i) * 320 + 60)],
                        &bitmaps[static_cast<size_t>(line)][static_cast<size_t>(i * 200)], 200);
        }
    };
    for (int line = 0; line < k; ++line) put(line, 16);
    put(k, r + 1);
    return screen;
}

TEST(RevealTrace, EverySubStepRisesOneRowAndWaitsForOneRetrace) {
    trace::Config config;
    config.glyph = glyph;
    // A retrace on every third read: each wait reads the port three times.
    config.status_port = [](uint64_t n) { return static_cast<uint8_t>(n % 3 == 2 ? 0x08 : 0xF7); };
    trace::RecordingPc pc(config);
    std::vector<std::vector<uint8_t>> bitmaps;
    for (int k = 0; k < 7; ++k) bitmaps.push_back(expected_bitmap(k));

    std::vector<std::vector<uint8_t>> at_waits;
    pc.on_status_read = [&](trace::RecordingPc& p, uint8_t value) {
        if (value & 0x08) at_waits.push_back(p.screen());
    };
    pc.run([] {
        advert::set_video_mode(0x13);
        advert::reveal_board_list();
        return 0;
    });

    ASSERT_EQ(at_waits.size(), 112u) << "one retrace per sub-step";
    for (int k = 0; k < 7; ++k) {
        for (int r = 0; r < 16; ++r) {
            const std::vector<uint8_t>& got = at_waits[static_cast<size_t>(16 * k + r)];
            ASSERT_EQ(got, expected_screen(bitmaps, k, r)) << "line " << k << ", sub-step " << r;
        }
    }
    EXPECT_EQ(trace::count(pc.log(), Op::port_in), 3u * 112u) << "no read after the last wait";
    EXPECT_TRUE(trace::is_status_read(pc.log().back())) << "the reveal ends on its last wait";

    // The bitmaps live on for main to release, drawn as the screen shows.
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(std::memcmp(advert::line_bitmaps[k], bitmaps[static_cast<size_t>(k)].data(),
                              3200),
                  0)
            << k;
    }
}

TEST(RevealTrace, EachSubStepCopiesTheTopRowsOntoTheBaseline) {
    trace::RecordingPc pc;
    pc.run([] {
        advert::reveal_board_list();
        return 0;
    });
    int k = 0, r = 0, row = 0;
    for (const Event& e : pc.log()) {
        if (e.op != Op::far_block) continue;
        const int baseline = 90 + 16 * k;
        EXPECT_EQ(e.segment, 0xA000);
        EXPECT_EQ(e.offset, (baseline - r + row) * 320 + 60) << k << " " << r << " " << row;
        EXPECT_EQ(e.count, 200);
        if (++row > r) {
            row = 0;
            if (++r == 16) {
                r = 0;
                ++k;
            }
        }
    }
    EXPECT_EQ(k, 7) << "seven lines of sixteen sub-steps";
}

// render_text_line's size is 128 bytes a character in 16 bits: a text too
// long for that is refused as a failed allocation would be, and an empty one
// gets a block of its own.
TEST(RevealTrace, RenderTextLineSizesItsBlockFromTheText) {
    const struct {
        size_t length;
        uint32_t requested;  // 0: no request at all
        int status;
        const char* printed;
    } cases[] = {
        {0, 1, 0, ""},
        {1, 128, 0, ""},
        {25, 3200, 0, ""},
        {511, 65408, 0, ""},
        {512, 0, 1, "Out of memory error #2\n"},   // 65,536 bytes: wraps to 0
        {513, 0, 1, "Out of memory error #2\n"},   // would wrap to 128
        {1024, 0, 1, "Out of memory error #2\n"},
    };
    for (const auto& c : cases) {
        trace::Config config;
        config.heap_capacity = 65536;
        trace::RecordingPc pc(config);
        const std::string text(c.length, 'A');
        std::vector<uint8_t> got;
        const int status = pc.run([&] {
            advert::load_rom_font(6);
            uint8_t* bitmap = advert::render_text_line(text.c_str(), 96, 0);
            got.assign(bitmap, bitmap + 128 * c.length);
            return 0;
        });
        EXPECT_EQ(status, c.status) << c.length;
        EXPECT_EQ(pc.printed(), c.printed) << c.length;
        const size_t allocs = trace::count(pc.log(), Op::alloc);
        if (c.requested == 0) {
            EXPECT_EQ(allocs, 0u) << c.length;
        } else {
            ASSERT_EQ(allocs, 1u) << c.length;
            for (const Event& e : pc.log()) {
                if (e.op == Op::alloc) {
                    EXPECT_EQ(static_cast<uint32_t>(e.count) * e.size, c.requested) << c.length;
                }
            }
            if (c.length > 0) {
                EXPECT_EQ(got[0], glyph('A', 0) & 0x80 ? 96 : 0);
                EXPECT_EQ(got[128 * c.length - 1], glyph('A', 15) & 0x01 ? 111 : 0);
            }
        }
    }
}

}  // namespace
