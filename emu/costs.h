// What time the emulated PC's operations take, in cycles as DOSBox's normal
// core counts them: at `--speed N` a millisecond holds N cycles, as at
// DOSBox's `cycles=fixed N`.
//
// The PC charges the hardware's and the services' own share of each
// operation (dosbox:: below). What the program's own code costs around its
// operations belongs to the program: its host hands the machine a cost
// profile (ProgramCosts) with the program, and without one the PC charges
// the hardware's share alone.
#ifndef ADVERT_EMU_COSTS_H
#define ADVERT_EMU_COSTS_H

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace emu {

// How DOSBox 0.74's normal core counts cycles, measured with CYCLES.COM
// (tests/dos/probes/cycle_probe.cpp) in DOSBox 0.74-3, machine=svga_s3,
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

// The default speed: cycles per millisecond, DOSBox's cycles=fixed 1000.
constexpr uint32_t kDefaultCyclesPerMs = 1000;

// While the program waits for a key inside function 07h, the clock moves on
// in steps of this size.
constexpr uint32_t kKeyWaitStep = 1000;

// The operations of the platform interface as a cost profile tells them
// apart: a port by its number, a memory access by whether it reaches the
// screen.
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

struct Operation {
    Op op = Op::start;
    // The bytes of a block, an allocation, a string or a text; the AX
    // register of a BIOS call.
    uint32_t size = 0;
    uint16_t offset = 0;  // where a block goes
};

// The hardware's or the service's own share of an operation: a port's
// wait, a BIOS or DOS service beyond its INT instruction.
uint64_t hardware_cycles(const Operation& operation, uint32_t cycles_per_ms);

// What a program's own code costs around its operations: each operation is
// charged, before it takes effect, the program's code that led up to it
// since the previous operation and its own code in the platform function.
class ProgramCosts {
public:
    virtual ~ProgramCosts() = default;
    virtual uint64_t cycles(const Operation& operation, uint32_t cycles_per_ms) = 0;
};

// A machine makes its own profile from this at its start, for the program's
// data block (a profile may keep what its next figures depend on: the
// operation before, say).
using ProgramCostsMaker =
    std::function<std::unique_ptr<ProgramCosts>(const std::vector<uint8_t>& data)>;

}  // namespace emu

#endif
