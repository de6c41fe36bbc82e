// The whole show read as a trace of its platform calls, step by step in the
// order the main sequence runs them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "recording_pc.h"
#include "vga/display.h"
#include "reference.h"

namespace {

using trace::Event;
using trace::Op;

// Walks a log from the front; each expectation consumes events.
class Cursor {
public:
    explicit Cursor(const std::vector<Event>& log) : log_(log) {}

    const Event& next(const char* what) {
        if (at_ >= log_.size()) {
            ADD_FAILURE() << "the log ended before " << what;
            static const Event none{Op::exit};
            return none;
        }
        return log_[at_++];
    }
    const Event* peek() const { return at_ < log_.size() ? &log_[at_] : nullptr; }
    bool done() const { return at_ == log_.size(); }
    size_t position() const { return at_; }

    void int10(uint16_t ax, const char* what) {
        const Event& e = next(what);
        EXPECT_EQ(e.op, Op::int10) << what << " at event " << at_ - 1;
        EXPECT_EQ(e.in.ax, ax) << what;
    }
    const Event& alloc(uint16_t bytes, const char* what) {
        const Event& e = next(what);
        EXPECT_EQ(e.op, Op::alloc) << what << " at event " << at_ - 1;
        EXPECT_EQ(static_cast<uint32_t>(e.count) * e.size, bytes) << what;
        return e;
    }
    void release(const void* block, const char* what) {
        const Event& e = next(what);
        EXPECT_EQ(e.op, Op::release) << what << " at event " << at_ - 1;
        EXPECT_EQ(e.block, block) << what;
    }
    void port_out(uint16_t port, uint16_t value, const std::string& what) {
        const Event& e = next(what.c_str());
        EXPECT_EQ(e.op, Op::port_out) << what;
        EXPECT_EQ(e.segment, port) << what;
        EXPECT_EQ(e.value, value) << what;
    }

private:
    const std::vector<Event>& log_;
    size_t at_ = 0;
};

bool is_block(const Event* e) { return e != nullptr && e->op == Op::far_block; }

// Consumes the nineteen zoom steps: each a run of blocks starting on row 0.
// Returns, per step, the left column, the width and the number of rows, and
// checks that each step's rows lie one below the other.
struct Step {
    int x, w, h;
};
std::vector<Step> zoom_steps(Cursor& c) {
    std::vector<Step> steps;
    while (is_block(c.peek()) && c.peek()->offset < 320) {
        const Event& first = c.next("a zoom block");
        Step step{first.offset, first.count, 1};
        while (is_block(c.peek()) && c.peek()->offset >= 320) {
            const Event& row = c.next("a zoom row");
            EXPECT_EQ(row.offset, step.h * 320 + step.x) << "rows 320 bytes apart";
            EXPECT_EQ(row.count, step.w);
            ++step.h;
        }
        steps.push_back(step);
    }
    return steps;
}

// The main sequence with a key already waiting when the fireworks start:
// every platform call, in order, from the display check to the return.
TEST(SequenceTrace, MainRunsItsStepsInOrder) {
    trace::RecordingPc pc;
    const int status = pc.run_show();
    EXPECT_EQ(status, 0) << "a normal end";
    EXPECT_EQ(pc.printed(), "");
    const std::vector<Event>& log = pc.log();
    Cursor c(log);

    c.int10(0x1A00, "the display check comes first");
    const Event& pixels = c.alloc(10586, "the logo copy");
    const Event& scaled = c.alloc(10586, "the scaled buffer");
    EXPECT_EQ(pixels.size * pixels.count, 10586);
    c.int10(0x0013, "mode 13h after both buffers");

    for (int i = 0; i < 170; ++i) {
        const std::string colour = "palette colour " + std::to_string(i);
        c.port_out(0x3C8, static_cast<uint16_t>(i), colour);
        for (int k = 0; k < 3; ++k) {
            c.port_out(0x3C9, reference::kPalette[i][k], colour);
        }
    }

    const std::vector<Step> steps = zoom_steps(c);
    ASSERT_EQ(steps.size(), 19u) << "nineteen zoom steps, no retrace wait among them";
    for (size_t k = 0; k < 19; ++k) {
        const reference::ZoomStep& r = reference::kZoomSteps[k];
        EXPECT_EQ(steps[k].x, r.x) << r.percent << " %";
        EXPECT_EQ(steps[k].w, r.sw) << r.percent << " %";
        EXPECT_EQ(steps[k].h, r.sh) << r.percent << " %";
    }

    const Event& font = c.next("the font");
    EXPECT_EQ(font.op, Op::int10);
    EXPECT_EQ(font.in.ax, 0x1130);
    EXPECT_EQ(font.in.bx >> 8, 6) << "font 6, the 8x16 ROM font";
    std::vector<const void*> lines;
    for (int k = 0; k < 7; ++k) {
        const Event& length = c.next("a line's length");
        EXPECT_EQ(length.op, Op::strlen);
        EXPECT_EQ(length.text, reference::kBoardList[k]) << "row " << k;
        lines.push_back(c.alloc(3200, "a line's bitmap").block);
        // The rasteriser reads each character's sixteen glyph rows in order.
        for (int i = 0; i < 25; ++i) {
            const uint8_t code = static_cast<uint8_t>(reference::kBoardList[k][i]);
            for (int r = 0; r < 16; ++r) {
                const Event& read = c.next("a glyph row");
                EXPECT_EQ(read.op, Op::far_read);
                EXPECT_EQ(read.segment, trace::kFontSegment);
                EXPECT_EQ(read.offset, trace::kFontOffset + 16 * code + r);
            }
        }
    }

    // The rise: 112 sub-steps, each its blocks and then one retrace wait.
    int sub_steps = 0;
    while (is_block(c.peek())) {
        while (is_block(c.peek())) c.next("a rise block");
        const Event& wait = c.next("the retrace wait");
        EXPECT_TRUE(trace::is_status_read(wait)) << "sub-step " << sub_steps;
        ++sub_steps;
    }
    EXPECT_EQ(sub_steps, 112);

    c.release(scaled.block, "the scaled buffer is released first");
    for (int k = 0; k < 7; ++k) {
        c.release(lines[static_cast<size_t>(k)], "then the lines in board order");
    }
    for (int k = 0; k < 30; ++k) {
        EXPECT_EQ(c.next("a launch draw").op, Op::rand);
    }
    EXPECT_EQ(c.next("the keyboard test").op, Op::dos_status);
    EXPECT_EQ(c.next("the key").op, Op::dos_read);
    c.int10(0x0003, "text mode at the end");
    EXPECT_TRUE(c.done()) << "nothing after the mode set, stopped at " << c.position();
    EXPECT_EQ(pc.mode(), 3);
    EXPECT_EQ(pc.live_blocks(), 1u) << "only the logo copy lives until the end";
}

TEST(SequenceTrace, ZoomBlocksHoldTheSampledLogo) {
    trace::RecordingPc pc;
    pc.run_show();
    const uint8_t* logo = advert::logo_pixels();
    std::vector<const Event*> blocks;
    for (const Event& e : pc.log()) {
        if (e.op == Op::far_block) blocks.push_back(&e);
    }
    // 10 %: screen pixel (153, 0) shows logo pixel (9, 10); the first row
    // samples columns 9, 20, 30, ... 156 of row 10.
    const int columns[15] = {9, 20, 30, 41, 51, 62, 72, 83, 93, 104, 114, 125, 135, 146, 156};
    for (int j = 0; j < 15; ++j) {
        EXPECT_EQ(blocks[0]->bytes[static_cast<size_t>(j)], logo[10 * 158 + columns[j]]) << j;
    }
    // 100 %: the last zoom step copies the logo row by row, unscaled.
    size_t first_full = 0;
    for (int k = 0; k < 18; ++k) first_full += static_cast<size_t>(reference::kZoomSteps[k].sh);
    for (int row = 0; row < 67; ++row) {
        const Event& e = *blocks[first_full + static_cast<size_t>(row)];
        ASSERT_EQ(e.count, 158);
        EXPECT_EQ(std::memcmp(e.bytes.data(), logo + row * 158, 158), 0) << "row " << row;
    }
}

TEST(SequenceTrace, OutOfMemoryEndsAtTheFailedRequest) {
    const struct {
        uint32_t heap;
        const char* printed;
        uint8_t mode;
        size_t mode_sets;
        size_t allocs;
        size_t live;
    } cases[] = {
        {0, "Out of memory error #1\n", 3, 0, 1, 0},
        {10586, "Out of memory error #1\n", 3, 0, 2, 0},  // the logo copy is released
        {21172 + 3 * 3200 - 1, "Out of memory error #2\n", 0x13, 1, 5, 4},
        {21172 + 7 * 3200 - 1, "Out of memory error #2\n", 0x13, 1, 9, 8},
    };
    for (const auto& k : cases) {
        trace::Config config;
        config.heap_capacity = k.heap;
        trace::RecordingPc pc(config);
        EXPECT_EQ(pc.run_show(), 1) << k.heap;
        EXPECT_EQ(pc.printed(), k.printed) << k.heap;
        EXPECT_EQ(pc.mode(), k.mode) << k.heap;
        EXPECT_EQ(pc.live_blocks(), k.live) << k.heap;
        size_t mode_sets = 0;
        for (const Event& e : pc.log()) {
            if (e.op == Op::int10 && (e.in.ax == 0x0013 || e.in.ax == 0x0003)) ++mode_sets;
            EXPECT_NE(e.op, Op::port_in) << "no line rises, " << k.heap;
        }
        EXPECT_EQ(mode_sets, k.mode_sets) << k.heap;
        EXPECT_EQ(trace::count(pc.log(), Op::alloc), k.allocs) << k.heap;
        EXPECT_EQ(pc.log().back().op, Op::exit) << "the exit is the last call, " << k.heap;
        EXPECT_EQ(pc.log().back().value, 1);
        EXPECT_EQ(pc.log()[pc.log().size() - 2].op, Op::print) << k.heap;
    }
}

// Any BIOS that knows the display-combination function answers AL = 1Ah,
// whatever display it reports in BL; one that does not leaves AL alone.
TEST(SequenceTrace, EveryDisplayCombinationAnswerCountsAsAVga) {
    const struct {
        uint8_t al, bl;
        bool vga;
    } cases[] = {
        {0x1A, 0x08, true},   // VGA with a colour display
        {0x1A, 0x07, true},   // VGA with a monochrome display
        {0x1A, 0x0C, true},   // MCGA, analogue colour
        {0x1A, 0x00, true},   // no display reported
        {0x1A, 0xFF, true},   // an unknown code
        {0x00, 0x08, false},  // the function unknown: AL left as passed
        {0x12, 0x08, false},
        {0x1B, 0x08, false},
    };
    for (const auto& k : cases) {
        trace::Config config;
        config.display_al = k.al;
        config.display_bl = k.bl;
        {
            trace::RecordingPc alone(config);
            uint16_t answer = 1;
            alone.run([&] {
                answer = advert::vga_present();
                return 0;
            });
            EXPECT_EQ(answer, k.vga ? alone.log()[0].out.ax : 0) << std::hex << int(k.al);
        }
        trace::RecordingPc pc(config);
        EXPECT_EQ(pc.run_show(), 0);
        if (k.vga) {
            EXPECT_EQ(pc.printed(), "") << std::hex << int(k.al) << " " << int(k.bl);
            EXPECT_EQ(pc.mode(), 3);
            EXPECT_GT(pc.log().size(), 1000u) << "the show ran";
        } else {
            EXPECT_EQ(pc.printed(), "Sorry, you need a VGA monitor to view the screen.\n");
            ASSERT_EQ(pc.log().size(), 2u) << "the check and the message, nothing else";
            EXPECT_EQ(pc.log()[0].op, Op::int10);
        }
    }
}

}  // namespace
