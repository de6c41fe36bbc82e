// The DOOR32.SYS drop file that a board writes for a door: eleven lines of
// text (lines ended CR LF, LF or CR, a UTF-8 byte-order mark before them
// taken), of which the door reads the line type (1), the
// caller's line speed (3), the minutes left of the call (9) and the
// terminal emulation (10: 0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 Max
// Graphics).
#ifndef ADVERT_HOST_TERMINAL_DOOR32_H
#define ADVERT_HOST_TERMINAL_DOOR32_H

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace host::term {

// The line speeds taken, as --baud takes them (0: a local line, no limit).
inline constexpr int64_t kLeastBaud = 300;
inline constexpr int64_t kMostBaud = 100000000;

struct DoorFile {
    int line_type = 0;          // 0 local, 1 serial, 2 telnet
    uint64_t baud = 0;          // 0: local, no limit
    int64_t minutes_left = 0;
    int emulation = 1;
    bool local() const { return line_type == 0 || baud == 0; }
    bool ansi() const { return emulation != 0; }
};

// A drop file that cannot be used: "FILE:LINE: what is wrong", the value
// quoted with its control bytes as \xHH and the range stated (or "FILE:
// ..." when it cannot be read, is a folder, a device or a pipe, or is
// longer than 4096 bytes), one line.
struct DoorFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

DoorFile parse_door32(std::string_view text, const std::string& name);
DoorFile read_door32(const std::string& path);

}  // namespace host::term

#endif
