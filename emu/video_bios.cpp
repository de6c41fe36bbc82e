// Interrupt 10h: set mode, display combination, font information.
#include <cstring>

#include "emu/machine.h"
#include "emu/palettes.h"
#include "emu/video_rom.h"

namespace emu {

namespace {
constexpr uint32_t kBdaMode = 0x449;
constexpr uint32_t kBdaColumns = 0x44A;
constexpr uint32_t kBdaRowsMinusOne = 0x484;
constexpr uint32_t kBdaCharHeight = 0x485;
}  // namespace

void Machine::set_mode(uint8_t mode, bool clear) {
    if (mode == 0x13) {
        if (clear) {
            std::memset(&memory_[0xA0000], 0, 0x10000);
        }
        std::memcpy(dac_, kMode13DefaultPalette, sizeof dac_);
        memory_[kBdaColumns] = 40;
        memory_[kBdaCharHeight] = 8;
        memory_[0x43 * 4] = static_cast<uint8_t>(kFont8x8LowOffset);
        memory_[0x43 * 4 + 1] = static_cast<uint8_t>(kFont8x8LowOffset >> 8);
    } else if (mode == 0x03) {
        if (clear) {
            for (uint32_t cell = 0; cell < 80 * 25; ++cell) {
                memory_[0xB8000 + 2 * cell] = ' ';
                memory_[0xB8000 + 2 * cell + 1] = 0x07;
            }
        }
        text_mode_palette(dac_);
        memory_[kBdaColumns] = 80;
        memory_[kBdaCharHeight] = 16;
    } else {
        return;  // a mode this adapter's BIOS does not offer is ignored
    }
    mode_ = mode;
    memory_[kBdaMode] = mode;
    memory_[kBdaRowsMinusOne] = 24;
    dac_write_index_ = 0xF8;
    dac_write_phase_ = 0;
    pel_mask_ = 0xFF;
}

void Machine::font_information(platform::BiosRegs& regs) {
    const uint8_t font = static_cast<uint8_t>(regs.bx >> 8);
    auto vector = [this](int number, platform::BiosRegs& out) {
        const size_t at = static_cast<size_t>(number) * 4;
        out.bp = static_cast<uint16_t>(memory_[at] | memory_[at + 1] << 8);
        out.es = static_cast<uint16_t>(memory_[at + 2] | memory_[at + 3] << 8);
    };
    switch (font) {
        case 0: vector(0x1F, regs); break;
        case 1: vector(0x43, regs); break;
        case 2: regs.es = kVideoRomSegment; regs.bp = kFont8x14Offset; break;
        case 3: regs.es = kVideoRomSegment; regs.bp = kFont8x8LowOffset; break;
        case 4: regs.es = kVideoRomSegment; regs.bp = kFont8x8HighOffset; break;
        case 5: regs.es = kVideoRomSegment; regs.bp = kFont9x14AlternateOffset; break;
        case 6: regs.es = kVideoRomSegment; regs.bp = kFont8x16Offset; break;
        case 7: regs.es = kVideoRomSegment; regs.bp = kFont9x16AlternateOffset; break;
        default: return;  // no such font: registers unchanged
    }
    // CX and DL describe the font on the screen, not the one asked for.
    regs.cx = memory_[kBdaCharHeight];
    regs.dx = static_cast<uint16_t>((regs.dx & 0xFF00) | memory_[kBdaRowsMinusOne]);
}

void Machine::bios_video(platform::BiosRegs& regs) {
    operation(Op::bios, regs.ax);
    const uint8_t function = static_cast<uint8_t>(regs.ax >> 8);
    const uint8_t sub = static_cast<uint8_t>(regs.ax);
    switch (function) {
        case 0x00:
            set_mode(static_cast<uint8_t>(sub & 0x7F), (sub & 0x80) == 0);
            break;
        case 0x1A:
            // Display combination: a VGA BIOS answers AL = 1Ah with the
            // active display in BL and none besides in BH; an EGA BIOS does
            // not know the function and leaves the registers as they were.
            if (sub == 0x00 && config_.adapter == Adapter::vga) {
                regs.ax = 0x001A;
                regs.bx = config_.display_code;
            }
            break;
        case 0x11:
            if (sub == 0x30) {
                font_information(regs);
            }
            break;
        default:
            break;
    }
}

}  // namespace emu
