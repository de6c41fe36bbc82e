// PROBE.COM: a small helper that the DOSBox tests run around ADVERT.COM.
//   PROBE KEY     puts Enter into the BIOS keyboard buffer (int 16h, 05h)
//   PROBE STATE   prints the video mode and how many keys are waiting
//   PROBE TICKS   prints the BIOS clock's tick count (18.2 a second)
//   PROBE MEMORY  prints how many bytes of memory DOS gave this program
//   PROBE GRAPHICS switches to mode 13h and waits 20 ticks of the BIOS clock
//                 (1.1 s): a video capture started before it has its new
//                 size by the time the next program starts
//   PROBE PEEK offset count
//                 prints count bytes (in hex) of memory from offset (hex)
//                 bytes past this program's PSP: what the program that ran
//                 before it left there, where this one does not reach
// Each prints one line and ends with status 0, or 2 for a command it does
// not know.
#include "platform/platform.h"
#include "tests/dos/probes/print_number.h"

namespace {

uint16_t code_segment() {
    uint16_t cs;
    asm volatile("movw %%cs, %0" : "=r"(cs));
    return cs;
}

// The command tail (PSP:80h: its length, then the text), word by word.
class CommandTail {
public:
    CommandTail() : psp_(code_segment()), length_(platform::far_read(psp_, 0x80)) {}

    // The next word's first letter, upper case; 0 at the end.
    char word() {
        skip_spaces();
        if (at_ >= length_) {
            return 0;
        }
        const char first = upper(next());
        while (at_ < length_ && !is_space(peek())) {
            ++at_;
        }
        return first;
    }

    // The next word as a number in the base; false if it is not one.
    bool number(uint32_t base, uint32_t& value) {
        skip_spaces();
        value = 0;
        uint16_t digits = 0;
        while (at_ < length_ && !is_space(peek())) {
            const char c = upper(next());
            uint32_t digit = base;
            if (c >= '0' && c <= '9') {
                digit = static_cast<uint32_t>(c - '0');
            } else if (c >= 'A' && c <= 'F') {
                digit = static_cast<uint32_t>(c - 'A' + 10);
            }
            if (digit >= base) {
                return false;
            }
            value = value * base + digit;
            ++digits;
        }
        return digits > 0;
    }

private:
    static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }
    static char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
    char peek() { return static_cast<char>(platform::far_read(psp_, static_cast<uint16_t>(0x81 + at_))); }
    char next() {
        const char c = peek();
        ++at_;
        return c;
    }
    void skip_spaces() {
        while (at_ < length_ && is_space(peek())) {
            ++at_;
        }
    }

    uint16_t psp_;
    uint16_t length_;
    uint16_t at_ = 0;
};

int stuff_key() {
    uint16_t ax = 0x0500;
    uint16_t cx = 0x1C0D;  // Enter: scan code 1Ch, character 0Dh
    asm volatile("int $0x16" : "+a"(ax), "+c"(cx) : : "cc", "memory");
    const bool stored = static_cast<uint8_t>(ax) == 0;
    platform::rt_print(stored ? "key stored\n" : "key buffer full\n");
    return stored ? 0 : 1;
}

int report_state() {
    platform::BiosRegs regs = {};
    regs.ax = 0x0F00;
    platform::bios_video(regs);
    // The keys waiting: the BIOS buffer's head and tail at 0040:001A/1C,
    // each a word, two bytes a key in a 32-byte ring.
    const uint16_t head = static_cast<uint16_t>(platform::far_read(0x40, 0x1A) |
                                                platform::far_read(0x40, 0x1B) << 8);
    const uint16_t tail = static_cast<uint16_t>(platform::far_read(0x40, 0x1C) |
                                                platform::far_read(0x40, 0x1D) << 8);
    const uint16_t keys = static_cast<uint16_t>(((tail - head) & 0x1F) / 2);
    platform::rt_print("mode ");
    print_number(regs.ax & 0xFFu);
    platform::rt_print(" keys ");
    print_number(keys);
    platform::rt_print("\n");
    return 0;
}

int report_ticks() {
    uint32_t ticks = 0;
    for (uint16_t k = 0; k < 4; ++k) {
        ticks |= static_cast<uint32_t>(platform::far_read(0x40, static_cast<uint16_t>(0x6C + k)))
                 << (8 * k);
    }
    platform::rt_print("ticks ");
    print_number(ticks);
    platform::rt_print("\n");
    return 0;
}

int graphics() {
    platform::BiosRegs regs = {};
    regs.ax = 0x0013;
    platform::bios_video(regs);
    const uint8_t start = platform::far_read(0x40, 0x6C);
    while (static_cast<uint8_t>(platform::far_read(0x40, 0x6C) - start) < 20) {
    }
    return 0;
}

int report_memory() {
    const uint16_t psp = code_segment();
    const uint16_t top = static_cast<uint16_t>(platform::far_read(psp, 2) |
                                               platform::far_read(psp, 3) << 8);
    platform::rt_print("memory ");
    print_number(static_cast<uint32_t>(static_cast<uint16_t>(top - psp)) * 16u);
    platform::rt_print("\n");
    return 0;
}

int peek(CommandTail& tail) {
    uint32_t offset = 0;
    uint32_t count = 0;
    if (!tail.number(16, offset) || !tail.number(10, count) || count > 256) {
        return 2;
    }
    static const char kHex[] = "0123456789ABCDEF";
    const uint32_t from = (static_cast<uint32_t>(code_segment()) << 4) + offset;
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t at = from + k;
        const uint8_t byte = platform::far_read(static_cast<uint16_t>(at >> 4),
                                                static_cast<uint16_t>(at & 0xF));
        const char text[] = {kHex[byte >> 4], kHex[byte & 0xF], k + 1 < count ? ' ' : '\n', 0};
        platform::rt_print(text);
    }
    return 0;
}

}  // namespace

extern "C" int probe_main() {
    CommandTail tail;
    int status = 2;
    switch (tail.word()) {
        case 'K': status = stuff_key(); break;
        case 'S': status = report_state(); break;
        case 'T': status = report_ticks(); break;
        case 'M': status = report_memory(); break;
        case 'P': status = peek(tail); break;
        case 'G': status = graphics(); break;
        default: break;
    }
    if (status == 2) {
        platform::rt_print("usage: PROBE KEY|STATE|TICKS|MEMORY|GRAPHICS|PEEK offset count\n");
    }
    return status;
}
