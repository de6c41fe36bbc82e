// The fireworks: launches, the turn schedule of a rocket, bursts, the flash
// and the key that ends them.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "effects/fireworks.h"
#include "assets/assets.h"
#include "emu/costs.h"
#include "emu/vga_timing.h"
#include "show_pc/show_costs.h"
#include "show_pc/show_program.h"
#include "test_support.h"

using namespace advert;

namespace {

// The generator's sequence, computed apart from the machine.
std::vector<int> c_example_rand(int count) {
    // The seed is 1 and the unsigned arithmetic wraps modulo 2^32, so the sequence is fixed. The
    // tests depend on a fresh machine starting from that same seed.
    uint32_t next = 1;
    std::vector<int> out;
    for (int k = 0; k < count; ++k) {
        next = next * 1103515245u + 12345u;
        // Each result is bits 16 to 30 of the state, a value from 0 to 32767. The first state,
        // 1103527590, gives 16838.
        out.push_back(static_cast<int>((next / 65536u) % 32768u));
    }
    return out;
}

// The three draws must be consumed as column, delay, rise. With 16838, 5758 and 10113 the integer
// divisions give 113 + 50 = 163, 878 + 1 = 879 and 30 + 50 = 80. Each field is checked against
// both the formula and its literal result, so a mistake in the generator copy cannot hide one in
// the launch.
TEST(Fireworks, LaunchDrawsColumnDelayAndRiseInThatOrder) {
    emu::Machine machine(test::piece_config());
    test::on(machine, [] { launch_rocket(4); });
    const std::vector<int> r = c_example_rand(3);
    const Rocket& rocket = rockets[4];
    EXPECT_EQ(rocket.x, 220 * r[0] / 32767 + 50);
    EXPECT_EQ(rocket.x, 163);
    EXPECT_EQ(rocket.y, 200);
    EXPECT_EQ(rocket.launch_delay, 5000 * r[1] / 32767 + 1);
    EXPECT_EQ(rocket.launch_delay, 879);
    EXPECT_EQ(rocket.rise_tick, 3);
    EXPECT_EQ(rocket.burst_tick, 6);
    EXPECT_EQ(rocket.rise_left, 100 * r[2] / 32767 + 50);
    EXPECT_EQ(rocket.rise_left, 80);
}

TEST(Fireworks, BurstTakesItsColourFromTheTableAndNeverReadsPastIt) {
    // Over the first 20,000 draws the colour index covers the table; every
    // colour a burst takes is one of its six entries.
    emu::Machine machine(test::piece_config());
    // A set drops repeats, so comparing it with the six entries catches a foreign colour as well
    // as an entry that no draw reached.
    std::set<int> colours;
    test::on(machine, [&] {
        rockets[0].x = 100;
        rockets[0].y = 80;
        for (int k = 0; k < 20000; ++k) {
            burst_rocket(0);
            colours.insert(rockets[0].colour);
        }
    });
    EXPECT_EQ(colours, (std::set<int>{50, 64, 72, 115, 131, 162}));
    // Every burst restarts the expansion from step 0 and puts all the particles back on the
    // rocket's own position, however often it is repeated.
    EXPECT_EQ(rockets[0].step, 0);
    EXPECT_EQ(rockets[0].fading, 0);
    for (const Particle& p : rockets[0].particles) {
        EXPECT_EQ(p.x, 100);
        EXPECT_EQ(p.y, 80);
    }
}

// One rocket's life turn by turn, with d = 3 and L = 2: rise moves on turns
// d + 4 and d + 8 = B, expansion step s on B + 7(s + 1), the switch to
// fading on B + 119, fade step s on B + 120 + s, relaunch on B + 136.
TEST(Fireworks, ARocketsTurnsFollowItsSchedule) {
    emu::Machine machine(test::piece_config());
    test::graphics_mode(machine);
    // B is the turn of the last rise move, here 3 + 4 * 2 = 11. The rises fall on turns 7 and 11,
    // expansion on 18 to 123, the switch on 130, the fade on 131 to 146 and the relaunch on 147.
    const int d = 3, L = 2, B = d + 4 * L;
    std::vector<std::pair<int, std::string>> events;
    int16_t flash = 0;
    int flash_set_on = -1;
    std::set<std::pair<int, int>> painted;
    test::on(machine, [&] {
        Rocket& rocket = rockets[0];
        rocket = Rocket{};
        rocket.x = 160;
        rocket.y = 200;
        rocket.launch_delay = d;
        rocket.rise_tick = 3;
        rocket.burst_tick = 6;
        rocket.rise_left = L;
        rocket.step = 16;  // what a finished burst leaves
        rocket.fading = 1;
        for (int turn = 1; turn <= B + 136; ++turn) {
            // Events are derived by comparing the rocket with its copy from before the turn, so
            // rocket_turn needs no reporting of its own.
            const Rocket before = rocket;
            rocket_turn(0, &flash);
            // Nothing in this loop counts the flash down, so the sign test is what keeps the first
            // turn on which 40 appeared.
            if (flash == 40 && flash_set_on < 0) flash_set_on = turn;
            if (rocket.y < before.y) events.emplace_back(turn, "rise");
            // Requiring an unchanged fading flag separates real steps from the burst and the
            // switch, where the flag itself changes.
            if (rocket.fading == before.fading && rocket.step == before.step + 1)
                events.emplace_back(turn, rocket.fading ? "fade" : "expand");
            // Just the change from 0 to 1 counts. The burst clears the 1 set up above, and that
            // must not be logged as a switch.
            if (before.fading == 0 && rocket.fading == 1) events.emplace_back(turn, "switch");
            // A launch delay is at least 1, so a relaunch shows as a change from zero to a
            // positive value. The countdown itself starts from a positive value and is not logged.
            if (rocket.launch_delay > 0 && before.launch_delay == 0)
                events.emplace_back(turn, "relaunch");
            // The screen is sampled on the switch turn, when all sixteen expansion steps are
            // painted and the first fade step is still one turn away.
            if (turn == B + 119) {
                for (int y = 0; y < 200; ++y)
                    for (int x = 0; x < 320; ++x)
                        if (test::pixel(machine, x, y) != 0) painted.insert({x, y});
            }
        }
    });
    std::vector<std::pair<int, std::string>> expected = {{d + 4, "rise"}, {B, "rise"}};
    for (int s = 0; s < 16; ++s) expected.emplace_back(B + 7 * (s + 1), "expand");
    expected.emplace_back(B + 119, "switch");
    for (int s = 0; s < 16; ++s) expected.emplace_back(B + 120 + s, "fade");
    expected.emplace_back(B + 136, "relaunch");
    // Comparing whole lists also fails on an additional event or a wrong order, not just on a
    // missing turn.
    EXPECT_EQ(events, expected);
    EXPECT_EQ(flash_set_on, B + 7 * 9) << "step 8 starts the flash";
    EXPECT_EQ(painted.count({160, 198}), 1u) << "the burst point, on row 198";
    EXPECT_EQ(painted.count({160, 199}), 0u) << "the rocket's pixel is gone";
    EXPECT_EQ(test::frame_buffer(machine), std::vector<uint8_t>(64000, 0))
        << "the fade erased every pixel of the burst";
}

// The pixels a burst paints, from the particle tables: each takes the colour
// of the first step that reaches it, and particle 9, on particle 8's path,
// adds nothing.
std::vector<uint8_t> expected_burst(int x0, int y0, uint8_t base) {
    std::vector<uint8_t> screen(64000, 0);
    int px[10], py[10];
    for (int p = 0; p < 10; ++p) {
        px[p] = x0;
        py[p] = y0;
    }
    // Painting comes before moving, so step 0 colours the burst point itself with the base colour,
    // and the move after step 15 is not painted.
    for (int s = 0; s < 16; ++s) {
        for (int p = 0; p < 9; ++p) {
            // The index is not bounds checked: the burst point must be chosen so that all nine
            // paths stay within the 320 by 200 screen.
            uint8_t& pixel = screen[static_cast<size_t>(py[p] * 320 + px[p])];
            // Zero stands for an unpainted pixel, which works because the burst colours start at
            // 50. The first step to arrive keeps the pixel, as when drawing over black.
            if (pixel == 0) pixel = static_cast<uint8_t>(base + s);
        }
        for (int p = 0; p < 10; ++p) {
            px[p] += particle_dx[p][s];
            py[p] += particle_dy[p][s];
        }
    }
    return screen;
}

TEST(Fireworks, BurstPaintsNinePathsOnlyOverBlackAndTheFadeLeavesOtherPixels) {
    emu::Machine machine(test::piece_config());
    test::graphics_mode(machine);
    int16_t flash = 0;
    uint8_t base = 0;
    std::vector<uint8_t> after_expansion;
    test::on(machine, [&] {
        platform::far_write(0xA000, 98 * 320 + 161, 96);  // a board line's ink on the path
        Rocket& rocket = rockets[1];
        rocket.x = 160;
        rocket.y = 100;
        // With no delay and no rise left, the rocket goes straight to its expansion, so turn 1
        // here matches turn B + 1 of the schedule.
        rocket.launch_delay = 0;
        rocket.rise_left = 0;
        rocket.burst_tick = 6;
        burst_rocket(1);
        // The colour comes from a random draw inside burst_rocket, so it has to be read back after
        // that call.
        base = rocket.colour;
        // Sixteen steps of seven turns take 112 turns, and the switch to fading follows seven
        // turns later, on turn 119.
        for (int turn = 0; turn < 119; ++turn) rocket_turn(1, &flash);
        after_expansion.assign(machine.memory() + 0xA0000, machine.memory() + 0xA0000 + 64000);
        // Sixteen fade steps plus the relaunch turn make 17. The new rocket is then waiting out
        // its delay and has drawn nothing.
        for (int turn = 0; turn < 17; ++turn) rocket_turn(1, &flash);
    });
    std::vector<uint8_t> expected = expected_burst(160, 100, base);
    // This checks the test itself: off every path, the ink would survive whatever the burst did.
    EXPECT_NE(expected[98 * 320 + 161], 0) << "the test pixel lies on a path";
    expected[98 * 320 + 161] = 96;
    EXPECT_EQ(after_expansion, expected);
    std::vector<uint8_t> left(64000, 0);
    left[98 * 320 + 161] = 96;
    EXPECT_EQ(test::frame_buffer(machine), left);
}

TEST(Fireworks, FlashWritesColourZeroOnlyInRetraceAtLeastElevenPassesApart) {
    emu::Machine machine(test::piece_config());
    // A colour takes four port writes after the status read that allowed
    // it: the read came that long before the colour is complete.
    show_pc::ShowCosts costs(advert::kLogoWidth, advert::kLogoHeight, 0);
    const uint32_t speed = machine.config().cycles_per_ms;
    auto cost = [&](emu::Op op) {
        const emu::Operation operation{op, 0, 0};
        return costs.cycles(operation, speed) + emu::hardware_cycles(operation, speed);
    };
    cost(emu::Op::status_read);
    // The interval starts once the status read is done and covers one index write and three data
    // writes.
    uint64_t after_read = cost(emu::Op::dac_index);
    for (int k = 0; k < 3; ++k) {
        after_read += cost(emu::Op::dac_data);
    }
    // Cycles become dots here. Multiplying before dividing keeps the precision, but the quotient
    // still rounds down by up to one dot.
    const uint64_t read_before = after_read * emu::kDotsPerMs / machine.config().cycles_per_ms;
    std::vector<std::pair<int, int>> writes;  // pass, red level
    machine.set_dac_write_hook([&](emu::Machine& m, uint8_t index) {
        if (index == 0) {
            const uint64_t read_at = m.now() - read_before;
            // Because of that rounding the read may fall between two dots, so vertical retrace,
            // bit 3 of the status, is accepted at either one.
            EXPECT_NE((emu::input_status_1(read_at) | emu::input_status_1(read_at - 1)) & 0x08, 0)
                << "written after a status read outside the retrace";
            // The hook does not know the pass number; the loop below replaces the -1 once
            // update_flash returns.
            writes.emplace_back(-1, m.dac()[0][0]);
        }
    });
    test::on(machine, [&] {
        int16_t level = 3, wait = 10;
        for (int pass = 0; pass < 4000; ++pass) {
            const size_t before = writes.size();
            update_flash(&level, &wait);
            if (writes.size() != before) writes.back().first = pass;
            platform::port_in(0x80);  // the rest of a pass
            // Time must advance between passes, or the beam would hardly move and the retrace
            // would not come round within the loop.
            machine.spend(1200);
        }
        EXPECT_EQ(level, 0);
        EXPECT_EQ(wait, 0) << "not reloaded without a write";
    });
    // A fatal assertion, since the lines below index three entries.
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].second, 3);
    EXPECT_EQ(writes[1].second, 2);
    EXPECT_EQ(writes[2].second, 1) << "level 0 is never written";
    // Passes count from 0, so taking the wait from 10 to 0 uses passes 0 to 9 and leaves 10 as the
    // earliest for a write.
    EXPECT_GE(writes[0].first, 10) << "the first countdown from 10";
    EXPECT_GE(writes[1].first - writes[0].first, 11);
    EXPECT_GE(writes[2].first - writes[1].first, 11);
    EXPECT_EQ(machine.dac()[0][0], 1) << "colour 0 stays at red level 1";
}

TEST(Fireworks, AKeyWaitingAtTheStartEndsThemBeforeTheFirstPass) {
    emu::Machine machine(test::piece_config());
    test::graphics_mode(machine);
    machine.press_key(0, 0x00, 0x44);  // F10: two characters
    int next_draw = 0;
    test::on(machine, [&] {
        run_fireworks();
        // Drawing once more on the same machine reveals how many numbers run_fireworks consumed:
        // ten launches of three draws leave index 30 as the next.
        next_draw = platform::rt_rand();
    });
    EXPECT_EQ(test::frame_buffer(machine), std::vector<uint8_t>(64000, 0));
    EXPECT_EQ(next_draw, c_example_rand(31)[30]) << "thirty draws: the ten launches only";
    EXPECT_EQ(machine.keys_buffered(), 1u) << "the scan code stays in the buffer";
}

}  // namespace
