// The one interface between the show and the machine it runs on.
//
// The show (sequence/, vga/, effects/, assets/) reaches the hardware and the
// runtime library only through these functions. Each target supplies them:
// the emulated PC for the native, recording and web builds, and the real
// BIOS, ports and DOS for the 16-bit DOS build. They are plain functions over
// fixed-width integers so that the same show compiles freestanding, without
// a C++ library, exceptions or RTTI.
#ifndef ADVERT_PLATFORM_PLATFORM_H
#define ADVERT_PLATFORM_PLATFORM_H

#include <stdint.h>

namespace platform {

// The registers that the BIOS video service takes and returns.
struct BiosRegs {
    uint16_t ax;
    uint16_t bx;
    uint16_t cx;
    uint16_t dx;
    uint16_t bp;
    uint16_t es;
};

// Interrupt 10h: the BIOS video service. Registers in, registers out.
void bios_video(BiosRegs& regs);

// Port input and output, one byte.
uint8_t port_in(uint16_t port);
void port_out(uint16_t port, uint8_t value);

// Byte access to real-mode memory by segment and offset (the frame buffer at
// A000h, the font in the video BIOS). The block write stores n bytes at
// ascending offsets, as one block move.
uint8_t far_read(uint16_t segment, uint16_t offset);
void far_write(uint16_t segment, uint16_t offset, uint8_t value);
void far_write_block(uint16_t segment, uint16_t offset, const uint8_t* source,
                     uint16_t count);

// Interrupt 21h console: function 0Bh (input status: FFh when a character
// is waiting, 00h when not) and function 07h (read one character without
// echo, waiting for it).
uint8_t dos_input_status();
uint8_t dos_read_char();

// The data block that the program was loaded with (the advert's board list
// and logo): on DOS the one in the program's file, on the emulated PC the
// one its host handed the machine.
const uint8_t* program_data();

// The runtime library.
// Zero-filled allocation of count elements of size bytes; null when the heap
// cannot supply the block (or when count × size is 0).
void* rt_calloc(uint16_t count, uint16_t size);
void rt_free(void* block);
// Writes the text, up to its NUL, to standard output.
void rt_print(const char* text);
// Ends the program with the status; never returns.
[[noreturn]] void rt_exit(uint8_t status);
uint16_t rt_strlen(const char* text);
// The next number 0-32767 of the one fixed pseudo-random sequence.
int16_t rt_rand();

}  // namespace platform

#endif
