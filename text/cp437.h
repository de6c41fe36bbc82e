// Code page 437: the characters of the adapter's ROM font, byte by byte,
// both ways. The one table of them, for the boards file, the terminal's
// characters and the window's typed keys.
#ifndef ADVERT_TEXT_CP437_H
#define ADVERT_TEXT_CP437_H

#include <cstdint>

namespace text {

// The code page 437 byte that shows the character, or -1 when it has none
// (the control characters U+0000-U+001F and U+007F among them: in a text
// file they are not glyphs).
int cp437_from_unicode(char32_t c);
// The character that code page 437 byte b shows (0x01-0x1F as their glyphs).
char32_t cp437_to_unicode(uint8_t b);

}  // namespace text

#endif
