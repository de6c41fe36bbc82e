// The fireworks' rules read from the trace: draws, turns, pixels and the
// flash, against numbers worked out by hand.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "effects/fireworks.h"
#include "recording_pc.h"
#include "reference.h"
#include "vga/display.h"

using namespace advert;

namespace {

using trace::Event;
using trace::Op;

int16_t draw(int r) { return static_cast<int16_t>(r); }

TEST(FireworksTrace, TheFirstLaunchesAndTheRotationStartAtRocketZero) {
    // After P passes rocket i has had one turn for each pass p < P with
    // p mod 10 = i, each taking one off its delay.
    for (int passes : {0, 1, 9, 10, 11, 25}) {
        trace::Config config;
        config.key_after_checks = static_cast<uint64_t>(passes);
        trace::RecordingPc pc(config);
        pc.run([] {
            run_fireworks();
            return 0;
        });
        std::vector<int> draws;
        for (const Event& e : pc.log()) {
            if (e.op == Op::rand) draws.push_back(e.value);
        }
        ASSERT_EQ(draws.size(), 30u) << "ten launches of three draws, nothing else yet";
        for (int i = 0; i < 10; ++i) {
            const reference::Launch& l = reference::kFirstLaunches[i];
            const int turns = passes > i ? (passes - i + 9) / 10 : 0;
            EXPECT_EQ(rockets[i].x, l.x) << "rocket " << i;
            EXPECT_EQ(rockets[i].y, 200) << "rocket " << i;
            EXPECT_EQ(rockets[i].launch_delay, l.delay - turns) << i << " after " << passes;
            EXPECT_EQ(rockets[i].rise_left, l.rise) << "rocket " << i;
            EXPECT_EQ(rockets[i].rise_tick, 3);
            EXPECT_EQ(rockets[i].burst_tick, 6);
        }
        EXPECT_EQ(trace::count(pc.log(), Op::dos_status), static_cast<size_t>(passes + 1));
        EXPECT_EQ(trace::count(pc.log(), Op::dos_read), 1u) << "exactly one character read";
        EXPECT_EQ(pc.log().back().op, Op::dos_read) << "the read is the last call";
        EXPECT_EQ(trace::count(pc.log(), Op::port_in), 0u) << "no flash is due";
        EXPECT_EQ(trace::count(pc.log(), Op::far_write), 0u) << "every rocket still waits";
    }
}

// floor(K * r / 32767) + offset, with the product in 32 bits.
TEST(FireworksTrace, LaunchValuesTruncateKTimesTheDrawOver32767) {
    const struct {
        int r, x, delay, rise;
    } cases[] = {
        {0, 50, 1, 50},        {148, 50, 23, 50},     {149, 51, 23, 50},
        {16383, 159, 2500, 99}, {16384, 160, 2501, 100}, {32766, 269, 5000, 149},
        {32767, 270, 5001, 150},
    };
    for (const auto& c : cases) {
        trace::Config config;
        config.draws = {draw(c.r), draw(c.r), draw(c.r)};
        trace::RecordingPc pc(config);
        pc.run([] {
            launch_rocket(7);
            return 0;
        });
        EXPECT_EQ(rockets[7].x, c.x) << c.r;
        EXPECT_EQ(rockets[7].launch_delay, c.delay) << c.r;
        EXPECT_EQ(rockets[7].rise_left, c.rise) << c.r;
        EXPECT_EQ(trace::count(pc.log(), Op::rand), 3u);
    }
}

// k = floor(6r / 32767) picks the colour; a draw of 32767 would give k = 6,
// one past the table, and takes the last entry instead.
TEST(FireworksTrace, BurstColourComesFromItsDraw) {
    const struct {
        int r, colour;
    } cases[] = {
        {0, 64},      {5461, 64},   {5462, 115},  {10922, 115}, {10923, 131}, {16383, 131},
        {16384, 162}, {21844, 162}, {21845, 50},  {27305, 50},  {27306, 72},  {32766, 72},
        {32767, 72},
    };
    for (const auto& c : cases) {
        trace::Config config;
        config.draws = {draw(c.r)};
        trace::RecordingPc pc(config);
        rockets[2].x = 123;
        rockets[2].y = 77;
        rockets[2].step = 9;
        rockets[2].fading = 1;
        rockets[2].burst_tick = 4;
        pc.run([] {
            burst_rocket(2);
            return 0;
        });
        EXPECT_EQ(rockets[2].colour, c.colour) << c.r;
        EXPECT_EQ(rockets[2].step, 0);
        EXPECT_EQ(rockets[2].fading, 0);
        EXPECT_EQ(rockets[2].burst_tick, 4) << "the burst leaves its tick alone";
        for (const Particle& p : rockets[2].particles) {
            EXPECT_EQ(p.x, 123);
            EXPECT_EQ(p.y, 77);
        }
        ASSERT_EQ(pc.log().size(), 1u) << "one draw and nothing else";
    }
}

// The pixels a burst paints, from the printed particle tables: each takes
// the colour of the first step that reaches it.
std::vector<uint8_t> reference_burst(int x0, int y0, int base) {
    std::vector<uint8_t> screen(64000, 0);
    int px[10], py[10];
    for (int p = 0; p < 10; ++p) {
        px[p] = x0;
        py[p] = y0;
    }
    for (int s = 0; s < 16; ++s) {
        for (int p = 0; p < 10; ++p) {
            uint8_t& pixel = screen[static_cast<size_t>(py[p] * 320 + px[p])];
            if (pixel == 0) pixel = static_cast<uint8_t>(base + s);
            px[p] += reference::kParticleDx[p][s];
            py[p] += reference::kParticleDy[p][s];
        }
    }
    return screen;
}

// A rocket launched with d = 1 and L = 50 from column 50: the rise moves
// fall on turns d + 4, ..., d + 4L = B, expansion step s on B + 7(s + 1),
// the switch to fading on B + 119, fade step s on B + 120 + s and the
// relaunch on B + 136. Turns between them make no platform call at all.
TEST(FireworksTrace, ALaunchedRocketsLifeTurnByTurn) {
    trace::Config config;
    config.draws = {draw(0), draw(0), draw(0),  // launch: x 50, delay 1, 50 moves
                    draw(0),                    // the burst: colour 64
                    draw(32767),                // the switch's draw, not kept
                    draw(32767), draw(32767), draw(32767)};  // the relaunch
    trace::RecordingPc pc(config);
    const int d = 1, L = 50, B = d + 4 * L;
    std::map<int, std::vector<Event>> turns;
    std::map<int, int> flash_set;
    std::vector<uint8_t> after_expansion;
    pc.run([&] {
        launch_rocket(0);
        for (int turn = 1; turn <= B + 136; ++turn) {
            pc.clear_log();
            int16_t flash = 17;
            rocket_turn(0, &flash);
            if (flash != 17) flash_set[turn] = flash;
            if (!pc.log().empty()) turns[turn] = pc.log();
            if (turn == B + 119) after_expansion = pc.screen();
        }
        return 0;
    });

    std::vector<int> expected_turns;
    for (int k = 1; k <= L; ++k) expected_turns.push_back(d + 4 * k);
    for (int s = 0; s < 16; ++s) expected_turns.push_back(B + 7 * (s + 1));
    expected_turns.push_back(B + 119);
    for (int s = 0; s < 16; ++s) expected_turns.push_back(B + 120 + s);
    expected_turns.push_back(B + 136);
    std::vector<int> got_turns;
    for (const auto& [turn, events] : turns) got_turns.push_back(turn);
    EXPECT_EQ(got_turns, expected_turns);

    // The first move removes nothing (the rocket stands below the screen)
    // and shows it on row 199; the last one removes it again and bursts.
    const std::vector<Event>& first = turns[d + 4];
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].op, Op::far_read);
    EXPECT_EQ(first[0].offset, 199 * 320 + 50);
    EXPECT_EQ(first[1].op, Op::far_write);
    EXPECT_EQ(first[1].value, 15);
    const std::vector<Event>& second = turns[d + 8];
    ASSERT_EQ(second.size(), 4u);
    EXPECT_EQ(second[0].offset, 199 * 320 + 50);
    EXPECT_EQ(second[1].value, 0) << "the old pixel removed";
    EXPECT_EQ(second[3].offset, 198 * 320 + 50);
    const std::vector<Event>& last = turns[B];
    ASSERT_EQ(last.size(), 7u) << "remove, move, show, remove, then the burst's draw";
    EXPECT_EQ(last[4].offset, 150 * 320 + 50);
    EXPECT_EQ(last[5].value, 0) << "the burst point keeps no rocket pixel";
    EXPECT_EQ(last[6].op, Op::rand);

    // Expansion steps: ten pixel tests each; step 8 alone starts the flash.
    EXPECT_EQ(flash_set, (std::map<int, int>{{B + 7 * 9, 40}}));
    EXPECT_EQ(after_expansion, reference_burst(50, 150, 64));
    const std::vector<Event>& sw = turns[B + 119];
    ASSERT_EQ(sw.size(), 1u) << "the switch only draws a colour, which is not kept";
    EXPECT_EQ(sw[0].op, Op::rand);
    // Fade step s expects colour 64 + s in each pixel that it visits.
    for (int s = 0; s < 16; ++s) {
        int reads = 0;
        for (const Event& e : turns[B + 120 + s]) {
            if (e.op != Op::far_read) continue;
            ++reads;
            if (e.value != 0) {
                EXPECT_EQ(e.value, 64 + s) << "step " << s;
            }
        }
        EXPECT_EQ(reads, 10) << "fade step " << s;
    }
    EXPECT_EQ(pc.screen(), std::vector<uint8_t>(64000, 0)) << "the fade erased the burst";
    EXPECT_EQ(trace::count(turns[B + 136], Op::rand), 3u);
    EXPECT_EQ(rockets[0].x, 270);
    EXPECT_EQ(rockets[0].launch_delay, 5001);
    EXPECT_EQ(rockets[0].rise_left, 150);
}

TEST(FireworksTrace, TheFlashWritesColourZeroOnlyInARetraceOnceItsWaitHasRunOut) {
    const struct {
        int16_t level, wait;
        bool retrace;
        size_t reads;
        bool writes;
        int16_t level_after, wait_after;
    } cases[] = {
        {0, 10, true, 0, false, 0, 9},     // the countdown at the start
        {40, 10, true, 0, false, 40, 9},   // a flash due, still waiting
        {40, 1, true, 0, false, 40, 0},
        {40, 0, false, 1, false, 40, 0},   // no retrace: tested, nothing written
        {40, 0, true, 1, true, 39, 10},    // written, the wait reloaded
        {1, 0, true, 1, true, 0, 10},      // the last level written is 1
        {0, 0, true, 0, false, 0, 0},      // no flash due: the port is not read
    };
    for (const auto& c : cases) {
        trace::Config config;
        config.status_port = [&](uint64_t) { return static_cast<uint8_t>(c.retrace ? 0x08 : 0xF7); };
        trace::RecordingPc pc(config);
        int16_t level = c.level, wait = c.wait;
        pc.run([&] {
            update_flash(&level, &wait);
            return 0;
        });
        const std::string label = std::to_string(c.level) + "/" + std::to_string(c.wait);
        EXPECT_EQ(trace::count(pc.log(), Op::port_in), c.reads) << label;
        EXPECT_EQ(level, c.level_after) << label;
        EXPECT_EQ(wait, c.wait_after) << label;
        if (c.writes) {
            const std::vector<Event>& log = pc.log();
            ASSERT_EQ(log.size(), 5u) << label;
            EXPECT_TRUE(trace::is_status_read(log[0])) << "tested first";
            const uint16_t expected[4][2] = {{0x3C8, 0}, {0x3C9, static_cast<uint16_t>(c.level)},
                                             {0x3C9, 0}, {0x3C9, 0}};
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(log[static_cast<size_t>(k + 1)].op, Op::port_out) << label;
                EXPECT_EQ(log[static_cast<size_t>(k + 1)].segment, expected[k][0]) << label;
                EXPECT_EQ(log[static_cast<size_t>(k + 1)].value, expected[k][1]) << label;
            }
        } else {
            EXPECT_EQ(trace::count(pc.log(), Op::port_out), 0u) << label;
        }
    }
}

// Only an acting expansion turn at step 8 sets the flash back to full red,
// whatever level a running flash has reached.
TEST(FireworksTrace, StepEightRestartsARunningFlash) {
    const struct {
        int16_t step, tick;
        int16_t flash_after;
    } cases[] = {{8, 0, 40}, {7, 0, 17}, {9, 0, 17}, {8, 1, 17}};
    for (const auto& c : cases) {
        trace::RecordingPc pc;
        Rocket& rocket = rockets[5];
        rocket.launch_delay = 0;
        rocket.rise_left = 0;
        rocket.fading = 0;
        rocket.step = c.step;
        rocket.burst_tick = c.tick;
        rocket.colour = 115;
        for (Particle& p : rocket.particles) p = Particle{160, 100};
        int16_t flash = 17;
        pc.run([&] {
            rocket_turn(5, &flash);
            return 0;
        });
        EXPECT_EQ(flash, c.flash_after) << c.step << " " << c.tick;
    }
}

TEST(FireworksTrace, ARocketPassesOverAPixelThatIsNotBlack) {
    trace::RecordingPc pc;
    pc.set_pixel(100, 198, 100);
    Rocket& rocket = rockets[1];
    rocket.x = 100;
    rocket.y = 199;
    rocket.launch_delay = 0;
    rocket.rise_left = 10;
    rocket.rise_tick = 0;
    pc.set_pixel(100, 199, 15);
    int16_t flash = 0;
    pc.run([&] {
        rocket_turn(1, &flash);  // 199 -> 198, onto the pixel
        rocket.rise_tick = 0;
        rocket_turn(1, &flash);  // 198 -> 197
        return 0;
    });
    EXPECT_EQ(pc.pixel(100, 199), 0);
    EXPECT_EQ(pc.pixel(100, 198), 100) << "neither drawn over nor removed";
    EXPECT_EQ(pc.pixel(100, 197), 15);
}

// Base 50 runs through 50-65, base 64 through 64-79: a pixel of colour 64
// that another burst left on this one's step-14 path is skipped by the
// expansion and erased by the fade. A pixel of a colour of neither stays.
TEST(FireworksTrace, AFadeErasesAnotherBurstsPixelOfASharedColour) {
    int qx = 160, qy = 100, ox = 160, oy = 100;
    for (int s = 0; s < 14; ++s) {
        qx += reference::kParticleDx[0][s];
        qy += reference::kParticleDy[0][s];
    }
    for (int s = 0; s < 5; ++s) {
        ox += reference::kParticleDx[3][s];
        oy += reference::kParticleDy[3][s];
    }
    trace::Config config;
    config.draws = {draw(21845), draw(0)};  // base 50; the switch's draw
    trace::RecordingPc pc(config);
    pc.set_pixel(qx, qy, 64);
    pc.set_pixel(ox, oy, 96);
    Rocket& rocket = rockets[3];
    rocket.x = 160;
    rocket.y = 100;
    rocket.launch_delay = 0;
    rocket.rise_left = 0;
    rocket.burst_tick = 6;
    int16_t flash = 0;
    std::vector<uint8_t> expanded;
    pc.run([&] {
        burst_rocket(3);
        for (int turn = 0; turn < 119; ++turn) rocket_turn(3, &flash);
        expanded = pc.screen();
        for (int turn = 0; turn < 17; ++turn) rocket_turn(3, &flash);
        return 0;
    });
    EXPECT_EQ(rocket.colour, 50);
    EXPECT_EQ(expanded[static_cast<size_t>(qy * 320 + qx)], 64) << "skipped by the expansion";
    EXPECT_EQ(pc.pixel(qx, qy), 0) << "erased by the fade";
    EXPECT_EQ(pc.pixel(ox, oy), 96) << "another colour stays";
}

}  // namespace
