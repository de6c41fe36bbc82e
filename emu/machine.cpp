/*
 * Carries out the emulated PC's memory, port, clock and display work over one byte array and a DAC
 * table. An access by the program first goes through operation, which charges its cycles and may
 * run the alarm, and only then reads or changes state, so time-dependent results belong to the
 * moment after the charge. No separate picture is kept: screen() builds one on request from
 * memory, the mode and the DAC.
 */
#include "emu/machine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "emu/bios_clock.h"
#include "emu/palettes.h"
#include "emu/video_rom.h"
#include "emu/vga_timing.h"

namespace emu {

namespace {
constexpr uint32_t kFrameBuffer = 0xA0000;
constexpr uint32_t kFrameBufferWindowEnd = 0xB0000;
// The window at A0000h spans 65,536 bytes but mode 13h shows 320 × 200 = 64,000; touching the
// 1,536 beyond them counts as a fault.
constexpr uint32_t kScreenBytes = 64000;
constexpr uint32_t kRomStart = 0xC0000;
}  // namespace

Machine::Machine(const MachineConfig& config) : config_(config), memory_(kMemorySize, 0) {
    // The speed is a divisor in the next step and in dots_of, so it must not be 0.
    if (config_.cycles_per_ms == 0) {
        config_.cycles_per_ms = 1;
    }
    // Rounding down means the quotient that dots_of estimates is never too large, so its loop need
    // only step upwards.
    reciprocal_ = UINT64_MAX / config_.cycles_per_ms;
    for (int op = 0; op < kOps; ++op) {
        // These entries assume size 0, which suits every operation but a BIOS call; operation()
        // works that one out each time from AX.
        hardware_[op] = hardware_cycles({static_cast<Op>(op), 0, 0}, config_.cycles_per_ms);
    }
    print_sink_ = [](std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    };
    if (config_.costs) {
        costs_ = config_.costs(config_.data);
    }
    install_video_rom();
    // The PC is found in 80 × 25 text mode at the DOS prompt.
    set_mode(3, true);
    const std::string prompt = "C:\\>" + config_.command;
    // Only the even bytes, the characters, are written; the limit of 80 keeps a long command on
    // the first row.
    for (size_t k = 0; k < prompt.size() && k < 80; ++k) {
        memory_[0xB8000 + 2 * k] = static_cast<uint8_t>(prompt[k]);
    }
}

// Frees the heap blocks that the program did not release itself.
Machine::~Machine() {
    for (auto& [block, size] : heap_blocks_) {
        (void)size;
        std::free(block);
    }
}

// --- clock ---

void Machine::advance(uint64_t dots) {
    const uint64_t target = now_ + dots;
    // One long step can run the alarm several times, whenever the handler's next moment still
    // falls within it.
    while (alarm_at_ <= target) {
        // An alarm set for a moment already past must not turn the clock back.
        now_ = std::max(now_, alarm_at_);
        // Cleared before the call, so that time spent inside the handler does not set off the same
        // alarm again.
        alarm_at_ = kNever;
        if (alarm_) {
            // The copy keeps the running handler alive if it replaces alarm_ through set_alarm.
            AlarmHandler handler = alarm_;
            alarm_at_ = handler(*this);
        }
    }
    now_ = target;
}

void Machine::idle_until(uint64_t dots) {
    if (dots > now_) {
        advance(dots - now_);
    }
}

void Machine::set_alarm(uint64_t at, AlarmHandler handler) {
    alarm_at_ = at;
    alarm_ = std::move(handler);
}

// --- memory ---

uint32_t Machine::linear(uint16_t segment, uint16_t offset) const {
    // Addresses wrap at 1 MiB: FFFF:0010 makes 100000h, which becomes 0.
    return ((static_cast<uint32_t>(segment) << 4) + offset) & (kMemorySize - 1);
}

// Only counts the fault, once a call however many bytes are out of place; the caller still makes
// the access.
void Machine::check_screen_access(uint32_t address, uint32_t count) {
    const uint32_t end = address + count;
    if (end <= kFrameBuffer || address >= kFrameBufferWindowEnd) {
        return;
    }
    if (mode_ != 0x13 || address < kFrameBuffer || end > kFrameBuffer + kScreenBytes) {
        ++screen_faults_;
    }
}

uint8_t Machine::far_read(uint16_t segment, uint16_t offset) {
    const uint32_t address = linear(segment, offset);
    const bool screen = address >= kFrameBuffer && address < kFrameBufferWindowEnd;
    operation(screen ? Op::screen_read : Op::memory_read);
    check_screen_access(address, 1);
    // Picks one byte of the count, lowest first: 46Dh gives bits 8 to 15. What is stored in
    // memory_ at these addresses is not read.
    if (address >= kBiosTicksAddress && address < kBiosTicksAddress + 4) {
        // The BIOS clock's tick count, kept from the virtual clock.
        return static_cast<uint8_t>(bios_tick_count(now_) >> (8 * (address - kBiosTicksAddress)));
    }
    return memory_[address];
}

void Machine::far_write(uint16_t segment, uint16_t offset, uint8_t value) {
    const uint32_t address = linear(segment, offset);
    const bool screen = address >= kFrameBuffer && address < kFrameBufferWindowEnd;
    operation(screen ? Op::screen_write : Op::memory_write);
    check_screen_access(address, 1);
    if (address >= kRomStart) {
        ++screen_faults_;  // ROM is not written
        return;
    }
    memory_[address] = value;
}

void Machine::far_write_block(uint16_t segment, uint16_t offset, const uint8_t* source,
                              uint16_t count) {
    operation(Op::block, count, offset);
    if (count == 0) {
        return;
    }
    const uint32_t address = linear(segment, offset);
    check_screen_access(address, count);
    // Offsets wrap within the segment, as a real-mode string move does.
    for (uint16_t k = 0; k < count; ++k) {
        const uint32_t at = linear(segment, static_cast<uint16_t>(offset + k));
        if (at >= kRomStart) {
            ++screen_faults_;
            // The rest of the block still goes on, since later offsets may wrap back to writable
            // memory.
            continue;
        }
        memory_[at] = source[k];
    }
}

// --- ports ---

uint8_t Machine::port_in(uint16_t port) {
    operation(port == 0x3DA ? Op::status_read : Op::port_read);
    switch (port) {
        case 0x3DA:
            return input_status_1(now_);
        case 0x3C9:
            return read_dac_data();
        case 0x3C8:
            return dac_write_index_;
        case 0x3C7:
            // Reads 3 while a colour is part way through its three bytes, in either direction, and
            // 0 between colours.
            return dac_read_phase_ == 0 && dac_write_phase_ == 0 ? 0 : 3;
        case 0x3C6:
            return pel_mask_;
        default:
            return 0xFF;
    }
}

void Machine::port_out(uint16_t port, uint8_t value) {
    operation(port == 0x3C8   ? Op::dac_index
              : port == 0x3C9 ? Op::dac_data
                              : Op::port_write);
    switch (port) {
        case 0x3C8:
            dac_write_index_ = value;
            // Choosing an index drops a colour left incomplete, so the next data byte is taken as
            // red.
            dac_write_phase_ = 0;
            break;
        case 0x3C7:
            dac_read_index_ = value;
            dac_read_phase_ = 0;
            break;
        case 0x3C9:
            write_dac_data(value);
            break;
        case 0x3C6:
            pel_mask_ = value;
            break;
        default:
            break;
    }
}

// Collects three levels and stores them together, so dac_ never holds a half-written colour.
void Machine::write_dac_data(uint8_t value) {
    dac_pending_[dac_write_phase_] = static_cast<uint8_t>(value & 0x3F);
    if (++dac_write_phase_ == 3) {
        // The index is saved because dac_write_index_ has moved on by the time the hook is told
        // which colour changed.
        const uint8_t index = dac_write_index_;
        std::memcpy(dac_[index], dac_pending_, 3);
        ++dac_writes_;
        dac_write_phase_ = 0;
        ++dac_write_index_;  // wraps from 255 to 0
        if (dac_write_hook_) {
            dac_write_hook_(*this, index);
        }
    }
}

uint8_t Machine::read_dac_data() {
    const uint8_t value = dac_[dac_read_index_][dac_read_phase_];
    if (++dac_read_phase_ == 3) {
        dac_read_phase_ = 0;
        ++dac_read_index_;
    }
    return value;
}

// --- display ---

Screen Machine::screen() const {
    Screen shot;
    shot.mode = mode_;
    std::memcpy(shot.palette, dac_, sizeof dac_);
    if (mode_ == 0x13) {
        shot.width = 320;
        shot.height = 200;
        shot.pixels.assign(memory_.begin() + kFrameBuffer,
                           memory_.begin() + kFrameBuffer + kScreenBytes);
        return shot;
    }
    // Text mode: 80 × 25 cells of the 8 × 16 font, 640 × 400 pixels, each
    // colour taken through the attribute controller's map.
    shot.width = 640;
    shot.height = 400;
    shot.pixels.assign(static_cast<size_t>(shot.width) * shot.height, 0);
    const uint8_t* font = &memory_[kVideoRomLinear + kFont8x16Offset];
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            // Each cell is a character byte and an attribute byte: row 1, column 2 is cell 82, at
            // B80A4h.
            const uint32_t cell = 0xB8000 + 2u * (row * 80 + column);
            const uint8_t code = memory_[cell];
            const uint8_t attribute = memory_[cell + 1];
            const uint8_t ink = kTextAttributeMap[attribute & 0x0F];
            // Bit 7 is left out of the background: attributes 1Eh and 9Eh both take ink 14 and
            // paper 1 from the map.
            const uint8_t paper = kTextAttributeMap[(attribute >> 4) & 0x07];
            for (int y = 0; y < 16; ++y) {
                const uint8_t bits = font[code * 16 + y];
                uint8_t* out = &shot.pixels[static_cast<size_t>(row * 16 + y) * 640 + column * 8];
                for (int x = 0; x < 8; ++x) {
                    // The highest bit of a font byte is the leftmost pixel.
                    out[x] = (bits & (0x80 >> x)) != 0 ? ink : paper;
                }
            }
        }
    }
    return shot;
}

}  // namespace emu
