// UTF-8: a character's bytes.
#ifndef ADVERT_TEXT_UTF8_H
#define ADVERT_TEXT_UTF8_H

#include <string>

namespace text {

// Appends the character's one to four bytes in UTF-8.
void append_utf8(std::string& out, char32_t c);

// The character in UTF-8.
std::string utf8(char32_t c);

}  // namespace text

#endif
