// PROBE.COM: a small helper that the DOSBox tests run around ADVERT.COM.
//   PROBE KEY     puts Enter into the BIOS keyboard buffer (int 16h, 05h)
//   PROBE STATE   prints the video mode and how many keys are waiting
//   PROBE TICKS   prints the BIOS clock's tick count (18.2 a second)
//   PROBE MEMORY  prints how many bytes of memory DOS gave this program
// Each prints one line and ends with status 0, or 2 for a command it does
// not know.
#include "platform/platform.h"

namespace {

uint16_t code_segment() {
    uint16_t cs;
    asm volatile("movw %%cs, %0" : "=r"(cs));
    return cs;
}

void print_number(uint32_t value) {
    char digits[12];
    char* p = digits + sizeof digits;
    *--p = 0;
    do {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    platform::rt_print(p);
}

// The first letter of the command tail (PSP:81h on), upper case.
char command_letter() {
    const uint16_t psp = code_segment();
    const uint8_t length = platform::far_read(psp, 0x80);
    for (uint16_t k = 0; k < length; ++k) {
        const uint8_t c = platform::far_read(psp, static_cast<uint16_t>(0x81 + k));
        if (c != ' ' && c != '\t') {
            return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        }
    }
    return 0;
}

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

int report_memory() {
    const uint16_t psp = code_segment();
    const uint16_t top = static_cast<uint16_t>(platform::far_read(psp, 2) |
                                               platform::far_read(psp, 3) << 8);
    platform::rt_print("memory ");
    print_number(static_cast<uint32_t>(static_cast<uint16_t>(top - psp)) * 16u);
    platform::rt_print("\n");
    return 0;
}

}  // namespace

extern "C" int probe_main() {
    switch (command_letter()) {
        case 'K': return stuff_key();
        case 'S': return report_state();
        case 'T': return report_ticks();
        case 'M': return report_memory();
        default:
            platform::rt_print("usage: PROBE KEY|STATE|TICKS|MEMORY\n");
            return 2;
    }
}
