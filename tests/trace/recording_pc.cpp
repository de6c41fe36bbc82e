/*
 * Answers the platform calls from a Config and a 1 MB memory image, appending events to a log as
 * it goes. The free functions at the end forward to the current RecordingPc: construction makes a
 * PC current and destruction restores the one before it, so PCs must be destroyed in reverse order
 * of construction. A program ends early through an Exit exception, thrown by exit and turned into
 * a status by run.
 */
#include "recording_pc.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "assets/advert_data.h"
#include "sequence/show_main.h"
#include "vga/display.h"

namespace trace {

namespace {
RecordingPc* g_current = nullptr;

RecordingPc& current() {
    if (g_current == nullptr) {
        throw std::logic_error("a platform call with no recording PC");
    }
    return *g_current;
}
}  // namespace

// previous_ takes g_current in the initialiser list, before the body overwrites it, which is what
// lets PCs nest.
RecordingPc::RecordingPc(Config config)
    : config_(std::move(config)), memory_(0x100000, 0), previous_(g_current) {
    // Glyph c, row r goes to byte c * 16 + r of the table, so row 2 of 'A' (65) is at 1042 from
    // its start.
    for (int c = 0; c < 256; ++c) {
        for (int r = 0; r < 16; ++r) {
            memory_[linear(kFontSegment, kFontOffset) + static_cast<uint32_t>(c * 16 + r)] =
                config_.glyph(c, r);
        }
    }
    g_current = this;
}

// Blocks the program still holds, as after an early exit, are freed here.
RecordingPc::~RecordingPc() {
    for (auto& block : live_) {
        std::free(block.first);
    }
    g_current = previous_;
}

// The mask keeps the low byte as the exit status: -1 becomes 255 and 256 becomes 0. Only Exit is
// caught, so a logic_error from a misused call still reaches the test.
int RecordingPc::run(const std::function<int()>& body) {
    try {
        return body() & 0xFF;
    } catch (const Exit& e) {
        return e.status;
    }
}

int RecordingPc::run_show() {
    return run([] {
        advert::reset_display_state();
        return advert::main();
    });
}

std::vector<uint8_t> RecordingPc::screen() const {
    return std::vector<uint8_t>(memory_.begin() + 0xA0000, memory_.begin() + 0xA0000 + 64000);
}

void RecordingPc::bios_video(platform::BiosRegs& regs) {
    // The registers are copied before and after handling, since regs is changed in place. A
    // function not handled below is still logged, with its registers unchanged.
    Event e{Op::int10};
    e.in = regs;
    const uint8_t function = static_cast<uint8_t>(regs.ax >> 8);
    const uint8_t sub = static_cast<uint8_t>(regs.ax);
    if (function == 0x00 && (sub == 0x13 || sub == 0x03)) {
        mode_ = sub;
        // Only mode 13h clears the frame; after a return to text mode, screen() still shows the
        // last picture.
        if (sub == 0x13) {
            std::memset(&memory_[0xA0000], 0, 64000);
        }
    } else if (regs.ax == 0x1A00) {
        // Only AL changes, and BL below: with the default Config, AX = 1A00h comes back as 1A1Ah.
        regs.ax = static_cast<uint16_t>((regs.ax & 0xFF00) | config_.display_al);
        regs.bx = static_cast<uint16_t>((regs.bx & 0xFF00) | config_.display_bl);
    } else if (regs.ax == 0x1130) {
        const uint8_t font = static_cast<uint8_t>(regs.bx >> 8);
        regs.es = kFontSegment;
        // Font 6 is the 8x16 table; other numbers get addresses of their own.
        regs.bp = static_cast<uint16_t>(font == 6 ? kFontOffset : 0x0100u * font);
    }
    e.out = regs;
    log_.push_back(std::move(e));
}

uint8_t RecordingPc::port_in(uint16_t port) {
    uint8_t value = 0xFF;
    if (port == 0x3DA) {
        value = config_.status_port(status_reads_++);
    }
    Event e{Op::port_in};
    e.segment = port;
    e.value = value;
    log_.push_back(std::move(e));
    // The hook runs after the event is logged and before the caller gets the byte, so it sees the
    // screen exactly as it stood at that read.
    if (port == 0x3DA && on_status_read) {
        on_status_read(*this, value);
    }
    return value;
}

void RecordingPc::port_out(uint16_t port, uint8_t value) {
    Event e{Op::port_out};
    e.segment = port;
    e.value = value;
    log_.push_back(std::move(e));
    // Selecting an index restarts at the first component. Every third data byte moves on to the
    // next colour, so index 5 followed by six bytes fills colours 5 and 6; after 255 the index
    // wraps to 0.
    if (port == 0x3C8) {
        dac_index_ = value;
        dac_phase_ = 0;
    } else if (port == 0x3C9) {
        dac_[dac_index_][dac_phase_] = value & 0x3F;
        if (++dac_phase_ == 3) {
            dac_phase_ = 0;
            ++dac_index_;
        }
    }
}

uint8_t RecordingPc::far_read(uint16_t segment, uint16_t offset) {
    const uint8_t value = memory_[linear(segment, offset)];
    // With log_pixels off, reads through segment A000h go unlogged but others, such as glyph
    // reads, stay in the log. far_write drops its event for every segment.
    if (config_.log_pixels || segment != 0xA000) {
        Event e{Op::far_read};
        e.segment = segment;
        e.offset = offset;
        e.value = value;
        log_.push_back(std::move(e));
    }
    return value;
}

void RecordingPc::far_write(uint16_t segment, uint16_t offset, uint8_t value) {
    if (config_.log_pixels) {
        Event e{Op::far_write};
        e.segment = segment;
        e.offset = offset;
        e.value = value;
        log_.push_back(std::move(e));
    }
    memory_[linear(segment, offset)] = value;
}

// Logged whatever log_pixels says. The event keeps its own copy of the bytes, so it stays valid
// when the caller reuses or frees source.
void RecordingPc::far_write_block(uint16_t segment, uint16_t offset, const uint8_t* source,
                                  uint16_t count) {
    Event e{Op::far_block};
    e.segment = segment;
    e.offset = offset;
    e.count = count;
    e.bytes.assign(source, source + count);
    log_.push_back(std::move(e));
    std::memcpy(&memory_[linear(segment, offset)], source, count);
}

uint8_t RecordingPc::dos_input_status() {
    // With key_after_checks at 2 the answers are 00h, 00h, then FFh for good; reading a character
    // does not clear the waiting key.
    const uint8_t value = status_checks_++ < config_.key_after_checks ? 0x00 : 0xFF;
    Event e{Op::dos_status};
    e.value = value;
    log_.push_back(std::move(e));
    return value;
}

uint8_t RecordingPc::dos_read_char() {
    Event e{Op::dos_read};
    e.value = ' ';
    log_.push_back(std::move(e));
    return ' ';
}

const uint8_t* RecordingPc::program_data() const {
    if (config_.data.empty()) {
        return reinterpret_cast<const uint8_t*>(&advert::default_advert);
    }
    return config_.data.data();
}

void* RecordingPc::allocate(uint16_t count, uint16_t size) {
    // The product is taken in 32 bits, so it cannot wrap at 64K. A request for zero bytes, or for
    // more than the capacity left, is logged with a null block and takes nothing from the heap.
    const uint32_t bytes = static_cast<uint32_t>(count) * size;
    void* block = nullptr;
    if (bytes != 0 && heap_used_ + bytes <= config_.heap_capacity) {
        block = std::calloc(bytes, 1);
        heap_used_ += bytes;
        live_.emplace_back(block, bytes);
    }
    Event e{Op::alloc};
    e.count = count;
    e.size = size;
    e.block = block;
    log_.push_back(std::move(e));
    return block;
}

// The event is logged before the lookup, so a failing release still shows in the log. A second
// release of the same block throws, because the first removed it from live_.
void RecordingPc::release(void* block) {
    Event e{Op::release};
    e.block = block;
    log_.push_back(std::move(e));
    for (auto it = live_.begin(); it != live_.end(); ++it) {
        if (it->first == block) {
            heap_used_ -= it->second;
            std::free(block);
            live_.erase(it);
            return;
        }
    }
    throw std::logic_error("release of a block the heap did not hand out");
}

void RecordingPc::print(const char* text) {
    Event e{Op::print};
    e.text = text;
    printed_ += text;
    log_.push_back(std::move(e));
}

void RecordingPc::exit(uint8_t status) {
    Event e{Op::exit};
    e.value = status;
    log_.push_back(std::move(e));
    // Throwing unwinds the program's frames back to run, so nothing after the call executes.
    throw Exit{status};
}

uint16_t RecordingPc::string_length(const char* text) {
    Event e{Op::strlen};
    e.text = text;
    e.value = static_cast<uint16_t>(std::strlen(text));
    log_.push_back(e);
    return e.value;
}

// The generator advances only once the scripted draws are used up, so its sequence is the same
// however many there were: from the seed of 1 its first value is 16838.
int16_t RecordingPc::next_random() {
    int16_t value;
    if (next_draw_ < config_.draws.size()) {
        value = config_.draws[next_draw_++];
    } else {
        rand_next_ = rand_next_ * 1103515245u + 12345u;
        value = static_cast<int16_t>((rand_next_ / 65536u) % 32768u);
    }
    Event e{Op::rand};
    e.value = static_cast<uint16_t>(value);
    log_.push_back(std::move(e));
    return value;
}

size_t count(const std::vector<Event>& log, Op op) {
    size_t n = 0;
    for (const Event& e : log) {
        n += e.op == op ? 1 : 0;
    }
    return n;
}

bool is_status_read(const Event& e) { return e.op == Op::port_in && e.segment == 0x3DA; }

}  // namespace trace

namespace platform {

using trace::current;

// Each forwarder looks up the current PC at the time of the call, so the same program code can run
// on one PC after another; with none alive it throws.
void bios_video(BiosRegs& regs) { current().bios_video(regs); }
uint8_t port_in(uint16_t port) { return current().port_in(port); }
void port_out(uint16_t port, uint8_t value) { current().port_out(port, value); }
uint8_t far_read(uint16_t segment, uint16_t offset) { return current().far_read(segment, offset); }
void far_write(uint16_t segment, uint16_t offset, uint8_t value) {
    current().far_write(segment, offset, value);
}
void far_write_block(uint16_t segment, uint16_t offset, const uint8_t* source, uint16_t count) {
    current().far_write_block(segment, offset, source, count);
}
uint8_t dos_input_status() { return current().dos_input_status(); }
uint8_t dos_read_char() { return current().dos_read_char(); }
const uint8_t* program_data() { return current().program_data(); }
void* rt_calloc(uint16_t count, uint16_t size) { return current().allocate(count, size); }
void rt_free(void* block) { current().release(block); }
void rt_print(const char* text) { current().print(text); }
void rt_exit(uint8_t status) { current().exit(status); }
uint16_t rt_strlen(const char* text) { return current().string_length(text); }
int16_t rt_rand() { return current().next_random(); }

}  // namespace platform
