/*
 * Reads the drop file a board leaves for a door and turns it into a DoorFile, or throws a
 * DoorFileError whose text can be shown to the caller. read_door32 fetches the bytes under a size
 * limit and passes them to parse_door32, which splits them into lines and has number check the
 * four lines that matter against their Field entries. The other lines count for the numbering but
 * their content is not looked at. No state is kept between calls.
 */
#include "host/terminal/private/door32.h"

#include <charconv>
#include <vector>

#include "files/bounded_file.h"

namespace host::term {

namespace {

constexpr int kLinesRead = 10;  // the node number (line 11) is not needed
// A DOOR32.SYS file is eleven short lines; no board writes one this long.
constexpr size_t kLongestFile = 4096;
// The most of a line quoted in a message.
constexpr size_t kLongestQuote = 40;

// line counts from 1, as messages print it, and low and high are both accepted values. The text in
// range is not derived from the bounds, so change them together.
struct Field {
    int line;
    const char* what;
    int64_t low;
    int64_t high;
    const char* range;  // as a message states it
};

constexpr Field kLineType{1, "the line type", 0, 2, "0 local, 1 serial, 2 telnet"};
// The bounds alone would let 1 to kLeastBaud - 1 through; number refuses that gap by comparing the
// field's address with kBaud, so a copy of this entry would lose the check.
constexpr Field kBaud{3, "the line speed in bits a second", 0, kMostBaud,
                      "0 for none, or 300 to 100000000"};
constexpr Field kMinutes{9, "the minutes left", 0, 2147483647, "0 to 2147483647"};
constexpr Field kEmulation{10, "the emulation", 0, 4,
                           "0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 Max Graphics"};

// The text as a message may show it: control bytes and bytes above ASCII
// as \xHH (never raw onto the caller's terminal), a long line cut short.
std::string quoted(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (size_t k = 0; k < text.size(); ++k) {
        // The limit counts bytes of the text, not characters written: 40 control bytes come out as
        // 160 characters. A text of exactly 40 bytes ends the loop first and gets no dots.
        if (k == kLongestQuote) {
            out += "...";
            break;
        }
        const auto c = static_cast<unsigned char>(text[k]);
        // The backslash is escaped too, so that a literal \x41 in the file cannot be mistaken for
        // an escaped byte.
        if (c < 0x20 || c >= 0x7F || c == '\\') {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// The line must exist: parse_door32 checks the count before its first call, and nothing here does.
int64_t number(const std::vector<std::string_view>& lines, const Field& field,
               const std::string& name) {
    std::string_view text = lines[static_cast<size_t>(field.line - 1)];
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    int64_t value = 0;
    // from_chars skips no blanks, hence the trimming above, and stops quietly at the first
    // non-digit: "19200 baud" parses as 19200 and only the comparison of end refuses it. On
    // overflow value stays 0, which is in range for these fields, so error has to be tested as
    // well.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    const bool in_range = value >= field.low && value <= field.high &&
                          (&field != &kBaud || value == 0 || value >= kLeastBaud);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !in_range) {
        throw DoorFileError(name + ":" + std::to_string(field.line) + ": " + quoted(text) +
                            " is not " + field.what + " (" + field.range +
                            "); is it a DOOR32.SYS file?");
    }
    return value;
}

}  // namespace

DoorFile parse_door32(std::string_view text, const std::string& name) {
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);  // a UTF-8 byte-order mark
    }
    // Lines end CR LF, LF or CR.
    std::vector<std::string_view> lines;
    // Empty lines are kept, since dropping one would shift the numbers of those after it. A line
    // end at the very end of the text adds no further line.
    while (!text.empty() && lines.size() < kLinesRead) {
        const size_t end = text.find_first_of("\r\n");
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        const size_t next = text.substr(end, 2) == "\r\n" ? end + 2 : end + 1;
        text.remove_prefix(next);
    }
    if (lines.size() < kLinesRead) {
        throw DoorFileError(name + ":" + std::to_string(lines.size() + 1) + ": the file ends after " +
                            std::to_string(lines.size()) +
                            " lines; a DOOR32.SYS file has 11 (the emulation is line 10)");
    }
    DoorFile door;
    door.line_type = static_cast<int>(number(lines, kLineType, name));
    door.baud = static_cast<uint64_t>(number(lines, kBaud, name));
    door.minutes_left = number(lines, kMinutes, name);
    door.emulation = static_cast<int>(number(lines, kEmulation, name));
    return door;
}

DoorFile read_door32(const std::string& path) {
    using Fault = files::BoundedFileError::Fault;
    const std::string kind = "a drop file is the DOOR32.SYS text file a board writes";
    try {
        // Files only: a FIFO is refused once opened, never waited on.
        return parse_door32(files::read_bounded_file(path, kLongestFile, true), path);
    } catch (const files::BoundedFileError& error) {
        // cannot_read alone leaves the switch, for the throw below that adds the reader's own
        // words.
        switch (error.fault) {
            case Fault::folder:
                throw DoorFileError(path + ": is a folder; " + kind);
            case Fault::device:
                throw DoorFileError(path + ": is a device; " + kind);
            case Fault::not_a_file:
                throw DoorFileError(path + ": is a pipe or a socket, not a file; " + kind);
            case Fault::too_long:
                throw DoorFileError(path + ": longer than " + std::to_string(kLongestFile) +
                                    " bytes; a DOOR32.SYS file is eleven short lines");
            case Fault::cannot_read:
                break;
        }
        throw DoorFileError(path + ": cannot read the drop file: " + error.what());
    }
}

}  // namespace host::term
