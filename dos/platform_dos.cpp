// The platform interface on a real PC under DOS: the BIOS video service,
// the VGA ports, far memory through segment registers and the DOS console,
// each one or a few instructions of inline assembly.
//
// The program runs with DS = SS = ES over its data segment (see
// startup.S), so every pointer of the show is an offset in that segment.
// Far memory is reached through FS, or through ES for a block move, which
// is put back at once: the compiler's own string instructions take ES = DS.
#include "platform/platform.h"

// The advert's data block, where the start-up has moved it (advert.ld).
extern "C" const uint8_t __advert_block[];

namespace platform {

const uint8_t* program_data() {
    return __advert_block;
}

void bios_video(BiosRegs& regs) {
    uint16_t ax = regs.ax;
    uint16_t bx = regs.bx;
    uint16_t cx = regs.cx;
    uint16_t dx = regs.dx;
    uint16_t bp = regs.bp;
    uint16_t es = regs.es;
    // BP and ES travel in SI and DI: the compiler may need BP as its frame
    // pointer and takes ES to be DS, so both are saved around the call.
    asm volatile(
        "pushl %%ebp\n\t"
        "pushw %%es\n\t"
        "movw %%di, %%es\n\t"
        "movw %%si, %%bp\n\t"
        "int $0x10\n\t"
        "movw %%bp, %%si\n\t"
        "movw %%es, %%di\n\t"
        "popw %%es\n\t"
        "popl %%ebp"
        : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+S"(bp), "+D"(es)
        :
        : "cc", "memory");
    regs.ax = ax;
    regs.bx = bx;
    regs.cx = cx;
    regs.dx = dx;
    regs.bp = bp;
    regs.es = es;
}

uint8_t port_in(uint16_t port) {
    uint8_t value;
    asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port) : "memory");
    return value;
}

void port_out(uint16_t port, uint8_t value) {
    asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port) : "memory");
}

uint8_t far_read(uint16_t segment, uint16_t offset) {
    uint8_t value;
    asm volatile(
        "movw %w1, %%fs\n\t"
        "movb %%fs:(%w2), %b0"
        : "=q"(value)
        : "r"(segment), "b"(offset)
        : "memory");
    return value;
}

void far_write(uint16_t segment, uint16_t offset, uint8_t value) {
    asm volatile(
        "movw %w0, %%fs\n\t"
        "movb %b2, %%fs:(%w1)"
        :
        : "r"(segment), "b"(offset), "q"(value)
        : "memory");
}

void far_write_block(uint16_t segment, uint16_t offset, const uint8_t* source,
                     uint16_t count) {
    // One string move with 16-bit addressing: DI wraps within the segment.
    uint16_t from = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(source));
    asm volatile(
        "pushw %%es\n\t"
        "movw %w3, %%es\n\t"
        "rep movsb\n\t"
        "popw %%es"
        : "+S"(from), "+D"(offset), "+c"(count)
        : "r"(segment)
        : "memory");
}

uint8_t dos_input_status() {
    uint16_t ax = 0x0B00;
    asm volatile("int $0x21" : "+a"(ax) : : "cc", "memory");
    return static_cast<uint8_t>(ax);
}

uint8_t dos_read_char() {
    uint16_t ax = 0x0700;
    asm volatile("int $0x21" : "+a"(ax) : : "cc", "memory");
    return static_cast<uint8_t>(ax);
}

}  // namespace platform
