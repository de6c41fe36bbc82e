// How a picture cell (four quarters of colour) is shown in a colour model:
// the character and two colours nearest to it.
#ifndef ADVERT_HOST_TERMINAL_CELL_CHOICE_H
#define ADVERT_HOST_TERMINAL_CELL_CHOICE_H

#include <cstdint>

#include "host/terminal/private/encoder.h"

namespace host::term {

// The squared distance of two 0xRRGGBB colours, the channels weighted 3
// (red), 4 (green) and 2 (blue).
uint32_t colour_distance(uint32_t a, uint32_t b);
// A colour as the model has it (see quantize), and what that shows.
uint32_t model_value(Colour colour, Colours colours);
uint32_t model_rgb(uint32_t value, Colours colours);
// Whether the model's characters are code page 437 (the ANSI models).
bool cp437_model(Colours colours);

// A quartered cell as the model shows it (see quantize).
TermCell picture_cell(const Cell& cell, Colours colours);

}  // namespace host::term

#endif
