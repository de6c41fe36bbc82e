// Turns the show's readable artwork into C++ tables at build time:
//   asset_compiler logo OUT.cpp logo.txt
//       a 158 × 67 grid, '.' = colour 0 and '1'-'6' = colours 106-111
//   asset_compiler font OUT.cpp glyphs.txt...
//       "glyph 0xNN" headers, each followed by 16 rows of 8 of '.' and '#'
// Lines starting with '#' are comments (in glyph files only outside a
// glyph's 16 rows). Any fault in the artwork stops the build with its
// file and line.
#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kLogoWidth = 158;
constexpr int kLogoHeight = 67;

// Thrown for each failure found here and caught in main, which prints the message and exits with
// 1. It does not derive from std::exception, so only a handler for Fault itself, or a catch-all,
// stops it.
struct Fault {
    std::string message;
};

[[noreturn]] void fail(const std::string& file, int line, const std::string& what) {
    throw Fault{file + ":" + std::to_string(line) + ": " + what};
}

// Element k of the result is line k + 1 of the file, which the callers rely on for their messages.
std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        throw Fault{path + ": cannot be read"};
    }
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        // A file with CRLF line ends would otherwise give a 158-character logo row a length of 159
        // and fail the width check.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

// Writes comma-separated decimals, per_line to a row; per_line must not be 0. The comma after the
// last value is legal in an initializer.
void write_table(std::ostream& out, const std::vector<unsigned char>& bytes, int per_line) {
    for (size_t k = 0; k < bytes.size(); ++k) {
        if (k % per_line == 0) {
            out << "    ";
        }
        // Without the cast the stream would write the byte as a character, not as a number.
        out << static_cast<int>(bytes[k]) << ',';
        out << ((k % per_line == static_cast<size_t>(per_line - 1)) ? '\n' : ' ');
    }
    out << '\n';
}

// Writes beside the target and then renames, so a reader of path does not meet half-written text.
void write_file(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".tmp";
    {
        // The inner block closes the stream, and so flushes its buffer, before the rename below.
        std::ofstream out(temporary, std::ios::binary);
        out << text;
        if (!out) {
            throw Fault{temporary + ": cannot be written"};
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        throw Fault{path + ": cannot be written"};
    }
}

// Returns the pixels row by row from the top, 158 × 67 = 10586 bytes. Comment lines are skipped
// but still counted, so a message names the line as an editor shows it.
std::vector<unsigned char> parse_logo(const std::string& path) {
    std::vector<unsigned char> pixels;
    int rows = 0;
    int number = 0;
    for (const std::string& line : read_lines(path)) {
        ++number;
        if (!line.empty() && line[0] == '#') {
            continue;
        }
        // Blank lines are allowed only after the last picture row; an earlier one falls through to
        // the width check and is refused as a row of 0 characters.
        if (line.empty() && rows == kLogoHeight) {
            continue;
        }
        if (static_cast<int>(line.size()) != kLogoWidth) {
            fail(path, number, "a picture row has " + std::to_string(line.size()) +
                                   " characters, not " + std::to_string(kLogoWidth));
        }
        if (rows == kLogoHeight) {
            fail(path, number, "more than " + std::to_string(kLogoHeight) + " picture rows");
        }
        for (int column = 0; column < kLogoWidth; ++column) {
            const char c = line[column];
            unsigned char colour = 0;
            if (c == '.') {
                colour = 0;
            } else if (c >= '1' && c <= '6') {
                // '1' gives 106 and '3' gives 106 + 2 = 108.
                colour = static_cast<unsigned char>(106 + (c - '1'));
            } else {
                fail(path, number, std::string("character '") + c + "' is not '.' or 1-6");
            }
            // The frame is row 0, rows 65 and 66, columns 0-2 and columns 153-157. Coloured pixels
            // can therefore lie only in columns 3-152 of rows 1-64.
            const bool frame = rows == 0 || rows >= 65 || column <= 2 || column >= 153;
            if (frame && colour != 0) {
                fail(path, number, "column " + std::to_string(column) +
                                       " lies in the frame, which holds colour 0 only");
            }
            pixels.push_back(colour);
        }
        ++rows;
    }
    if (rows != kLogoHeight) {
        fail(path, number, "the picture has " + std::to_string(rows) + " rows, not " +
                               std::to_string(kLogoHeight));
    }
    return pixels;
}

// Adds one file's glyphs to the table. The caller passes the same table and defined_at for each
// file, so a glyph drawn twice is found even across files.
void parse_glyphs(const std::string& path, std::vector<unsigned char>& table,
                  std::array<std::string, 256>& defined_at) {
    const std::vector<std::string> lines = read_lines(path);
    size_t k = 0;
    while (k < lines.size()) {
        const std::string& line = lines[k];
        const int number = static_cast<int>(k) + 1;
        // Steps past this line before any continue; after a header, k is then the glyph's first
        // row.
        ++k;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        unsigned code = 0;
        char rest = 0;
        // %2x takes at most two characters, and %c then picks up what follows, leaving rest at 0
        // at the end of the line. "glyph 0x41 A" passes with a space in rest, while "glyph 0x412"
        // is refused because rest is '2'.
        if (std::sscanf(line.c_str(), "glyph 0x%2x%c", &code, &rest) < 1 ||
            (rest != 0 && rest != ' ' && rest != '\t')) {
            fail(path, number, "expected \"glyph 0xNN\"");
        }
        if (!defined_at[code].empty()) {
            fail(path, number, "glyph " + std::to_string(code) + " was already drawn at " +
                                   defined_at[code]);
        }
        // The place also serves as the mark that the glyph is taken, so it must not be empty.
        defined_at[code] = path + ":" + std::to_string(number);
        // k moves along with row, so the outer loop resumes after the 16th row. Within these rows
        // '#' is a set pixel and a blank line is a fault.
        for (int row = 0; row < 16; ++row, ++k) {
            if (k >= lines.size()) {
                fail(path, static_cast<int>(k), "the glyph ends before its 16th row");
            }
            const std::string& bits = lines[k];
            if (bits.size() != 8) {
                fail(path, static_cast<int>(k) + 1, "a glyph row has 8 characters");
            }
            unsigned char byte = 0;
            for (int x = 0; x < 8; ++x) {
                if (bits[x] == '#') {
                    // The leftmost pixel is the highest bit: "#......#" becomes 0x81.
                    byte = static_cast<unsigned char>(byte | (0x80 >> x));
                } else if (bits[x] != '.') {
                    fail(path, static_cast<int>(k) + 1, "a glyph row holds only '.' and '#'");
                }
            }
            // Glyph 0x41 fills bytes 1040-1055 of the table.
            table[code * 16 + row] = byte;
        }
    }
}

// The logo's bytes as the body of an initializer, for the default data
// block (assets/default_advert.cpp includes it).
std::string logo_source(const std::vector<unsigned char>& pixels, const std::string& from) {
    std::ostringstream out;
    out << "// Made by the build from " << from << "; edit that file, not this one.\n";
    write_table(out, pixels, kLogoWidth);
    return out.str();
}

std::string font_source(const std::vector<unsigned char>& table) {
    std::ostringstream out;
    out << "// Made by the build from emu/font/*.txt; edit those files, not this one.\n"
        << "#include \"emu/video_rom.h\"\n\nnamespace emu {\n\n"
        << "const uint8_t kRomFont8x16[4096] = {\n";
    // Sixteen values to a line puts one glyph on each.
    write_table(out, table, 16);
    out << "};\n\n}  // namespace emu\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 3 && args[0] == "logo") {
            // The artwork is parsed in full before write_file runs, so a fault in it leaves an
            // earlier output file as it was.
            write_file(args[1], logo_source(parse_logo(args[2]), args[2]));
            return 0;
        }
        if (args.size() >= 3 && args[0] == "font") {
            std::vector<unsigned char> table(4096, 0);
            std::array<std::string, 256> defined_at;
            for (size_t k = 2; k < args.size(); ++k) {
                parse_glyphs(args[k], table, defined_at);
            }
            // The table starts as zeros, so without this check a forgotten glyph would come out
            // blank and unnoticed.
            for (int code = 0; code < 256; ++code) {
                if (defined_at[code].empty()) {
                    throw Fault{"glyph " + std::to_string(code) + " is drawn in none of the files"};
                }
            }
            write_file(args[1], font_source(table));
            return 0;
        }
        std::cerr << "usage: asset_compiler logo OUT.inc logo.txt | font OUT.cpp glyphs.txt...\n";
        return 2;
    } catch (const Fault& fault) {
        std::cerr << "asset_compiler: " << fault.message << '\n';
        return 1;
    }
}
