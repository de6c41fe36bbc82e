// What a terminal is sent: the cells in its colours and character set, and
// only the cells that differ from what it shows, within a byte budget.
#ifndef ADVERT_HOST_TERMINAL_ENCODER_H
#define ADVERT_HOST_TERMINAL_ENCODER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/terminal/private/cells.h"

namespace host::term {

// How the terminal shows colours.
enum class Colours {
    ansi16,        // the 16 ANSI-BBS colours: backgrounds 0-7 only, bright fronts by bold
    ansi_palette,  // the same, with colour 0 redefined as the show's colour 0 (the
                   // flash) and colour 8 as black
    xterm256,      // the 256 colours of xterm (16-255 used)
    truecolour,    // 24-bit colour
};

// The 16 ANSI-BBS colours, in SGR order: 0-7 are SGR 30-37 (and 40-47),
// 8-15 the same with bold.
extern const uint32_t kAnsiColours[16];

// The nearest colour by the squared distance of the 8-bit channels,
// weighted 3 (red), 4 (green) and 2 (blue); the lowest index of equals.
int nearest_ansi(uint32_t rgb, int first = 0, int last = 15);
int nearest_xterm256(uint32_t rgb);
// xterm's colour k (16-255) in RGB.
uint32_t xterm256_rgb(int k);

// A cell as the terminal shows it: a code page 437 character and the two
// colours as the colour model has them (an ANSI index, a 256-colour index
// or 0xRRGGBB). Blank cells have one form: a space in foreground 7
// (ansi and 256) or 0xAAAAAA (truecolour). In UTF-8 a cell may be a
// quadrant block instead (quadrants not 0: the quarters in the foreground,
// bit 0 top left, 1 top right, 2 bottom left, 3 bottom right; bit 0 always
// set, the halves and the full block kept as their code page 437 codes).
struct TermCell {
    uint8_t code = ' ';
    uint32_t foreground = 0;
    uint32_t background = 0;
    uint8_t quadrants = 0;

    bool operator==(const TermCell&) const = default;
};
using TermGrid = std::array<TermCell, kCells>;

// The grid in the colour model's terms. A picture cell (Cell::quartered)
// becomes the character and two colours nearest to its four quarters (the
// least sum of the squared distances below): in UTF-8 (xterm256,
// truecolour) a half block, a quadrant block or a full one in the two of
// its colours that serve it best; in code page 437 (the ANSI models) an
// upper, lower, left or right half, a full block or a shade (a quarter, a
// half or three quarters of one colour over another), which also shows a
// colour between two of the sixteen (the logo's dark greens) where that is
// nearer by half; the background always one the model allows. Another
// half-block cell is the half block, full block or space that shows its
// two colours with a background the model allows. In the ANSI models (code page 437 bytes) the glyphs of
// 01h-1Fh and 7Fh, which a terminal takes as control characters, become
// look-alikes (an arrow a letter, a suit a small square).
TermGrid quantize(const Grid& grid, Colours colours);

// The 16 rows of 8 pixels of the cell's character in the 8 x 16 font
// (set: the foreground), a quadrant block's as its quarters.
void cell_glyph(const TermCell& cell, const uint8_t* font, uint8_t rows[16]);

// The cell that a cleared screen shows.
TermCell blank_cell(Colours colours);

class CellEncoder {
public:
    // utf8: characters as UTF-8 (else code page 437 bytes).
    CellEncoder(Colours colours, bool utf8);

    // Where the 80 x 25 cells stand on the terminal: their top-left cell
    // (from 0); set before start().
    void set_origin(int row, int column) {
        origin_row_ = row;
        origin_column_ = column;
    }

    // What sets the terminal up: attributes reset, cursor hidden, no wrap
    // at the right margin, the screen cleared to black (utf8: on the
    // alternate screen).
    std::string start();

    // What brings the terminal towards the cells, in at most `budget`
    // bytes: the cells that differ from what it shows, in rows from where
    // the last update stopped (so that every part of the screen has its
    // turn on a slow line). In ansi_palette the show's colour 0 goes to
    // colour 0 of the terminal's palette first when it changed.
    std::string update(const TermGrid& cells, uint32_t background_rgb, size_t budget);

    // What puts the terminal back: attributes and palette reset, cursor
    // shown, wrapping on, the screen cleared and the cursor home (utf8: the
    // main screen back).
    std::string finish() const;

    const TermGrid& shown() const { return shown_; }
    size_t cells_differing(const TermGrid& cells) const;

private:
    struct Pen {
        uint32_t foreground;
        uint32_t background;
    };
    void append_cell(std::string& out, int row, int column, const TermCell& cell);
    void append_pen(std::string& out, const TermCell& cell);
    void append_character(std::string& out, const TermCell& cell) const;

    Colours colours_;
    bool utf8_;
    TermGrid shown_;
    bool pen_known_ = false;
    Pen pen_{};
    int origin_row_ = 0;
    int origin_column_ = 0;
    int cursor_row_ = -1;  // -1: not known
    int cursor_column_ = -1;
    size_t next_cell_ = 0;
    bool palette_sent_ = false;
    uint32_t palette_background_ = 0;
};

}  // namespace host::term

#endif
