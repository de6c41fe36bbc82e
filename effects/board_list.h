// The board list reveal: seven board lines rise into place below the logo.
#ifndef ADVERT_EFFECTS_BOARD_LIST_H
#define ADVERT_EFFECTS_BOARD_LIST_H

#include <stdint.h>

namespace advert {

constexpr int16_t kBoardLines = 7;
constexpr int16_t kBoardSlot = 40;

// Row k of the board list: 25 characters, then NULs to the end of the slot.
extern const char board_list[kBoardLines][kBoardSlot];

// The seven text-line bitmaps, filled by reveal_board_list and released by
// main.
extern uint8_t* line_bitmaps[kBoardLines];

// A new zero-filled 8n × 16 bitmap of the text, drawn with the gradient.
// Ends the program with "Out of memory error #2" when the heap cannot give
// it. An empty text gets a one-byte block, so that it is not mistaken for a
// failed allocation.
uint8_t* render_text_line(const char* text, uint8_t foreground, uint8_t background);

void reveal_board_list();

}  // namespace advert

#endif
