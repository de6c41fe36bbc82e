// What the show's time costs on the emulated PC, in cycles as DOSBox's
// normal core counts them: at `--speed N` a millisecond holds N cycles, as
// at DOSBox's `cycles=fixed N`.
//
// The emulated PC sees the program only through its operations (platform/
// platform.h), so each operation is charged the program's own code that
// led up to it since the previous operation, and then its own code and
// what the hardware or the service costs. All of these are measurements of
// ADVERT.COM, the same show built for DOS, run instruction by instruction on
// the emulated DOS PC with DOSBox's counting (dos/pc/dos_pc.h,
// count_instructions; bench/clock/dos_trace prints every operation with
// the cycles so far): the figures are the most common or the mean gap
// between the return of one operation and the entry of the next, over a
// 40-second show at 3000 cycles per millisecond. They are kept exact where
// the code takes one path and averaged where it takes several (a rocket's
// turn, a burst's pixels).
#ifndef ADVERT_EMU_COSTS_H
#define ADVERT_EMU_COSTS_H

#include <cstdint>

namespace emu {

// How DOSBox 0.74's normal core counts cycles, measured with CYCLES.COM
// (dos/probes/cycle_probe.cpp) in DOSBox 0.74-3, machine=svga_s3,
// core=normal, at cycles=fixed 1000, 3000 and 10000 (the outputs are kept in
// bench/clock/measured/): each figure below came out the same at all three
// speeds, or follows the speed as written.
namespace dosbox {

// Every instruction costs one cycle; a repeated string instruction (rep
// movsb, rep stosb) one a repetition, and none when CX is 0. A port access
// costs its instruction and a wait of about a microsecond for a read and
// three quarters of one for a write, in whole cycles:
inline uint32_t port_in_wait(uint32_t cycles_per_ms) { return cycles_per_ms / 1024; }
inline uint32_t port_out_wait(uint32_t cycles_per_ms) { return cycles_per_ms / 1365; }

// What a BIOS or DOS service costs beyond its INT instruction: interrupt
// 10h returns after 2 more; a mode set also spends the waits of the 708
// port writes that program the adapter, of which DOSBox charges at most
// 2,351 cycles (the waits stop counting once the millisecond's cycles run
// low); interrupt 21h costs 326 more.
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

}  // namespace dosbox

namespace cost {

// The default speed: cycles per millisecond, DOSBox's cycles=fixed 1000.
constexpr uint32_t kDefaultCyclesPerMs = 1000;

// While the program waits for a key inside function 07h, the clock moves on
// in steps of this size.
constexpr uint32_t kKeyWaitStep = 1000;

// The operations as the cost table tells them apart: a port by its number,
// a memory access by whether it reaches the screen.
enum class Op : uint8_t {
    start,  // the program's start, before its first operation
    bios,
    status_read,  // port 3DAh
    port_read,    // any other port
    dac_index,    // port 3C8h
    dac_data,     // port 3C9h
    port_write,   // any other port
    screen_read,
    memory_read,
    screen_write,
    memory_write,
    block,
    input_status,
    read_char,
    allocate,
    release,
    print,
    exit,
    strlen,
    rand,
};
constexpr int kOps = static_cast<int>(Op::rand) + 1;

// The cycles of one operation, with the show's code before it. It keeps
// what the cost of the next one depends on: the operation before, and the
// block being written.
class ShowClock {
public:
    // size: the bytes of a block, an allocation, a string or a text; the AX
    // register of a BIOS call. offset: where a block row goes.
    uint64_t cycles(Op op, uint32_t size, uint16_t offset, uint32_t cycles_per_ms);
    // The program's data block: its start-up moves it above the stack
    // before main runs, which the start charges.
    void set_data_block(uint32_t bytes) { data_block_ = bytes; }
    // Whether the last operation was a row of a zoom step's block, and
    // whether the given one would be the next row of that block.
    bool scaled_row() const { return last_ == Op::block && scaled_block_; }
    bool continues_scaled_block(Op op, uint32_t size, uint16_t offset) const {
        return scaled_row() && next_row(op, size, offset);
    }

private:
    uint64_t code_before(Op op, uint32_t size, uint16_t offset);
    bool next_row(Op op, uint32_t size, uint16_t offset) const {
        return op == Op::block && last_ == Op::block && size == block_size_ &&
               offset == static_cast<uint16_t>(block_offset_ + 320);
    }

    Op last_ = Op::start;
    uint16_t block_offset_ = 0;
    uint32_t block_size_ = 0;
    bool scaled_block_ = false;
    uint32_t last_allocation_ = 0;
    uint32_t data_block_ = 0;
};

}  // namespace cost
}  // namespace emu

#endif
