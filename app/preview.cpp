// advert-preview: pictures of the artwork as the show draws it, written
// only where it is told and never over what it reads:
//   --logo-sheet OUT.png: the logo (the show's own, or --logo FILE.png as
//   advert takes it) at 25, 50, 75 and 100 %, as the zoom leaves it;
//   --font-sheet OUT.png: the 256 glyphs in a 16 × 16 grid and, under them,
//   the seven board lines (the show's own, or --boards FILE's) in their
//   green gradient.
// Both use the display palette and are scaled up with whole pixels; both
// are written together or neither.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <vector>

#include "assets/assets.h"
#include "effects/board_list.h"
#include "effects/logo_zoom.h"
#include "emu/palettes.h"
#include "emu/program.h"
#include "emu/video_rom.h"
#include "files/atomic_file.h"
#include "files/interrupt.h"
#include "files/png_file.h"
#include "maker/boards_file.h"
#include "maker/logo_png.h"
#include "vga/display.h"

namespace {

constexpr uint8_t kWhite = 16;  // colour 16 of the display palette
// A dark grey in an entry that neither the show nor a logo uses, so that a
// logo's own colours leave it as it is.
constexpr uint8_t kGrid = 255;

emu::Screen canvas(int width, int height) {
    emu::Screen screen;
    screen.width = width;
    screen.height = height;
    screen.mode = 0x13;
    screen.pixels.assign(static_cast<size_t>(width) * height, 0);
    std::memcpy(screen.palette, emu::kMode13DefaultPalette, sizeof screen.palette);
    std::memcpy(screen.palette, advert::palette_table, sizeof advert::palette_table);
    std::memcpy(screen.palette[kGrid], screen.palette[25], sizeof screen.palette[kGrid]);
    return screen;
}

emu::Screen enlarge(const emu::Screen& in, int factor) {
    emu::Screen out = canvas(in.width * factor, in.height * factor);
    std::memcpy(out.palette, in.palette, sizeof out.palette);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            out.pixels[static_cast<size_t>(y * out.width + x)] =
                in.pixels[static_cast<size_t>((y / factor) * in.width + x / factor)];
        }
    }
    return out;
}

void paste(emu::Screen& to, int left, int top, const uint8_t* from, int width, int height,
           int stride) {
    for (int y = 0; y < height; ++y) {
        std::memcpy(&to.pixels[static_cast<size_t>((top + y) * to.width + left)],
                    from + static_cast<size_t>(y) * stride, static_cast<size_t>(width));
    }
}

// The logo as the zoom leaves it on the screen at each size, side by side.
emu::Screen logo_preview(const maker::Logo& image) {
    const int sizes[] = {25, 50, 75, 100};
    const int gap = 8;
    const int width = image.width;
    const int height = image.height;
    emu::Screen sheet = canvas(4 * width + 5 * gap, height + 2 * gap);
    std::fill(sheet.pixels.begin(), sheet.pixels.end(), kGrid);
    // A logo of its own brings its colours, in the entries it is given.
    for (size_t e = 0; e < image.colours.size(); ++e) {
        std::copy(image.colours[e].begin(), image.colours[e].end(),
                  sheet.palette[maker::kLogoEntries[e]]);
    }
    emu::Machine machine;
    std::vector<uint8_t> pixels = image.pixels;
    std::vector<uint8_t> scaled(pixels.size());
    advert::ImageDesc logo{image.height, image.width, static_cast<uint16_t>(pixels.size()),
                           pixels.data(), scaled.data()};
    int left = gap;
    for (int percent : sizes) {
        emu::run_program(machine, [&] {
            advert::set_video_mode(0x13);
            advert::zoom_logo(static_cast<int16_t>(percent), &logo);
            return 0;
        });
        // The block of the full-size logo at the top centre (columns 81-238
        // and rows 0-66 for the show's own).
        paste(sheet, left, gap, machine.memory() + 0xA0000 + (160 - width / 2), width, height, 320);
        left += width + gap;
    }
    return sheet;
}

emu::Screen font_sheet(const maker::BoardRows& boards) {
    const int cell_w = 9, cell_h = 17, margin = 8;
    const int grid_w = 16 * cell_w + 1, grid_h = 16 * cell_h + 1;
    const int lines_top = margin + grid_h + margin;
    emu::Screen sheet = canvas(std::max(grid_w, 200) + 2 * margin, lines_top + 7 * 16 + margin);
    const int grid_left = (sheet.width - grid_w) / 2;
    for (int y = 0; y <= 16; ++y) {
        for (int x = 0; x < grid_w; ++x) {
            sheet.pixels[static_cast<size_t>((margin + y * cell_h) * sheet.width + grid_left + x)] =
                kGrid;
        }
    }
    for (int x = 0; x <= 16; ++x) {
        for (int y = 0; y < grid_h; ++y) {
            sheet.pixels[static_cast<size_t>((margin + y) * sheet.width + grid_left + x * cell_w)] =
                kGrid;
        }
    }
    for (int code = 0; code < 256; ++code) {
        const int left = grid_left + 1 + (code % 16) * cell_w;
        const int top = margin + 1 + (code / 16) * cell_h;
        for (int row = 0; row < 16; ++row) {
            const uint8_t bits = emu::kRomFont8x16[code * 16 + row];
            for (int x = 0; x < 8; ++x) {
                if (bits & (0x80 >> x)) {
                    sheet.pixels[static_cast<size_t>((top + row) * sheet.width + left + x)] = kWhite;
                }
            }
        }
    }
    // The board lines exactly as the reveal renders them.
    emu::Machine machine;
    emu::run_program(machine, [&] {
        advert::load_rom_font(6);
        for (int k = 0; k < advert::kBoardLines; ++k) {
            uint8_t* line = advert::render_text_line(boards[static_cast<size_t>(k)].c_str(), 96, 0);
            paste(sheet, (sheet.width - 200) / 2, lines_top + 16 * k, line, 200, 16, 200);
            platform::rt_free(line);
        }
        return 0;
    });
    return sheet;
}

// The show's own logo and board lines, for a sheet without --logo or
// --boards.
maker::Logo default_logo() {
    return maker::Logo{advert::kLogoWidth, advert::kLogoHeight,
                       std::vector<uint8_t>(std::begin(advert::logo_image),
                                            std::end(advert::logo_image))};
}

maker::BoardRows default_boards() {
    maker::BoardRows rows;
    for (size_t k = 0; k < rows.size(); ++k) {
        rows[k] = std::string(advert::default_advert.boards[k], advert::kBoardTextLength);
    }
    return rows;
}

// Refuses a sheet named twice, or over a file that is read.
void check_files_named_once(const std::vector<std::pair<const char*, std::string>>& read,
                            const std::vector<std::pair<const char*, std::string>>& written) {
    for (size_t k = 0; k < written.size(); ++k) {
        const std::string name = files::one_name(written[k].second);
        if (name.empty()) {
            continue;
        }
        for (size_t j = 0; j < k; ++j) {
            if (files::one_name(written[j].second) == name) {
                throw CLI::ValidationError(written[k].first,
                                           written[k].second + " is named twice (by " +
                                               written[j].first +
                                               " too), and the second picture would replace the first");
            }
        }
        for (const auto& [option, file] : read) {
            if (!file.empty() && files::one_name(file) == name) {
                throw CLI::ValidationError(written[k].first,
                                           written[k].second + " is the " + option +
                                               " file; advert-preview never writes over what it reads");
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app(
        "advert-preview: the logo and the font as the show draws them, in PNG files\n"
        "written only where --logo-sheet and --font-sheet say (at least one).",
        "advert-preview");
    app.get_formatter()->column_width(30);
    std::string logo_file;
    std::string boards_file;
    std::string logo_sheet;
    std::string font_sheet_file;
    int scale = 3;
    const auto name_check = CLI::Validator(
        [](std::string& value) { return value.empty() ? "a file name is expected" : ""; }, "");
    app.add_option("--logo", logo_file,
                   "Your logo, a PNG as advert --logo takes it, in the logo sheet instead of\n"
                   "the show's own; it is read, never written")
        ->type_name("FILE.png")
        ->check(name_check);
    app.add_option("--boards", boards_file,
                   "Your board list, as advert --boards takes it, under the font sheet\n"
                   "instead of the show's own; it is read, never written")
        ->type_name("FILE")
        ->check(name_check);
    app.add_option("--logo-sheet", logo_sheet,
                   "Write the logo at 25, 50, 75 and 100 % of its size to OUT.png")
        ->type_name("OUT.png")
        ->check(name_check);
    app.add_option("--font-sheet", font_sheet_file,
                   "Write the 256 glyphs and the seven board lines to OUT.png")
        ->type_name("OUT.png")
        ->check(name_check);
    app.add_option("--scale", scale, "Whole-pixel enlargement of the sheets, 1 to 8")
        ->check(CLI::Range(1, 8))
        ->capture_default_str();
    try {
        app.parse(argc, argv);
        if (logo_sheet.empty() && font_sheet_file.empty()) {
            throw CLI::ValidationError("nothing to write",
                                       "name a picture with --logo-sheet OUT.png or "
                                       "--font-sheet OUT.png");
        }
        if (!logo_file.empty() && logo_sheet.empty()) {
            throw CLI::ValidationError("--logo", "only for --logo-sheet, which draws it");
        }
        if (!boards_file.empty() && font_sheet_file.empty()) {
            throw CLI::ValidationError("--boards", "only for --font-sheet, which draws the lines");
        }
        std::vector<std::pair<const char*, std::string>> written;
        if (!logo_sheet.empty()) {
            written.emplace_back("--logo-sheet", logo_sheet);
        }
        if (!font_sheet_file.empty()) {
            written.emplace_back("--font-sheet", font_sheet_file);
        }
        check_files_named_once({{"--logo", logo_file}, {"--boards", boards_file}}, written);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::ParseError& error) {
        std::cerr << "advert-preview: " << error.what() << " (see advert-preview --help)\n";
        return 2;
    }

    std::vector<files::FileBytes> sheets;
    try {
        if (!logo_sheet.empty()) {
            const maker::Logo logo = logo_file.empty() ? default_logo() : maker::read_logo_png(logo_file);
            sheets.push_back({logo_sheet, files::screen_png(enlarge(logo_preview(logo), scale))});
        }
        if (!font_sheet_file.empty()) {
            const maker::BoardRows boards =
                boards_file.empty() ? default_boards() : maker::read_boards_file(boards_file);
            sheets.push_back({font_sheet_file, files::screen_png(enlarge(font_sheet(boards), scale))});
        }
    } catch (const maker::AdvertFileError& error) {
        std::cerr << "advert-preview: " << error.what() << '\n';
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "advert-preview: " << error.what() << '\n';
        return 1;
    }
    int interrupted = 0;
    {
        files::InterruptScope signals;
        try {
            files::write_together(sheets);
            return 0;
        } catch (const files::Interrupted& stop) {
            interrupted = stop.signal;
        } catch (const std::exception& error) {
            std::cerr << "advert-preview: " << error.what() << '\n';
            return 1;
        }
    }
    std::cerr << "advert-preview: interrupted; nothing was written\n";
    files::die_by(interrupted);
}
