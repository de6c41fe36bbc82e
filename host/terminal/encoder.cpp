/*
 * Turns a grid of coloured cells into the bytes that bring a terminal's screen up to date.
 * quantize reduces each cell to a character and two colour values of the chosen model;
 * CellEncoder::update compares those with shown_, its record of the screen, and writes cursor
 * moves, colour changes and characters for the cells that differ. The record, the pen and the
 * cursor position follow what was returned, so every string must reach the terminal whole and in
 * order, beginning with start. An update held back by its budget is carried on by later calls.
 */
#include "host/terminal/private/encoder.h"

#include "host/terminal/private/cell_choice.h"

#include <cstdio>

#include "text/cp437.h"
#include "text/utf8.h"

namespace host::term {

// In the order of the ANSI colour digits, where bit 0 is red, bit 1 green and bit 2 blue: entry 1
// is red and entry 4 blue. Entries 8 to 15 are the bright forms of 0 to 7, so & 7 gives the digit
// to send and >= 8 means bold.
const uint32_t kAnsiColours[16] = {
    0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
    0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF,
};

namespace {

// Colour 8 of the terminal's palette in ansi_palette: black, for the dark
// colours, since colour 0 is the show's background there.
uint32_t palette_colour(Colours colours, int k) {
    return colours == Colours::ansi_palette && k == 8 ? 0x000000 : kAnsiColours[k];
}

// A squared distance weighted towards green, fit only for comparing. Both values must be plain
// 0xRRGGBB, as any higher bit would count as red. The largest result, 9 * 255 * 255 = 585225, fits
// an int with ease.
uint32_t distance(uint32_t a, uint32_t b) {
    const int dr = static_cast<int>(a >> 16) - static_cast<int>(b >> 16);
    const int dg = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
    const int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
    return static_cast<uint32_t>(3 * dr * dr + 4 * dg * dg + 2 * db * db);
}

constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

// A tie goes to the lower level: 115 lies 20 from both 95 and 135 and gives index 1, which is 95.
int nearest_level(int value) {
    int best = 0;
    for (int k = 1; k < 6; ++k) {
        if (std::abs(kCubeLevels[k] - value) < std::abs(kCubeLevels[best] - value)) {
            best = k;
        }
    }
    return best;
}

// first and last are both candidates, and of equally near colours the lowest index wins.
int nearest_in(uint32_t rgb, Colours colours, int first, int last) {
    int best = first;
    uint32_t best_distance = UINT32_MAX;
    for (int k = first; k <= last; ++k) {
        const uint32_t d = distance(rgb, palette_colour(colours, k));
        if (d < best_distance) {
            best_distance = d;
            best = k;
        }
    }
    return best;
}

uint32_t model_colour_uncached(Colour colour, Colours colours) {
    switch (colours) {
        case Colours::ansi16:
            return static_cast<uint32_t>(nearest_ansi(rgb_of(colour)));
        // Entry 0 is kept for cells flagged as background, because update redefines it as the
        // background changes. Other colours search 1 to 15 only: a plain black gets entry 8 and
        // stays black whatever entry 0 shows.
        case Colours::ansi_palette:
            return (colour & kBackground) != 0
                       ? 0u
                       : static_cast<uint32_t>(nearest_in(rgb_of(colour), colours, 1, 15));
        case Colours::xterm256:
            return static_cast<uint32_t>(nearest_xterm256(rgb_of(colour)));
        case Colours::truecolour:
            break;
    }
    return rgb_of(colour);
}

// The nearest colours of the moment, remembered (a frame has a few
// hundred colours at most, and each is asked for cell after cell).
uint32_t model_colour(Colour colour, Colours colours) {
    if (colours == Colours::truecolour) {
        return rgb_of(colour);
    }
    struct Known {
        uint32_t key = UINT32_MAX;
        uint32_t value = 0;
    };
    // The top ten bits of the product pick one of 1024 slots. Two colours that share a slot merely
    // evict each other, since the full key is compared. The model is part of the key from bit 26
    // up, so a colour and its flag must stay below that bit. One table per thread makes locking
    // needless.
    thread_local Known known[1024];
    const uint32_t key = colour | static_cast<uint32_t>(colours) << 26;
    Known& slot = known[(key * 2654435761u) >> 22];
    if (slot.key != key) {
        slot = {key, model_colour_uncached(colour, colours)};
    }
    return slot.value;
}

bool ansi(Colours colours) {
    return colours == Colours::ansi16 || colours == Colours::ansi_palette;
}

// What an ANSI terminal shows for the glyphs of 01h-1Fh and 7Fh, which it
// takes as control characters: a code page 437 look-alike.
uint8_t printable(uint8_t code) {
    // Sent raw, these bytes would act instead of print: 1Bh would open an escape sequence, and 0Ah
    // would move the cursor away from where the encoder believes it is. 1Bh, a left arrow, becomes
    // '<'.
    static constexpr uint8_t kLookAlike[32] = {
        ' ',  'o',  'o',  0xFE, 0xFE, 0xFE, 0xFE, 0xF9, 0xFE, 'o',  0xFE, 0xFE, 0xFE, 0xFE,
        0xFE, '*',  '>',  '<',  0xFE, '!',  0xFE, 0xFE, 0xFE, 0xFE, '^',  'v',  '>',  '<',
        0xFE, 0xFE, '^',  'v'};
    if (code < 0x20) {
        return kLookAlike[code];
    }
    return code == 0x7F ? 0xFE : code;
}

// FFh is code page 437's no-break space, as empty as a space, so its foreground does not matter
// either.
bool is_blank_glyph(uint8_t code) {
    return code == ' ' || code == 0 || code == 0xFF;
}

void append_number(std::string& out, uint32_t value) {
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%u", value);
    out.append(text, static_cast<size_t>(length));
}

}  // namespace

uint32_t colour_distance(uint32_t a, uint32_t b) { return distance(a, b); }
uint32_t model_value(Colour colour, Colours colours) { return model_colour(colour, colours); }
bool cp437_model(Colours colours) { return ansi(colours); }

// Goes back from a model's value to RGB. In ansi_palette value 0 gives black here, not the
// background colour the terminal has been told to show.
uint32_t model_rgb(uint32_t value, Colours colours) {
    switch (colours) {
        case Colours::ansi16:
        case Colours::ansi_palette:
            return palette_colour(colours, static_cast<int>(value & 15));
        case Colours::xterm256:
            // The first 16 values come from the table because xterm256_rgb holds only from 16 up;
            // below that its cube index would be negative.
            return value < 16 ? kAnsiColours[value] : xterm256_rgb(static_cast<int>(value));
        case Colours::truecolour:
            break;
    }
    return value;
}

int nearest_ansi(uint32_t rgb, int first, int last) {
    return nearest_in(rgb, Colours::ansi16, first, last);
}

// For k from 16 to 255. Example: 196 is cube position 180, digits 5, 0, 0 in base 6, thus
// 0xFF0000. The greys run from 8 at 232 to 238 at 255.
uint32_t xterm256_rgb(int k) {
    if (k >= 232) {
        const uint32_t grey = static_cast<uint32_t>(8 + 10 * (k - 232));
        return grey << 16 | grey << 8 | grey;
    }
    const int cube = k - 16;
    return static_cast<uint32_t>(kCubeLevels[cube / 36]) << 16 |
           static_cast<uint32_t>(kCubeLevels[(cube / 6) % 6]) << 8 |
           static_cast<uint32_t>(kCubeLevels[cube % 6]);
}

// Rounding each channel by itself finds the nearest cube colour, as the distance is a sum over
// channels. A grey wins only when strictly nearer: 0x808080 gives cube colour 102 (135 in each
// channel, distance 441), then grey 244, which is exact. Values 0 to 15 are not used, since
// terminals differ in how they show them.
int nearest_xterm256(uint32_t rgb) {
    const int cube = 16 + 36 * nearest_level(static_cast<int>(rgb >> 16)) +
                     6 * nearest_level(static_cast<int>((rgb >> 8) & 0xFF)) +
                     nearest_level(static_cast<int>(rgb & 0xFF));
    int best = cube;
    uint32_t best_distance = distance(rgb, xterm256_rgb(cube));
    for (int k = 232; k < 256; ++k) {
        const uint32_t d = distance(rgb, xterm256_rgb(k));
        if (d < best_distance) {
            best_distance = d;
            best = k;
        }
    }
    return best;
}

// What a cell holds once start has cleared the screen. The background must agree with the colour
// start sets before clearing, or untouched cells would count as shown while looking different.
TermCell blank_cell(Colours colours) {
    switch (colours) {
        case Colours::ansi16:
        case Colours::ansi_palette:
            return {' ', 7, 0};
        case Colours::xterm256:
            return {' ', 7, 16};
        case Colours::truecolour:
            break;
    }
    return {' ', 0xAAAAAA, 0x000000};
}

TermGrid quantize(const Grid& grid, Colours colours) {
    TermGrid out;
    const uint32_t blank_front = blank_cell(colours).foreground;
    for (size_t k = 0; k < kCells; ++k) {
        const Cell& cell = grid[k];
        const uint32_t front = model_colour(cell.foreground, colours);
        uint32_t back = model_colour(cell.background, colours);
        TermCell& shown = out[k];
        if (cell.quartered) {
            shown = picture_cell(cell, colours);
            continue;
        }
        if (cell.code == kUpperHalf) {
            // Equal halves need one colour only. An ANSI background has no bright form, so two
            // halves of 12 become a full block in 12 on 0, while two of 4 become a space on 4.
            if (front == back) {
                shown = ansi(colours) && front >= 8 ? TermCell{kFullBlock, front, 0}
                                                    : TermCell{' ', blank_front, front};
            } else if (!ansi(colours) || back < 8) {
                shown = {kUpperHalf, front, back};
            } else if (front < 8) {
                // Swapping the halves puts the bright colour in front: 1 above 14 becomes a lower
                // half in 14 on 1, with nothing lost.
                shown = {kLowerHalf, back, front};
            } else {
                // With both halves bright one has to give way: 9 above 12 is shown as 9 on 4.
                shown = {kUpperHalf, front, back - 8};
            }
            continue;
        }
        if (ansi(colours) && back >= 8) {
            back -= 8;
        }
        const uint8_t code = ansi(colours) ? printable(cell.code) : cell.code;
        // Blanks get one fixed foreground, so that a change of a colour nobody can see does not
        // make the cell differ and cost bytes.
        shown = is_blank_glyph(code) ? TermCell{' ', blank_front, back}
                                     : TermCell{code, front, back};
    }
    return out;
}

CellEncoder::CellEncoder(Colours colours, bool utf8) : colours_(colours), utf8_(utf8) {
    shown_.fill(blank_cell(colours));
}

std::string CellEncoder::start() {
    std::string out;
    if (utf8_) {
        // The alternate screen comes first, so that the clearing below spares what the caller had
        // on the main one.
        out += "\x1b[?1049h";
    }
    // Wrapping is turned off so that a character in the last column cannot move the cursor to the
    // next row or scroll the picture.
    out += "\x1b[0m\x1b[?7l\x1b[?25l";
    if (colours_ == Colours::ansi_palette) {
        // Makes the terminal's entry 8 black, as palette_colour assumes when it matches colours.
        out += "\x1b]4;8;rgb:00/00/00\x1b\\";
    }
    // The background is set before the clear because many terminals fill the cleared screen with
    // the current one.
    switch (colours_) {
        case Colours::ansi16:
        case Colours::ansi_palette:
            out += "\x1b[40m";
            break;
        case Colours::xterm256:
            out += "\x1b[48;5;16m";
            break;
        case Colours::truecolour:
            out += "\x1b[48;2;0;0;0m";
            break;
    }
    out += "\x1b[2J\x1b[H";
    shown_.fill(blank_cell(colours_));
    pen_known_ = false;
    // The cursor now stands in the screen's corner, which is the grid's first cell only when the
    // origin is 0, 0. Otherwise -1 marks it unknown, and the first cell sent gets an absolute
    // position.
    const bool home = origin_row_ == 0 && origin_column_ == 0;
    cursor_row_ = home ? 0 : -1;
    cursor_column_ = home ? 0 : -1;
    next_cell_ = 0;
    palette_sent_ = false;
    return out;
}

// Undoes start: the palette goes back to the terminal's own colours before the clear, and the
// alternate screen is left last. The encoder's record is untouched, so drawing again takes a new
// start.
std::string CellEncoder::finish() const {
    std::string out = "\x1b[0m";
    if (colours_ == Colours::ansi_palette) {
        out += "\x1b]104\x1b\\";
    }
    out += "\x1b[?7h\x1b[?25h\x1b[2J\x1b[H";
    if (utf8_) {
        out += "\x1b[?1049l";
    }
    return out;
}

size_t CellEncoder::cells_differing(const TermGrid& cells) const {
    size_t count = 0;
    for (size_t k = 0; k < kCells; ++k) {
        count += cells[k] != shown_[k] ? 1 : 0;
    }
    return count;
}

void CellEncoder::append_pen(std::string& out, const TermCell& cell) {
    const bool blank = cell.code == ' ';
    // A space shows no foreground, so whatever the pen holds will do. pen_ then keeps that older
    // colour, not the cell's, because it must say what the terminal really has.
    const bool front_ok = pen_known_ && (blank || pen_.foreground == cell.foreground);
    const bool back_ok = pen_known_ && pen_.background == cell.background;
    if (front_ok && back_ok) {
        return;
    }
    const uint32_t front = front_ok ? pen_.foreground : cell.foreground;
    out += "\x1b[";
    if (ansi(colours_)) {
        // The reset drops the background as well, so both colours follow it: from 12 on 1 to 4 on
        // 1 the sequence is 0;34;41.
        if (!pen_known_ || (pen_.foreground >= 8 && front < 8)) {
            // Bold off only by a reset, which ANSI-BBS terminals all know.
            out += front >= 8 ? "0;1;3" : "0;3";
            append_number(out, front & 7);
            out += ";4";
            append_number(out, cell.background);
        } else {
            // Only what changed is sent: from 4 on 0 to 12 on 0 it is 1;34. At least one part is
            // always written, since equal pens returned above; an empty sequence would act as a
            // reset.
            bool first = true;
            auto separate = [&] {
                if (!first) {
                    out += ';';
                }
                first = false;
            };
            if (front >= 8 && pen_.foreground < 8) {
                separate();
                out += '1';
            }
            if (front != pen_.foreground) {
                separate();
                out += '3';
                append_number(out, front & 7);
            }
            if (cell.background != pen_.background) {
                separate();
                out += '4';
                append_number(out, cell.background);
            }
        }
    } else {
        const char* front_form = colours_ == Colours::xterm256 ? "38;5;" : "38;2;";
        const char* back_form = colours_ == Colours::xterm256 ? "48;5;" : "48;2;";
        auto colour = [&](const char* form, uint32_t value) {
            out += form;
            if (colours_ == Colours::xterm256) {
                append_number(out, value);
            } else {
                append_number(out, value >> 16);
                out += ';';
                append_number(out, (value >> 8) & 0xFF);
                out += ';';
                append_number(out, value & 0xFF);
            }
        };
        // Bright colours need no bold here, so front and back can change independently and no
        // reset is needed. With an unknown pen both are sent.
        bool first = true;
        if (!front_ok) {
            colour(front_form, front);
            first = false;
        }
        if (!back_ok) {
            if (!first) {
                out += ';';
            }
            colour(back_form, cell.background);
        }
    }
    out += 'm';
    pen_known_ = true;
    pen_ = {front, cell.background};
}

void CellEncoder::append_character(std::string& out, const TermCell& cell) const {
    const uint8_t code = cell.code;
    if (!utf8_) {
        // The code page 437 byte goes out as it is, half blocks included; quadrants is not
        // consulted.
        out += static_cast<char>(code);
        return;
    }
    if (cell.quadrants != 0) {
        // U+2596-259F, by the quarters set (bit 0 always: top left).
        static constexpr char32_t kQuadrant[16] = {
            0, 0x2598, 0, 0x2580, 0, 0x258C, 0, 0x259B, 0, 0x259A, 0, 0x259C, 0, 0x2599, 0, 0x2588};
        // Bit 1 is the top right, bit 2 the bottom left and bit 3 the bottom right: 5 gives
        // U+258C, the left half, and 9 the diagonal U+259A.
        text::append_utf8(out, kQuadrant[cell.quadrants & 15]);
        return;
    }
    switch (code) {
        case kUpperHalf:
            text::append_utf8(out, 0x2580);
            return;
        case kLowerHalf:
            text::append_utf8(out, 0x2584);
            return;
        case kFullBlock:
            text::append_utf8(out, 0x2588);
            return;
        default:
            break;
    }
    text::append_utf8(out, text::cp437_to_unicode(code));
}

void CellEncoder::append_cell(std::string& out, int row, int column, const TermCell& cell) {
    if (row != cursor_row_ || column != cursor_column_) {
        // Moving forward along a known row is relative and leaves the skipped cells as they are:
        // from column 10 to 14 it is ESC [ 4 C, and a single step omits the number.
        if (row == cursor_row_ && column > cursor_column_ && cursor_column_ >= 0) {
            out += "\x1b[";
            if (column - cursor_column_ > 1) {
                append_number(out, static_cast<uint32_t>(column - cursor_column_));
            }
            out += 'C';
        } else if (row + origin_row_ == 0 && column + origin_column_ == 0) {
            out += "\x1b[H";
        } else {
            out += "\x1b[";
            // Absolute positions count from 1 and a column left out means 1: with the origin at 0,
            // 0, row 2 column 0 is ESC [ 3 H and column 5 is ESC [ 3 ; 6 H.
            append_number(out, static_cast<uint32_t>(row + origin_row_ + 1));
            if (column + origin_column_ > 0) {
                out += ';';
                append_number(out, static_cast<uint32_t>(column + origin_column_ + 1));
            }
            out += 'H';
        }
    }
    append_pen(out, cell);
    append_character(out, cell);
    cursor_row_ = row;
    // At the right margin, with wrapping off, the cursor stays: where
    // exactly differs between terminals, so it counts as unknown.
    cursor_column_ = column + 1 < kColumns ? column + 1 : -1;
}

// Returns at most budget bytes. Cells that do not fit still differ from shown_, so a later call
// picks them up; an empty string can mean a budget too small for the next cell.
std::string CellEncoder::update(const TermGrid& cells, uint32_t background_rgb, size_t budget) {
    std::string out;
    if (colours_ == Colours::ansi_palette &&
        (!palette_sent_ || background_rgb != palette_background_)) {
        char sequence[32];
        const int length = std::snprintf(sequence, sizeof sequence, "\x1b]4;0;rgb:%02x/%02x/%02x\x1b\\",
                                         background_rgb >> 16, (background_rgb >> 8) & 0xFF,
                                         background_rgb & 0xFF);
        // If the sequence does not fit, palette_sent_ and palette_background_ stay as they were
        // and the next call tries again.
        if (static_cast<size_t>(length) <= budget) {
            out.append(sequence, static_cast<size_t>(length));
            palette_sent_ = true;
            palette_background_ = background_rgb;
        }
    }
    std::string piece;
    for (size_t step = 0; step < kCells; ++step) {
        // Starts at the cell that last failed to fit and wraps round, so that under a tight budget
        // the top rows cannot keep the bottom ones waiting.
        const size_t k = (next_cell_ + step) % kCells;
        if (cells[k] == shown_[k]) {
            continue;
        }
        // append_cell moves the pen and cursor while it writes. If the piece is then dropped, both
        // must go back, or later cells would rely on colours and positions the terminal was not
        // sent.
        const bool pen_known = pen_known_;
        const Pen pen = pen_;
        const int row = cursor_row_;
        const int column = cursor_column_;
        piece.clear();
        append_cell(piece, static_cast<int>(k / kColumns), static_cast<int>(k % kColumns), cells[k]);
        if (out.size() + piece.size() > budget) {
            pen_known_ = pen_known;
            pen_ = pen;
            cursor_row_ = row;
            cursor_column_ = column;
            next_cell_ = k;
            return out;
        }
        out += piece;
        // Recorded only once the bytes are in the result, so that shown_ does not run ahead of the
        // screen.
        shown_[k] = cells[k];
    }
    return out;
}

}  // namespace host::term
