// The platform interface on the emulated PC: every call goes to the machine
// that the running program was started on.
#include "emu/program.h"
#include "platform/platform.h"

namespace platform {

using emu::current_machine;

// The machine is looked up on each call, so a call made outside run_program throws
// std::logic_error. The BIOS's answers come back in regs.
void bios_video(BiosRegs& regs) { current_machine().bios_video(regs); }
uint8_t port_in(uint16_t port) { return current_machine().port_in(port); }
void port_out(uint16_t port, uint8_t value) { current_machine().port_out(port, value); }
uint8_t far_read(uint16_t segment, uint16_t offset) {
    return current_machine().far_read(segment, offset);
}
void far_write(uint16_t segment, uint16_t offset, uint8_t value) {
    current_machine().far_write(segment, offset, value);
}
void far_write_block(uint16_t segment, uint16_t offset, const uint8_t* source, uint16_t count) {
    current_machine().far_write_block(segment, offset, source, count);
}
const uint8_t* program_data() { return current_machine().program_data(); }
uint8_t dos_input_status() { return current_machine().dos_input_status(); }
uint8_t dos_read_char() { return current_machine().dos_read_char(); }
// Null comes back for a zero product or when the heap's capacity would be passed. The block must
// go back through rt_free while the same machine is current, because release searches that
// machine's own table.
void* rt_calloc(uint16_t count, uint16_t size) { return current_machine().allocate(count, size); }
void rt_free(void* block) { current_machine().release(block); }
void rt_print(const char* text) { current_machine().print(text); }
// Does not return: Machine::exit throws ProgramExit, which unwinds the program up to run_program,
// so a catch-all handler on the way would keep the program running.
void rt_exit(uint8_t status) { current_machine().exit(status); }
uint16_t rt_strlen(const char* text) { return current_machine().string_length(text); }
int16_t rt_rand() { return current_machine().next_random(); }

}  // namespace platform
