// What each operation of the emulated PC costs, in cycles of the reference
// CPU. The show's own arithmetic is not counted on its own: each cost below
// takes in the show's work around that operation (the loop that feeds a
// block copy, the scaling that precedes it, the code of a fireworks pass
// around its keyboard check), so that the virtual clock follows the pace of
// the show on the PC it was made for.
#ifndef ADVERT_EMU_COSTS_H
#define ADVERT_EMU_COSTS_H

#include <cstdint>

namespace emu::cost {

// The default speed: cycles per millisecond of virtual time.
constexpr uint32_t kDefaultCyclesPerMs = 3000;

constexpr uint32_t kPort = 6;               // one IN or OUT on the ISA bus
constexpr uint32_t kFrameBufferByte = 40;   // one byte of the mode 13h screen
constexpr uint32_t kMemoryByte = 4;         // one byte elsewhere (the ROM font)
constexpr uint32_t kBiosCall = 400;         // an interrupt 10h service
constexpr uint32_t kModeSet = 150000;       // clearing video memory, loading the DAC
constexpr uint32_t kDosCall = 1100;         // an interrupt 21h console service ...
constexpr uint32_t kDosCallVariation = 200; // ... plus 0 to 199 cycles, see below
constexpr uint32_t kAllocate = 300;         // plus one cycle per byte zero-filled
constexpr uint32_t kRelease = 150;
constexpr uint32_t kPrint = 400;            // plus kPrintChar per character
constexpr uint32_t kPrintChar = 40;
constexpr uint32_t kStrlen = 20;            // plus one cycle per character
constexpr uint32_t kRand = 80;
constexpr uint32_t kExit = 500;
// While the program waits for a key inside function 07h, the clock moves on
// in steps of this size.
constexpr uint32_t kKeyWaitStep = 3000;

// A DOS console call does not take the same time twice: the timer tick,
// the keyboard controller and DOS's own bookkeeping vary it. The variation
// keeps the fireworks' passes from locking onto the 70 Hz refresh, which
// would let the flash's once-a-pass retrace test miss every retrace for
// seconds at a time at some speeds.

}  // namespace emu::cost

// How DOSBox 0.74's normal core counts cycles, measured with CYCLES.COM
// (dos/tests/cycle_probe.cpp) run in DOSBox 0.74-3, machine=svga_s3,
// core=normal, at cycles=fixed 1000, 3000 and 10000: each figure below came
// out the same at all three speeds (or follows the speed as written).
// At cycles=fixed N a millisecond of DOSBox's time holds N such cycles.
namespace emu::dosbox {

// Every instruction costs one cycle; a repeated string instruction (rep
// movsb, rep stosb) one a repetition and none at all when CX is 0. A port
// access costs its instruction and a wait of about a microsecond for a
// read, three quarters of one for a write, in whole cycles:
inline uint32_t port_in_wait(uint32_t cycles_per_ms) { return cycles_per_ms / 1024; }
inline uint32_t port_out_wait(uint32_t cycles_per_ms) { return cycles_per_ms / 1365; }

// What a BIOS or DOS service costs beyond its INT instruction: interrupt
// 10h returns after 2 more (its handler's own two instructions); a mode
// set also spends the waits of the ports it programs, 708 writes, of which
// DOSBox charges at most 2,351 cycles (the waits run out with the
// millisecond's cycles); interrupt 21h function 0Bh costs 326 more.
inline uint64_t service_cycles(uint8_t number, uint16_t ax, uint32_t cycles_per_ms) {
    if (number == 0x10) {
        if ((ax >> 8) == 0x00) {
            const uint64_t waits = 708ull * port_out_wait(cycles_per_ms);
            return 3 + (waits < 2351 ? waits : 2351);
        }
        return 2;
    }
    if (number == 0x21) {
        return 326;
    }
    return 0;
}

}  // namespace emu::dosbox

#endif
