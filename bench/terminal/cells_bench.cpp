// How near the character types come to the logo: at moments of the zoom
// and once the board lines stand, the logo's cells (rows 0-8) as each
// colour model shows them against the screen itself, for the cells made
// of half blocks only (as the character types once showed the logo) and
// for the cells as now chosen (quadrants in UTF-8; halves, blocks and
// shades in code page 437):
//   cell error   the mean distance of each cell's mean colour from the
//                screen's (RGB, 0-255, the channels weighted 3, 4, 2)
//   pixel error  the same per pixel (root mean square), each cell's
//                character at 4 x 8 pixels (its 8 x 16 glyph, 2 x 2 means)
//   edges kept   of the screen's edges (neighbours whose lightness differs
//                by 48 or more), those the terminal shows within a pixel
//   edges true   of the terminal's edges, those the screen has within a pixel
//
//   cells_bench
#include <cmath>
#include <cstdio>
#include <vector>

#include "emu/dac_colour.h"
#include "emu/vga_timing.h"
#include "emu/video_rom.h"
#include "host/terminal/private/cell_choice.h"
#include "host/terminal/private/cells.h"
#include "host/terminal/private/encoder.h"
#include "show_pc/run_show.h"

namespace {

using host::term::Colours;

constexpr int kWidth = 320;
constexpr int kLogoRows = 9;  // cell rows 0-8: the logo's 67 pixel rows
constexpr int kHeight = kLogoRows * 8;

using Picture = std::vector<uint32_t>;  // kWidth x kHeight, 0xRRGGBB

Picture shown(const host::term::TermGrid& cells, Colours colours) {
    Picture out(static_cast<size_t>(kWidth) * kHeight);
    for (int row = 0; row < kLogoRows; ++row) {
        for (int column = 0; column < host::term::kColumns; ++column) {
            const host::term::TermCell& cell = cells[static_cast<size_t>(row) * host::term::kColumns + column];
            uint8_t glyph[16];
            host::term::cell_glyph(cell, emu::kRomFont8x16, glyph);
            const uint32_t front = host::term::model_rgb(cell.foreground, colours);
            const uint32_t back = host::term::model_rgb(cell.background, colours);
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 4; ++x) {
                    uint32_t sum[3] = {0, 0, 0};
                    for (int k = 0; k < 4; ++k) {
                        const bool set = (glyph[2 * y + k / 2] & (0x80 >> (2 * x + k % 2))) != 0;
                        const uint32_t rgb = set ? front : back;
                        sum[0] += rgb >> 16;
                        sum[1] += (rgb >> 8) & 0xFF;
                        sum[2] += rgb & 0xFF;
                    }
                    out[static_cast<size_t>(8 * row + y) * kWidth + 4 * column + x] =
                        (sum[0] + 2) / 4 << 16 | (sum[1] + 2) / 4 << 8 | (sum[2] + 2) / 4;
                }
            }
        }
    }
    return out;
}

double lightness(uint32_t rgb) {
    return (3.0 * (rgb >> 16) + 4.0 * ((rgb >> 8) & 0xFF) + 2.0 * (rgb & 0xFF)) / 9.0;
}

// Edges: bit 0 to the right neighbour, bit 1 to the one below.
std::vector<uint8_t> edges(const Picture& picture) {
    std::vector<uint8_t> out(picture.size(), 0);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const size_t k = static_cast<size_t>(y) * kWidth + x;
            const double here = lightness(picture[k]);
            if (x + 1 < kWidth && std::abs(here - lightness(picture[k + 1])) >= 48) {
                out[k] |= 1;
            }
            if (y + 1 < kHeight && std::abs(here - lightness(picture[k + kWidth])) >= 48) {
                out[k] |= 2;
            }
        }
    }
    return out;
}

// Of a's edges, how many b has within a pixel (the same way).
void count_found(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, double* found,
                 double* all) {
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            for (int bit = 1; bit <= 2; bit <<= 1) {
                if ((a[static_cast<size_t>(y) * kWidth + x] & bit) == 0) {
                    continue;
                }
                *all += 1;
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy) {
                    for (int dx = -1; dx <= 1 && !near; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        near = nx >= 0 && ny >= 0 && nx < kWidth && ny < kHeight &&
                               (b[static_cast<size_t>(ny) * kWidth + nx] & bit) != 0;
                    }
                }
                *found += near ? 1 : 0;
            }
        }
    }
}

double error_of(uint32_t a, uint32_t b) {
    return std::sqrt(host::term::colour_distance(a, b) / 9.0);
}

uint32_t mean(const Picture& picture, int row, int column) {
    uint32_t sum[3] = {0, 0, 0};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 4; ++x) {
            const uint32_t rgb = picture[static_cast<size_t>(8 * row + y) * kWidth + 4 * column + x];
            sum[0] += rgb >> 16;
            sum[1] += (rgb >> 8) & 0xFF;
            sum[2] += rgb & 0xFF;
        }
    }
    return (sum[0] + 16) / 32 << 16 | (sum[1] + 16) / 32 << 8 | (sum[2] + 16) / 32;
}

struct Figures {
    double cell_error = 0, pixel_squares = 0, pixels = 0, cells = 0;
    double kept = 0, native_edges = 0, true_edges = 0, shown_edges = 0;
};

void measure(const Picture& screen, const Picture& terminal, Figures& f) {
    for (int row = 0; row < kLogoRows; ++row) {
        for (int column = 0; column < host::term::kColumns; ++column) {
            f.cell_error += error_of(mean(screen, row, column), mean(terminal, row, column));
            f.cells += 1;
        }
    }
    for (size_t k = 0; k < screen.size(); ++k) {
        const double e = error_of(screen[k], terminal[k]);
        f.pixel_squares += e * e;
        f.pixels += 1;
    }
    const std::vector<uint8_t> a = edges(screen), b = edges(terminal);
    count_found(a, b, &f.kept, &f.native_edges);
    count_found(b, a, &f.true_edges, &f.shown_edges);
}

}  // namespace

int main() {
    const double moments[] = {2.0, 3.0, 4.6};
    const struct {
        const char* name;
        Colours colours;
    } models[] = {{"ansi (16 colours)", Colours::ansi16},
                  {"utf8, 256 colours", Colours::xterm256},
                  {"utf8, 24-bit", Colours::truecolour}};
    Figures figures[3][2];
    show_pc::Settings settings;
    settings.key_times = {6.0};
    show_pc::Hooks hooks;
    for (const double m : moments) {
        hooks.moments.push_back(emu::seconds_to_dots(m));
    }
    hooks.moment = [&](emu::Machine& machine, size_t) {
        const emu::Screen screen = machine.screen();
        Picture native(static_cast<size_t>(kWidth) * kHeight);
        for (size_t k = 0; k < native.size(); ++k) {
            native[k] = emu::dac_rgb(screen.palette[screen.pixels[k]]);
        }
        host::term::Grid now = host::term::render_cells(machine);
        host::term::Grid halves = now;
        for (host::term::Cell& cell : halves) {
            cell.quartered = false;
        }
        for (int k = 0; k < 3; ++k) {
            measure(native, shown(host::term::quantize(halves, models[k].colours), models[k].colours),
                    figures[k][0]);
            measure(native, shown(host::term::quantize(now, models[k].colours), models[k].colours),
                    figures[k][1]);
        }
    };
    hooks.print = show_pc::quiet();
    show_pc::run_show(settings, hooks);
    std::printf("the logo's cells (rows 0-8) at 2.0, 3.0 and 4.6 s against the screen\n");
    std::printf("| type | cells | cell error | pixel error | edges kept | edges true |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (int k = 0; k < 3; ++k) {
        for (int v = 0; v < 2; ++v) {
            const Figures& f = figures[k][v];
            std::printf("| %s | %s | %.1f | %.1f | %.0f %% | %.0f %% |\n", models[k].name,
                        v == 0 ? "half blocks" : "chosen", f.cell_error / f.cells,
                        std::sqrt(f.pixel_squares / f.pixels), 100 * f.kept / f.native_edges,
                        100 * f.true_edges / f.shown_edges);
        }
    }
    return 0;
}
