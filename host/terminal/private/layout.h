// Where the show stands on the caller's terminal: the character types'
// 80 x 25 cells centred in a larger terminal, and the sixel picture scaled
// to the terminal's cells at 4:3 and centred; from what the terminal
// answered about its size (CSI 14 t, 16 t, 18 t) or the tty's window size.
#ifndef ADVERT_HOST_TERMINAL_LAYOUT_H
#define ADVERT_HOST_TERMINAL_LAYOUT_H

namespace host::term {

// What is known of the terminal's size; 0: not known.
struct TerminalSize {
    int rows = 0;
    int columns = 0;
    int text_width = 0;  // the text area in pixels
    int text_height = 0;
    int cell_width = 0;  // a cell in pixels
    int cell_height = 0;
};

struct Layout {
    // The show's top-left cell on the terminal (from 0).
    int row = 0;
    int column = 0;
    // The sixel picture's size in pixels; 0: the screen's own (320 x 200,
    // or 640 x 400 in text mode), as where nothing is known.
    int picture_width = 0;
    int picture_height = 0;
};

// The character types: 80 x 25 centred where the terminal has more rows
// or columns, at the top left elsewhere.
Layout cells_layout(const TerminalSize& size);

// Sixel: the text area in pixels (or the rows and columns times the cell
// size) and no less than 80 x 25 cells, its last row kept free (a picture
// that reaches it would scroll the screen); the 4:3 picture as large as
// fits in it, centred on the cell grid. Where the pixels are not known,
// the screen's own size at the top left.
Layout sixel_layout(const TerminalSize& size);

}  // namespace host::term

#endif
