// PNG files: the emulated screen as an indexed PNG, and truecolour pictures.
#ifndef ADVERT_FILES_PNG_FILE_H
#define ADVERT_FILES_PNG_FILE_H

#include <cstdint>
#include <string>
#include <vector>

#include "emu/machine.h"

namespace files {

// Writes the screen as an 8-bit indexed PNG: the pixels are the colour
// indices, the PLTE the 256 DAC entries expanded from 6 to 8 bits as
// emu::dac_level_to_8bit (emu/dac_colour.h). The file appears complete or not at all (it is
// written under a temporary name and renamed). Throws std::runtime_error
// with a one-line reason on failure.
void write_screen_png(const std::string& path, const emu::Screen& screen);

// The same PNG's bytes, for files::write_together. Throws std::runtime_error
// when libpng fails.
std::vector<uint8_t> screen_png(const emu::Screen& screen);

// An 8-bit truecolour PNG's bytes: `pixels` holds the rows top first, 3
// bytes a pixel (RGB) or, with `alpha`, 4 (RGBA). Throws std::runtime_error
// when libpng fails.
std::vector<uint8_t> truecolour_png(int width, int height, bool alpha,
                                    const std::vector<uint8_t>& pixels);

}  // namespace files

#endif
