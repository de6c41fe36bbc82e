// The screen as 80 x 25 character cells, the way a terminal can show it.
// In mode 13h each cell stands for 4 x 8 pixels: an upper and a lower half
// of 4 x 4 pixels, shown as a half block in two colours; the board lines,
// once risen, are text. In text mode the cells are the adapter's own.
#ifndef ADVERT_HOST_TERMINAL_CELLS_H
#define ADVERT_HOST_TERMINAL_CELLS_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "emu/machine.h"

namespace host::term {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr size_t kCells = size_t{kColumns} * kRows;

// Code page 437's half and full blocks.
constexpr uint8_t kUpperHalf = 0xDF;
constexpr uint8_t kLowerHalf = 0xDC;
constexpr uint8_t kFullBlock = 0xDB;
constexpr uint8_t kLeftHalf = 0xDD;
constexpr uint8_t kRightHalf = 0xDE;
// Code page 437's shades: a quarter, a half and three quarters of the
// glyph's pixels in the foreground colour.
constexpr uint8_t kLightShade = 0xB0;
constexpr uint8_t kMediumShade = 0xB1;
constexpr uint8_t kDarkShade = 0xB2;

// A colour as 0xRRGGBB, or with kBackground set: the show's colour 0 (the
// background the fireworks draw on and the flash turns red), whose RGB is
// in the low bits.
using Colour = uint32_t;
constexpr Colour kBackground = 0x1000000;
constexpr uint32_t rgb_of(Colour colour) { return colour & 0xFFFFFF; }

// A cell: a code page 437 character in a foreground and a background
// colour. A half-block cell is kUpperHalf with the upper half's colour in
// front and the lower half's behind; a picture cell (quartered) also has
// the colours of its four quarters, 2 x 4 pixels each (top left, top
// right, bottom left, bottom right), from which the terminal's cell is
// chosen (quantize).
struct Cell {
    uint8_t code = ' ';
    Colour foreground = 0xAAAAAA;
    Colour background = kBackground;
    bool quartered = false;
    std::array<Colour, 4> quarters{};

    bool operator==(const Cell&) const = default;
};

using Grid = std::array<Cell, kCells>;

inline Cell& at(Grid& grid, int row, int column) {
    return grid[static_cast<size_t>(row) * kColumns + column];
}
inline const Cell& at(const Grid& grid, int row, int column) {
    return grid[static_cast<size_t>(row) * kColumns + column];
}

// Where the board lines are: line k's text is on row kFirstTextRow + 2k,
// from column kTextColumn, one character a cell (centred, as the lines
// are on the screen).
constexpr int kFirstTextRow = 10;
constexpr int kTextColumn = 27;

// What the rendition reads: the screen, the text-mode memory (80 x 25
// pairs of character and attribute), the seven board lines of the advert
// (25 code page 437 bytes each, the data block's) and the 8 x 16 font
// (16 bytes a glyph).
struct Source {
    const emu::Screen* screen = nullptr;
    const uint8_t* text_memory = nullptr;
    const uint8_t* board_lines[7] = {};
    const uint8_t* font = nullptr;
};

// The cells of the moment. In mode 13h: a board character shows as text
// once the screen holds its glyph whole, in the rows and gradient colours
// of a risen line (while its line rises it shows as pixels); its pixels
// then count as background. Every other half (4 x 4 pixels) and quarter
// (2 x 4) shows the colour that most of its non-background pixels have
// (one spark makes it light up; inside a dense picture, the logo, at
// least half of its pixels must be lit), or the background.
// `risen`, when given, gets the number of board characters shown as text.
Grid render_cells(const Source& source, int* risen = nullptr);

// The same from a machine and the data block it runs with.
Grid render_cells(const emu::Machine& machine, int* risen = nullptr);

}  // namespace host::term

#endif
