/*
 * Turns a DOOR32.SYS drop file into a DoorFile. read_door32 loads the whole file and hands its
 * text to parse_door32, which cuts out the first ten lines and converts four of them through
 * number, using the line positions and limits in the Field constants. A failure at any stage
 * throws a DoorFileError whose message starts with the file's name.
 */
#include "host/terminal/private/door32.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace host::term {

namespace {

constexpr int kLinesRead = 10;  // the node number (line 11) is not needed

// `line` counts from 1, as the error messages do, and both limits are inclusive.
struct Field {
    int line;
    const char* what;
    int64_t low;
    int64_t high;
};

constexpr Field kLineType{1, "the line type (0 local, 1 serial, 2 telnet)", 0, 2};
constexpr Field kBaud{3, "the line speed in bits a second", 0, 1000000000};
constexpr Field kMinutes{9, "the minutes left", -100000, 1000000};
constexpr Field kEmulation{10, "the emulation (0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 Max Graphics)", 0,
                           4};

// `lines` must reach as far as field.line; parse_door32 checks this before its first call. Spaces
// and tabs around the number are dropped, but the rest must be digits to the end: " 57600 " gives
// 57600, while "57600 bps", "+5" and an empty line throw. A value too big for int64_t comes back
// as an error from from_chars and throws too.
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
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        value < field.low || value > field.high) {
        throw DoorFileError(name + ":" + std::to_string(field.line) + ": \"" + std::string(text) +
                            "\" is not " + field.what + "; is it a DOOR32.SYS file?");
    }
    return value;
}

}  // namespace

DoorFile parse_door32(std::string_view text, const std::string& name) {
    std::vector<std::string_view> lines;
    // The views point into the caller's text, so nothing is copied. A newline at the very end does
    // not start another line.
    while (!text.empty() && lines.size() < kLinesRead) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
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
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw DoorFileError(path + ": cannot read the drop file: " + std::strerror(errno));
    }
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file leaves `in` without its bad bit, so it goes on to the parser, which reports
    // that it ends after 0 lines.
    if (in.bad()) {
        throw DoorFileError(path + ": cannot read the drop file");
    }
    return parse_door32(text.str(), path);
}

}  // namespace host::term
