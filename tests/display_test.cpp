// Display services on the emulated VGA: mode set, presence, font pointer,
// retrace wait and test, DAC writes.
#include <gtest/gtest.h>

#include <cstring>

#include "emu/palettes.h"
#include "emu/vga_timing.h"
#include "emu/video_rom.h"
#include "test_support.h"

using namespace advert;

namespace {

// Each test builds an emulated machine, runs the show's display code on it through test::on, and
// compares the machine's mode, memory, DAC or clock with what the code should have left. Time is
// counted in dots from 0, so a retrace can be placed exactly: whole frames first, then the scan
// lines before sync. Machines are not shared between tests, but the show's own globals, such as
// the font pointer, outlive a machine and have to be reset.
uint64_t retrace_start(uint64_t frame) {
    return frame * emu::kDotsPerFrame + emu::kSyncFirstLine * emu::kDotsPerLine;
}

TEST(Display, ModeSetClearsTheScreenAndLoadsTheModesColours) {
    emu::Machine machine(test::piece_config());
    test::on(machine, [] {
        set_video_mode(0x13);
        // One pixel and one DAC entry are spoiled between two sets of the same mode, so the checks
        // pass only if setting a mode that is already active still clears and reloads.
        platform::far_write(0xA000, 1234, 77);
        set_dac_colour(3, 1, 2, 3);
        set_video_mode(0x13);
    });
    EXPECT_EQ(machine.video_mode(), 0x13);
    EXPECT_EQ(test::frame_buffer(machine), std::vector<uint8_t>(64000, 0));
    EXPECT_EQ(std::memcmp(machine.dac(), emu::kMode13DefaultPalette, 768), 0);

    test::on(machine, [] { set_video_mode(3); });
    EXPECT_EQ(machine.video_mode(), 3);
    uint8_t text[256][3];
    emu::text_mode_palette(text);
    EXPECT_EQ(std::memcmp(machine.dac(), text, 768), 0);
    // A text cell is a character byte followed by its attribute, so a cleared screen holds spaces
    // in 0x07 and not zeros.
    EXPECT_EQ(machine.memory()[0xB8000], ' ');
    EXPECT_EQ(machine.memory()[0xB8001], 0x07);
}

TEST(Display, VgaPresentAnswersOnlyWhereTheBiosKnowsTheFunction) {
    // Both start at values that their checks reject, so a call that stored nothing would fail.
    uint16_t vga = 0, ega = 1;
    emu::Machine with_vga(test::piece_config());
    test::on(with_vga, [&] { vga = vga_present(); });
    emu::MachineConfig config;
    config.adapter = emu::Adapter::ega;
    emu::Machine with_ega(config);
    test::on(with_ega, [&] { ega = vga_present(); });
    EXPECT_EQ(vga, 0x001A);
    EXPECT_EQ(ega, 0);
}

// Whatever display the VGA BIOS reports, the answer counts as a VGA, and the
// show runs to its end.
TEST(Display, EveryDisplayCodeOfAVgaBiosCountsAsPresent) {
    for (uint8_t code : {0x08, 0x07, 0x0C, 0x00, 0xFF}) {
        emu::MachineConfig config = show_pc::show_config();
        config.display_code = code;
        emu::Machine machine(config);
        uint16_t present = 0;
        platform::BiosRegs answer = {};
        test::on(machine, [&] {
            present = vga_present();
            // The same query made directly shows that the configured code reaches BX, while
            // vga_present still answers 0x001A, even for code 0.
            answer.ax = 0x1A00;
            platform::bios_video(answer);
        });
        EXPECT_EQ(present, 0x001A) << int(code);
        EXPECT_EQ(answer.bx, code);
        emu::Machine show(config);
        show.set_print_sink(nullptr);
        // The key waits from time 0, so the show ends without anyone at the keyboard.
        show.press_key(0, ' ');
        EXPECT_EQ(emu::run(show), 0);
        EXPECT_EQ(show.printed(), "") << int(code);
    }
}

TEST(Display, LoadRomFontStoresWhatTheBiosReturnsForEachFont) {
    const struct {
        uint16_t font;
        uint16_t offset;
    } cases[] = {{6, emu::kFont8x16Offset}, {2, emu::kFont8x14Offset},
                 {3, emu::kFont8x8LowOffset}, {4, emu::kFont8x8HighOffset},
                 {0x0106, emu::kFont8x16Offset}};  // only the low byte counts
    for (const auto& c : cases) {
        emu::Machine machine(test::piece_config());
        test::on(machine, [&] {
            // font_ptr still holds the previous case's address here; without the reset, a load
            // that did nothing could go unnoticed.
            reset_display_state();
            EXPECT_EQ(font_ptr.segment, 0) << "null before the first load";
            load_rom_font(c.font);
        });
        EXPECT_EQ(font_ptr.segment, emu::kVideoRomSegment) << c.font;
        EXPECT_EQ(font_ptr.offset, c.offset) << c.font;
    }
}

TEST(Display, FontInformationDescribesTheScreensFontInCxAndDl) {
    emu::Machine machine(test::piece_config());
    platform::BiosRegs text{}, graphics{};
    test::on(machine, [&] {
        text.ax = 0x1130;
        // Font 6 is the 8x16 one, yet the same request must give 8 in CX once mode 13h is set: CX
        // follows the screen, not the font asked for.
        text.bx = 0x0600;
        text.dx = 0xEE00;
        platform::bios_video(text);
        set_video_mode(0x13);
        graphics = text;
        graphics.ax = 0x1130;
        platform::bios_video(graphics);
    });
    EXPECT_EQ(text.cx, 16);
    EXPECT_EQ(graphics.cx, 8);
    // 0x18 is 24, for 25 rows of 8 lines on a 200-line screen; 0xEE is the marker put in DH before
    // the first call.
    EXPECT_EQ(graphics.dx, 0xEE18) << "DL = rows - 1, DH unchanged";
}

TEST(Display, InRetraceIsEightOnlyDuringVerticalSync) {
    // The cases straddle both edges of sync, which lasts two scan lines: its first dot counts as
    // inside, the dot two lines later as outside.
    const struct {
        uint64_t at;
        uint16_t expected;
    } cases[] = {
        {0, 0},
        {retrace_start(0) - 1, 0},
        {retrace_start(0), 8},
        {retrace_start(0) + 2 * emu::kDotsPerLine - 1, 8},
        {retrace_start(0) + 2 * emu::kDotsPerLine, 0},
        {retrace_start(5) + 100, 8},
        {5 * emu::kDotsPerFrame + 400 * emu::kDotsPerLine, 0},  // blanking, not sync
    };
    for (const auto& c : cases) {
        emu::Machine machine(test::piece_config());
        uint16_t seen = 99;
        test::on(machine, [&] {
            // Arrive just before the moment so that the read itself lands on it.
            machine.idle_until(c.at);
            seen = static_cast<uint16_t>(platform::port_in(0x3DA) & 0x08);
        });
        // The port read may itself move the clock, so its result is held against the status at the
        // time reached; the table's exact moments are put to input_status_1 directly.
        const uint8_t status = emu::input_status_1(machine.now());
        EXPECT_EQ(seen, (status & 0x08)) << c.at;
        EXPECT_EQ(emu::input_status_1(c.at) & 0x08, c.expected) << c.at;
    }
}

TEST(Display, WaitRetraceReturnsAtOnceInsideARetraceAndOtherwiseAtTheNextOne) {
    emu::Machine machine(test::piece_config());
    uint64_t inside_before = 0, inside_after = 0, outside_after = 0;
    test::on(machine, [&] {
        machine.idle_until(retrace_start(3) + 10);
        inside_before = machine.now();
        wait_retrace();
        inside_after = machine.now();
        // Three lines after its start, frame 4's two-line sync is over, so the wait has to run on
        // to frame 5.
        machine.idle_until(retrace_start(4) + 3 * emu::kDotsPerLine);
        wait_retrace();
        outside_after = machine.now();
        EXPECT_NE(in_retrace(), 0);
        EXPECT_EQ(in_retrace(), 8);
    });
    EXPECT_LT(inside_after - inside_before, emu::kDotsPerLine) << "one read, no wait";
    EXPECT_GE(outside_after, retrace_start(5));
    // The upper bound is the end of that sync: a later return would leave the caller outside the
    // retrace it waited for.
    EXPECT_LT(outside_after, retrace_start(5) + 2 * emu::kDotsPerLine);
}

TEST(Display, SetDacColourWritesTheLowByteOfEachArgument) {
    emu::Machine machine(test::piece_config());
    test::on(machine, [] {
        // 0x7F keeps its low six bits as 0x3F, while 0xC0 has none of them set and becomes 0.
        set_dac_colour(0x105, 0x7F, 0xC0, 0x3F);  // index 05h; levels masked to 6 bits
        set_dac_colour(255, 1, 2, 3);
        set_dac_colour(0, 40, 0, 0);
    });
    EXPECT_EQ(machine.dac()[5][0], 0x3F);
    EXPECT_EQ(machine.dac()[5][1], 0x00);
    EXPECT_EQ(machine.dac()[5][2], 0x3F);
    EXPECT_EQ(machine.dac()[255][2], 3);
    EXPECT_EQ(machine.dac()[0][0], 40);
    EXPECT_EQ(machine.dac()[0][1], 0);
}

}  // namespace
