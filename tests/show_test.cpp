// The whole show on the emulated PC: its ends, its failures and its pace.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "assets/assets.h"
#include "emu/palettes.h"
#include "emu/vga_timing.h"
#include "test_support.h"

namespace {

using emu::seconds_to_dots;

// Runs the whole show on an emulated PC and checks what it leaves behind: exit status, printed
// text, video mode, screen, DAC and heap. A test builds a ShowRun, which queues the space key that
// ends the fireworks, and then calls go(). A test that must look while the show is under way sets
// an alarm or a DAC write hook between those two steps. Times are given in seconds and converted
// to the machine's dots.
struct ShowRun {
    emu::Machine machine;
    int status = -1;
    explicit ShowRun(emu::MachineConfig config = show_pc::show_config(), double key_at = 0.0) : machine(config) {
        machine.set_print_sink(nullptr);
        machine.press_key(seconds_to_dots(key_at), ' ');
    }
    void go() { status = emu::run(machine); }
};

emu::MachineConfig with_heap(uint32_t bytes) {
    emu::MachineConfig config = show_pc::show_config();
    config.heap_capacity = bytes;
    return config;
}

// The screen that the zoom and the reveal leave: the logo and the lines.
std::vector<uint8_t> logo_and_lines() {
    emu::Machine machine(show_pc::show_config());
    machine.set_print_sink(nullptr);
    machine.press_key(0, ' ');
    emu::run(machine);
    return test::frame_buffer(machine);
}

TEST(Show, WithoutVgaPrintsTheMessageAndLeavesTheDisplay) {
    emu::MachineConfig config = show_pc::show_config();
    config.adapter = emu::Adapter::ega;
    ShowRun run(config);
    // Never run, and left with the default adapter: equality with it means that the message,
    // caught through printed(), changes no byte of emulated memory or of the DAC.
    emu::Machine untouched(show_pc::show_config());
    run.go();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.machine.printed(), "Sorry, you need a VGA monitor to view the screen.\n");
    EXPECT_EQ(run.machine.video_mode(), 3);
    EXPECT_EQ(std::memcmp(run.machine.memory(), untouched.memory(), emu::Machine::kMemorySize), 0);
    EXPECT_EQ(std::memcmp(run.machine.dac(), untouched.dac(), 768), 0);
    EXPECT_EQ(run.machine.heap_blocks(), 0u);
}

// The limits follow from the block sizes: the logo copy and the scaled buffer take 158 x 67 =
// 10586 bytes each, and each of the seven lines takes 200 x 16 = 3200. Together that is 21172 +
// 22400 = 43572, so one byte less fails on the seventh line, after the switch to mode 13h.
TEST(Show, OutOfMemoryPathsByHeapCapacity) {
    const struct {
        uint32_t heap;
        const char* printed;
        int status;
        uint8_t mode;
    } cases[] = {
        {0, "Out of memory error #1\n", 1, 3},       // the logo copy
        {10586, "Out of memory error #1\n", 1, 3},   // the scaled buffer
        {21171, "Out of memory error #1\n", 1, 3},
        {21172, "Out of memory error #2\n", 1, 0x13},  // the first line
        {43571, "Out of memory error #2\n", 1, 0x13},  // the seventh line
        {43572, "", 0, 3},                             // just enough
    };
    const std::vector<uint8_t> finished = logo_and_lines();
    for (const auto& c : cases) {
        ShowRun run(with_heap(c.heap));
        run.go();
        EXPECT_EQ(run.status, c.status) << c.heap;
        EXPECT_EQ(run.machine.printed(), c.printed) << c.heap;
        EXPECT_EQ(run.machine.video_mode(), c.mode) << c.heap;
        if (c.mode == 0x13) {
            const std::vector<uint8_t> screen = test::frame_buffer(run.machine);
            EXPECT_TRUE(std::all_of(screen.begin() + 67 * 320, screen.end(),
                                    [](uint8_t p) { return p == 0; }))
                << "no line shown, " << c.heap;
            EXPECT_TRUE(std::equal(screen.begin(), screen.begin() + 67 * 320, finished.begin()))
                << "the logo stands, " << c.heap;
        }
        if (c.status == 1 && c.mode == 3) {
            EXPECT_EQ(run.machine.heap_blocks(), 0u) << "nothing left allocated, " << c.heap;
        }
    }
}

TEST(Show, KeyPressedDuringTheZoomEndsTheFireworksBeforeAnythingIsDrawn) {
    ShowRun run(show_pc::show_config(), 0.5);
    run.go();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.machine.video_mode(), 3);
    EXPECT_EQ(run.machine.keys_buffered(), 0u);
    // The frame buffer still holds what mode 13h showed last.
    const std::vector<uint8_t> screen = test::frame_buffer(run.machine);
    // A key at 0.5 s must leave the same picture as a key at 0 s: it neither cuts the zoom short
    // nor lets a rocket be drawn.
    EXPECT_EQ(screen, logo_and_lines());
    for (int y = 0; y < 67; ++y) {
        for (int x = 0; x < 158; ++x) {
            // The logo is centred, 81 + 158 + 81 = 320 pixels, while its source rows are packed
            // 158 bytes apart.
            ASSERT_EQ(screen[static_cast<size_t>(y * 320 + 81 + x)],
                      advert::logo_image[y * 158 + x]);
        }
    }
    uint8_t text[256][3];
    emu::text_mode_palette(text);
    EXPECT_EQ(std::memcmp(run.machine.dac(), text, 768), 0) << "the standard text colours";
}

TEST(Show, PaletteWhileTheFireworksStart) {
    ShowRun run(show_pc::show_config(), 30.0);
    std::vector<uint8_t> dac;
    run.machine.set_alarm(seconds_to_dots(4.6), [&](emu::Machine& m) {
        // Copied during the run because the DAC holds the text colours again once the show has
        // ended.
        dac.assign(&m.dac()[0][0], &m.dac()[0][0] + 768);
        return emu::kNever;
    });
    run.go();
    ASSERT_EQ(dac.size(), 768u);
    // 510 bytes are 170 entries of three; entries 170 to 255 must still be the defaults of mode
    // 13h.
    EXPECT_TRUE(std::equal(dac.begin(), dac.begin() + 510, advert::palette_table));
    EXPECT_TRUE(std::equal(dac.begin() + 510, dac.end(), &emu::kMode13DefaultPalette[170][0]));
}

TEST(Show, TenMinutesOfFireworksStayOnTheScreen) {
    ShowRun run(show_pc::show_config(), 600.0);
    // Once a second for the 20 s up to 300 s: at a single moment all ten
    // rockets may be waiting to launch (a wait of up to 5,000 turns).
    uint64_t firework_pixels = 0;
    double at = 281;
    run.machine.set_alarm(seconds_to_dots(at), [&](emu::Machine& m) {
        const std::vector<uint8_t> screen = test::frame_buffer(m);
        for (uint8_t p : screen) {
            // The reveal draws the board lines in colours 96 to 111, so those are not counted as
            // fireworks.
            firework_pixels += (p != 0 && (p < 96 || p > 111));
        }
        at += 1;
        // The return value is the time of the next alarm: after the sample at 300 s, at is 301 and
        // kNever ends the series at 20 samples.
        return at <= 300 ? seconds_to_dots(at) : emu::kNever;
    });
    run.go();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.machine.screen_faults(), 0u);
    EXPECT_GT(firework_pixels, 0u) << "the show was running";
    EXPECT_EQ(run.machine.heap_in_use(), 10586u) << "only the logo copy lives to the end";
    EXPECT_GE(run.machine.now(), seconds_to_dots(600));
}

// The flash tests the retrace once a pass; at every speed its steps must keep
// coming: no stall while a flash is under way.
TEST(Show, FlashKeepsStepping) {
    for (uint32_t speed : {1000u, 2000u, 3000u, 3053u, 4500u, 6000u, 12000u, 40000u}) {
        emu::MachineConfig config = show_pc::show_config();
        config.cycles_per_ms = speed;
        ShowRun run(config, 60.0);
        std::vector<std::pair<uint64_t, int>> writes;
        run.machine.set_dac_write_hook([&](emu::Machine& m, uint8_t index) {
            // Level 0 is not recorded, so the entry after a 1 is the 40 of a new flash.
            if (index == 0 && m.dac()[0][0] != 0) writes.emplace_back(m.now(), m.dac()[0][0]);
        });
        run.go();
        // A full flash from 40 down to 1 gives 40 entries; more than that needs a second flash.
        ASSERT_GT(writes.size(), 40u) << speed;
        uint64_t longest = 0;
        for (size_t k = 1; k < writes.size(); ++k) {
            const int before = writes[k - 1].second, level = writes[k].second;
            EXPECT_TRUE(level == before - 1 || level == 40) << speed;
            // After level 1 the gap is the dark time between two flashes, which is no stall and is
            // left out.
            if (before > 1) longest = std::max(longest, writes[k].first - writes[k - 1].first);
        }
        EXPECT_LT(emu::dots_to_seconds(longest), 2.5) << "longest pause, speed " << speed;
    }
}

}  // namespace
