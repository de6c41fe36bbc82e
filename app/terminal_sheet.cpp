/*
 * Runs the show once and keeps, from one moment after the lines are revealed, both the VGA screen
 * and the terminal cells of the same machine state. Three panels are then painted from these into
 * one RGB picture: the screen scaled up, the cells in 16 colours and the cells in 256. All
 * painting ends in put, so the picture must have its size and its bytes before the first panel is
 * drawn. rgb_png turns the finished picture into a file's bytes.
 */
#include "app/terminal_sheet.h"

#include <stdexcept>

#include "emu/dac_colour.h"
#include "emu/vga_timing.h"
#include "emu/video_rom.h"
#include "files/png_file.h"
#include "host/terminal/private/cells.h"
#include "host/terminal/private/encoder.h"
#include "show_pc/run_show.h"

namespace app {

namespace {

// 80 columns of 8 pixels and 25 rows of 16 make 640 x 400, so a panel of cells fills its place
// exactly.
constexpr int kPanelWidth = 640;
constexpr int kPanelHeight = 400;
constexpr int kGap = 8;
constexpr uint32_t kGapColour = 0x404040;
// The lines stand and the fireworks have not begun to cover them.
constexpr double kRevealed = 4.6;

void put(RgbPicture& picture, int x, int y, uint32_t rgb) {
    uint8_t* p = &picture.rgb[3 * (static_cast<size_t>(y) * picture.width + x)];
    p[0] = static_cast<uint8_t>(rgb >> 16);
    p[1] = static_cast<uint8_t>(rgb >> 8);
    p[2] = static_cast<uint8_t>(rgb);
}

void draw_screen(RgbPicture& picture, int left, const emu::Screen& screen) {
    for (int y = 0; y < kPanelHeight; ++y) {
        for (int x = 0; x < kPanelWidth; ++x) {
            // Each panel pixel takes the screen pixel it falls on, without blending. On a screen
            // 320 wide, x = 0 and 1 both give column 0, and x = 639 gives 639 * 320 / 640 = 319.
            const int sx = x * screen.width / kPanelWidth, sy = y * screen.height / kPanelHeight;
            const uint8_t index = screen.pixels[static_cast<size_t>(sy) * screen.width + sx];
            put(picture, left + x, y, emu::dac_rgb(screen.palette[index]));
        }
    }
}

// Each cell's character in the 8 x 16 font, in the colours the model's
// indices stand for.
template <typename ColourOf>
void draw_cells(RgbPicture& picture, int left, const host::term::TermGrid& cells, ColourOf colour_of) {
    for (int row = 0; row < host::term::kRows; ++row) {
        for (int column = 0; column < host::term::kColumns; ++column) {
            const host::term::TermCell& cell = cells[static_cast<size_t>(row) * host::term::kColumns + column];
            const uint32_t front = colour_of(cell.foreground), back = colour_of(cell.background);
            uint8_t glyph[16];
            host::term::cell_glyph(cell, emu::kRomFont8x16, glyph);
            for (int y = 0; y < 16; ++y) {
                const uint8_t bits = glyph[y];
                for (int x = 0; x < 8; ++x) {
                    // The highest bit of a glyph row is its leftmost pixel. Clear bits are painted
                    // as well, in the cell's background, so a cell covers its whole 8 x 16 area.
                    put(picture, left + 8 * column + x, 16 * row + y, (bits & (0x80 >> x)) != 0 ? front : back);
                }
            }
        }
    }
}

}  // namespace

RgbPicture terminal_sheet(const std::vector<uint8_t>& block) {
    show_pc::Settings settings;
    if (!block.empty()) {
        settings.machine.data = block;
    }
    // The key comes at 5.6 seconds, one second after the moment that is captured, so the show ends
    // by itself but not too early.
    settings.key_times = {kRevealed + 1};
    emu::Screen screen;
    host::term::Grid cells{};
    show_pc::Hooks hooks;
    hooks.moments = {emu::seconds_to_dots(kRevealed)};
    // Screen and cells are taken in the same call so that the panels can be compared. They are
    // stored outside the hook because the machine is only at hand while it runs.
    hooks.moment = [&](emu::Machine& machine, size_t) {
        screen = machine.screen();
        cells = host::term::render_cells(machine);
    };
    hooks.print = show_pc::quiet();
    show_pc::run_show(settings, hooks);

    RgbPicture picture;
    // Three panels and two gaps: 3 * 640 + 2 * 8 = 1936 pixels.
    picture.width = 3 * kPanelWidth + 2 * kGap;
    picture.height = kPanelHeight;
    picture.rgb.resize(3 * static_cast<size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = kPanelWidth; x < kPanelWidth + kGap; ++x) {
            put(picture, x, y, kGapColour);
            // The second gap lies one panel and one gap further right: x = 640 becomes 640 + 648 =
            // 1288, and the third panel starts at 1296.
            put(picture, x + kPanelWidth + kGap, y, kGapColour);
        }
    }
    draw_screen(picture, 0, screen);
    draw_cells(picture, kPanelWidth + kGap, host::term::quantize(cells, host::term::Colours::ansi16),
               [](uint32_t k) { return host::term::kAnsiColours[k & 15]; });
    draw_cells(picture, 2 * (kPanelWidth + kGap), host::term::quantize(cells, host::term::Colours::xterm256),
               [](uint32_t k) { return k < 16 ? host::term::kAnsiColours[k] : host::term::xterm256_rgb(static_cast<int>(k)); });
    return picture;
}

std::vector<uint8_t> rgb_png(const RgbPicture& picture) {
    // The flag is false because the picture has three bytes a pixel and no alpha.
    return files::truecolour_png(picture.width, picture.height, false, picture.rgb);
}

}  // namespace app
