#include "host/terminal/private/ansi_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <stdexcept>

#include "assets/advert_data.h"
#include "emu/machine.h"
#include "files/atomic_file.h"
#include "host/terminal/private/cells.h"
#include "host/terminal/terminal.h"

namespace host::term {

namespace {

void put16(std::string& out, uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& out, uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

void put_text(std::string& out, const std::string& text, size_t width, char pad) {
    std::string field = text.substr(0, width);
    field.resize(width, pad);
    out += field;
}

}  // namespace

std::string ansi_screen(const TermGrid& cells, int* rows) {
    const TermCell blank = blank_cell(Colours::ansi16);
    auto row_end = [&](int row) {
        int end = kColumns;
        while (end > 0 && cells[static_cast<size_t>(row) * kColumns + end - 1] == blank) {
            --end;
        }
        return end;
    };
    int last_row = kRows;
    while (last_row > 0 && row_end(last_row - 1) == 0) {
        --last_row;
    }
    // The pen is set in full whenever it changes: an ANSI file may be shown
    // after anything.
    std::string out = "\x1b[0m";
    uint32_t front = 7;
    uint32_t back = 0;
    bool bold = false;
    bool full_row_before = false;
    for (int row = 0; row < last_row; ++row) {
        int end = row_end(row);
        if (full_row_before && end == 0) {
            end = 1;  // after a full row the cursor is already here: no CR LF for it
        }
        for (int column = 0; column < end; ++column) {
            const TermCell& cell = cells[static_cast<size_t>(row) * kColumns + column];
            const bool blank_glyph = cell.code == ' ';
            const bool want_bold = !blank_glyph ? cell.foreground >= 8 : bold;
            const uint32_t want_front = !blank_glyph ? (cell.foreground & 7) : front;
            if (want_bold != bold || want_front != front || cell.background != back) {
                char sgr[24];
                std::snprintf(sgr, sizeof sgr, "\x1b[0;%s3%u;4%um", want_bold ? "1;" : "",
                              want_front, cell.background);
                out += sgr;
                bold = want_bold;
                front = want_front;
                back = cell.background;
            }
            out += static_cast<char>(cell.code);
        }
        full_row_before = end == kColumns;
        if (!full_row_before && row + 1 < last_row) {
            out += "\r\n";
        }
    }
    out += "\x1b[0m\r\n";
    if (rows != nullptr) {
        *rows = last_row;
    }
    return out;
}

std::string sauce_record(const std::string& title, const std::string& date, uint32_t size,
                         int rows) {
    std::string out = "SAUCE00";
    put_text(out, title, 35, ' ');
    put_text(out, "", 20, ' ');  // author
    put_text(out, "", 20, ' ');  // group
    put_text(out, date, 8, '0');
    put32(out, size);
    out += static_cast<char>(1);  // data type: character
    out += static_cast<char>(1);  // file type: ANSi
    put16(out, kColumns);         // TInfo1: the width in characters
    put16(out, static_cast<uint32_t>(rows));  // TInfo2: the number of lines
    put16(out, 0);
    put16(out, 0);
    out += static_cast<char>(0);  // no comment lines
    // TFlags: no iCE colours, 8-pixel letter spacing (01 in bits 1-2),
    // the legacy aspect of a VGA monitor (01 in bits 3-4).
    out += static_cast<char>(0x02 | 0x08);
    put_text(out, "IBM VGA", 22, '\0');
    return out;
}

}  // namespace host::term

namespace host {

namespace {

// Today, or the day SOURCE_DATE_EPOCH names (for files made again the same).
std::string sauce_date() {
    std::time_t now = std::time(nullptr);
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch) {
        now = static_cast<std::time_t>(std::strtoll(epoch, nullptr, 10));
    }
    std::tm day{};
    gmtime_r(&now, &day);
    char text[48];
    std::snprintf(text, sizeof text, "%04d%02d%02d", day.tm_year + 1900, day.tm_mon + 1,
                  day.tm_mday);
    return text;
}

}  // namespace

std::vector<uint8_t> ansi_advert(const show_pc::Settings& given) {
    // The show with a key waiting from the start: the fireworks end before
    // their first pass and the screen the reveal left is the last picture.
    // The frame buffer keeps it through the switch back to text mode; the
    // colours are those of the last frame in mode 13h (no flash came).
    show_pc::Settings settings = given;
    settings.key_times = {0};
    std::optional<emu::Screen> still;
    uint8_t colours[256][3] = {};
    bool graphics = false;
    show_pc::Hooks hooks;
    hooks.print = show_pc::quiet();
    hooks.frame = [&](emu::Machine& m, uint64_t) {
        if (m.video_mode() == 0x13) {
            std::memcpy(colours, m.dac(), sizeof colours);
            graphics = true;
        }
        return true;
    };
    hooks.ended = [&](emu::Machine& m) {
        emu::Screen screen;
        screen.mode = 0x13;
        screen.width = 320;
        screen.height = 200;
        screen.pixels.assign(m.memory() + 0xA0000, m.memory() + 0xA0000 + 64000);
        std::memcpy(screen.palette, colours, sizeof colours);
        still = std::move(screen);
    };
    show_pc::run_show(settings, hooks);

    term::Source source;
    source.screen = &*still;
    emu::Machine font_machine(settings.machine);
    source.font = font_machine.memory() + 0xC0000 + 0x1700;
    const std::vector<uint8_t>& block = settings.machine.data;
    if (advert::check_advert_block(block.data(), static_cast<uint32_t>(block.size())) != nullptr) {
        throw std::runtime_error("the advert's data block is broken");
    }
    for (int k = 0; k < advert::kBoardLines; ++k) {
        source.board_lines[k] = block.data() + advert::kBlockBoardsOffset + k * advert::kBoardSlot;
    }
    int risen = 0;
    const term::Grid grid = graphics ? term::render_cells(source, &risen) : term::Grid{};
    if (risen != advert::kBoardLines * advert::kBoardTextLength) {
        throw std::runtime_error("the show ended before its seven lines had risen");
    }
    int rows = 0;
    const std::string screen = term::ansi_screen(term::quantize(grid, term::Colours::ansi16), &rows);
    std::string title(reinterpret_cast<const char*>(block.data() + advert::kBlockBoardsOffset),
                      advert::kBoardTextLength);
    while (!title.empty() && title.back() == ' ') {
        title.pop_back();
    }
    const std::string record =
        term::sauce_record(title, sauce_date(), static_cast<uint32_t>(screen.size()), rows);

    const std::string whole = screen + '\x1a' + record;
    return std::vector<uint8_t>(whole.begin(), whole.end());
}

void write_ansi_advert(const std::string& file, const show_pc::Settings& settings) {
    std::vector<uint8_t> bytes;
    try {
        bytes = ansi_advert(settings);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(file + " not written: " + error.what());
    }
    files::write_together({{file, std::move(bytes)}}, {});
}

}  // namespace host
