// The board list: its texts, the rendered bitmaps and the rise.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "effects/board_list.h"
#include "emu/vga_timing.h"
#include "test_support.h"
#include "vga/text_gradient.h"

using namespace advert;

namespace {

TEST(BoardList, EveryRowIsTwentyFiveCharactersThenNuls) {
    for (int k = 0; k < kBoardLines; ++k) {
        EXPECT_EQ(std::strlen(default_advert.boards[k]), 25u) << k;
        for (int c = 25; c < kBoardSlot; ++c) {
            EXPECT_EQ(default_advert.boards[k][c], 0);
        }
        EXPECT_EQ(default_advert.boards[k][20], '(') << "area code in columns 21-25";
        EXPECT_EQ(default_advert.boards[k][24], ')');
    }
    EXPECT_STREQ(default_advert.boards[2], "Night Owl Station   (056)");
}

TEST(BoardList, RenderTextLineAllocatesAndDrawsTheGradientBitmap) {
    emu::Machine machine(test::piece_config());
    std::vector<uint8_t> got, expected(200 * 16, 0);
    size_t in_use = 0;
    test::on(machine, [&] {
        load_rom_font(6);
        draw_text_gradient(default_advert.boards[0], 96, 0, expected.data(), 200);
        uint8_t* bitmap = render_text_line(default_advert.boards[0], 96, 0);
        in_use = machine.heap_in_use();
        got.assign(bitmap, bitmap + 200 * 16);
        platform::rt_free(bitmap);
    });
    EXPECT_EQ(in_use, 3200u);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(machine.heap_in_use(), 0u);
}

TEST(BoardList, EmptyTextGetsABlockRatherThanTheOutOfMemoryPath) {
    emu::Machine machine(test::piece_config());
    const int status = emu::run_program(machine, [&] {
        uint8_t* bitmap = render_text_line("", 96, 0);
        EXPECT_NE(bitmap, nullptr);
        platform::rt_free(bitmap);
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(machine.printed(), "");
}

// The screen rows 75-186 after each sub-step of the rise, as the reveal must
// leave them: lines before k complete, line k's top r + 1 bitmap rows with
// their bottom on its baseline.
std::vector<uint8_t> expected_band(const std::vector<std::vector<uint8_t>>& bitmaps, int k,
                                   int r) {
    std::vector<uint8_t> band(112 * 320, 0);
    auto put = [&](int line, int rows, int baseline) {
        for (int i = 0; i < rows; ++i) {
            const int y = baseline - (rows - 1) + i;
            std::memcpy(&band[static_cast<size_t>((y - 75) * 320 + 60)],
                        &bitmaps[static_cast<size_t>(line)][static_cast<size_t>(i * 200)], 200);
        }
    };
    for (int line = 0; line < k; ++line) {
        put(line, 16, 90 + 16 * line);
    }
    put(k, r + 1, 90 + 16 * k);
    return band;
}

TEST(BoardList, LinesRiseOneGlyphRowPerRetraceIntoTheirPlaces) {
    emu::Machine machine(test::piece_config());
    test::graphics_mode(machine);
    std::vector<std::vector<uint8_t>> bitmaps;
    test::on(machine, [&] {
        load_rom_font(6);
        for (int k = 0; k < kBoardLines; ++k) {
            std::vector<uint8_t> bitmap(3200);
            draw_text_gradient(default_advert.boards[k], 96, 0, bitmap.data(), 200);
            bitmaps.push_back(bitmap);
        }
    });

    // Sample rows 67-199 as each vertical retrace ends: every sub-step ends
    // by waiting for a retrace, and the copy that follows it has not written
    // a row yet when the retrace is over, so each sub-step is seen once.
    std::vector<std::vector<uint8_t>> states;
    bool outside_touched = false;
    const uint64_t first = machine.now() / emu::kDotsPerFrame + 1;
    const uint64_t sync = emu::kSyncEndLine * emu::kDotsPerLine;
    machine.set_alarm(first * emu::kDotsPerFrame + sync, [&](emu::Machine& m) {
        std::vector<uint8_t> band(m.memory() + 0xA0000 + 75 * 320,
                                  m.memory() + 0xA0000 + 187 * 320);
        for (int y = 67; y < 200; ++y) {
            if (y >= 75 && y <= 186) continue;
            for (int x = 0; x < 320; ++x) {
                outside_touched |= test::pixel(m, x, y) != 0;
            }
        }
        if (states.empty() ? band != std::vector<uint8_t>(band.size(), 0)
                           : states.back() != band) {
            states.push_back(band);
        }
        return (m.now() / emu::kDotsPerFrame + 1) * emu::kDotsPerFrame + sync;
    });
    test::on(machine, [] { reveal_board_list(); });
    // The reveal returns inside the last retrace: its end shows the last step.
    const std::vector<uint8_t> last(machine.memory() + 0xA0000 + 75 * 320,
                                    machine.memory() + 0xA0000 + 187 * 320);
    if (states.back() != last) {
        states.push_back(last);
    }

    // Every state seen is a sub-step's picture, or one on its way there (a
    // block is copied row by row, so a retrace may fall inside a copy).
    // (A sub-step that adds only blank glyph rows changes nothing on the
    // screen, so consecutive equal pictures count once.)
    std::vector<std::vector<uint8_t>> steps{std::vector<uint8_t>(112 * 320, 0)};
    for (int k = 0; k < 7; ++k) {
        for (int r = 0; r < 16; ++r) {
            std::vector<uint8_t> band = expected_band(bitmaps, k, r);
            if (band != steps.back()) {
                steps.push_back(std::move(band));
            }
        }
    }
    ASSERT_GT(steps.size(), 70u);
    size_t reached = 0;
    for (const std::vector<uint8_t>& state : states) {
        if (reached + 1 < steps.size() && state == steps[reached + 1]) {
            ++reached;
            continue;
        }
        ASSERT_NE(state, steps[reached]) << "states are distinct";
        for (size_t p = 0; p < state.size(); ++p) {
            ASSERT_TRUE(state[p] == steps[reached][p] || state[p] == steps[reached + 1][p])
                << "between sub-steps " << reached << " and " << reached + 1 << " at row "
                << 75 + p / 320 << " column " << p % 320 << ": " << int(state[p]);
        }
    }
    EXPECT_EQ(reached, steps.size() - 1) << "every sub-step seen, in order";
    EXPECT_EQ(states.back(), expected_band(bitmaps, 6, 15)) << "all seven lines in place";
    EXPECT_FALSE(outside_touched) << "nothing drawn on rows 67-74 or 187-199";
    for (int k = 0; k < kBoardLines; ++k) {
        EXPECT_EQ(std::vector<uint8_t>(line_bitmaps[k], line_bitmaps[k] + 3200),
                  bitmaps[static_cast<size_t>(k)]);
    }
    EXPECT_EQ(machine.heap_in_use(), 7u * 3200u) << "the bitmaps stay for main to release";
    EXPECT_EQ(machine.screen_faults(), 0u);
}

}  // namespace
