/*
 * Carries out the show's display requests as BIOS video calls or VGA port accesses through the
 * platform layer. Only load_rom_font leaves something behind: it stores the font address the BIOS
 * returns in font_ptr. reset_display_state clears that again.
 */
#include "vga/display.h"

#include "platform/platform.h"
#include "vga/wrap16.h"

namespace advert {

namespace {
constexpr uint16_t kStatusPort = 0x3DA;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
constexpr uint8_t kRetraceBit = 0x08;
}  // namespace

FarPtr font_ptr;

void reset_display_state() {
    font_ptr.segment = 0;
    font_ptr.offset = 0;
}

void set_video_mode(uint16_t mode) {
    platform::BiosRegs regs = {};
    regs.ax = mode;
    platform::bios_video(regs);
}

uint16_t vga_present() {
    platform::BiosRegs regs = {};
    regs.ax = 0x1A00;
    platform::bios_video(regs);
    // A BIOS that knows function 1Ah answers with 1Ah in AL; otherwise the result is 0.
    if (low_byte(regs.ax) == 0x1A) {
        return regs.ax;
    }
    return 0;
}

void load_rom_font(uint16_t font) {
    platform::BiosRegs regs = {};
    regs.ax = 0x1130;
    // The font number goes in BH, so 6 becomes 0x0600.
    regs.bx = static_cast<uint16_t>(low_byte(font) << 8);
    platform::bios_video(regs);
    font_ptr.segment = regs.es;
    font_ptr.offset = regs.bp;
}

// Returns at once when a retrace is already running.
void wait_retrace() {
    while ((platform::port_in(kStatusPort) & kRetraceBit) == 0) {
    }
}

uint16_t in_retrace() {
    return static_cast<uint16_t>(platform::port_in(kStatusPort) & kRetraceBit);
}

void set_dac_colour(uint16_t index, uint16_t red, uint16_t green, uint16_t blue) {
    platform::port_out(kDacWriteIndex, low_byte(index));
    platform::port_out(kDacData, low_byte(red));
    platform::port_out(kDacData, low_byte(green));
    platform::port_out(kDacData, low_byte(blue));
}

}  // namespace advert
