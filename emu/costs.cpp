/*
 * Picks the hardware's share of an operation's cost from the dosbox figures; operations that use
 * no port, BIOS or DOS service cost nothing here.
 */
#include "emu/costs.h"

namespace emu {

uint64_t hardware_cycles(const Operation& operation, uint32_t cycles_per_ms) {
    switch (operation.op) {
        case Op::bios:
            // For a BIOS call size holds AX, whose high byte 0 selects the dearer mode set.
            return dosbox::service_cycles(0x10, static_cast<uint16_t>(operation.size),
                                          cycles_per_ms);
        case Op::status_read:
        case Op::port_read:
            return dosbox::port_in_wait(cycles_per_ms);
        case Op::dac_index:
        case Op::dac_data:
        case Op::port_write:
            return dosbox::port_out_wait(cycles_per_ms);
        case Op::input_status:
        case Op::read_char:
            return dosbox::service_cycles(0x21, 0, cycles_per_ms);
        default:
            return 0;
    }
}

}  // namespace emu
