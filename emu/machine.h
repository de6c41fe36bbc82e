// The emulated PC that the programs run on everywhere but DOS: 1 MiB of
// real-mode memory with the mode 13h frame buffer and a video BIOS ROM, a
// VGA DAC and status register, the BIOS video service, the DOS console over
// a keyboard buffer, the runtime library, and a virtual clock that every
// operation advances.
#ifndef ADVERT_EMU_MACHINE_H
#define ADVERT_EMU_MACHINE_H

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "emu/costs.h"
#include "emu/vga_timing.h"
#include "platform/platform.h"

namespace emu {

enum class Adapter { vga, ega };

// What the machine is and what it runs. The machine knows nothing of the
// program: its host hands it the entry, the data block that the program's
// platform call program_data() returns (the bytes are the program's; the
// machine neither reads nor checks them) and what the program's code costs.
struct MachineConfig {
    Adapter adapter = Adapter::vga;
    // The active display that a VGA BIOS reports in BL for function 1A00h:
    // 08h a colour display, 07h a monochrome one, 0Ch an MCGA colour one.
    uint8_t display_code = 0x08;
    uint32_t heap_capacity = 65536;  // bytes the runtime's heap can hand out
    uint32_t cycles_per_ms = kDefaultCyclesPerMs;
    std::function<int()> program;    // the entry that run() calls
    std::vector<uint8_t> data;       // the program's data block
    // The program's cost profile (emu/costs.h); without one only the
    // hardware's own share of each operation takes time.
    ProgramCostsMaker costs;
    // What was typed at the DOS prompt to start the program: the text
    // screen shows "C:\>" and this when the program begins.
    std::string command;
};

// What the display shows: colour indices and the DAC's 6-bit levels.
struct Screen {
    int width = 0;
    int height = 0;
    uint8_t mode = 0;
    std::vector<uint8_t> pixels;  // width × height indices, row-major
    uint8_t palette[256][3] = {};
};

// Thrown by the runtime's exit to end the program through its host.
struct ProgramExit {
    uint8_t status;
};

constexpr uint64_t kNever = UINT64_MAX;

class Machine {
public:
    explicit Machine(const MachineConfig& config = MachineConfig());
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const MachineConfig& config() const { return config_; }

    // --- virtual clock (in dots of the 25.175 MHz VGA clock) ---
    uint64_t now() const { return now_; }
    // Lets the given cycles of the CPU pass.
    void spend(uint64_t cycles) {
        cycles_spent_ += cycles;
        // The dots they make at this speed, the rest carried to the next.
        const uint64_t total = cycle_remainder_ + cycles * kDotsPerMs;
        const uint64_t dots = dots_of(total);
        cycle_remainder_ = total - dots * config_.cycles_per_ms;
        const uint64_t target = now_ + dots;
        if (target < alarm_at_) {
            now_ = target;
            return;
        }
        advance(dots);
    }
    // All the cycles spent so far.
    uint64_t cycles_spent() const { return cycles_spent_; }
    // Takes the program's cost profile away from the machine, which from
    // then on charges its operations the hardware's share alone. A host that
    // runs the program instruction by instruction does this: it charges the
    // profile at the program's own platform calls, or counts the program's
    // instructions instead.
    std::unique_ptr<ProgramCosts> take_program_costs() { return std::move(costs_); }
    // Lets virtual time pass, idle, until at least the given moment.
    void idle_until(uint64_t dots);

    // The alarm: when the clock reaches `at`, the handler is called (before
    // the operation that crosses that moment takes effect) and returns the
    // next moment it wants, or kNever.
    using AlarmHandler = std::function<uint64_t(Machine&)>;
    void set_alarm(uint64_t at, AlarmHandler handler);

    // --- keyboard ---
    // A key press arriving at the given moment: one character, or two (00h
    // and a scan code) for an extended key. The BIOS buffer holds 15 keys;
    // further presses are lost, as on a PC.
    void press_key(uint64_t at, uint8_t first, int second = -1);
    size_t keys_buffered() const;
    // Called when function 07h finds no key, not even a future one: the
    // host may press one (a window waits for the user here).
    void set_key_wait_handler(std::function<void(Machine&)> handler);

    // Called after each colour the DAC takes through port 3C9h.
    void set_dac_write_hook(std::function<void(Machine&, uint8_t index)> hook) {
        dac_write_hook_ = std::move(hook);
    }

    // --- standard output ---
    void set_print_sink(std::function<void(std::string_view)> sink);
    const std::string& printed() const { return printed_; }

    // --- the operations behind the platform interface ---
    void bios_video(platform::BiosRegs& regs);
    uint8_t port_in(uint16_t port);
    void port_out(uint16_t port, uint8_t value);
    uint8_t far_read(uint16_t segment, uint16_t offset);
    void far_write(uint16_t segment, uint16_t offset, uint8_t value);
    void far_write_block(uint16_t segment, uint16_t offset, const uint8_t* source,
                         uint16_t count);
    uint8_t dos_input_status();
    uint8_t dos_read_char();
    void* allocate(uint16_t count, uint16_t size);
    void release(void* block);
    void print(const char* text);
    [[noreturn]] void exit(uint8_t status);
    uint16_t string_length(const char* text);
    int16_t next_random();
    // The data block of the configuration; null when it has none.
    const uint8_t* program_data() const {
        return config_.data.empty() ? nullptr : config_.data.data();
    }

    // --- inspection ---
    uint8_t video_mode() const { return mode_; }
    const uint8_t (*dac() const)[3] { return dac_; }
    const uint8_t* memory() const { return memory_.data(); }
    Screen screen() const;
    // Frame-buffer accesses that left the visible screen (or came outside
    // mode 13h), and writes that hit the ROM: each is a fault of the program.
    uint64_t screen_faults() const { return screen_faults_; }
    size_t heap_in_use() const { return heap_in_use_; }
    size_t heap_blocks() const { return heap_blocks_.size(); }
    uint64_t dac_writes() const { return dac_writes_; }

    static constexpr uint32_t kMemorySize = 0x100000;

private:
    struct Key {
        uint64_t at;
        uint8_t bytes[2];
        uint8_t length;
    };

    void advance(uint64_t dots);
    // total / cycles_per_ms, exactly, by the reciprocal (an operation's
    // cost comes to this on every call; a division would cost more than the
    // rest of it).
    uint64_t dots_of(uint64_t total) const {
        __extension__ using Wide = unsigned __int128;
        uint64_t q = static_cast<uint64_t>((static_cast<Wide>(total) * reciprocal_) >> 64);
        while ((q + 1) * config_.cycles_per_ms <= total) {
            ++q;
        }
        return q;
    }
    // Charges an operation, before it takes effect: the program's code
    // (its profile) and the hardware's share.
    void operation(Op op, uint32_t size = 0, uint16_t offset = 0) {
        const Operation what{op, size, offset};
        uint64_t cycles = op == Op::bios ? hardware_cycles(what, config_.cycles_per_ms)
                                         : hardware_[static_cast<int>(op)];
        if (costs_) {
            cycles += costs_->cycles(what, config_.cycles_per_ms);
        }
        spend(cycles);
    }
    uint32_t linear(uint16_t segment, uint16_t offset) const;
    void check_screen_access(uint32_t address, uint32_t count);
    void install_video_rom();
    void set_mode(uint8_t mode, bool clear);
    void font_information(platform::BiosRegs& regs);
    void write_dac_data(uint8_t value);
    uint8_t read_dac_data();
    bool key_ready() const;

    MachineConfig config_;
    std::vector<uint8_t> memory_;

    uint64_t now_ = 0;
    uint64_t cycle_remainder_ = 0;
    uint64_t reciprocal_ = 0;  // floor((2^64 - 1) / cycles_per_ms)
    uint64_t hardware_[kOps] = {};  // each operation's hardware share at this speed
    uint64_t cycles_spent_ = 0;
    std::unique_ptr<ProgramCosts> costs_;
    uint64_t alarm_at_ = kNever;
    AlarmHandler alarm_;

    uint8_t mode_ = 3;
    uint8_t dac_[256][3] = {};
    uint8_t dac_write_index_ = 0;
    uint8_t dac_read_index_ = 0;
    uint8_t dac_write_phase_ = 0;
    uint8_t dac_read_phase_ = 0;
    uint8_t dac_pending_[3] = {};
    uint8_t pel_mask_ = 0xFF;
    uint64_t dac_writes_ = 0;
    std::function<void(Machine&, uint8_t)> dac_write_hook_;

    std::deque<Key> keys_;
    uint8_t pending_scan_code_ = 0;
    bool has_pending_scan_code_ = false;
    std::function<void(Machine&)> key_wait_;

    std::function<void(std::string_view)> print_sink_;
    std::string printed_;

    std::unordered_map<void*, size_t> heap_blocks_;
    size_t heap_in_use_ = 0;

    uint32_t rand_next_ = 1;
    uint64_t screen_faults_ = 0;
};

}  // namespace emu

#endif
