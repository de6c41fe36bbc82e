/*
 * Copies the text byte by byte, putting a visible escape in place of each control byte.
 */
#include "files/printable.h"

#include <cstdio>

namespace files {

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, a byte from 80h up would be negative and fail the test below;
        // unsigned, UTF-8 text passes unchanged.
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b != 0x7F) {
            out += c;
            continue;
        }
        switch (b) {
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case 0x1B:
                out += "\\e";
                break;
            default: {
                // Four characters and the ending zero fit: 07h gives \x07.
                char code[8];
                std::snprintf(code, sizeof code, "\\x%02X", b);
                out += code;
            }
        }
    }
    return out;
}

}  // namespace files
