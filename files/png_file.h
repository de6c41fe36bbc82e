// Indexed PNG files of the emulated screen.
#ifndef ADVERT_HOST_PNG_FILE_H
#define ADVERT_HOST_PNG_FILE_H

#include <string>

#include "emu/machine.h"

namespace host {

// Writes the screen as an 8-bit indexed PNG: the pixels are the colour
// indices, the PLTE the 256 DAC entries expanded from 6 to 8 bits as
// (v << 2) | (v >> 4). The file appears complete or not at all (it is
// written under a temporary name and renamed). Throws std::runtime_error
// with a one-line reason on failure.
void write_screen_png(const std::string& path, const emu::Screen& screen);

// 6-bit DAC level to 8 bits, as the PNG palette shows it.
inline unsigned char expand_level(unsigned char level) {
    return static_cast<unsigned char>((level << 2) | (level >> 4));
}

}  // namespace host

#endif
