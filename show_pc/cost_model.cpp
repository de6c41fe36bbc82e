/*
 * Splits the cost of the show's run into counted figures of the profile, one Charge for each
 * operation. CostWalk::next books the operation's own code under its routine, and the code since
 * the previous operation under the start-up, a block row, a zoom step, the logo copy or, failing
 * those, the pair of the two operations. It tells these apart by what it keeps of earlier
 * operations, so a fresh walk must be given the operations in the order the show makes them. The
 * free functions number, name and group the same figures.
 */
#include "show_pc/cost_model.h"

namespace show_pc {

using emu::Op;

const char* op_name(Op op) {
    switch (op) {
        case Op::start: return "start";
        case Op::bios: return "bios";
        case Op::status_read: return "status_read";
        case Op::port_read: return "port_read";
        case Op::dac_index: return "dac_index";
        case Op::dac_data: return "dac_data";
        case Op::port_write: return "port_write";
        case Op::screen_read: return "screen_read";
        case Op::memory_read: return "memory_read";
        case Op::screen_write: return "screen_write";
        case Op::memory_write: return "memory_write";
        case Op::block: return "block";
        case Op::input_status: return "input_status";
        case Op::read_char: return "read_char";
        case Op::allocate: return "allocate";
        case Op::release: return "release";
        case Op::print: return "print";
        case Op::exit: return "exit";
        case Op::strlen: return "strlen";
        case Op::rand: return "rand";
    }
    return "?";
}

// Operations that share a function share its own-code figures, while their gaps stay apart, since
// gap_figure goes by the operation. Op::start is what a walk holds before its first operation, and
// it shares bios_video with the fallback at the end.
Routine routine_of(Op op) {
    switch (op) {
        case Op::start:
        case Op::bios: return Routine::bios_video;
        case Op::status_read:
        case Op::port_read: return Routine::port_in;
        case Op::dac_index:
        case Op::dac_data:
        case Op::port_write: return Routine::port_out;
        case Op::screen_read:
        case Op::memory_read: return Routine::far_read;
        case Op::screen_write:
        case Op::memory_write: return Routine::far_write;
        case Op::block: return Routine::far_write_block;
        case Op::input_status: return Routine::dos_input_status;
        case Op::read_char: return Routine::dos_read_char;
        case Op::allocate: return Routine::rt_calloc;
        case Op::release: return Routine::rt_free;
        case Op::print: return Routine::rt_print;
        case Op::exit: return Routine::rt_exit;
        case Op::strlen: return Routine::rt_strlen;
        case Op::rand: return Routine::rt_rand;
    }
    return Routine::bios_video;
}

const char* routine_name(Routine routine) {
    switch (routine) {
#define ADVERT_ROUTINE_NAME(name, symbol, operation) \
    ADVERT_PLATFORM_IF_##operation(case Routine::name: return #name;)
        // The list expands to a case for each function that has an operation, by the same
        // selection that fills enum Routine, so the names and the enum cannot drift apart.
        ADVERT_PLATFORM_FUNCTIONS(ADVERT_ROUTINE_NAME)
#undef ADVERT_ROUTINE_NAME
    }
    return "?";
}

bool sized(Routine routine) {
    return routine == Routine::far_write_block || routine == Routine::rt_calloc ||
           routine == Routine::rt_print || routine == Routine::rt_strlen;
}

std::string figure_name(Figure figure) {
    if (figure < kStart) {
        // Undoes gap_figure: the quotient is the operation before and the remainder the one after.
        // This holds for numbers below kStart, which is kOps * kOps.
        return std::string("gap ") + op_name(static_cast<Op>(figure / kOps)) + " -> " +
               op_name(static_cast<Op>(figure % kOps));
    }
    switch (figure) {
        case kStart: return "start-up";
        case kStartPerByte: return "start-up, a byte of the data block";
        case kCopy: return "logo copy";
        case kCopyPerByte: return "logo copy, a byte";
        case kBlockRow: return "block row gap";
        case kZoomAfterBlock: return "zoom step after a block";
        case kZoomAfterPalette: return "zoom step after the palette";
        case kZoomMapEntry: return "zoom step, a source entry of its maps";
        case kZoomColumn: return "zoom step, a column";
        case kZoomRow: return "zoom step, a row";
        case kZoomPixel: return "zoom step, a pixel";
        case kZoomEqualMaps: return "100 % zoom step, its equal maps";
        case kZoomEqualMapEntry: return "100 % zoom step, a source entry of its maps";
        case kAllocateBlockInUse: return "rt_calloc own, a block in use";
        case kAllocateFirst: return "rt_calloc own, the first call";
        default: break;
    }
    if (figure >= kOwnFigures && figure < kAllocateBlockInUse) {
        // Own figures lie in pairs from kOwnFigures, the even offset for the fixed code and the
        // odd one for a byte: offset 5 is routine 2, a byte. The two extra rt_calloc figures
        // follow the last pair, hence the upper bound.
        const auto routine = static_cast<Routine>((figure - kOwnFigures) / 2);
        return std::string(routine_name(routine)) +
               ((figure - kOwnFigures) % 2 == 0 ? " own" : " own, a byte");
    }
    return "figure " + std::to_string(figure);
}

Figure family_of(Figure figure) {
    if (figure < kStart) {
        return figure;
    }
    switch (figure) {
        case kStart:
        case kStartPerByte: return kStart;
        case kCopy:
        case kCopyPerByte: return kCopy;
        case kBlockRow: return kBlockRow;
        case kAllocateBlockInUse:
        // These two lie past the pairs, so the rounding at the end would not bring them to
        // rt_calloc's first figure.
        case kAllocateFirst: return own_figure(Routine::rt_calloc);
        default: break;
    }
    if (figure >= kZoomAfterBlock && figure <= kZoomEqualMapEntry) {
        return kZoomAfterBlock;
    }
    // Rounds down to the even figure of a pair: offset 5 gives 5 / 2 * 2 = 4.
    return static_cast<Figure>(kOwnFigures + (figure - kOwnFigures) / 2 * 2);
}

// The members come in ascending order, the family's own number first. A figure that names no
// family, such as kCopyPerByte, gives an empty list.
std::vector<Figure> family_members(Figure family) {
    std::vector<Figure> members;
    for (Figure f = 0; f < kFigures; ++f) {
        if (family_of(f) == family) {
            members.push_back(f);
        }
    }
    return members;
}

uint64_t fnv1a(const uint8_t* bytes, size_t length) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (size_t k = 0; k < length; ++k) {
        // The xor comes before the multiplication, as FNV-1a has it, and the product wraps at 64
        // bits. With a length of 0 the starting value is the result.
        hash = (hash ^ bytes[k]) * 0x100000001B3ull;
    }
    return hash;
}

// Adds to the figure's term if there is one, so several zoom steps in one stretch sum up instead
// of filling the eight places. The times may be zero or negative.
void Part::add(Figure figure, int64_t times) {
    for (uint8_t k = 0; k < count; ++k) {
        if (terms[k].figure == figure) {
            terms[k].times += times;
            return;
        }
    }
    if (count < sizeof terms / sizeof terms[0]) {
        terms[count++] = Term{figure, times};
    }
}

CostWalk::CostWalk(uint16_t logo_width, uint16_t logo_height, uint32_t data_block_bytes)
    : logo_width_(logo_width), logo_height_(logo_height), data_block_(data_block_bytes) {
    // The zoom's percentages and sizes as the show works them out.
    for (uint32_t percent = 10; percent <= 100; percent += 5) {
        // The product is cut to 16 bits before the division, so 655 pixels is the largest side
        // that keeps its full size at 100 percent (65500). A side of 9 gives 90 / 100 = 0 at 10
        // percent, an empty step, and 1 at 15 percent.
        zoom_steps_.push_back(
            {static_cast<uint16_t>(static_cast<uint16_t>(logo_width * percent) / 100u),
             static_cast<uint16_t>(static_cast<uint16_t>(logo_height * percent) / 100u)});
    }
}

void CostWalk::add_zoom_step(Part& part, Figure after, const ZoomStep& step) const {
    const int64_t w = step.width;
    const int64_t h = step.height;
    part.add(after, 1);
    if (step.width == logo_width_ && step.height == logo_height_) {
        // A row's figure includes its destination entry in the map, which costs what a column's
        // does. Equal maps have no such entries, so the columns are taken off again: a height of
        // 50 adds 50 rows and -50 columns, leaving the row loop alone.
        part.add(kZoomColumn, -h);
        part.add(kZoomRow, h);
        part.add(kZoomPixel, w * h);
        part.add(kZoomEqualMaps, 1);
        part.add(kZoomEqualMapEntry, int64_t{logo_width_} + logo_height_);
    } else {
        part.add(kZoomMapEntry, int64_t{logo_width_} + logo_height_);
        part.add(kZoomColumn, w);
        part.add(kZoomRow, h);
        part.add(kZoomPixel, w * h);
    }
}

// Changes the charge and the walk only when it finds a step; on false the caller can still book
// the block as a plain gap.
bool CostWalk::zoom_step(Charge& charge, Op before, uint32_t width) {
    // The step whose width this is: the next one that draws, in the show's
    // order. The steps before it that drew nothing (a logo under 10
    // pixels) built their maps all the same.
    for (size_t k = next_step_; k < zoom_steps_.size(); ++k) {
        const ZoomStep& step = zoom_steps_[k];
        if (step.width != width || step.height == 0) {
            continue;
        }
        // Only the first step charged can follow the palette. For a 9 by 9 logo the first block is
        // 1 wide: the empty 10 percent step takes kZoomAfterPalette and the 15 percent step then
        // takes kZoomAfterBlock.
        Figure after = before == Op::block ? kZoomAfterBlock : kZoomAfterPalette;
        for (size_t empty = next_step_; empty < k; ++empty) {
            if (zoom_steps_[empty].width == 0 || zoom_steps_[empty].height == 0) {
                add_zoom_step(charge.before, after, zoom_steps_[empty]);
                after = kZoomAfterBlock;
            }
        }
        add_zoom_step(charge.before, after, step);
        next_step_ = k + 1;
        charge.later_rows = step.height - 1u;
        rows_left_ = charge.later_rows;
        return true;
    }
    return false;
}

Charge CostWalk::next(const emu::Operation& o) {
    Charge charge;
    const Op before = last_;

    const Routine routine = routine_of(o.op);
    charge.own.add(own_figure(routine), 1);
    if (sized(routine)) {
        charge.own.add(own_per_byte_figure(routine), o.size);
    }
    if (o.op == Op::allocate) {
        // The counters still exclude this allocation, so this is the number of blocks the first
        // fit has to pass. The comparison keeps the unsigned subtraction from wrapping.
        charge.own.add(kAllocateBlockInUse, allocations_ > releases_ ? allocations_ - releases_ : 0);
        charge.own.add(kAllocateFirst, allocations_ == 0 ? 1 : 0);
    }

    // The next row of the block before: put_block's loop.
    const bool row = o.op == Op::block && before == Op::block && o.size == block_size_ &&
                     o.offset == static_cast<uint16_t>(block_offset_ + 320);
    if (!row) {
        rows_left_ = 0;  // a zoom step's rows that did not come
    }
    if (before == Op::start && data_block_ > 0) {
        charge.before.add(kStart, 1);
        charge.before.add(kStartPerByte, data_block_);
    } else if (row) {
        // This test must precede the zoom's: a further row has the step's width too and could be
        // taken for the next step of equal width.
        charge.before.add(kBlockRow, 1);
        if (rows_left_ > 0) {
            --rows_left_;
            charge.charged_with_first = true;
        }
    } else if (o.op == Op::block && (before == Op::block || before == Op::dac_data) &&
               zoom_step(charge, before, o.size)) {
        // A zoom step's first row, after the palette or the step before.
    } else if (o.op == Op::allocate && before == Op::allocate) {
        charge.before.add(kCopy, 1);
        // last_allocation_ is still the size of the first buffer here, because the state is
        // updated only after the charge is made.
        charge.before.add(kCopyPerByte, last_allocation_);
    } else {
        charge.before.add(gap_figure(before, o.op), 1);
    }

    last_ = o.op;
    if (o.op == Op::block) {
        block_offset_ = o.offset;
        block_size_ = o.size;
    } else if (o.op == Op::allocate) {
        last_allocation_ = o.size;
        ++allocations_;
    } else if (o.op == Op::release) {
        ++releases_;
    }
    return charge;
}

}  // namespace show_pc
