/*
 * Turns each operation into whole machine cycles from a table of fixed-point figures. The
 * constructor folds the table into arrays by operation kind, which the short path adds up
 * directly; operations that the walk treats specially have their charge built term by term. Both
 * paths carry the fraction on through whole_cycles, so the result depends on the operations
 * arriving in the order they were made.
 */
#include "show_pc/show_costs.h"

#include "assets/advert_data.h"

namespace show_pc {

ShowCosts::ShowCosts(uint16_t logo_width, uint16_t logo_height, uint32_t data_block_bytes,
                     const CostTable& table)
    : walk_(logo_width, logo_height, data_block_bytes) {
    for (Figure f = 0; f < kFigures; ++f) {
        const FigureValue& value = table.figures[f];
        // Figures below kStart are the pairs. The count tells a pair measured at 0, which stays 0,
        // from one never counted, which gets kOtherGap.
        const bool unmeasured_pair = f < kStart && value.times == 0;
        units_[f] = unmeasured_pair ? int64_t{kOtherGap} * kCycle : value.units;
    }
    for (int k = 0; k < emu::kOps; ++k) {
        const Routine routine = routine_of(static_cast<emu::Op>(k));
        own_units_[k] = units_[own_figure(routine)];
        byte_units_[k] = sized(routine) ? units_[own_per_byte_figure(routine)] : 0;
    }
}

int64_t ShowCosts::units(const Part& part) const {
    int64_t total = 0;
    for (uint8_t k = 0; k < part.count; ++k) {
        total += part.terms[k].times * units_[part.terms[k].figure];
    }
    return total;
}

uint64_t ShowCosts::cycles(const emu::Operation& o, uint32_t) {
    emu::Op before;
    if (walk_.next_plain(o, before)) {
        // The common case (a port, a pixel, a key check) from the tables,
        // without building its charge.
        const int k = static_cast<int>(o.op);
        return whole_cycles(fraction_ + own_units_[k] + byte_units_[k] * int64_t{o.size} +
                            units_[gap_figure(before, o.op)]);
    }
    return charged_cycles(o);
}

uint64_t ShowCosts::charged_cycles(const emu::Operation& o) {
    const Charge charge = walk_.next(o);
    // The step's first row has already paid for this one; the carried fraction stays untouched.
    if (charge.charged_with_first) {
        return 0;
    }
    int64_t total = fraction_ + units(charge.before) + units(charge.own);
    if (charge.later_rows > 0) {
        // The rows that follow the step's first: each its gap and its own
        // block of the same width.
        Part row;
        row.add(kBlockRow, 1);
        row.add(own_figure(Routine::far_write_block), 1);
        row.add(own_per_byte_figure(Routine::far_write_block), o.size);
        total += int64_t{charge.later_rows} * units(row);
    }
    return whole_cycles(total);
}

uint64_t ShowCosts::whole_cycles(int64_t total) {
    // A term's times can be negative, so a total could fall below zero, which the unsigned result
    // cannot hold.
    if (total < 0) {
        total = 0;
    }
    fraction_ = total % kCycle;
    return static_cast<uint64_t>(total / kCycle);
}

std::unique_ptr<emu::ProgramCosts> show_costs(const std::vector<uint8_t>& block) {
    uint16_t width = 0;
    uint16_t height = 0;
    // A block too short to hold the header leaves the logo at 0 x 0.
    if (block.size() >= advert::kBlockLogoOffset) {
        width = advert::read16(&block[advert::kBlockWidthOffset]);
        height = advert::read16(&block[advert::kBlockHeightOffset]);
    }
    return std::make_unique<ShowCosts>(width, height, static_cast<uint32_t>(block.size()));
}

}  // namespace show_pc
