#include "maker/boards_file.h"

#include "files/printable.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "assets/advert_data.h"
#include "maker/input_file.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace maker {

namespace {

constexpr size_t kRows = 7;
constexpr size_t kWidth = advert::kBoardTextLength;
// The most a boards file is read of. Its seven lines of 25 characters are
// at most 542 bytes (a byte order mark, three bytes a character in UTF-8,
// CR LF); the rest is room for the spaces that may end a line.
constexpr size_t kMostBoardsBytes = 4096;

std::string hex_code(char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

struct Decoded {
    std::u32string points;
    size_t bad_at = std::string::npos;
};

Decoded decode_utf8(std::string_view text) {
    iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        throw std::runtime_error(std::string("cannot decode UTF-8: ") + std::strerror(errno));
    }
    Decoded decoded;
    std::vector<char> in(text.begin(), text.end());
    char* in_at = in.data();
    size_t in_left = in.size();
    std::vector<char> out(4 * in.size() + 4);
    char* out_at = out.data();
    size_t out_left = out.size();
    if (iconv(cd, &in_at, &in_left, &out_at, &out_left) == static_cast<size_t>(-1)) {
        decoded.bad_at = static_cast<size_t>(in_at - in.data());
    }
    iconv_close(cd);
    const size_t count = static_cast<size_t>(out_at - out.data()) / 4;
    for (size_t k = 0; k < count; ++k) {
        const auto* b = reinterpret_cast<const unsigned char*>(out.data() + 4 * k);
        decoded.points.push_back(static_cast<char32_t>(b[0] | (b[1] << 8) | (b[2] << 16) |
                                                       (static_cast<uint32_t>(b[3]) << 24)));
    }
    return decoded;
}

// Code page 437 text as characters: a byte each, the glyphs of 01h-1Fh
// (the suits, the arrows) among them; the bytes that a text file uses as
// controls stay themselves: NUL, tab, the line ends, Ctrl-Z, Esc (which
// begins an ANSI sequence), to end lines or be refused.
Decoded decode_cp437(std::string_view text) {
    if (!text.empty() && text.back() == 0x1A) {
        text.remove_suffix(1);  // DOS's end of file
    }
    Decoded decoded;
    for (const char byte : text) {
        const auto b = static_cast<uint8_t>(byte);
        // 7Fh is the house glyph (⌂) that the font draws, as DOS shows it.
        const bool control = b == 0x00 || b == 0x09 || b == 0x0A || b == 0x0D || b == 0x1A || b == 0x1B;
        decoded.points.push_back(control ? char32_t{b} : text::cp437_to_unicode(b));
    }
    return decoded;
}

// The text as code points with the byte offset of each; an offset where it
// stops being UTF-8 (glibc's iconv decodes, refusing overlong forms,
// surrogates and truncated sequences).
// The faults of a file, the first of each line, all reported at once.
struct Faults {
    const std::string& name;
    std::string text;
    size_t last_line = 0;
    void add(size_t line, size_t column, const std::string& what) {
        if (line == last_line) {
            return;
        }
        last_line = line;
        text += (text.empty() ? "" : "\n") + files::printable(name) + ":" + std::to_string(line) + ":" + std::to_string(column) +
                ": " + what;
    }
};

const char* ordinal(size_t n) {
    static const char* const names[] = {"first", "second", "third", "fourth", "fifth",
                                        "sixth", "seventh", "eighth"};
    return n >= 1 && n <= 8 ? names[n - 1] : "further";
}

}  // namespace

BoardRows parse_boards(std::string_view text, const std::string& name, BoardsEncoding encoding) {
    const Decoded decoded = encoding == BoardsEncoding::cp437 ? decode_cp437(text) : decode_utf8(text);
    std::u32string points = decoded.points;
    if (encoding == BoardsEncoding::utf8 && !points.empty() && points[0] == 0xFEFF) {
        points.erase(0, 1);  // a byte order mark
    }

    // Lines and columns count characters from 1.
    BoardRows rows;
    Faults faults{name, std::string(), 0};
    size_t line = 1;
    size_t column = 1;
    std::string row;
    auto end_line = [&]() {
        if (line > kRows) {
            faults.add(line, 1,
                       std::string("an ") + ordinal(line) +
                           " line: a board list has exactly seven (a blank line is a row of spaces)");
        } else {
            row.append(kWidth - row.size(), ' ');
            rows[line - 1] = row;
        }
        row.clear();
        ++line;
        column = 1;
    };
    auto line_end_at = [&](size_t k) {
        return points[k] == '\n' ||
               (points[k] == '\r' && k + 1 < points.size() && points[k + 1] == '\n');
    };
    for (size_t k = 0; k < points.size(); ++k) {
        const char32_t c = points[k];
        if (c == '\n') {
            end_line();
            continue;
        }
        if (c == '\r' && k + 1 < points.size() && points[k + 1] == '\n') {
            continue;  // CR LF ends a line as LF does
        }
        if (line > kRows) {
            faults.add(line, 1,
                       std::string("an ") + ordinal(line) +
                           " line: a board list has exactly seven (a blank line is a row of spaces)");
            break;
        }
        const int byte = text::cp437_from_unicode(c);
        if (c < 0x20 || c == 0x7F) {
            faults.add(line, column,
                       hex_code(c) + " is a control character; a board line holds printable "
                                     "characters (spaces, not tabs)");
        } else if (byte < 0) {
            faults.add(line, column, text::utf8(c) + " (" + hex_code(c) + ") is not in code page 437");
        }
        if (column > kWidth && c != ' ') {
            // Spaces at the line's end do not count; anything else past
            // column 25 makes the line too long.
            size_t length = column;
            size_t last = column;
            for (size_t n = k + 1; n < points.size() && !line_end_at(n); ++n) {
                ++length;
                if (points[n] != ' ') {
                    last = length;
                }
            }
            faults.add(line, column,
                       "the line is " + std::to_string(last) +
                           " characters long; a board line holds at most 25 (spaces at its end do "
                           "not count)");
        }
        if (column <= kWidth && byte >= 0) {
            row.push_back(static_cast<char>(byte));
        }
        ++column;
    }
    if (decoded.bad_at != std::string::npos) {
        faults.last_line = 0;
        faults.add(line, column,
                   "not UTF-8 (byte " + std::to_string(decoded.bad_at + 1) +
                       " of the file); save the file as UTF-8, or read it as code page 437 with "
                       "--boards-encoding cp437");
    } else {
        // The last line needs no line end; an empty file has no lines at all.
        if (line <= kRows && (column > 1 || !row.empty())) {
            end_line();
        }
        if (line - 1 < kRows) {
            faults.last_line = 0;
            faults.add(line, 1,
                       "only " + std::to_string(line - 1) + " line" + (line - 1 == 1 ? "" : "s") +
                           ": a board list has exactly seven (a blank line is a row of spaces)");
        }
    }
    if (!faults.text.empty()) {
        throw AdvertFileError(faults.text);
    }
    return rows;
}

BoardRows read_boards_file(const std::string& path, BoardsEncoding encoding) {
    return parse_boards(read_input_file(path, kMostBoardsBytes, "a board list is a text file of seven lines",
                                        "seven lines of 25 characters hold far less"),
                        path, encoding);
}

}  // namespace maker
