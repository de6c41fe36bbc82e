/*
 * Works out where the show stands from whichever sizes are known. cells_layout centres the
 * character grid; sixel_layout first derives a missing cell or text size from the other, then fits
 * and centres the picture.
 */
#include "host/terminal/private/layout.h"

#include <algorithm>

#include "host/terminal/private/cells.h"

namespace host::term {

Layout cells_layout(const TerminalSize& size) {
    Layout layout;
    layout.row = std::max(0, (size.rows - kRows) / 2);
    layout.column = std::max(0, (size.columns - kColumns) / 2);
    return layout;
}

Layout sixel_layout(const TerminalSize& size) {
    int cell_width = size.cell_width;
    int cell_height = size.cell_height;
    int width = size.text_width;
    int height = size.text_height;
    if (cell_width <= 0 && width > 0 && size.columns > 0) {
        cell_width = width / size.columns;
        cell_height = size.rows > 0 ? height / size.rows : 0;
    }
    if (width <= 0 && cell_width > 0 && size.columns > 0) {
        width = size.columns * cell_width;
        height = size.rows * cell_height;
    }
    if (cell_width <= 0 || cell_height <= 0 || width <= 0 || height <= 0) {
        return Layout{};
    }
    width = std::max(width, kColumns * cell_width);
    height = std::max(height, kRows * cell_height) - cell_height;
    Layout layout;
    // With 80 x 25 cells of 8 x 16 pixels the room here is 640 x 384, so the picture becomes 512 x
    // 384 at column 8, row 0.
    layout.picture_height = std::min(height, width * 3 / 4);
    layout.picture_width = layout.picture_height * 4 / 3;
    layout.column = (width - layout.picture_width) / 2 / cell_width;
    layout.row = (height - layout.picture_height) / 2 / cell_height;
    return layout;
}

}  // namespace host::term
