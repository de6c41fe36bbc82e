// The emulated PC itself: DAC protocol, status register timing, keyboard,
// heap, generator and the screen checks.
#include <gtest/gtest.h>

#include "emu/vga_timing.h"
#include "emu/video_rom.h"
#include "test_support.h"

namespace {

// Port 3C8h sets the index to write at, and every three levels sent to 3C9h fill one colour.
// Starting at 255, six levels fill colours 255 and 0, which leaves the index at 1.
TEST(Machine, DacIndexAdvancesAfterEveryThirdLevelAndWraps) {
    emu::Machine machine;
    uint8_t index_after = 0;
    test::on(machine, [&] {
        platform::port_out(0x3C8, 0xFF);
        for (uint8_t v : {1, 2, 3, 4, 5, 6}) {
            platform::port_out(0x3C9, v);
        }
        index_after = platform::port_in(0x3C8);
    });
    EXPECT_EQ(machine.dac()[255][0], 1);
    EXPECT_EQ(machine.dac()[255][2], 3);
    EXPECT_EQ(machine.dac()[0][0], 4) << "255 wraps to 0";
    EXPECT_EQ(machine.dac()[0][2], 6);
    EXPECT_EQ(index_after, 1);
}

TEST(Machine, DacReadBackThroughPort3C7) {
    emu::Machine machine;
    uint8_t levels[6] = {};
    test::on(machine, [&] {
        advert::set_video_mode(0x13);
        // Port 3C7h sets the index for reading, which also moves on by itself after three levels.
        // Six reads therefore give colours 15 and 16.
        platform::port_out(0x3C7, 15);
        for (uint8_t& level : levels) {
            level = platform::port_in(0x3C9);
        }
    });
    const uint8_t expected[6] = {63, 63, 63, 0, 0, 0};  // colour 15 white, 16 black
    EXPECT_TRUE(std::equal(levels, levels + 6, expected));
}

TEST(Machine, StatusRegisterFollowsModeThirteenTiming) {
    // 449 lines of 800 dots: sync (bit 3) on lines 412-413, display disabled
    // (bit 0) outside the 400 visible lines and in each line's blanking.
    EXPECT_EQ(emu::kDotsPerFrame, 359200u);
    int sync_dots = 0;
    int disabled_lines = 0;
    for (uint64_t dot = 0; dot < emu::kDotsPerFrame; ++dot) {
        // Seven whole frames are added to show that the register depends only on the position
        // within a frame, not on the time since the start.
        const uint8_t status = emu::input_status_1(dot + 7 * emu::kDotsPerFrame);
        sync_dots += (status & 0x08) != 0;
        // Only the first dot of each line is looked at. It lies in the visible part of a displayed
        // line, so the count leaves out ordinary line blanking and gives 449 - 400 = 49 lines.
        if (dot % emu::kDotsPerLine == 0 && (status & 0x01) != 0) {
            ++disabled_lines;
        }
    }
    EXPECT_EQ(sync_dots, 2 * 800);
    EXPECT_EQ(disabled_lines, 49);
    EXPECT_NEAR(emu::kDotsPerSecond / double(emu::kDotsPerFrame), 70.086, 0.001);
}

TEST(Machine, RandIsTheCStandardsExampleGenerator) {
    emu::Machine machine;
    std::vector<int16_t> first;
    test::on(machine, [&] {
        for (int k = 0; k < 10; ++k) {
            first.push_back(platform::rt_rand());
        }
    });
    // These are the values for the standard's default seed of 1, so a new machine must start
    // there. The first one: 1 * 1103515245 + 12345 = 1103527590, divided by 65536 is 16838.
    EXPECT_EQ(first, (std::vector<int16_t>{16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419,
                                           16212, 4086}));
}

TEST(Machine, HeapIsZeroFilledAndHonoursItsCapacity) {
    emu::MachineConfig config;
    config.heap_capacity = 100;
    emu::Machine machine(config);
    test::on(machine, [&] {
        auto* a = static_cast<uint8_t*>(platform::rt_calloc(60, 1));
        ASSERT_NE(a, nullptr);
        for (int k = 0; k < 60; ++k) {
            ASSERT_EQ(a[k], 0);
        }
        // 60 bytes are taken, so 41 more would make 101. The refused request must take nothing, or
        // the 20 * 2 = 40 bytes asked for next would no longer fit.
        EXPECT_EQ(platform::rt_calloc(41, 1), nullptr) << "over the capacity";
        void* b = platform::rt_calloc(20, 2);
        EXPECT_NE(b, nullptr) << "exactly the capacity";
        EXPECT_EQ(platform::rt_calloc(0, 1), nullptr) << "no block for zero bytes";
        platform::rt_free(a);
        EXPECT_NE(platform::rt_calloc(60, 1), nullptr) << "released bytes come back";
    });
    // What remains is the block of 40 and the second block of 60; freed, refused and zero-sized
    // requests leave no trace in the count.
    EXPECT_EQ(machine.heap_in_use(), 100u);
}

TEST(Machine, KeysArriveAtTheirTimeAndExtendedKeysGiveTwoCharacters) {
    emu::Machine machine;
    machine.press_key(emu::seconds_to_dots(0.5), 0x00, 0x3B);  // F1
    std::vector<int> seen;
    // The status is 0 until the key's time and FFh while a character waits. Reading the leading 0
    // must not use up the whole key: the status stays FFh until the scan code 3Bh has been read as
    // well.
    test::on(machine, [&] {
        seen.push_back(platform::dos_input_status());
        machine.idle_until(emu::seconds_to_dots(0.5));
        seen.push_back(platform::dos_input_status());
        seen.push_back(platform::dos_read_char());
        seen.push_back(platform::dos_input_status());
        seen.push_back(platform::dos_read_char());
        seen.push_back(platform::dos_input_status());
    });
    EXPECT_EQ(seen, (std::vector<int>{0x00, 0xFF, 0x00, 0xFF, 0x3B, 0x00}));
}

TEST(Machine, ReadCharWaitsForAKeyStillToCome) {
    emu::Machine machine;
    machine.press_key(emu::seconds_to_dots(2.0), 'x');
    int c = 0;
    // Nothing is waiting at time 0, so the read itself has to move the virtual clock on to the key
    // at 2 s instead of returning empty-handed.
    test::on(machine, [&] { c = platform::dos_read_char(); });
    EXPECT_EQ(c, 'x');
    EXPECT_GE(machine.now(), emu::seconds_to_dots(2.0));
}

TEST(Machine, ScreenAccessesOutsideTheVisibleScreenAreFaults) {
    emu::Machine machine;
    test::on(machine, [&] {
        advert::set_video_mode(0x13);
        // The screen has 320 * 200 = 64,000 bytes, so 63999 is the last valid offset and 64000 the
        // first fault.
        platform::far_write(0xA000, 63999, 1);
    });
    EXPECT_EQ(machine.screen_faults(), 0u);
    test::on(machine, [&] { platform::far_write(0xA000, 64000, 1); });
    EXPECT_EQ(machine.screen_faults(), 1u);
    // The counter carries on from the earlier calls. Of these two bytes the first is still on the
    // screen and the second is past its end, which adds one fault.
    test::on(machine, [&] {
        const uint8_t two[2] = {1, 2};
        platform::far_write_block(0xA000, 63999, two, 2);
    });
    EXPECT_EQ(machine.screen_faults(), 2u);
    test::on(machine, [&] { platform::far_write(emu::kVideoRomSegment, 0x1700, 0); });
    EXPECT_EQ(machine.screen_faults(), 3u) << "the ROM is not written";
    EXPECT_NE(machine.memory()[0xC0000], 0);
}

// A program's cost profile that charges each operation the same.
class FlatCosts : public emu::ProgramCosts {
public:
    explicit FlatCosts(uint64_t each) : each_(each) {}
    uint64_t cycles(const emu::Operation&, uint32_t) override { return each_; }

private:
    uint64_t each_;
};

// The maker is called later, by the machine, so it keeps the cost by value. It ignores the bytes
// it is handed, since a flat profile does not depend on the program.
emu::ProgramCostsMaker flat_costs(uint64_t each) {
    return [each](const std::vector<uint8_t>&) { return std::make_unique<FlatCosts>(each); };
}

TEST(Machine, AlarmSeesTheStateBeforeTheOperationThatCrossesIt) {
    emu::MachineConfig config;
    config.costs = flat_costs(100);
    emu::Machine machine(config);
    test::graphics_mode(machine);
    std::vector<uint8_t> block(1000, 5);
    // Taken after the mode is set, because the set-up may itself use time. One dot later falls
    // inside the block write that follows.
    const uint64_t start = machine.now();
    // 99 is neither the old pixel nor the new one, so it would show that the alarm never ran.
    uint8_t seen = 99;
    machine.set_alarm(start + 1, [&](emu::Machine& m) {
        seen = test::pixel(m, 0, 0);
        // The returned value is the time of the next alarm; kNever means there is none.
        return emu::kNever;
    });
    test::on(machine, [&] { platform::far_write_block(0xA000, 0, block.data(), 1000); });
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(test::pixel(machine, 0, 0), 5);
}

// Time is cycles over the speed: the program's own, as its cost profile
// gives them, and a port read's wait for the bus, about a microsecond at
// any speed, as DOSBox counts it. Without a profile only the hardware's
// share takes time.
TEST(Machine, SpeedScalesTheVirtualTimeOfTheSameWork) {
    // Returns the dots that 1000 reads take. A port of 0 stands for a read of screen memory, and a
    // cost of 0 for a machine without a cost profile.
    auto elapsed = [](uint32_t speed, uint16_t port_or_screen, uint64_t each) {
        emu::MachineConfig config;
        config.cycles_per_ms = speed;
        if (each != 0) {
            config.costs = flat_costs(each);
        }
        emu::Machine machine(config);
        test::on(machine, [&] {
            for (int k = 0; k < 1000; ++k) {
                if (port_or_screen != 0) {
                    platform::port_in(port_or_screen);
                } else {
                    platform::far_read(0xA000, 0);
                }
            }
        });
        return machine.now();
    };
    // 1000 screen reads: the profile's 54 cycles each, nothing of the
    // hardware's.
    EXPECT_EQ(elapsed(3000, 0, 54), 54000ull * emu::kDotsPerMs / 3000);
    // 54,000 cycles take 18 ms at 3000 cycles per millisecond and 9 ms at 6000.
    EXPECT_EQ(elapsed(6000, 0, 54), 54000ull * emu::kDotsPerMs / 6000);
    EXPECT_EQ(elapsed(3000, 0, 0), 0u);
    // 1000 reads of port 3DAh: the profile's 11 cycles and the bus's wait
    // of N / 1024 cycles.
    EXPECT_EQ(elapsed(1024, 0x3DA, 11), 1000ull * (11 + 1) * emu::kDotsPerMs / 1024);
    // Ten times the speed makes the bus wait ten times as many cycles, 10240 / 1024 = 10 instead
    // of 1, so the wait keeps its length while the program's 11 cycles shrink. Both speeds are
    // multiples of 1024, which keeps the wait a whole number.
    EXPECT_EQ(elapsed(10240, 0x3DA, 11), 1000ull * (11 + 10) * emu::kDotsPerMs / 10240);
    EXPECT_EQ(elapsed(10240, 0x3DA, 0), 1000ull * 10 * emu::kDotsPerMs / 10240);
}

}  // namespace
