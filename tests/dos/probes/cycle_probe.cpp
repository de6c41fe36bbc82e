// CYCLES.COM: measures, inside an emulator, how long instructions and
// services take in the emulator's own time, for the clock benchmark.
//
// The time base is the BIOS tick (18.2 a second). A measurement starts at a
// tick edge, runs the body K times, then counts turns of a spin loop until
// the next edge. A spin-only measurement between two edges gives the turns
// per tick, so the body took (ticks - turns / turns_per_tick) ticks. Each
// line printed is
//   NAME K TICKS TURNS
// and the first line is `spin 0 1 TURNS_PER_TICK`. The host turns them into
// cycles: at `cycles=fixed N` a tick is N × 54.9254 cycles.
#include "tests/dos/probes/print_number.h"
#include "effects/fireworks.h"
#include "effects/logo_zoom.h"
#include "platform/platform.h"
#include "vga/framebuffer.h"

namespace {

uint16_t tick_low() {
    uint16_t value;
    asm volatile(
        "movw $0x40, %%ax\n\t"
        "movw %%ax, %%fs\n\t"
        "movw %%fs:0x6C, %0"
        : "=r"(value)
        :
        : "ax", "memory");
    return value;
}

void wait_edge() {
    const uint16_t start = tick_low();
    while (tick_low() == start) {
    }
}

// Turns of the spin loop until the tick count changes.
uint32_t spin_to_edge() {
    uint32_t turns = 0;
    asm volatile(
        "movw $0x40, %%ax\n\t"
        "movw %%ax, %%fs\n\t"
        "movw %%fs:0x6C, %%dx\n\t"
        "1:\n\t"
        "incl %0\n\t"
        "cmpw %%fs:0x6C, %%dx\n\t"
        "je 1b"
        : "+r"(turns)
        :
        : "ax", "dx", "cc", "memory");
    return turns;
}

uint8_t buffer[4096];

using Body = void (*)(uint32_t k, uint16_t n);

void empty_loop(uint32_t k, uint16_t) {
    asm volatile("1: decl %0\n\tjnz 1b" : "+c"(k) : : "cc");
}

void nop_loop(uint32_t k, uint16_t) {
    asm volatile("1: nop\n\tnop\n\tnop\n\tnop\n\tnop\n\tnop\n\tnop\n\tnop\n\tdecl %0\n\tjnz 1b"
                 : "+c"(k)
                 :
                 : "cc");
}

// n bytes with one rep movsb, into the data segment (segment 0) or video
// memory.
void movsb_to(uint32_t k, uint16_t n, uint16_t segment) {
    asm volatile(
        "pushw %%es\n\t"
        "movw %w2, %%es\n\t"
        "1:\n\t"
        "movw %w1, %%cx\n\t"
        "xorw %%si, %%si\n\t"
        "xorw %%di, %%di\n\t"
        "rep movsb\n\t"
        "decl %0\n\t"
        "jnz 1b\n\t"
        "popw %%es"
        : "+r"(k)
        : "r"(n), "r"(segment)
        : "cx", "si", "di", "cc", "memory");
}

uint16_t data_segment() {
    uint16_t ds;
    asm volatile("movw %%ds, %0" : "=r"(ds));
    return ds;
}

void movsb_data(uint32_t k, uint16_t n) { movsb_to(k, n, data_segment()); }
void movsb_video(uint32_t k, uint16_t n) { movsb_to(k, n, 0xA000); }

void stosb_data(uint32_t k, uint16_t n) {
    asm volatile(
        "1:\n\t"
        "movw %w1, %%cx\n\t"
        "movw %w2, %%di\n\t"
        "rep stosb\n\t"
        "decl %0\n\t"
        "jnz 1b"
        : "+r"(k)
        : "r"(n), "r"(static_cast<uint16_t>(reinterpret_cast<uintptr_t>(buffer))),
          "a"(static_cast<uint16_t>(0))
        : "cx", "di", "cc", "memory");
}

void in_status(uint32_t k, uint16_t) {
    asm volatile(
        "movw $0x3DA, %%dx\n\t"
        "1: inb %%dx, %%al\n\t"
        "decl %0\n\t"
        "jnz 1b"
        : "+c"(k)
        :
        : "ax", "dx", "cc", "memory");
}

void out_dac(uint32_t k, uint16_t) {
    asm volatile(
        "movw $0x3C8, %%dx\n\t"
        "xorb %%al, %%al\n\t"
        "1: outb %%al, %%dx\n\t"
        "decl %0\n\t"
        "jnz 1b"
        : "+c"(k)
        :
        : "ax", "dx", "cc", "memory");
}

void dos_status(uint32_t k, uint16_t) {
    asm volatile(
        "1: movb $0x0B, %%ah\n\t"
        "int $0x21\n\t"
        "decl %0\n\t"
        "jnz 1b"
        : "+c"(k)
        :
        : "ax", "cc", "memory");
}

void bios_call(uint32_t k, uint16_t ax) {
    asm volatile(
        "pushl %%ebp\n\t"
        "pushw %%es\n\t"
        "1:\n\t"
        "pushl %0\n\t"
        "movw %w1, %%ax\n\t"
        "movw $0x0600, %%bx\n\t"
        "int $0x10\n\t"
        "popl %0\n\t"
        "decl %0\n\t"
        "jnz 1b\n\t"
        "popw %%es\n\t"
        "popl %%ebp"
        : "+c"(k)
        : "r"(ax)
        : "ax", "bx", "dx", "cc", "memory");
}

// The show's own routines, called as the show calls them.
uint8_t picture[158 * 67];
uint8_t scaled[158 * 67];

void zoom_step(uint32_t k, uint16_t percent) {
    advert::ImageDesc descriptor = {67, 158, 158 * 67, picture, scaled};
    for (uint32_t i = 0; i < k; ++i) {
        advert::zoom_logo(static_cast<int16_t>(percent), &descriptor);
    }
}

void scale_step(uint32_t k, uint16_t percent) {
    const int16_t w = static_cast<int16_t>(158 * percent / 100);
    const int16_t h = static_cast<int16_t>(67 * percent / 100);
    for (uint32_t i = 0; i < k; ++i) {
        advert::scale_copy(158, 67, w, h, advert::column_map, advert::row_map, picture, scaled);
    }
}

void waiting_turn(uint32_t k, uint16_t) {
    int16_t flash = 0;
    for (uint32_t i = 0; i < k; ++i) {
        advert::rockets[0].launch_delay = 100;
        advert::rocket_turn(0, &flash);
    }
}

void measure(const char* name, Body body, uint32_t k, uint16_t n) {
    const uint16_t start = (wait_edge(), tick_low());
    body(k, n);
    const uint32_t turns = spin_to_edge();
    const uint16_t ticks = static_cast<uint16_t>(tick_low() - start);
    platform::rt_print(name);
    platform::rt_print(" ");
    print_number(n);
    platform::rt_print(" ");
    print_number(k);
    platform::rt_print(" ");
    print_number(ticks);
    platform::rt_print(" ");
    print_number(turns);
    platform::rt_print("\n");
}

}  // namespace

extern "C" int cycle_probe_main() {
    // Turns of the spin loop in a whole tick, four times.
    for (int k = 0; k < 4; ++k) {
        wait_edge();
        const uint32_t turns = spin_to_edge();
        platform::rt_print("spin 0 0 1 ");
        print_number(turns);
        platform::rt_print("\n");
    }
    measure("empty", empty_loop, 200000, 0);
    measure("nop8", nop_loop, 50000, 0);
    measure("movsb-data", movsb_data, 100000, 0);
    measure("movsb-data", movsb_data, 100000, 1);
    measure("movsb-data", movsb_data, 20000, 16);
    measure("movsb-data", movsb_data, 2000, 200);
    measure("movsb-data", movsb_data, 200, 3200);
    measure("movsb-video", movsb_video, 2000, 200);
    measure("movsb-video", movsb_video, 200, 3200);
    measure("stosb-data", stosb_data, 2000, 200);
    measure("in-3DA", in_status, 20000, 0);
    measure("out-3C8", out_dac, 20000, 0);
    measure("int21-0B", dos_status, 20000, 0);
    measure("int10-1A00", bios_call, 5000, 0x1A00);
    measure("int10-1130", bios_call, 5000, 0x1130);
    measure("int10-0013", bios_call, 20, 0x0013);
    bios_call(1, 0x0003);
    measure("zoom", zoom_step, 20, 50);
    measure("zoom", zoom_step, 5, 100);
    measure("scale", scale_step, 20, 50);
    measure("turn-wait", waiting_turn, 20000, 0);
    return 0;
}
