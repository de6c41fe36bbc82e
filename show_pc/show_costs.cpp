#include "show_pc/show_costs.h"

#include "assets/advert_data.h"

namespace show_pc {

using emu::Op;

namespace {

// The show's code between two operations, in cycles: the most common or the
// mean gap between the return of one operation and the entry of the next,
// over a 40-second show at 3000 cycles per millisecond, kept exact where the
// code takes one path and averaged where it takes several (a rocket's turn,
// a burst's pixels). Pairs that the show never makes cost kOtherGap.
struct Gap {
    Op before;
    Op next;
    uint16_t cycles;
};

constexpr uint16_t kOtherGap = 20;

constexpr Gap kGaps[] = {
    // Start-up: the start-up code and main up to the display check; the
    // picture buffers (the copy of the logo into the first is below).
    {Op::start, Op::bios, 1753},
    {Op::bios, Op::allocate, 23},
    {Op::allocate, Op::bios, 29},
    // The palette: one index and three levels a colour.
    {Op::bios, Op::dac_index, 26},
    {Op::dac_index, Op::dac_data, 5},
    {Op::dac_data, Op::dac_data, 8},  // 5 and 10 in turn
    {Op::dac_data, Op::dac_index, 25},
    // The reveal: the ROM font, the seven lines rendered (a glyph row
    // read from the font a step), then each sub-step's block and the
    // retrace wait's polls.
    {Op::block, Op::bios, 45},
    {Op::bios, Op::strlen, 25},
    {Op::strlen, Op::allocate, 7},
    {Op::allocate, Op::memory_read, 46},
    {Op::memory_read, Op::memory_read, 98},
    {Op::memory_read, Op::strlen, 131},
    {Op::memory_read, Op::block, 153},
    {Op::block, Op::status_read, 17},
    {Op::status_read, Op::status_read, 5},
    {Op::status_read, Op::block, 43},
    // Between the reveal and the fireworks: the buffers released.
    {Op::status_read, Op::release, 20},
    {Op::release, Op::release, 6},
    {Op::release, Op::rand, 21},
    // The fireworks: a pass is the keyboard check, one rocket's turn and
    // the flash; a turn that only counts down costs the first gap below.
    {Op::input_status, Op::input_status, 60},
    {Op::input_status, Op::status_read, 56},
    {Op::status_read, Op::input_status, 14},
    {Op::status_read, Op::dac_index, 24},
    {Op::dac_data, Op::input_status, 11},
    {Op::input_status, Op::screen_read, 54},
    {Op::screen_read, Op::screen_write, 16},
    {Op::screen_write, Op::screen_read, 32},
    {Op::screen_read, Op::screen_read, 44},
    {Op::screen_write, Op::status_read, 36},
    {Op::screen_read, Op::status_read, 53},
    {Op::screen_write, Op::input_status, 40},
    {Op::screen_read, Op::input_status, 55},
    {Op::input_status, Op::rand, 73},
    {Op::rand, Op::rand, 10},
    {Op::rand, Op::status_read, 45},
    {Op::rand, Op::input_status, 48},
    {Op::screen_write, Op::rand, 81},
    {Op::screen_read, Op::rand, 92},
    {Op::input_status, Op::read_char, 7},
    {Op::read_char, Op::bios, 24},
    // The out-of-memory messages.
    {Op::allocate, Op::print, 8},
    {Op::print, Op::exit, 2},
};

struct GapTable {
    uint16_t cycles[emu::kOps][emu::kOps];
    constexpr GapTable() : cycles() {
        for (auto& row : cycles) {
            for (auto& gap : row) {
                gap = kOtherGap;
            }
        }
        for (const Gap& gap : kGaps) {
            cycles[static_cast<int>(gap.before)][static_cast<int>(gap.next)] = gap.cycles;
        }
    }
};

constexpr GapTable kGapTable;

// A zoom step: two scale maps over the logo's columns and rows (ten
// cycles a source entry, two a destination entry), the scaling (sixteen
// cycles a row, twelve a pixel) and the copy. The emulated PC sees only
// the copy, a block that starts right after the palette or after another
// block: the step's maps and scaling, and the copy of all its rows, are
// charged before its first row, so that the whole step appears at once
// when it is done, as on a PC, where the scaling comes first and the rows
// follow in one quick copy. (The last step, at 100 %, builds its maps
// 1,599 cycles faster than this.)
constexpr uint32_t kZoomStepAfterBlock = 2463;
constexpr uint32_t kZoomStepAfterPalette = 2445;
constexpr uint32_t kZoomColumn = 2;
constexpr uint32_t kScaledRow = 16;
constexpr uint32_t kScaledPixel = 12;
constexpr uint32_t kBlockRowGap = 12;  // put_block's loop from row to row
constexpr uint32_t kBlockRow = 15;     // the platform's block move, and a cycle a byte

// The start-up moves the data block from the end of the program's file to
// its place above the stack: rep movsb, a cycle a byte, and 19 cycles of
// set-up around it (measured on ADVERT.COM counted as DOSBox counts, at
// 1000, 3000 and 10000 cycles per millisecond, as the difference its block
// of 10,882 bytes makes to the start).
constexpr uint32_t kDataMoveSetUp = 19;

// main copies the logo into the first buffer, 9 cycles a byte, before it
// asks for the second.
constexpr uint32_t kCopyStart = 12;
constexpr uint32_t kCopyByte = 9;

}  // namespace

ShowCosts::ShowCosts(uint16_t logo_width, uint16_t logo_height, uint32_t data_block_bytes)
    : data_block_(data_block_bytes) {
    // The zoom's percentages and sizes as the show works them out.
    for (uint32_t percent = 10; percent <= 100; percent += 5) {
        const auto width = static_cast<uint16_t>(static_cast<uint16_t>(logo_width * percent) / 100u);
        const auto height =
            static_cast<uint16_t>(static_cast<uint16_t>(logo_height * percent) / 100u);
        if (width >= 1 && height >= 1) {
            zoom_steps_.push_back({width, height});
        }
    }
}

bool ShowCosts::next_row(const emu::Operation& o) const {
    return o.op == Op::block && last_ == Op::block && o.size == block_size_ &&
           o.offset == static_cast<uint16_t>(block_offset_ + 320);
}

uint64_t ShowCosts::code_before(const emu::Operation& o) {
    const Op before = last_;
    if (o.op == Op::block) {
        const bool continues = next_row(o);
        block_offset_ = o.offset;
        block_size_ = o.size;
        if (continues) {
            return kBlockRowGap + (scaled_block_ ? kScaledRow + kScaledPixel * o.size : 0);
        }
        scaled_block_ = before == Op::block || before == Op::dac_data;
        if (scaled_block_) {
            // The step whose width this is (the next one, in the show's
            // order), and so its rows.
            uint32_t rows = 1;
            for (size_t k = next_step_; k < zoom_steps_.size(); ++k) {
                if (zoom_steps_[k].width == o.size) {
                    rows = zoom_steps_[k].height;
                    next_step_ = k + 1;
                    break;
                }
            }
            prepaid_rows_ = rows - 1;
            const uint32_t step = before == Op::block ? kZoomStepAfterBlock : kZoomStepAfterPalette;
            const uint64_t row = kScaledRow + kScaledPixel * uint64_t{o.size};
            const uint64_t later_rows = (rows - 1) * (kBlockRowGap + row + kBlockRow + o.size);
            return step + kZoomColumn * o.size + row + later_rows;
        }
    }
    if (o.op == Op::allocate && before == Op::allocate) {
        return kCopyStart + static_cast<uint64_t>(kCopyByte) * last_allocation_;
    }
    const uint64_t gap = kGapTable.cycles[static_cast<int>(before)][static_cast<int>(o.op)];
    if (before == Op::start && data_block_ != 0) {
        return gap + kDataMoveSetUp + data_block_;
    }
    return gap;
}

uint64_t ShowCosts::cycles(const emu::Operation& o, uint32_t cycles_per_ms) {
    // The rows of a zoom step after its first were charged with it.
    if (prepaid_rows_ > 0) {
        if (next_row(o)) {
            --prepaid_rows_;
            block_offset_ = o.offset;
            return 0;
        }
        prepaid_rows_ = 0;
    }
    uint64_t total = code_before(o);
    last_ = o.op;
    // Each operation's own code: the platform function and its instruction;
    // the machine adds the hardware's or the service's share.
    switch (o.op) {
        case Op::start:
            break;
        case Op::bios:
            total += 56;
            break;
        case Op::status_read:
        case Op::port_read:
            total += 6;
            break;
        case Op::dac_index:
        case Op::dac_data:
        case Op::port_write:
            total += 7;
            break;
        case Op::screen_read:
        case Op::memory_read:
            total += 10;
            break;
        case Op::screen_write:
        case Op::memory_write:
            total += 11;
            break;
        case Op::block:
            total += kBlockRow + static_cast<uint64_t>(o.size);  // rep movsb: a cycle a byte
            break;
        case Op::input_status:
        case Op::read_char:
            total += 3;
            break;
        case Op::allocate:
            // The first fit, then zero-filling at six cycles a byte.
            total += 100 + 6ull * o.size;
            last_allocation_ = o.size;
            break;
        case Op::release:
            total += 19;
            break;
        case Op::print:
            // The show's messages are one line each: the text and then CR LF
            // through two DOS calls, and 9 cycles a character.
            total += 69 + 9ull * o.size +
                     2 * (3 + emu::dosbox::service_cycles(0x21, 0, cycles_per_ms));
            break;
        case Op::exit:
            total += 3 + emu::dosbox::service_cycles(0x21, 0, cycles_per_ms);
            break;
        case Op::strlen:
            total += 9 + 5ull * o.size;
            break;
        case Op::rand:
            total += 6;
            break;
    }
    return total;
}

std::unique_ptr<emu::ProgramCosts> show_costs(const std::vector<uint8_t>& block) {
    uint16_t width = 0;
    uint16_t height = 0;
    if (block.size() >= advert::kBlockLogoOffset) {
        width = advert::read16(&block[advert::kBlockWidthOffset]);
        height = advert::read16(&block[advert::kBlockHeightOffset]);
    }
    return std::make_unique<ShowCosts>(width, height, static_cast<uint32_t>(block.size()));
}

}  // namespace show_pc
