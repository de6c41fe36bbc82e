// Block copies, conditional pixel writes and scale maps.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "test_support.h"
#include "vga/framebuffer.h"

using namespace advert;

namespace {

// One row of the table: the two lengths, the entries expected for each destination position, and
// the value expected just after them.
struct MapCase {
    int16_t source;
    int16_t destination;
    std::vector<int16_t> used;
    int16_t past_end;  // entry D when shrinking; -1 when nothing is written there
};

// GoogleTest finds this overload by argument type and prints the case as "158 to 15" in place of
// raw bytes.
void PrintTo(const MapCase& c, std::ostream* out) {
    *out << c.source << " to " << c.destination;
}

// Returns 0 to n - 1. It serves the 158 to 157 case, where ceil((j + 1) * 158 / 157) - 2 comes to
// exactly j.
std::vector<int16_t> identity(int16_t n) {
    std::vector<int16_t> v(static_cast<size_t>(n));
    std::iota(v.begin(), v.end(), int16_t{0});
    return v;
}

class ScaleMapTable : public ::testing::TestWithParam<MapCase> {};

TEST_P(ScaleMapTable, WritesTheUsedEntriesAndNothingBeyondEntryD) {
    const MapCase& c = GetParam();
    constexpr int16_t kUntouched = -7777;
    // Four spare entries hold a value no map can contain, so a write past the end shows up without
    // leaving the vector.
    std::vector<int16_t> map(static_cast<size_t>(c.destination) + 4, kUntouched);
    build_scale_map(c.source, c.destination, map.data());
    const std::vector<int16_t> used(map.begin(), map.begin() + c.destination);
    EXPECT_EQ(used, c.used);
    // Shrinking stores the source length in entry D, so callers need room for D + 1 entries. At
    // equal lengths the entry stays as it was.
    EXPECT_EQ(map[static_cast<size_t>(c.destination)], c.past_end < 0 ? kUntouched : c.past_end);
    EXPECT_EQ(map[static_cast<size_t>(c.destination) + 1], kUntouched);
}

// For 7 to 3 the entries are ceil(7 / 3) - 2 = 1, ceil(14 / 3) - 2 = 3 and 7 - 2 = 5, followed by
// 7. A destination of 0 has no used entries, yet its entry 0 still receives the source length.
INSTANTIATE_TEST_SUITE_P(
    Lengths, ScaleMapTable,
    ::testing::Values(
        MapCase{3, 2, {0, 1}, 3}, MapCase{4, 1, {2}, 4}, MapCase{7, 3, {1, 3, 5}, 7},
        MapCase{10, 5, {0, 2, 4, 6, 8}, 10}, MapCase{5, 5, {0, 1, 2, 3, 4}, -1},
        MapCase{158, 157, identity(157), 158},
        MapCase{158, 15, {9, 20, 30, 41, 51, 62, 72, 83, 93, 104, 114, 125, 135, 146, 156}, 158},
        MapCase{67, 6, {10, 21, 32, 43, 54, 65}, 67}, MapCase{9, 0, {}, 9},
        MapCase{1, 1, {0}, -1}),
    [](const ::testing::TestParamInfo<MapCase>& param_info) {
        // Test names may hold just letters, digits and underscores, and must differ within the
        // suite, so the pair of lengths is joined as 158_to_15.
        return std::to_string(param_info.param.source) + "_to_" +
               std::to_string(param_info.param.destination);
    });

TEST(ScaleMap, ShrinkingMatchesTheClosedFormForEveryLogoSize) {
    // map[j] = ceil((j + 1) × S / D) - 2, rising strictly and ending at S - 2.
    for (int16_t S : {int16_t{158}, int16_t{67}, int16_t{320}}) {
        for (int16_t D = 1; D < S; ++D) {
            std::vector<int16_t> map(static_cast<size_t>(D) + 1);
            build_scale_map(S, D, map.data());
            for (int16_t j = 0; j < D; ++j) {
                // Adding D - 1 before the integer division rounds up. For 158 to 15 and j = 0 this
                // is 172 / 15 = 11, less 2, giving 9.
                const int expected = ((j + 1) * S + D - 1) / D - 2;
                ASSERT_EQ(map[static_cast<size_t>(j)], expected) << S << "->" << D << " j=" << j;
            }
            // The last used entry is S - 2, so the final source line, S - 1, does not appear in a
            // shrunken picture.
            ASSERT_EQ(map[static_cast<size_t>(D) - 1], S - 2);
            ASSERT_EQ(map[static_cast<size_t>(D)], S);
        }
    }
}

// The error term reaches S - 1 + D before it is compared; past a source
// length of 16,384 that no longer fits a signed 16-bit counter, and the map
// must still follow the closed form.
TEST(ScaleMap, LongSourcesKeepTheClosedForm) {
    // The pair 16385 and 16384 sits right at the limit: 16384 + 16384 = 32768, one more than a
    // signed 16-bit value can hold. The other pairs go well past it.
    const struct {
        int16_t S, D;
    } cases[] = {{20000, 19999}, {20000, 12000}, {32767, 32766}, {32767, 16384}, {16385, 16384}};
    for (const auto& c : cases) {
        std::vector<int16_t> map(static_cast<size_t>(c.D) + 1);
        build_scale_map(c.S, c.D, map.data());
        for (int32_t j = 0; j < c.D; ++j) {
            // The product is taken in 32 bits; its largest value, 32767 * 32766, still fits.
            const int32_t expected = ((j + 1) * int32_t{c.S} + c.D - 1) / c.D - 2;
            ASSERT_EQ(map[static_cast<size_t>(j)], expected) << c.S << "->" << c.D << " j=" << j;
        }
        EXPECT_EQ(map[static_cast<size_t>(c.D)], c.S);
    }
}

TEST(ScaleMap, EnlargingStaysInsideTheSourceAndNeverDecreases) {
    for (int16_t S : {int16_t{1}, int16_t{3}, int16_t{67}}) {
        // The three lengths cover growth by a single entry, exact doubling and a ratio that is not
        // a whole number.
        for (int16_t D : {int16_t(S + 1), int16_t(2 * S), int16_t(3 * S + 2)}) {
            constexpr int16_t kUntouched = -1;
            std::vector<int16_t> map(static_cast<size_t>(D) + 2, kUntouched);
            build_scale_map(S, D, map.data());
            EXPECT_EQ(map[0], 0);
            for (int16_t j = 0; j < D; ++j) {
                // Enlarging rounds down instead of up: 3 to 6 gives 0, 0, 1, 1, 2, 2, so source
                // lines are repeated and none is skipped.
                EXPECT_EQ(map[static_cast<size_t>(j)], j * S / D) << S << "->" << D;
                EXPECT_GE(map[static_cast<size_t>(j)], 0);
                EXPECT_LT(map[static_cast<size_t>(j)], S);
                if (j > 0) {
                    EXPECT_GE(map[static_cast<size_t>(j)], map[static_cast<size_t>(j) - 1]);
                }
            }
            // Unlike shrinking, enlarging stores no source length in entry D.
            EXPECT_EQ(map[static_cast<size_t>(D)], kUntouched) << "nothing past the used entries";
        }
    }
}

// A zero source length leaves the buffer alone even when the destination is 3, in contrast to a
// zero destination with a nonzero source, which writes entry 0.
TEST(ScaleMap, ZeroSourceLengthWritesNothing) {
    std::vector<int16_t> map(4, 55);
    build_scale_map(0, 0, map.data());
    build_scale_map(0, 3, map.data());
    EXPECT_EQ(map, std::vector<int16_t>(4, 55));
}

TEST(ScaleCopy, EqualMapsReproduceThePicture) {
    const int16_t W = 158, H = 67;
    std::vector<uint8_t> source(static_cast<size_t>(W * H));
    for (size_t k = 0; k < source.size(); ++k) {
        // Neighbours differ by 7 and vertically adjacent pixels by 83 modulo 256, so a copy
        // shifted by one column or one row cannot match.
        source[k] = static_cast<uint8_t>(k * 7 + k / 158);
    }
    // Exactly W and H entries are enough here, because equal lengths write nothing beyond the used
    // ones.
    std::vector<int16_t> columns(W), rows(H);
    build_scale_map(W, W, columns.data());
    build_scale_map(H, H, rows.data());
    std::vector<uint8_t> copy(source.size(), 0);
    scale_copy(W, H, W, H, columns.data(), rows.data(), source.data(), copy.data());
    EXPECT_EQ(copy, source);
}

TEST(ScaleCopy, EachDestinationPixelShowsTheMappedSourcePixel) {
    const int16_t W = 158, H = 67, w = 15, h = 6;
    std::vector<uint8_t> source(static_cast<size_t>(W * H));
    for (int r = 0; r < H; ++r) {
        for (int c = 0; c < W; ++c) {
            source[static_cast<size_t>(r * W + c)] = static_cast<uint8_t>((r * 3 + c * 5) & 0xFF);
        }
    }
    // Both directions shrink, so each map needs one more entry for the source length stored at its
    // end.
    std::vector<int16_t> columns(w + 1), rows(h + 1);
    build_scale_map(W, w, columns.data());
    build_scale_map(H, h, rows.data());
    std::vector<uint8_t> dst(static_cast<size_t>(w * h) + 1, 0xEE);
    scale_copy(W, H, w, h, columns.data(), rows.data(), source.data(), dst.data());
    auto src = [&](int c, int r) { return source[static_cast<size_t>(r * W + c)]; };
    // The first pixel uses the first map entries, column 9 and row 10. Index 89 is 5 * 15 + 14,
    // the last pixel, which uses column 156 and row 65.
    EXPECT_EQ(dst[0], src(9, 10));
    EXPECT_EQ(dst[89], src(156, 65));
    for (int i = 0; i < h; ++i) {
        for (int j = 0; j < w; ++j) {
            EXPECT_EQ(dst[static_cast<size_t>(i * w + j)], src(columns[j], rows[i]));
        }
    }
    EXPECT_EQ(dst[90], 0xEE) << "nothing written past w × h";
}

TEST(PutBlock, CopiesOpaquelyAndWritesOnlyItsRectangle) {
    emu::Machine machine(test::piece_config());
    test::graphics_mode(machine);
    std::vector<uint8_t> fill(320 * 200, 9);
    std::vector<uint8_t> row(200);
    for (size_t k = 0; k < row.size(); ++k) {
        // The zeros in the pattern must replace the 9 beneath them; a copy that treated 0 as
        // transparent would leave 9 there.
        row[k] = static_cast<uint8_t>(k % 3);  // holds colour 0 as well
    }
    test::on(machine, [&] {
        put_block(0, 0, 320, 200, fill.data());
        put_block(60, 90, 200, 1, row.data());
    });
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            // A width of 200 from column 60 ends at column 259, and a height of 1 keeps the block
            // on row 90.
            const bool inside = y == 90 && x >= 60 && x <= 259;
            const uint8_t expected = inside ? row[static_cast<size_t>(x - 60)] : 9;
            ASSERT_EQ(test::pixel(machine, x, y), expected) << x << "," << y;
        }
    }
    EXPECT_EQ(machine.screen_faults(), 0u);
}

TEST(PutBlock, RowsOfTheSourceFollowEachOtherAndTheScreenRowsAre320Apart) {
    emu::Machine machine(test::piece_config());
    test::graphics_mode(machine);
    const uint8_t block[6] = {1, 2, 3, 4, 5, 6};
    // The block fills the bottom right corner, ending on the last screen pixel. Its third byte
    // must land at 318,199: the source advances 2 bytes per row while the screen advances 320.
    test::on(machine, [&] { put_block(318, 198, 2, 2, block); });
    EXPECT_EQ(test::pixel(machine, 318, 198), 1);
    EXPECT_EQ(test::pixel(machine, 319, 198), 2);
    EXPECT_EQ(test::pixel(machine, 318, 199), 3);
    EXPECT_EQ(test::pixel(machine, 319, 199), 4);
    EXPECT_EQ(machine.screen_faults(), 0u);
}

TEST(ReplacePixel, WritesOnlyOverTheExpectedColour) {
    // A pixel's starting colour, the two colour arguments, and the colour expected after the call.
    // The arguments are 16 bits wide so that a case can carry high bytes.
    struct Case {
        uint8_t holds;
        uint16_t new_colour;
        uint16_t old_colour;
        uint8_t after;
    };
    const Case cases[] = {
        {0, 15, 0, 15},       // drawing onto black
        {96, 15, 0, 96},      // a board line's ink is left alone
        {15, 0, 15, 0},       // erasing the colour that was drawn
        {64, 0, 65, 64},      // erasing another colour leaves it
        {7, 0x1205, 0x0107, 5},  // only the low bytes count
    };
    for (const Case& c : cases) {
        // A new machine for each case keeps one case's pixel from affecting the next.
        emu::Machine machine(test::piece_config());
        test::graphics_mode(machine);
        test::on(machine, [&] {
            platform::far_write(0xA000, 100 * 320 + 200, c.holds);
            replace_pixel(200, 100, c.new_colour, c.old_colour);
        });
        // The cast makes the failure message show a number; a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(test::pixel(machine, 200, 100), c.after) << int(c.holds);
    }
}

}  // namespace
