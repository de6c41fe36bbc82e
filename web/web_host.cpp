// The show on a web page: the emulated PC runs in the browser's main
// thread, built with emscripten's ASYNCIFY so that the program can give the
// browser back its thread in the middle of its loops.
//
// The machine's alarm stops the program at every frame boundary (70.086 a
// second). There the host asks the page (web/page.js) which frame the wall
// clock has reached at the current animation frame: a frame that is already
// behind a newer one is skipped, the newest one is drawn to the canvas, and
// then the program sleeps (its stack unwound into the heap) until the
// animation frame at which the next one falls due. So the browser runs the
// emulation up to the wall-clock moment at each animation frame and nothing
// between them.
//
// Keys, clicks and taps reach the program when it wakes: each one is
// pressed into the machine at the virtual moment where the clock stands.
#include <emscripten.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "assets/advert_data.h"
#include "emu/dac_colour.h"
#include "emu/machine.h"
#include "emu/vga_timing.h"
#include "show_pc/run_show.h"

namespace {

// The page's side (page.js), reached through the module object.

// Sleeps until an animation frame at which frame `frame` is due and returns
// the newest frame due then (at least `frame`).
EM_ASYNC_JS(double, page_wait_for_frame, (double frame), {
    return await Module["page"].waitForFrame(frame);
});

// Sleeps until a key, a click or a tap comes (the test hook's held frame).
EM_ASYNC_JS(void, page_wait_for_input, (double frame), {
    await Module["page"].waitForInput(frame);
});

// Takes the oldest key that came in: -1 when none, else the character in
// bits 0-7, or for an extended key (00h, then its scan code) the scan code
// in bits 8-15 and bit 16 set.
EM_JS(int, page_take_key, (), {
    return Module["page"].takeKey();
});

// Draws the frame's RGBA pixels, or with rgba null notes that frame
// `frame` looks as the one drawn before.
EM_JS(void, page_draw, (const uint8_t* rgba, int width, int height, double frame), {
    Module["page"].draw(rgba ? HEAPU8.subarray(rgba, rgba + width * height * 4) : null, width,
                        height, frame);
});

// What the program prints to standard output (fault = 0), or why it could
// not go on (fault = 1).
EM_JS(void, page_print, (const char* text, int length, int fault), {
    Module["page"].print(UTF8ToString(text, length), fault != 0);
});

// The screen as the canvas shows it: each colour index through the DAC,
// its 6-bit levels widened to 8 bits, opaque. A screen that looks as the
// one drawn before is not drawn again: the page is only told its number.
void draw(const emu::Machine& machine, uint64_t frame) {
    static emu::Screen last;
    static bool drawn = false;
    static std::vector<uint8_t> rgba;
    const emu::Screen screen = machine.screen();
    const bool same = drawn && screen.width == last.width && screen.height == last.height &&
                      screen.pixels == last.pixels &&
                      std::memcmp(screen.palette, last.palette, sizeof last.palette) == 0;
    if (same) {
        page_draw(nullptr, screen.width, screen.height, static_cast<double>(frame));
        return;
    }
    uint8_t colours[256][4];
    for (int k = 0; k < 256; ++k) {
        emu::dac_rgba(screen.palette[k], colours[k]);
    }
    rgba.resize(screen.pixels.size() * 4);
    uint8_t* out = rgba.data();
    for (const uint8_t index : screen.pixels) {
        std::memcpy(out, &colours[index], 4);
        out += 4;
    }
    page_draw(rgba.data(), screen.width, screen.height, static_cast<double>(frame));
    last = screen;
    drawn = true;
}

void take_keys(emu::Machine& machine) {
    for (int key = page_take_key(); key >= 0; key = page_take_key()) {
        const auto first = static_cast<uint8_t>(key & 0xFF);
        const int second = (key & 0x10000) != 0 ? (key >> 8) & 0xFF : -1;
        machine.press_key(machine.now(), first, second);
    }
}

}  // namespace

// Plays the show once on a new machine and returns its exit status.
// hold_frame: the frame at which the clock stops until a key, a click or a
// tap comes (the tests' hook; 0 = never). heap_capacity: the runtime's heap
// in bytes (below 0: the machine's default; 0 is a heap of nothing). ega: an
// adapter without a VGA BIOS. data, data_length: the advert's data block
// (advert.dat beside the page), or null for the one compiled in; a block
// that is not one plays nothing and returns -1, with the reason printed as a
// fault.
extern "C" EMSCRIPTEN_KEEPALIVE int advert_play(double hold_frame, double heap_capacity, int ega,
                                                const uint8_t* data, int data_length) {
    show_pc::Settings show;
    emu::MachineConfig& config = show.machine;
    if (data != nullptr) {
        const auto length = static_cast<uint32_t>(data_length);
        if (const char* why = advert::check_advert_block(data, length)) {
            const std::string_view reason = why;
            page_print(reason.data(), static_cast<int>(reason.size()), 1);
            return -1;
        }
        config.data.assign(data, data + length);
    }
    if (heap_capacity >= 0) {
        config.heap_capacity = static_cast<uint32_t>(heap_capacity);
    }
    if (ega != 0) {
        config.adapter = emu::Adapter::ega;
    }

    const auto hold = static_cast<uint64_t>(hold_frame);
    uint64_t last_frame = 0;
    uint64_t due = 0;
    show_pc::Hooks hooks;
    hooks.print = [](std::string_view text) {
        page_print(text.data(), static_cast<int>(text.size()), 0);
    };
    hooks.frame = [&](emu::Machine& m, uint64_t frame) {
        last_frame = frame + 1;
        const bool held = hold != 0 && frame == hold;
        if (frame >= due || held) {
            // The newest frame at this animation frame (or the held one,
            // which is drawn even when the wall clock is already past it).
            draw(m, frame);
            if (held) {
                page_wait_for_input(static_cast<double>(frame));
            }
            due = static_cast<uint64_t>(page_wait_for_frame(static_cast<double>(frame + 1)));
            take_keys(m);
        }
        return true;
    };
    // The show reads a key only after it has seen one: should it ever wait
    // for one, the page waits with it.
    hooks.key_wait = [](emu::Machine& m) {
        page_wait_for_input(-1);
        take_keys(m);
    };
    hooks.ended = [&](emu::Machine& m) { draw(m, last_frame); };

    try {
        return show_pc::run_show(show, hooks).status;
    } catch (const std::runtime_error& error) {
        const std::string_view reason = error.what();
        page_print(reason.data(), static_cast<int>(reason.size()), 1);
        return 1;
    }
}
