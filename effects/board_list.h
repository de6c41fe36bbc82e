// The board list reveal: seven board lines rise into place below the logo.
#ifndef ADVERT_EFFECTS_BOARD_LIST_H
#define ADVERT_EFFECTS_BOARD_LIST_H

#include <stdint.h>

#include "assets/advert_data.h"

namespace advert {

// The board list's rows come from the advert's data block (board_text in
// assets/assets.h): each 25 characters, then NULs to the end of its slot.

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
