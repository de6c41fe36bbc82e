// What the show's own code costs on the emulated PC: its cost profile,
// which the machine is handed with the program (emu/costs.h). Each
// operation is charged the show's code that led up to it since the
// previous operation and its own code in the platform function; the
// machine adds the hardware's share.
//
// The figures are ADVERT.COM's, the same show built for DOS, run
// instruction by instruction on the DOS PC (counting_pc/dos_pc.h) with DOSBox's
// counting: the build derives them from its counted runs whenever
// ADVERT.COM changes (tools/cost_derivation/), and reads the operations as the
// profile does (cost_model.h).
#ifndef ADVERT_SHOW_PC_SHOW_COSTS_H
#define ADVERT_SHOW_PC_SHOW_COSTS_H

#include <cstdint>
#include <memory>
#include <vector>

#include "emu/costs.h"
#include "show_pc/cost_model.h"

namespace show_pc {

// What a pair of operations that the counted runs never made costs between
// them: the typical gap of the show's code between two platform calls.
// Not measured on any one pair; the show makes no pair that its counted
// runs leave out (a test runs it at other speeds, with other adverts and
// with little memory to see).
constexpr uint16_t kOtherGap = 20;

class ShowCosts : public emu::ProgramCosts {
public:
    // For the show with a logo of this size and a data block of this many
    // bytes (its start-up moves the block into place before main runs).
    ShowCosts(uint16_t logo_width, uint16_t logo_height, uint32_t data_block_bytes,
              const CostTable& table = kShowCostTable);

    uint64_t cycles(const emu::Operation& operation, uint32_t cycles_per_ms) override;

    // What a stretch of code costs by the table, in 1/65536 of a cycle.
    int64_t units(const Part& part) const;

private:
    // The whole cycles of a charge with the fraction carried, which keeps
    // what is left.
    uint64_t whole_cycles(int64_t total);
    // An operation of the walk's own cases, from the charge it makes (apart
    // from the common case, whose frame stays small).
    [[gnu::noinline]] uint64_t charged_cycles(const emu::Operation& operation);

    CostWalk walk_;
    int64_t units_[kFigures];  // each figure's, a pair never counted at kOtherGap
    // For an operation of each kind: its own code, and a byte of it (0 for
    // one whose size costs nothing).
    int64_t own_units_[emu::kOps];
    int64_t byte_units_[emu::kOps];
    int64_t fraction_ = 0;  // of a cycle, carried to the next charge
};

// The profile for the show with a data block (by the block's logo size and
// its length).
std::unique_ptr<emu::ProgramCosts> show_costs(const std::vector<uint8_t>& block);

}  // namespace show_pc

#endif
