// The show's cost profile: which figures the walk gives each operation
// (show_pc/cost_model.h), and what the profile charges for them from a
// small table of its own.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "show_pc/cost_model.h"
#include "show_pc/show_costs.h"

namespace {

using emu::Op;
using show_pc::Figure;
using show_pc::Routine;
using show_pc::gap_figure;
using show_pc::own_figure;
using show_pc::own_per_byte_figure;

using Terms = std::map<Figure, int64_t>;

// Adds up the terms by figure, so that a comparison does not depend on their order or on a figure
// being split over several terms. A term with a count of 0 still makes an entry, which is why the
// expected maps below list such figures as {kAllocateBlockInUse, 0}.
Terms terms_of(const show_pc::Part& part) {
    Terms terms;
    for (uint8_t k = 0; k < part.count; ++k) {
        terms[part.terms[k].figure] += part.terms[k].times;
    }
    return terms;
}

// Spells the terms out by name, since a failed comparison of maps would print bare figure numbers.
std::string describe(const Terms& terms) {
    std::string text;
    for (const auto& [figure, times] : terms) {
        text += show_pc::figure_name(figure) + " x " + std::to_string(times) + "; ";
    }
    return text;
}

// Size and offset matter only to some kinds of operation; the rest leave them at 0.
emu::Operation op(Op o, uint32_t size = 0, uint16_t offset = 0) { return emu::Operation{o, size, offset}; }

// The rows of a block of `rows` rows at (x, y), each `width` wide.
std::vector<emu::Operation> block_rows(uint32_t width, uint32_t rows, uint16_t x, uint16_t y) {
    // The offset is that of the row's first pixel on a screen 320 wide: a block at (153, 0) has
    // rows at 153, 473, 793 and so on, and one at (60, 89) starts at 28540.
    std::vector<emu::Operation> ops;
    for (uint32_t r = 0; r < rows; ++r) {
        ops.push_back(op(Op::block, width, static_cast<uint16_t>((y + r) * 320 + x)));
    }
    return ops;
}

// Lets a case be written as its lead-up followed by the rows of a block. The left list is taken by
// value, so the operands stay as they were.
std::vector<emu::Operation> operator+(std::vector<emu::Operation> a, const std::vector<emu::Operation>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each case feeds its operations to a fresh walk and compares the last charge alone; those before
// it only bring the walk into the state that the case is about.
TEST(CostWalk, GivesEachOperationItsFigures) {
    // The figures in before are for the code that led up to the operation, those in own for the
    // operation's own code. later_rows is how many following rows this charge pays for as well,
    // and charged_with_first marks a row already paid for that way.
    struct Case {
        const char* name;
        uint16_t width, height;  // the logo
        uint32_t block_bytes;
        std::vector<emu::Operation> ops;  // the last one is looked at
        Terms before;
        Terms own;
        uint32_t later_rows;
        bool charged_with_first;
    };
    const Figure calloc_own = own_figure(Routine::rt_calloc);
    const Figure calloc_byte = own_per_byte_figure(Routine::rt_calloc);
    const Figure block_own = own_figure(Routine::far_write_block);
    const Figure block_byte = own_per_byte_figure(Routine::far_write_block);
    // The zoom figures follow from the logo's size. A step of 15 x 6 has map entries for the full
    // logo, 158 + 67 = 225, then 15 columns, 6 rows and 15 x 6 = 90 pixels, and its first row pays
    // for the 5 after it. A block of width w starts at 160 - w / 2, rounded down in the division:
    // 153 for 15, 149 for 23. Where two steps of the 8 x 8 logo are charged together, the map
    // entries count twice, 2 x (8 + 8) = 32. The data block is the logo's pixels and 296 bytes
    // more: 158 x 67 + 296 = 10882.
    const Case cases[] = {
        {"the first operation takes the start-up and its move of the data block", 158, 67, 10882,
         {op(Op::bios, 0x1A00)},
         {{show_pc::kStart, 1}, {show_pc::kStartPerByte, 10882}},
         {{own_figure(Routine::bios_video), 1}}, 0, false},
        {"so does a first block", 158, 67, 300, {op(Op::block, 10, 0)},
         {{show_pc::kStart, 1}, {show_pc::kStartPerByte, 300}}, {{block_own, 1}, {block_byte, 10}}, 0,
         false},
        {"a piece of the show without a data block has no start-up", 0, 0, 0, {op(Op::status_read)},
         {{gap_figure(Op::start, Op::status_read), 1}}, {{own_figure(Routine::port_in), 1}}, 0, false},
        {"the first allocation lays the heap out", 158, 67, 10882,
         {op(Op::bios, 0x1A00), op(Op::allocate, 10586)},
         {{gap_figure(Op::bios, Op::allocate), 1}},
         {{calloc_own, 1}, {calloc_byte, 10586}, {show_pc::kAllocateBlockInUse, 0}, {show_pc::kAllocateFirst, 1}},
         0, false},
        {"an allocation after an allocation takes the copy of the first's bytes", 158, 67, 10882,
         {op(Op::bios, 0x1A00), op(Op::allocate, 10586), op(Op::allocate, 3200)},
         {{show_pc::kCopy, 1}, {show_pc::kCopyPerByte, 10586}},
         {{calloc_own, 1}, {calloc_byte, 3200}, {show_pc::kAllocateBlockInUse, 1}, {show_pc::kAllocateFirst, 0}},
         0, false},
        {"the heap's first fit passes the blocks still in use", 158, 67, 10882,
         {op(Op::bios, 0x1A00), op(Op::allocate, 8), op(Op::allocate, 8), op(Op::allocate, 8),
          op(Op::release), op(Op::strlen, 25), op(Op::allocate, 3200)},
         {{gap_figure(Op::strlen, Op::allocate), 1}},
         {{calloc_own, 1}, {calloc_byte, 3200}, {show_pc::kAllocateBlockInUse, 2}, {show_pc::kAllocateFirst, 0}},
         0, false},
        {"another port is port_in's code, its gap by the pair", 158, 67, 10882,
         {op(Op::bios, 0x1A00), op(Op::port_read)},
         {{gap_figure(Op::bios, Op::port_read), 1}}, {{own_figure(Routine::port_in), 1}}, 0, false},
        {"a string is sized", 158, 67, 10882, {op(Op::bios, 0x1A00), op(Op::strlen, 25)},
         {{gap_figure(Op::bios, Op::strlen), 1}},
         {{own_figure(Routine::rt_strlen), 1}, {own_per_byte_figure(Routine::rt_strlen), 25}}, 0, false},
        // 10 % of 158 x 67 is 15 x 6, 15 % is 23 x 10, centred at 160.
        {"a zoom step after the palette: its maps, its scaling, its later rows", 158, 67, 10882,
         {op(Op::dac_data), op(Op::block, 15, 153)},
         {{show_pc::kZoomAfterPalette, 1}, {show_pc::kZoomMapEntry, 225}, {show_pc::kZoomColumn, 15},
          {show_pc::kZoomRow, 6}, {show_pc::kZoomPixel, 90}},
         {{block_own, 1}, {block_byte, 15}}, 5, false},
        {"a zoom step's later row is charged with its first", 158, 67, 10882,
         std::vector{op(Op::dac_data)} + block_rows(15, 2, 153, 0), {{show_pc::kBlockRow, 1}},
         {{block_own, 1}, {block_byte, 15}}, 0, true},
        {"the next zoom step comes after a block", 158, 67, 10882,
         std::vector{op(Op::dac_data)} + block_rows(15, 6, 153, 0) + block_rows(23, 1, 149, 0),
         {{show_pc::kZoomAfterBlock, 1}, {show_pc::kZoomMapEntry, 225}, {show_pc::kZoomColumn, 23},
          {show_pc::kZoomRow, 10}, {show_pc::kZoomPixel, 230}},
         {{block_own, 1}, {block_byte, 23}}, 9, false},
        {"a row past the zoom step's height is no later row of it", 158, 67, 10882,
         std::vector{op(Op::dac_data)} + block_rows(15, 7, 153, 0), {{show_pc::kBlockRow, 1}},
         {{block_own, 1}, {block_byte, 15}}, 0, false},
        // 95 % of 20 x 20 is 19 x 19.
        {"the 100 % step builds equal maps", 20, 20, 696,
         std::vector{op(Op::dac_data)} + block_rows(19, 19, 151, 0) + block_rows(20, 1, 150, 0),
         {{show_pc::kZoomAfterBlock, 1}, {show_pc::kZoomColumn, -20}, {show_pc::kZoomRow, 20},
          {show_pc::kZoomPixel, 400}, {show_pc::kZoomEqualMaps, 1}, {show_pc::kZoomEqualMapEntry, 40}},
         {{block_own, 1}, {block_byte, 20}}, 19, false},
        // 10 % of 8 x 8 draws nothing; 15 % is 1 x 1.
        {"a step that draws nothing is charged with the next that does", 8, 8, 360,
         {op(Op::dac_data), op(Op::block, 1, 160)},
         {{show_pc::kZoomAfterPalette, 1}, {show_pc::kZoomAfterBlock, 1}, {show_pc::kZoomMapEntry, 32},
          {show_pc::kZoomColumn, 1}, {show_pc::kZoomRow, 1}, {show_pc::kZoomPixel, 1}},
         {{block_own, 1}, {block_byte, 1}}, 0, false},
        {"a reveal sub-step takes its pair, then the row gap", 158, 67, 10882,
         std::vector{op(Op::status_read)} + block_rows(200, 2, 60, 89), {{show_pc::kBlockRow, 1}},
         {{block_own, 1}, {block_byte, 200}}, 0, false},
        {"a block of another width after the palette is no zoom step", 158, 67, 10882,
         {op(Op::dac_data), op(Op::block, 16, 0)}, {{gap_figure(Op::dac_data, Op::block), 1}},
         {{block_own, 1}, {block_byte, 16}}, 0, false},
    };
    for (const Case& c : cases) {
        // Puts the case's name into every failure below.
        SCOPED_TRACE(c.name);
        show_pc::CostWalk walk(c.width, c.height, c.block_bytes);
        show_pc::Charge charge;
        for (const emu::Operation& o : c.ops) {
            // Each charge replaces the one before, but the walk must see every operation, because
            // it tells a case by what came earlier: a block 15 wide is a zoom step after dac_data,
            // and a later row after its own first row.
            charge = walk.next(o);
        }
        EXPECT_EQ(terms_of(charge.before), c.before) << describe(terms_of(charge.before));
        EXPECT_EQ(terms_of(charge.own), c.own) << describe(terms_of(charge.own));
        EXPECT_EQ(charge.later_rows, c.later_rows);
        EXPECT_EQ(charge.charged_with_first, c.charged_with_first);
    }
}

// Every figure belongs to the one family that the walk fits it with, and a
// family holds the figures that one stretch of code takes together.
TEST(CostWalk, FamiliesHoldTheFiguresThatAreTakenTogether) {
    EXPECT_EQ(show_pc::family_members(show_pc::kZoomAfterBlock).size(), 8u);
    // The members are compared as a list, so their order counts too.
    EXPECT_EQ(show_pc::family_members(own_figure(Routine::rt_calloc)),
              (std::vector<Figure>{own_figure(Routine::rt_calloc), own_per_byte_figure(Routine::rt_calloc),
                                   show_pc::kAllocateBlockInUse, show_pc::kAllocateFirst}));
    // The gap of a pair is a family of its own, as no other figure is taken with it.
    EXPECT_EQ(show_pc::family_members(gap_figure(Op::rand, Op::rand)),
              (std::vector<Figure>{gap_figure(Op::rand, Op::rand)}));
    // Shows that the families divide the figures up. A family is counted once, at the figure that
    // stands for it, the one that is its own family. A figure missing from its family's list would
    // make the sum too small, one listed in two families too large.
    size_t members = 0;
    for (Figure f = 0; f < show_pc::kFigures; ++f) {
        if (show_pc::family_of(f) == f) {
            members += show_pc::family_members(f).size();
        }
        // Asking twice gives the same answer, so the figure that stands for a family belongs to
        // that family itself.
        EXPECT_EQ(show_pc::family_of(show_pc::family_of(f)), show_pc::family_of(f)) << show_pc::figure_name(f);
    }
    EXPECT_EQ(members, size_t{show_pc::kFigures});
}

// A table of the test's own, in whole and half cycles.
show_pc::CostTable table(const std::map<Figure, double>& cycles) {
    // Figures not listed stay at a value of 0 and a count of 0. For most that means they cost
    // nothing, but ShowCosts charges a pair with a count of 0 at kOtherGap, so a test must list
    // each pair that it wants at another cost.
    show_pc::CostTable t{};
    for (const auto& [figure, value] : cycles) {
        // The count of 1 marks the figure as measured, even at a value of 0. Half a cycle is a
        // whole number of units, so the cast loses nothing.
        t.figures[figure] = show_pc::FigureValue{static_cast<int64_t>(value * show_pc::kCycle), 1, true};
    }
    return t;
}

// The profile is passed by reference because the walk's state and the carried fraction must last
// from one operation to the next. The 1000 is the machine's speed, which this profile does not
// use.
std::vector<uint64_t> charges(show_pc::ShowCosts& costs, const std::vector<emu::Operation>& ops) {
    std::vector<uint64_t> out;
    for (const emu::Operation& o : ops) {
        out.push_back(costs.cycles(o, 1000));
    }
    return out;
}

// The exact costs come to 100 + 2.5 + 4 x 9.5 = 140.5 cycles and the charges to 140, with the last
// half still carried. Rounding each charge down by itself would give 138.
TEST(ShowCosts, ChargesWholeCyclesAndCarriesTheFraction) {
    const show_pc::CostTable t = table({{show_pc::kStart, 100},
                                        {gap_figure(Op::bios, Op::dac_index), 0.5},
                                        {gap_figure(Op::dac_index, Op::dac_index), 7.5},
                                        {own_figure(Routine::port_out), 2}});
    show_pc::ShowCosts costs(158, 67, 10882, t);
    const std::vector<uint64_t> got =
        charges(costs, {op(Op::bios), op(Op::dac_index), op(Op::dac_index), op(Op::dac_index),
                        op(Op::dac_index), op(Op::dac_index)});
    // 100; 2.5 -> 2 (0.5 on); 9.5 + 0.5 -> 10; 9.5 -> 9 (0.5 on); 10; 9.
    EXPECT_EQ(got, (std::vector<uint64_t>{100, 2, 10, 9, 10, 9}));
}

TEST(ShowCosts, APairTheRunsNeverMadeCostsTheTypicalGap) {
    // The pair from bios to rand is listed at 0 on purpose: left out, it would cost kOtherGap like
    // the pair after it, and the second charge would be 26 instead of 6.
    const show_pc::CostTable t = table({{own_figure(Routine::rt_rand), 6}, {gap_figure(Op::bios, Op::rand), 0}});
    show_pc::ShowCosts costs(158, 67, 10882, t);
    // The start-up (0 here), then bios -> rand, measured at 0 (a table
    // entry of 0 that was counted is 0), then rand -> rand, never counted.
    EXPECT_EQ(charges(costs, {op(Op::bios), op(Op::rand), op(Op::rand)}),
              (std::vector<uint64_t>{0, 6, show_pc::kOtherGap + 6u}));
}

TEST(ShowCosts, AZoomStepIsChargedWithItsFirstRow) {
    const show_pc::CostTable t = table({{show_pc::kZoomAfterPalette, 100},
                                        {show_pc::kZoomMapEntry, 2},
                                        {show_pc::kZoomColumn, 3},
                                        {show_pc::kZoomRow, 5},
                                        {show_pc::kZoomPixel, 1},
                                        {show_pc::kBlockRow, 4},
                                        {own_figure(Routine::far_write_block), 10},
                                        {own_per_byte_figure(Routine::far_write_block), 1},
                                        {gap_figure(Op::block, Op::bios), 7}});
    // The operation below is not checked. It takes the start-up charge and leaves the walk just
    // after the palette, so that the block 15 wide which follows is read as the first zoom step.
    show_pc::ShowCosts costs(158, 67, 10882, t);
    (void)costs.cycles(op(Op::dac_data), 1000);
    const std::vector<uint64_t> got =
        charges(costs, block_rows(15, 6, 153, 0) + std::vector{op(Op::bios)});
    // The step: 100 + 2 x (158 + 67) + 3 x 15 + 5 x 6 + 15 x 6, its first
    // block 10 + 15, and five rows of 4 + 10 + 15.
    const uint64_t step = 100 + 450 + 45 + 30 + 90 + 25 + 5 * 29;
    // The step comes to 885 cycles, all on its first row, and the five rows after it cost 0. The 7
    // is the pair from block to bios alone, since the table gives the code of bios itself no cost;
    // it also shows that the free rows still count as the operation before.
    EXPECT_EQ(got, (std::vector<uint64_t>{step, 0, 0, 0, 0, 0, 7}));
}

}  // namespace
