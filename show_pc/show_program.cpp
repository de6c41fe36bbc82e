/*
 * Packs the show's entry, data block and cost profile into one machine configuration, and turns a
 * block's end time into a moment on the machine's clock.
 */
#include "show_pc/show_program.h"

#include "assets/advert_data.h"
#include "emu/bios_clock.h"
#include "sequence/show_main.h"
#include "show_pc/show_costs.h"
#include "vga/display.h"

namespace show_pc {

int show_entry() {
    // Without the reset, a second run in the same process would start with the display state the
    // first one left.
    advert::reset_display_state();
    return advert::main();
}

std::vector<uint8_t> default_advert_block() {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&advert::default_advert);
    return std::vector<uint8_t>(bytes, bytes + sizeof advert::default_advert);
}

std::optional<uint64_t> end_key_moment(const std::vector<uint8_t>& block) {
    // The length is checked first, since the end time is read straight from the block's bytes.
    if (block.size() < advert::kBlockBoardsOffset) {
        return std::nullopt;
    }
    const uint16_t seconds = advert::read16(&block[advert::kBlockEndOffset]);
    if (seconds == 0) {
        return std::nullopt;
    }
    return emu::tick_moment(emu::ticks_for_seconds(seconds));
}

emu::MachineConfig show_config() {
    return show_config(default_advert_block());
}

emu::MachineConfig show_config(std::vector<uint8_t> block) {
    emu::MachineConfig config;
    config.program = show_entry;
    config.data = std::move(block);
    config.costs = show_costs;
    config.command = "advert";
    return config;
}

}  // namespace show_pc
