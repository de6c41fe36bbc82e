// A recording stand-in for the platform interface: the show's unchanged
// sources linked against a small PC that logs every call in order, so that
// tests can read a run as a trace of BIOS calls, port accesses, frame-buffer
// writes, console calls and runtime calls.
#ifndef ADVERT_TESTS_TRACE_RECORDING_PC_H
#define ADVERT_TESTS_TRACE_RECORDING_PC_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace trace {

enum class Op {
    int10,
    port_in,
    port_out,
    far_read,
    far_write,
    far_block,
    dos_status,
    dos_read,
    alloc,
    release,
    print,
    exit,
    strlen,
    rand,
};

struct Event {
    explicit Event(Op o) : op(o) {}
    Op op;
    platform::BiosRegs in{};   // int10: the registers passed
    platform::BiosRegs out{};  // int10: the registers returned
    uint16_t segment = 0;      // far accesses; port number for port accesses
    uint16_t offset = 0;
    uint16_t value = 0;        // a byte read or written, a result, a count
    uint16_t count = 0;        // alloc: element count; far_block: bytes
    uint16_t size = 0;         // alloc: element size
    const void* block = nullptr;  // alloc's result, release's argument
    std::vector<uint8_t> bytes;   // far_block: the bytes written
    std::string text;             // print and strlen
};

struct Config {
    // What interrupt 10h, AX = 1A00h, leaves in AL and BL.
    uint8_t display_al = 0x1A;
    uint8_t display_bl = 0x08;
    // Port 3DAh: the byte returned by the n-th read (from 0). By default
    // every read finds the vertical retrace in progress.
    std::function<uint8_t(uint64_t)> status_port = [](uint64_t) { return uint8_t{0x08}; };
    // Function 0Bh answers "nothing waiting" this many times, then FFh.
    uint64_t key_after_checks = 0;
    // Draws: scripted values first, then the C standard's generator.
    std::vector<int16_t> draws;
    // Bytes the heap can hand out.
    uint32_t heap_capacity = 65536;
    // Glyph c, row r of the 8x16 font that font 6 addresses.
    std::function<uint8_t(int c, int r)> glyph = [](int c, int r) {
        return static_cast<uint8_t>(((r + 1) * 15 + c) | 1);
    };
    // Log far reads and single writes (the fireworks make many).
    bool log_pixels = true;
    // The program's data block; empty for the advert compiled in.
    std::vector<uint8_t> data;
};

struct Exit {
    uint8_t status;
};

constexpr uint16_t kFontSegment = 0x2345;  // not the ROM's: what the BIOS says counts
constexpr uint16_t kFontOffset = 0x0110;

class RecordingPc {
public:
    explicit RecordingPc(Config config = Config());
    ~RecordingPc();
    RecordingPc(const RecordingPc&) = delete;
    RecordingPc& operator=(const RecordingPc&) = delete;

    // Runs body as the program; returns its result or the exit status.
    int run(const std::function<int()>& body);
    // Runs the whole show from its start.
    int run_show();

    const std::vector<Event>& log() const { return log_; }
    void clear_log() { log_.clear(); }
    const std::string& printed() const { return printed_; }
    uint8_t mode() const { return mode_; }
    size_t live_blocks() const { return live_.size(); }
    uint8_t dac(int index, int component) const { return dac_[index][component]; }

    // The mode 13h screen.
    uint8_t pixel(int x, int y) const { return memory_[0xA0000 + y * 320 + x]; }
    void set_pixel(int x, int y, uint8_t colour) { memory_[0xA0000 + y * 320 + x] = colour; }
    std::vector<uint8_t> screen() const;

    // Called after every read of port 3DAh, with the byte read.
    std::function<void(RecordingPc&, uint8_t)> on_status_read;

    // --- the platform calls land here ---
    void bios_video(platform::BiosRegs& regs);
    uint8_t port_in(uint16_t port);
    void port_out(uint16_t port, uint8_t value);
    uint8_t far_read(uint16_t segment, uint16_t offset);
    void far_write(uint16_t segment, uint16_t offset, uint8_t value);
    void far_write_block(uint16_t segment, uint16_t offset, const uint8_t* source,
                         uint16_t count);
    uint8_t dos_input_status();
    uint8_t dos_read_char();
    const uint8_t* program_data() const;
    void* allocate(uint16_t count, uint16_t size);
    void release(void* block);
    void print(const char* text);
    [[noreturn]] void exit(uint8_t status);
    uint16_t string_length(const char* text);
    int16_t next_random();

private:
    static uint32_t linear(uint16_t segment, uint16_t offset) {
        return (static_cast<uint32_t>(segment) << 4) + offset;
    }

    Config config_;
    std::vector<uint8_t> memory_;
    std::vector<Event> log_;
    std::string printed_;
    uint8_t mode_ = 3;
    uint8_t dac_[256][3] = {};
    uint8_t dac_index_ = 0;
    int dac_phase_ = 0;
    uint64_t status_reads_ = 0;
    uint64_t status_checks_ = 0;
    size_t next_draw_ = 0;
    uint32_t rand_next_ = 1;
    uint32_t heap_used_ = 0;
    std::vector<std::pair<void*, uint32_t>> live_;
    RecordingPc* previous_;
};

// Counting helpers over a log.
size_t count(const std::vector<Event>& log, Op op);
bool is_status_read(const Event& e);

}  // namespace trace

#endif
