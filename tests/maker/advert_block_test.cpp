// The user's advert as a data block, and the show playing it: the logo of
// another size centred at the top, the seven rows below, the heap's two
// failures at their sizes, and a logo that the fireworks leave whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "assets/advert_data.h"
#include "assets/assets.h"
#include "emu/program.h"
#include "emu/vga_timing.h"
#include "maker/advert_block.h"
#include "maker/logo_png.h"
#include "show_pc/show_program.h"
#include "vga/display.h"
#include "vga/text_gradient.h"
#include "../test_support.h"

namespace {

maker::BoardRows example_rows() {
    maker::BoardRows rows;
    const char* texts[7] = {"Caf\x82 Nocturne       (021)", "Lighthouse Relay    (043)",
                            "The Copper Kettle   (065)", "M\x81hlenberg Online   (087)",
                            "                         ", "Se\xA4or Modem         (019)",
                            "Pixel Forge \x04 24h   (032)"};
    for (int k = 0; k < 7; ++k) {
        rows[k] = texts[k];
    }
    return rows;
}

// A logo of the size in the colours the fireworks leave alone, none of them
// 0 unless `with_black`, so that every one of its pixels shows.
maker::Logo patterned(uint16_t width, uint16_t height, bool with_black = false) {
    maker::Logo logo{width, height, {}};
    std::vector<uint8_t> colours;
    for (int k = with_black ? 0 : 1; k < 256; ++k) {
        if (advert::logo_colour_allowed(static_cast<uint8_t>(k))) {
            colours.push_back(static_cast<uint8_t>(k));
        }
    }
    for (size_t k = 0; k < static_cast<size_t>(width) * height; ++k) {
        logo.pixels.push_back(colours[(k * 13 + k / width) % colours.size()]);
    }
    return logo;
}

TEST(AdvertBlock, TheDefaultAndAMadeBlockPassTheCheckAndCorruptionsDoNot) {
    const std::vector<uint8_t> standard = show_pc::default_advert_block();
    EXPECT_EQ(advert::check_advert_block(standard.data(), static_cast<uint32_t>(standard.size())), nullptr);
    EXPECT_EQ(standard.size(), 806u + 158u * 67u);

    const std::vector<uint8_t> made = maker::make_advert_block(example_rows(), patterned(201, 73));
    ASSERT_EQ(made.size(), 806u + 201u * 73u);
    EXPECT_EQ(advert::read16(&made[8]), made.size());
    EXPECT_EQ(advert::read16(&made[10]), 201);
    EXPECT_EQ(advert::read16(&made[12]), 73);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&made[16 + 40 * 3])), example_rows()[3]);
    EXPECT_EQ(made[806 + 201 * 73 - 1], patterned(201, 73).pixels.back());

    // Either part left out is the default's.
    const std::vector<uint8_t> only_rows = maker::make_advert_block(example_rows(), std::nullopt);
    EXPECT_EQ(std::vector<uint8_t>(only_rows.begin() + 296, only_rows.end()),
              std::vector<uint8_t>(standard.begin() + 296, standard.end()));
    // The palette is the compiled-in one where nothing asks for other colours.
    EXPECT_TRUE(std::equal(made.begin() + 296 + 3 * 50, made.begin() + 296 + 3 * 88,
                           advert::palette_table + 3 * 50));
    const std::vector<uint8_t> neither = maker::make_advert_block(std::nullopt, std::nullopt);
    EXPECT_EQ(neither, standard);

    const char* const kFireworksColour =
        "a logo pixel has a colour that the fireworks draw with or erase; a logo may use any "
        "colour but 15, 50-87, 115-146 and 162-177";
    const struct {
        const char* what;
        size_t at;
        uint8_t value;
        const char* reason;
    } corruptions[] = {
        {"the mark", 6, 0x00, "not an advert data block (its mark is missing)"},
        {"the format before the palette", 7, 0x01,
         "an advert data block of another format (write it again with this advert)"},
        {"an end time past an hour", 15, 0x0F, "the end time is more than an hour"},
        {"a palette level of 64", 296 + 3 * 169 + 2, 64, "a palette level is more than 63"},
        {"a size one too large", 8, static_cast<uint8_t>(standard[8] + 1),
         "the block's size does not match its logo"},
        {"width 0", 10, 0, "the logo is not 1 to 320 pixels wide and 1 to 74 high"},
        {"height 75", 12, 75, "the logo is not 1 to 320 pixels wide and 1 to 74 high"},
        {"a NUL inside a row", 16 + 40 * 2 + 5, 0, "a board line is not 25 characters followed by NULs"},
        {"a 26th character", 16 + 40 * 6 + 25, 'x', "a board line is not 25 characters followed by NULs"},
        // The colours the fireworks draw with, which a logo may not use:
        // the page plays what passes this check, as the writers write it.
        {"the rocket's colour in the logo", advert::kBlockLogoOffset, 15, kFireworksColour},
        {"a burst's first colour in the logo", advert::kBlockLogoOffset + 158 * 30 + 79, 50, kFireworksColour},
        {"a burst's last colour in the logo", advert::kBlockLogoOffset + 158 * 67 - 1, 177, kFireworksColour},
    };
    for (const auto& c : corruptions) {
        std::vector<uint8_t> block = standard;
        block[c.at] = c.value;
        const char* why = advert::check_advert_block(block.data(), static_cast<uint32_t>(block.size()));
        EXPECT_STREQ(why, c.reason) << c.what;
    }
    EXPECT_STREQ(advert::check_advert_block(standard.data(), static_cast<uint32_t>(standard.size() - 1)),
                 "the block's size does not match its logo");
    EXPECT_STREQ(advert::check_advert_block(standard.data(), 100),
                 "shorter than the block's header, board lines and palette");
}

// The screen when the lines stand in place, just before the key.
struct Played {
    emu::Screen screen;
    int status = -1;
    std::string printed;
};

Played play(const std::vector<uint8_t>& block, uint32_t heap = 65536, double shot = 4.9,
            double key = 5.0) {
    emu::MachineConfig config = show_pc::show_config(block);
    config.heap_capacity = heap;
    emu::Machine machine(config);
    machine.set_print_sink([](std::string_view) {});
    machine.press_key(emu::seconds_to_dots(key), ' ');
    Played played;
    machine.set_alarm(emu::seconds_to_dots(shot), [&](emu::Machine& m) {
        played.screen = m.screen();
        return emu::kNever;
    });
    played.status = emu::run(machine);
    played.printed = machine.printed();
    if (played.screen.pixels.empty()) {
        played.screen = machine.screen();
    }
    return played;
}

TEST(AdvertBlock, TheShowPlaysTheLogoAndRowsOfItsBlock) {
    const maker::Logo logo = patterned(201, 73, true);
    const Played played = play(maker::make_advert_block(example_rows(), logo));
    ASSERT_EQ(played.status, 0);
    ASSERT_EQ(played.screen.mode, 0x13);

    // The rows as the rasteriser draws them.
    std::vector<uint8_t> lines(200 * 16 * 7, 0);
    emu::Machine scratch;
    test::on(scratch, [&] {
        advert::load_rom_font(6);
        for (int k = 0; k < 7; ++k) {
            advert::draw_text_gradient(example_rows()[k].c_str(), 96, 0, lines.data() + 3200 * k, 200);
        }
    });
    const int left = 160 - 201 / 2;  // 60: an odd width centred on column 160
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            uint8_t expected = 0;
            if (y < 73 && x >= left && x < left + 201) {
                expected = logo.pixels[static_cast<size_t>(y * 201 + x - left)];
            } else if (y >= 75 && y < 75 + 112 && x >= 60 && x < 260) {
                const int k = (y - 75) / 16;
                expected = lines[static_cast<size_t>(3200 * k + ((y - 75) % 16) * 200 + x - 60)];
            }
            ASSERT_EQ(played.screen.pixels[static_cast<size_t>(y * 320 + x)], expected)
                << "at (" << x << ", " << y << ")";
        }
    }
}

// Both logo buffers come before the mode switch, the seven lines after it.
TEST(AdvertBlock, ALogoTooLargeForTheHeapTakesTheShowsOwnOutOfMemoryPaths) {
    const std::vector<uint8_t> block = maker::make_advert_block(std::nullopt, patterned(320, 74));
    const uint32_t picture = 320 * 74;
    const struct {
        const char* what;
        uint32_t heap;
        int status;
        const char* printed;
        uint8_t mode;
    } cases[] = {
        {"the first picture short", picture - 1, 1, "Out of memory error #1\n", 3},
        {"the second picture short", 2 * picture - 1, 1, "Out of memory error #1\n", 3},
        {"the default heap: the lines short", 65536, 1, "Out of memory error #2\n", 0x13},
        {"just enough", 2 * picture + 7 * 3200, 0, "", 3},
    };
    for (const auto& c : cases) {
        const Played played = play(block, c.heap, 30.0, 1.0);
        EXPECT_EQ(played.status, c.status) << c.what;
        EXPECT_EQ(played.printed, c.printed) << c.what;
        EXPECT_EQ(played.screen.mode, c.mode) << c.what;
    }
}

// Ten minutes of fireworks over a logo that fills the whole top of the
// screen in every colour but theirs: not one of its pixels changes. With a
// colour of a burst in it, the same show eats into it.
TEST(AdvertBlock, FireworksLeaveALogoOfTheAllowedColoursWhole) {
    const maker::Logo logo = patterned(320, 74);
    const Played played = play(maker::make_advert_block(std::nullopt, logo), 200000, 600.0, 600.5);
    ASSERT_EQ(played.status, 0);
    ASSERT_EQ(played.screen.mode, 0x13);
    EXPECT_EQ(std::vector<uint8_t>(played.screen.pixels.begin(), played.screen.pixels.begin() + 320 * 74),
              logo.pixels);

    // Why the rule is: a burst's colour (refused in a PNG and by the block's
    // check, put in here behind its back) is eaten.
    maker::Logo eaten = logo;
    std::vector<uint8_t> block = maker::make_advert_block(std::nullopt, logo);
    for (size_t k = 0; k < eaten.pixels.size(); k += 3) {
        eaten.pixels[k] = 72;
        block[advert::kBlockLogoOffset + k] = 72;
    }
    ASSERT_NE(advert::check_advert_block(block.data(), static_cast<uint32_t>(block.size())), nullptr);
    const Played spoilt = play(block, 200000, 600.0, 600.5);
    EXPECT_NE(std::vector<uint8_t>(spoilt.screen.pixels.begin(), spoilt.screen.pixels.begin() + 320 * 74),
              eaten.pixels);
}

}  // namespace
