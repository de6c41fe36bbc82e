// ADVERT.COM on the project's own devices: a real x86 emulator runs the DOS
// build's instructions, and the screens it leaves are compared byte for
// byte with those of the native build at the same moments of the show.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "counting_pc/dos_pc.h"
#include "emu/bios_clock.h"
#include "emu/program.h"
#include "emu/vga_timing.h"
#include "assets/advert_data.h"
#include "maker/advert_block.h"
#include "maker/dos_writer.h"
#include "maker/embedded.h"
#include "show_pc/run_show.h"
#include "show_pc/show_program.h"

namespace {

struct Program {
    std::vector<uint8_t> bytes;
    std::map<std::string, uint32_t> symbols;
};

const Program& advert_com() {
    static const Program program{counting_pc::read_file(ADVERT_DOS_DIR "/ADVERT.COM"),
                                 counting_pc::read_symbols(ADVERT_DOS_DIR "/ADVERT.sym")};
    return program;
}

emu::MachineConfig config(emu::Adapter adapter) {
    emu::MachineConfig c = show_pc::show_config();
    c.adapter = adapter;
    return c;
}

void quiet(emu::Machine& machine) {
    machine.set_print_sink([](std::string_view) {});
}

bool same_screen(const emu::Screen& a, const emu::Screen& b) {
    return a.mode == b.mode && a.width == b.width && a.height == b.height &&
           a.pixels == b.pixels && std::memcmp(a.palette, b.palette, sizeof a.palette) == 0;
}

// Where two screens first differ, for the failure message.
std::string first_difference(const emu::Screen& a, const emu::Screen& b) {
    if (a.mode != b.mode) {
        return "mode " + std::to_string(a.mode) + " vs " + std::to_string(b.mode);
    }
    for (size_t k = 0; k < a.pixels.size() && k < b.pixels.size(); ++k) {
        if (a.pixels[k] != b.pixels[k]) {
            return "pixel " + std::to_string(k) + ": " + std::to_string(a.pixels[k]) + " vs " +
                   std::to_string(b.pixels[k]);
        }
    }
    for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) {
            if (a.palette[i][c] != b.palette[i][c]) {
                return "DAC entry " + std::to_string(i);
            }
        }
    }
    return "size";
}

size_t non_black(const emu::Screen& screen) {
    size_t n = 0;
    for (uint8_t p : screen.pixels) {
        n += p != 0 ? 1 : 0;
    }
    return n;
}

struct Moment {
    uint64_t k;           // the k-th keyboard check of the fireworks
    uint64_t at = 0;      // the clock then
    uint64_t dac_writes = 0;
    emu::Screen dos;
    emu::Screen native;
};

// The fireworks check the keyboard once a pass: the first check is their
// start, the later ones come after that many passes. A key at 9 s ends
// the show in both builds.
// Runs the DOS program and the native build with the same advert (the
// machine configuration's block) and compares their screens.
void expect_screens_equal_the_native_builds(const std::vector<uint8_t>& com,
                                            const emu::MachineConfig& native_config) {
    const uint64_t key_at = emu::seconds_to_dots(9.0);
    std::vector<Moment> moments(3);
    moments[0].k = 1;
    moments[1].k = 6000;
    moments[2].k = 11000;

    emu::Machine dos_machine(config(emu::Adapter::vga));
    quiet(dos_machine);
    dos_machine.press_key(key_at, 0x0D);
    counting_pc::DosPc pc(dos_machine, com, advert_com().symbols);
    size_t next = 0;
    pc.on_input_status([&](uint64_t k) {
        if (next < moments.size() && moments[next].k == k) {
            moments[next].at = dos_machine.now();
            moments[next].dac_writes = dos_machine.dac_writes();
            moments[next].dos = dos_machine.screen();
            ++next;
        }
    });
    const counting_pc::DosRun run = pc.run();
    ASSERT_EQ(run.error, "");
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(next, moments.size()) << "the fireworks made only " << run.input_status_calls
                                    << " passes before the key";
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(dos_machine.screen_faults(), 0u);
    const uint32_t stack_bottom = advert_com().symbols.at("__stack_bottom");
    const uint32_t stack_top = advert_com().symbols.at("__stack_top");
    EXPECT_GT(run.lowest_stack, stack_bottom) << "the stack ran into the zeroed data";
    std::printf("stack: %u of %u bytes used\n", stack_top - run.lowest_stack,
                stack_top - stack_bottom);
    const emu::Screen dos_final = dos_machine.screen();
    std::printf("ADVERT.COM: %llu instructions, %llu fireworks passes until the key\n",
                static_cast<unsigned long long>(run.instructions),
                static_cast<unsigned long long>(run.input_status_calls));
    for (const Moment& m : moments) {
        std::printf("keyboard check %llu at %.3f s, %llu DAC writes\n",
                    static_cast<unsigned long long>(m.k), emu::dots_to_seconds(m.at),
                    static_cast<unsigned long long>(m.dac_writes));
    }

    // The native build, stopped by alarms just inside the same checks.
    emu::Machine native(native_config);
    quiet(native);
    native.press_key(key_at, 0x0D);
    size_t taken = 0;
    std::function<uint64_t(emu::Machine&)> take = [&](emu::Machine& m) -> uint64_t {
        moments[taken].native = m.screen();
        EXPECT_EQ(m.dac_writes(), moments[taken].dac_writes) << "at check " << moments[taken].k;
        ++taken;
        return taken < moments.size() ? moments[taken].at + 1 : emu::kNever;
    };
    native.set_alarm(moments[0].at + 1, take);
    EXPECT_EQ(emu::run(native), 0);
    ASSERT_EQ(taken, moments.size());

    for (const Moment& m : moments) {
        SCOPED_TRACE("keyboard check " + std::to_string(m.k) + " at " +
                     std::to_string(emu::dots_to_seconds(m.at)) + " s");
        EXPECT_EQ(m.dos.mode, 0x13);
        EXPECT_TRUE(same_screen(m.dos, m.native)) << first_difference(m.dos, m.native);
    }
    // The show had moved on between the moments: rockets and a flash.
    EXPECT_GT(non_black(moments[0].dos), 5000u) << "no logo and board lines at the start";
    EXPECT_TRUE(moments[1].dos.pixels != moments[0].dos.pixels) << "no rocket by the second moment";
    EXPECT_TRUE(moments[2].dos.pixels != moments[1].dos.pixels) << "nothing moved by the last moment";
    EXPECT_GT(moments[2].dac_writes, moments[0].dac_writes) << "no flash by the last moment";
    EXPECT_EQ(dos_final.mode, 3);
    EXPECT_TRUE(same_screen(dos_final, native.screen())) << first_difference(dos_final, native.screen());
    EXPECT_EQ(dos_machine.now(), native.now());
}

TEST(DosEmulated, ScreensEqualTheNativeBuildsThroughTheShow) {
    expect_screens_equal_the_native_builds(advert_com().bytes, config(emu::Adapter::vga));
}

// The example advert, written into a DOS program from the template without
// a compiler, against the native build given the same data block.
TEST(DosEmulated, AWrittenProgramEqualsTheNativeBuildWithTheSameAdvert) {
    const std::vector<uint8_t> block = maker::advert_block_from_files(
        {ADVERT_EXAMPLES "/boards.txt", maker::BoardsEncoding::utf8, ADVERT_EXAMPLES "/logo.png"}).block;
    emu::MachineConfig native = config(emu::Adapter::vga);
    native.data = block;
    expect_screens_equal_the_native_builds(maker::dos_program(block), native);
}

// The writer's heap check against the program itself: the widest logo of
// 60 rows that the writer accepts plays through the zoom and the reveal;
// one column more, put in by hand past the check, runs out of memory.
TEST(DosEmulated, TheWritersHeapCheckIsTheProgramsOwnLimit) {
    uint16_t widest = 0;
    for (uint16_t w = 1; w <= 320; ++w) {
        if (maker::dos_heap_needed(w, 60) <= maker::dos_heap_capacity(advert::block_size_for(w, 60))) {
            widest = w;
        }
    }
    for (const uint16_t width : {widest, static_cast<uint16_t>(widest + 1)}) {
        SCOPED_TRACE(std::to_string(width) + " x 60");
        const maker::Logo logo{width, 60, std::vector<uint8_t>(width * 60u, 106)};
        const std::vector<uint8_t> block = maker::make_advert_block(std::nullopt, logo);
        std::vector<uint8_t> com(maker::embedded::advert_com,
                                 maker::embedded::advert_com + maker::embedded::advert_com_block_offset);
        com.insert(com.end(), block.begin(), block.end());
        if (width == widest) {
            EXPECT_EQ(com, maker::dos_program(block));
        } else {
            EXPECT_THROW(maker::dos_program(block), maker::AdvertFileError);
        }
        emu::Machine machine(config(emu::Adapter::vga));
        quiet(machine);
        machine.press_key(0, 0x1B);
        counting_pc::DosPc pc(machine, com, advert_com().symbols);
        const counting_pc::DosRun run = pc.run();
        ASSERT_EQ(run.error, "");
        EXPECT_EQ(run.output, width == widest ? "" : "Out of memory error #2\r\n");
        EXPECT_EQ(run.status, width == widest ? 0 : 1);
    }
}

TEST(DosEmulated, WithoutVgaPrintsTheOneLineWithCarriageReturn) {
    emu::Machine machine(config(emu::Adapter::ega));
    quiet(machine);
    counting_pc::DosPc pc(machine, advert_com().bytes, advert_com().symbols);
    const counting_pc::DosRun run = pc.run();
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "Sorry, you need a VGA monitor to view the screen.\r\n");
    EXPECT_EQ(machine.printed(), "Sorry, you need a VGA monitor to view the screen.\n");
    EXPECT_EQ(machine.video_mode(), 3);
}

// The memory that DOS leaves the program, around each of the show's needs:
// the data and the stack, the first and the second picture buffer, the
// seven text lines. Capacities are counted from the heap's start; each
// block has a 2-byte header.
TEST(DosEmulated, MemoryLimitsGiveTheirMessagesAtTheirBoundaries) {
    const auto& symbols = advert_com().symbols;
    const uint16_t data_segment =
        static_cast<uint16_t>(counting_pc::DosPc::kPspSegment + symbols.at("__data_paragraph"));
    const uint32_t heap_start = symbols.at("__heap_start");
    ASSERT_EQ(heap_start % 16, 0u);
    const int32_t picture = 158 * 67 + 2;
    const int32_t line = 200 * 16 + 2;
    struct Case {
        const char* name;
        int32_t heap_bytes;  // a multiple of 16, or negative: short of the stack
        const char* output;
        int status;
        uint8_t mode;
    };
    const Case cases[] = {
        {"no room for the stack", -16, "Out of memory error #1\r\n", 1, 3},
        {"no heap at all", 0, "Out of memory error #1\r\n", 1, 3},
        {"first picture short", picture / 16 * 16, "Out of memory error #1\r\n", 1, 3},
        {"second picture short", (2 * picture) / 16 * 16, "Out of memory error #1\r\n", 1, 3},
        {"text lines short", (2 * picture + 7 * line) / 16 * 16, "Out of memory error #2\r\n", 1,
         0x13},
        {"just enough", (2 * picture + 7 * line + 15) / 16 * 16, "", 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emu::Machine machine(config(emu::Adapter::vga));
        quiet(machine);
        machine.press_key(0, 0x1B);  // a key already waiting: no fireworks pass
        const uint16_t top =
            static_cast<uint16_t>(data_segment + (static_cast<int32_t>(heap_start) + c.heap_bytes) / 16);
        counting_pc::DosPc pc(machine, advert_com().bytes, symbols, top);
        const counting_pc::DosRun run = pc.run();
        ASSERT_EQ(run.error, "");
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(machine.video_mode(), c.mode);
        EXPECT_EQ(run.input_status_calls, c.status == 0 ? 1u : 0u);
        EXPECT_EQ(machine.screen_faults(), 0u);
    }
}

}  // namespace

namespace {

TEST(DosEmulated, RuntimeLibraryOnItsOwn) {
    const Program program{counting_pc::read_file(ADVERT_DOS_DIR "/CHECKRT.COM"),
                          counting_pc::read_symbols(ADVERT_DOS_DIR "/CHECKRT.sym")};
    emu::Machine machine(config(emu::Adapter::vga));
    quiet(machine);
    counting_pc::DosPc pc(machine, program.bytes, program.symbols);
    const counting_pc::DosRun run = pc.run();
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(run.status, 7);

    // The same generator as the emulated PC's, from the same start.
    emu::Machine reference;
    std::string rand_lines;
    for (int k = 0; k < 5; ++k) {
        rand_lines += "rand " + std::to_string(reference.next_random()) + "\r\n";
    }
    const uint32_t capacity = program.symbols.at("__heap_capacity");
    const std::string expected =
        "zero-count 1\r\n"
        "zero-size 1\r\n"
        "past-64k 1\r\n"
        "neighbour-distance 12\r\n"
        "odd-size-distance 4\r\n"
        "reused 1\r\n"
        "reused-zeroed 1\r\n"
        "merged 1\r\n"
        "merged-zeroed 1\r\n"
        "after-foreign-free 1\r\n"
        "thousands " + std::to_string(capacity / 1002) + "\r\n"
        "whole-after-release 1\r\n"
        "strlen 13\r\n"
        "strlen-empty 0\r\n" +
        rand_lines +
        "lines\r\none\r\n\r\ntwo\r\n";
    EXPECT_EQ(run.output, expected);
}

}  // namespace

namespace {

// The moments of a run that the show's pace shows in, in cycles spent when
// the operation that ends each has returned.
struct Pace {
    uint64_t mode_set = 0;     // the switch to mode 13h
    uint64_t zoom_end = 0;     // the last row of the last zoom step
    uint64_t reveal_end = 0;   // the last row of the last board line
    uint64_t first_check = 0;  // the fireworks' first keyboard check
    uint64_t checks = 0;       // keyboard checks until the key
};

Pace run_pace(uint32_t speed, bool count_instructions, double key_at) {
    emu::MachineConfig c = show_pc::show_config();
    c.cycles_per_ms = speed;
    emu::Machine machine(c);
    quiet(machine);
    machine.press_key(emu::seconds_to_dots(key_at), 0x0D);
    counting_pc::DosPc pc(machine, advert_com().bytes, advert_com().symbols);
    if (count_instructions) {
        pc.count_instructions();
    }
    Pace pace;
    int bios_calls = 0;
    uint64_t* ends = nullptr;  // the moment that the operation under way ends
    pc.on_operation([&](const emu::Operation& o) {
        ends = nullptr;
        if (o.op == emu::Op::bios && ++bios_calls == 2) {
            ends = &pace.mode_set;
        } else if (o.op == emu::Op::block) {
            ends = bios_calls < 3 ? &pace.zoom_end : &pace.reveal_end;
        } else if (o.op == emu::Op::input_status && pace.checks++ == 0) {
            ends = &pace.first_check;
        }
    });
    pc.on_platform_return([&] {
        if (ends != nullptr) {
            *ends = machine.cycles_spent();
            ends = nullptr;
        }
    });
    const counting_pc::DosRun run = pc.run();
    EXPECT_EQ(run.error, "");
    return pace;
}

// The native build's costs against ADVERT.COM's own instructions counted as
// DOSBox counts them, at slow, middling and fast speeds: up to the switch
// to mode 13h and through the zoom every figure is exact and the native
// clock is the counted one to the cycle; the rise's averaged figures (the
// font's glyph rows, the first row of a sub-step) add up to the counted
// cycles as the rise makes them, so that it ends within a poll; the
// fireworks' passes keep its pace.
TEST(DosEmulated, OperationCostsFollowTheProgramsInstructions) {
    for (uint32_t speed : {1000u, 3000u, 10000u}) {
        SCOPED_TRACE("speed " + std::to_string(speed));
        const double key_at = 6.0;
        const Pace costs = run_pace(speed, false, key_at);
        const Pace counted = run_pace(speed, true, key_at);
        auto ms = [&](uint64_t cycles) { return static_cast<double>(cycles) / speed; };
        std::printf("speed %u: zoom done at %.3f ms (counted %.3f), board lines at %.3f ms (%.3f), "
                    "%llu passes (%llu)\n",
                    speed, ms(costs.zoom_end), ms(counted.zoom_end), ms(costs.reveal_end),
                    ms(counted.reveal_end), static_cast<unsigned long long>(costs.checks),
                    static_cast<unsigned long long>(counted.checks));
        EXPECT_EQ(costs.mode_set, counted.mode_set);
        EXPECT_EQ(costs.zoom_end, counted.zoom_end);
        // Each sub-step of the rise ends at a retrace, which both find
        // within a poll of the status register (11 cycles) of each other.
        EXPECT_NEAR(static_cast<double>(costs.reveal_end), static_cast<double>(counted.reveal_end), 25.0);
        // The ten launches before the first pass draw their numbers as the
        // fireworks' own launches do on average.
        EXPECT_NEAR(static_cast<double>(costs.first_check), static_cast<double>(counted.first_check), 100.0);
        const double passes = static_cast<double>(counted.checks);
        EXPECT_NEAR(static_cast<double>(costs.checks), passes, 0.005 * passes);
    }
}

}  // namespace

namespace {

// CYCLES.COM's report (cycle_probe.cpp): per line the cycles that one turn
// of its loop took, keyed by the line's name and size.
std::map<std::string, double> cycles_per_turn(const std::string& report, uint32_t speed) {
    std::istringstream in(report);
    std::string name;
    uint32_t n = 0, k = 0, ticks = 0, turns = 0;
    double spin_turns = 0;
    int spins = 0;
    std::map<std::string, double> result;
    while (in >> name >> n >> k >> ticks >> turns) {
        if (name == "spin") {
            spin_turns += turns;
            ++spins;
            continue;
        }
        const double per_tick = spin_turns / spins;
        const double tick_cycles = speed * 65536.0 / 1193.182;
        result[name + " " + std::to_string(n)] = (ticks - turns / per_tick) * tick_cycles / k;
    }
    return result;
}

// The DOS PC counts cycles as DOSBox does: CYCLES.COM reports the same
// loops there as DOSBox 0.74 did at the same speeds (its reports are kept
// in bench/clock/measured/): instructions, string moves, port accesses,
// BIOS and DOS calls, and the show's own zoom steps and rocket turns.
TEST(DosEmulated, CountsCyclesAsDosBoxDoes) {
    const Program probe{counting_pc::read_file(ADVERT_DOS_DIR "/CYCLES.COM"),
                        counting_pc::read_symbols(ADVERT_DOS_DIR "/CYCLES.sym")};
    for (uint32_t speed : {1000u, 3000u, 10000u}) {
        SCOPED_TRACE("speed " + std::to_string(speed));
        std::ifstream measured(std::string(ADVERT_MEASURED_DIR "/dosbox-cycles-") +
                               std::to_string(speed) + ".txt");
        ASSERT_TRUE(measured.good());
        const std::string dosbox((std::istreambuf_iterator<char>(measured)),
                                 std::istreambuf_iterator<char>());
        emu::MachineConfig c;
        c.cycles_per_ms = speed;
        emu::Machine machine(c);
        quiet(machine);
        counting_pc::DosPc pc(machine, probe.bytes, probe.symbols);
        pc.count_instructions();
        const counting_pc::DosRun run = pc.run();
        ASSERT_EQ(run.error, "");
        const auto expected = cycles_per_turn(dosbox, speed);
        const auto counted = cycles_per_turn(run.output, speed);
        ASSERT_EQ(counted.size(), expected.size()) << run.output;
        for (const auto& [line, cycles] : expected) {
            ASSERT_EQ(counted.count(line), 1u) << line;
            EXPECT_NEAR(counted.at(line), cycles, std::max(1.0, 0.01 * cycles)) << line;
        }
    }
}

// An end time: the written program hooks the timer tick and puts a key in
// the buffer at the tick the native run loop presses it, the fireworks end
// as they do for a key, and the vector is back where it was. The default
// program never hooks it; a key before the end time ends the show first;
// an out-of-memory exit puts the vector back too.
TEST(DosEmulated, AnEndTimeEndsTheFireworksThroughTheTimerTick) {
    maker::AdvertParts parts;
    parts.end_seconds = 6;
    const std::vector<uint8_t> block = maker::make_advert_block(parts);
    const std::vector<uint8_t> com = maker::dos_program(block);
    const uint64_t end = emu::tick_moment(emu::ticks_for_seconds(6));

    show_pc::Settings native;
    native.machine.data = block;
    show_pc::Hooks hooks;
    hooks.print = show_pc::quiet();
    const show_pc::Outcome played = show_pc::run_show(native, hooks);
    EXPECT_EQ(played.status, 0);
    EXPECT_GE(played.ended, end);
    EXPECT_LT(played.ended, end + emu::kDotsPerSecond / 100);

    const struct {
        const char* what;
        double key;  // a key of the user's, or none (< 0)
        uint16_t top;  // the memory's end; 0 for all of it
        int status;
        uint64_t keys_written;
    } cases[] = {
        {"nobody at the keyboard", -1, 0, 0, 1},
        {"a key before the end time", 5.0, 0, 0, 0},
        {"out of memory in the reveal", -1, 1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        emu::MachineConfig dos_config = show_pc::show_config(block);
        emu::Machine machine(dos_config);
        quiet(machine);
        if (c.key >= 0) {
            machine.press_key(emu::seconds_to_dots(c.key), ' ');
        }
        // Too little memory for the seven lines: the heap ends 1000 bytes
        // short of what the show needs.
        const uint16_t data_segment =
            static_cast<uint16_t>(counting_pc::DosPc::kPspSegment + advert_com().symbols.at("__data_paragraph"));
        const uint32_t heap_start = (maker::embedded::advert_com_block_place + block.size() + 15) & ~15u;
        const uint16_t top = c.top == 0 ? 0xA000
                                        : static_cast<uint16_t>(data_segment + (heap_start + maker::dos_heap_needed(158, 67) - 1000) / 16);
        counting_pc::DosPc pc(machine, com, advert_com().symbols, top);
        const counting_pc::DosRun run = pc.run();
        ASSERT_EQ(run.error, "");
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_EQ(run.keys_written, c.keys_written);
        EXPECT_FALSE(pc.timer_hooked());
        if (c.status == 0) {
            EXPECT_GT(run.timer_ticks, 50u);
            EXPECT_EQ(machine.video_mode(), 3);
        }
        if (c.key < 0 && c.status == 0) {
            // The key at the same tick as the native one, read within a few
            // passes of it.
            EXPECT_GE(machine.now(), end);
            EXPECT_LT(machine.now(), played.ended + emu::kDotsPerSecond / 200);
        }
    }

    // The default program waits for a key and leaves the timer alone.
    emu::Machine machine(config(emu::Adapter::vga));
    quiet(machine);
    machine.press_key(emu::seconds_to_dots(6.0), ' ');
    counting_pc::DosPc pc(machine, advert_com().bytes, advert_com().symbols);
    const counting_pc::DosRun run = pc.run();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.timer_ticks, 0u);
    EXPECT_EQ(run.keys_written, 0u);
}

// The BIOS clock's count at 0040:006Ch, read by a program on either PC,
// follows the virtual clock: 18.2 ticks a second, again from 0 after
// midnight.
TEST(DosEmulated, TheBiosTickCountFollowsTheVirtualClock) {
    const struct {
        double seconds;
        uint32_t count;
    } cases[] = {{0, 0}, {1.0, 18}, {10.0, 182}, {3600.0, 65543}, {86399.0, 1573024}, {86401.0, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        emu::Machine machine;
        machine.idle_until(emu::seconds_to_dots(c.seconds));
        uint32_t count = 0;
        for (uint16_t k = 0; k < 4; ++k) {
            count |= static_cast<uint32_t>(machine.far_read(0x0040, static_cast<uint16_t>(0x6C + k))) << (8 * k);
        }
        EXPECT_EQ(count, c.count);
    }
}

}  // namespace
