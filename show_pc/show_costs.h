// What the show's own code costs on the emulated PC: its cost profile,
// which the machine is handed with the program (emu/costs.h). Each
// operation is charged the show's code that led up to it since the
// previous operation, by the pair of operations, and its own code in the
// platform function; the machine adds the hardware's share.
//
// The figures are ADVERT.COM's, the same show built for DOS, run
// instruction by instruction on the DOS PC (dos/pc/dos_pc.h) with DOSBox's
// counting (see show_costs.cpp for where each one comes from).
#ifndef ADVERT_SHOW_PC_SHOW_COSTS_H
#define ADVERT_SHOW_PC_SHOW_COSTS_H

#include <cstdint>
#include <memory>
#include <vector>

#include "emu/costs.h"

namespace show_pc {

class ShowCosts : public emu::ProgramCosts {
public:
    // For the show with a logo of this size and a data block of this many
    // bytes (its start-up moves the block into place before main runs).
    ShowCosts(uint16_t logo_width, uint16_t logo_height, uint32_t data_block_bytes);

    uint64_t cycles(const emu::Operation& operation, uint32_t cycles_per_ms) override;

private:
    uint64_t code_before(const emu::Operation& operation);
    bool next_row(const emu::Operation& operation) const;

    // The zoom's steps that draw something: the rows of each, in order.
    struct ZoomStep {
        uint16_t width;
        uint16_t height;
    };
    std::vector<ZoomStep> zoom_steps_;
    size_t next_step_ = 0;
    uint32_t prepaid_rows_ = 0;  // rows of a zoom step charged with its first

    emu::Op last_ = emu::Op::start;
    uint16_t block_offset_ = 0;
    uint32_t block_size_ = 0;
    bool scaled_block_ = false;
    uint32_t last_allocation_ = 0;
    uint32_t data_block_;
};

// The profile for the show with a data block (by the block's logo size and
// its length).
std::unique_ptr<emu::ProgramCosts> show_costs(const std::vector<uint8_t>& block);

}  // namespace show_pc

#endif
