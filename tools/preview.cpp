// advert-preview: pictures of the artwork as the show draws it.
//   the logo at 100 % and at the zoom's sizes, as the zoom samples it;
//   the font sheet: the 256 glyphs in a 16 × 16 grid and, under it, the
//   seven board lines in their green gradient.
// Both use the display palette and are scaled up with whole pixels.
#include <CLI/CLI.hpp>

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
#include "files/png_file.h"
#include "vga/display.h"

namespace {

constexpr uint8_t kWhite = 16;  // colour 16 of the display palette
constexpr uint8_t kGrid = 25;   // a dark grey

// The palette table is laid over the start of the mode 13h default palette, so the two copies must
// stay in this order. All pixels start at colour 0.
emu::Screen canvas(int width, int height) {
    emu::Screen screen;
    screen.width = width;
    screen.height = height;
    screen.mode = 0x13;
    screen.pixels.assign(static_cast<size_t>(width) * height, 0);
    std::memcpy(screen.palette, emu::kMode13DefaultPalette, sizeof screen.palette);
    std::memcpy(screen.palette, advert::palette_table, sizeof advert::palette_table);
    return screen;
}

// Integer division maps a block of factor × factor output pixels to one source pixel: at factor 3,
// output columns 3 to 5 all read source column 1. The input's palette replaces the one that canvas
// sets.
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

// Nothing is clipped: the caller must keep the whole rectangle inside the sheet, or a row runs on
// into the next one or past the end of the pixels. stride is the distance between source rows,
// which is wider than width when the source is a window of the 320-pixel screen.
void paste(emu::Screen& to, int left, int top, const uint8_t* from, int width, int height,
           int stride) {
    for (int y = 0; y < height; ++y) {
        std::memcpy(&to.pixels[static_cast<size_t>((top + y) * to.width + left)],
                    from + static_cast<size_t>(y) * stride, static_cast<size_t>(width));
    }
}

// The logo as the zoom leaves it on the screen at each size, side by side.
emu::Screen logo_preview() {
    const int sizes[] = {25, 50, 75, 100};
    const int gap = 8;
    // Four tiles with a gap on either side of each: 672 × 83 pixels, the tiles starting at columns
    // 8, 174, 340 and 506.
    emu::Screen sheet = canvas(4 * 158 + 5 * gap, 67 + 2 * gap);
    std::fill(sheet.pixels.begin(), sheet.pixels.end(), kGrid);
    emu::Machine machine;
    std::vector<uint8_t> pixels(std::begin(advert::logo_image), std::end(advert::logo_image));
    std::vector<uint8_t> scaled(10586);
    // 67 rows of 158 pixels make the 10586 bytes. The descriptor only points into the two vectors,
    // so they must outlive the loop and not be resized.
    advert::ImageDesc logo{67, 158, 10586, pixels.data(), scaled.data()};
    int left = gap;
    for (int percent : sizes) {
        emu::run_program(machine, [&] {
            advert::set_video_mode(0x13);
            advert::zoom_logo(static_cast<int16_t>(percent), &logo);
            return 0;
        });
        // The block of the full-size logo, columns 81-238, rows 0-66.
        paste(sheet, left, gap, machine.memory() + 0xA0000 + 81, 158, 67, 320);
        left += 158 + gap;
    }
    return sheet;
}

emu::Screen font_sheet() {
    // A cell is an 8 × 16 glyph plus one grid line at its left and top; the extra 1 in the grid's
    // size is the closing line at the right and the bottom.
    const int cell_w = 9, cell_h = 17, margin = 8;
    const int grid_w = 16 * cell_w + 1, grid_h = 16 * cell_h + 1;
    const int lines_top = margin + grid_h + margin;
    // The height leaves room for seven board lines, so kBoardLines must not exceed that.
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
        // The 1 steps over the grid line. Code 65 falls in column 1, row 4, so its glyph starts at
        // (45, 77).
        const int left = grid_left + 1 + (code % 16) * cell_w;
        const int top = margin + 1 + (code / 16) * cell_h;
        for (int row = 0; row < 16; ++row) {
            const uint8_t bits = emu::kRomFont8x16[code * 16 + row];
            for (int x = 0; x < 8; ++x) {
                // Bit 7 is the leftmost pixel; clear bits keep the canvas's colour 0.
                if (bits & (0x80 >> x)) {
                    sheet.pixels[static_cast<size_t>((top + row) * sheet.width + left + x)] = kWhite;
                }
            }
        }
    }
    // The board lines exactly as the reveal renders them.
    emu::Machine machine;
    emu::run_program(machine, [&] {
        // The font comes first: font_ptr is null until this call, and draw_text_gradient draws
        // nothing without it.
        advert::load_rom_font(6);
        for (int k = 0; k < advert::kBoardLines; ++k) {
            uint8_t* line = advert::render_text_line(advert::default_advert.boards[k], 96, 0);
            // The copy into the sheet must come before the line is freed. Each line is 25
            // characters of 8 pixels, hence 200.
            paste(sheet, (sheet.width - 200) / 2, lines_top + 16 * k, line, 200, 16, 200);
            platform::rt_free(line);
        }
        return 0;
    });
    return sheet;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app("advert-preview: the logo and the font as the show draws them", "advert-preview");
    std::string logo_file = "logo-preview.png";
    std::string font_file = "font-sheet.png";
    int scale = 3;
    app.add_option("--logo", logo_file, "PNG of the logo at 25, 50, 75 and 100 %")->capture_default_str();
    app.add_option("--font", font_file, "PNG of the font sheet and the board lines")->capture_default_str();
    app.add_option("--scale", scale, "Whole-pixel enlargement")->check(CLI::Range(1, 8))->capture_default_str();
    // CallForHelp derives from ParseError, so its handler has to stand first; otherwise --help
    // would end with status 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::ParseError& error) {
        std::cerr << "advert-preview: " << error.what() << '\n';
        return 2;
    }
    // The logo is written before the font sheet is drawn, so a failure in the second leaves the
    // first file in place.
    try {
        files::write_screen_png(logo_file, enlarge(logo_preview(), scale));
        files::write_screen_png(font_file, enlarge(font_sheet(), scale));
    } catch (const std::exception& error) {
        std::cerr << "advert-preview: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
