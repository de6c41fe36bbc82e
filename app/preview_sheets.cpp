#include "app/preview_sheets.h"

#include <algorithm>
#include <cstring>

#include "assets/assets.h"
#include "effects/board_list.h"
#include "effects/logo_zoom.h"
#include "emu/palettes.h"
#include "emu/program.h"
#include "emu/video_rom.h"
#include "vga/display.h"

namespace app {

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

void paste(emu::Screen& to, int left, int top, const uint8_t* from, int width, int height,
           int stride) {
    for (int y = 0; y < height; ++y) {
        std::memcpy(&to.pixels[static_cast<size_t>((top + y) * to.width + left)],
                    from + static_cast<size_t>(y) * stride, static_cast<size_t>(width));
    }
}

}  // namespace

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

// The logo as the zoom leaves it on the screen at each size, side by side.
emu::Screen logo_sheet(const maker::Logo& image) {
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

emu::Screen font_sheet(const maker::BoardRows& boards, const std::optional<std::array<maker::Levels, 16>>& colours) {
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
    // The board lines exactly as the reveal renders them, in their colours.
    if (colours) {
        for (size_t k = 0; k < colours->size(); ++k) {
            std::copy((*colours)[k].begin(), (*colours)[k].end(), sheet.palette[96 + k]);
        }
    }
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

}  // namespace app
