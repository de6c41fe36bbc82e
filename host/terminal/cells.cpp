#include "host/terminal/private/cells.h"

#include <algorithm>

#include "assets/advert_data.h"
#include "emu/dac_colour.h"
#include "emu/palettes.h"
#include "emu/video_rom.h"

namespace host::term {

namespace {

// The board lines as the show draws them: line k's characters 8 x 16 at
// (60 + 8c, 75 + 16k) once risen, glyph row r in colour 96 + r.
constexpr int kLineLeft = 60;
constexpr int kLineTop = 75;
constexpr int kLinePitch = 16;
constexpr int kGlyphWidth = 8;
constexpr int kGlyphRows = 16;
constexpr int kGradientFirst = 96;
constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr int kHalf = 4;  // a half cell is 4 x 4 pixels

Colour dac_colour(const emu::Screen& screen, uint8_t index) {
    const Colour rgb = emu::dac_rgb(screen.palette[index]);
    return index == 0 ? (rgb | kBackground) : rgb;
}

// Whether the 8 x 16 block at (x, y) holds the glyph whole in the risen
// gradient: every pixel of the glyph in its row's colour and no other
// pixel in it.
bool holds_glyph(const std::vector<uint8_t>& pixels, int x, int y, const uint8_t* glyph) {
    for (int r = 0; r < kGlyphRows; ++r) {
        const uint8_t ink = static_cast<uint8_t>(kGradientFirst + r);
        const uint8_t* row = &pixels[static_cast<size_t>(y + r) * kScreenWidth + x];
        for (int c = 0; c < kGlyphWidth; ++c) {
            const bool set = (glyph[r] & (0x80 >> c)) != 0;
            if ((row[c] == ink) != set) {
                return false;
            }
        }
    }
    return true;
}

// The mean colour of a glyph's ink, or the gradient's middle when it has
// none (a space).
Colour ink_colour(const emu::Screen& screen, const uint8_t* glyph) {
    uint32_t sum[3] = {0, 0, 0};
    uint32_t count = 0;
    for (int r = 0; r < kGlyphRows; ++r) {
        const int bits = __builtin_popcount(glyph[r]);
        const uint32_t rgb = emu::dac_rgb(screen.palette[kGradientFirst + r]);
        sum[0] += static_cast<uint32_t>(bits) * (rgb >> 16);
        sum[1] += static_cast<uint32_t>(bits) * ((rgb >> 8) & 0xFF);
        sum[2] += static_cast<uint32_t>(bits) * (rgb & 0xFF);
        count += static_cast<uint32_t>(bits);
    }
    if (count == 0) {
        return emu::dac_rgb(screen.palette[kGradientFirst + kGlyphRows / 2]);
    }
    return ((sum[0] + count / 2) / count) << 16 | ((sum[1] + count / 2) / count) << 8 |
           ((sum[2] + count / 2) / count);
}

// How many pixels of the w x h block at (x, y), cut to the screen, are not
// colour 0.
int lit_pixels(const std::vector<uint8_t>& pixels, int x, int y, int w, int h) {
    int lit = 0;
    for (int r = std::max(0, y); r < std::min(kScreenHeight, y + h); ++r) {
        for (int c = std::max(0, x); c < std::min(kScreenWidth, x + w); ++c) {
            lit += pixels[static_cast<size_t>(r) * kScreenWidth + c] != 0 ? 1 : 0;
        }
    }
    return lit;
}

// The colour of a w x h block (a 4 x 4 half, a 2 x 4 quarter): the most
// frequent non-zero index (the lowest of equals), or 0. Where the picture
// around it is sparse (a spark, a rocket, a trail), one pixel lights the
// block, so that nothing of the fireworks is lost. Where it is dense (the
// logo), the block is lit only when at least half of it is: the narrow
// black gaps between the logo's letters stay black, and the letters keep
// their shapes.
uint8_t block_index(const std::vector<uint8_t>& pixels, int x, int y, int w, int h) {
    uint8_t found[kHalf * kHalf];
    int count = 0;
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            const uint8_t index = pixels[static_cast<size_t>(y + r) * kScreenWidth + x + c];
            if (index != 0) {
                found[count++] = index;
            }
        }
    }
    // Only a block lit less than half way asks how dense the picture around
    // it is (the 3 x 3 blocks about it, 40 % of them lit; most blocks are
    // empty or full: the count decides them).
    if (count == 0 ||
        (2 * count < w * h &&
         lit_pixels(pixels, x - w, y - h, 3 * w, 3 * h) >= 9 * w * h * 2 / 5)) {
        return 0;
    }
    std::sort(found, found + count);
    uint8_t best = found[0];
    int best_run = 0;
    for (int k = 0; k < count;) {
        int end = k;
        while (end < count && found[end] == found[k]) {
            ++end;
        }
        if (end - k > best_run) {
            best_run = end - k;
            best = found[k];
        }
        k = end;
    }
    return best;
}

Grid text_mode_cells(const emu::Screen& screen, const uint8_t* memory) {
    Grid grid;
    for (size_t k = 0; k < kCells; ++k) {
        const uint8_t code = memory[2 * k];
        const uint8_t attribute = memory[2 * k + 1];
        grid[k].code = code == 0 ? ' ' : code;
        grid[k].foreground = emu::dac_rgb(screen.palette[emu::kTextAttributeMap[attribute & 0x0F]]);
        grid[k].background =
            emu::dac_rgb(screen.palette[emu::kTextAttributeMap[(attribute >> 4) & 0x07]]);
    }
    return grid;
}

Grid graphics_cells(const Source& source, int* risen) {
    const emu::Screen& screen = *source.screen;
    std::vector<uint8_t> pixels = screen.pixels;
    Grid grid;

    // The risen characters: text, and their pixels taken off the picture.
    struct Text {
        int row;
        int column;
        Cell cell;
    };
    std::vector<Text> texts;
    for (int k = 0; k < advert::kBoardLines; ++k) {
        if (source.board_lines[k] == nullptr) {
            continue;
        }
        for (int c = 0; c < advert::kBoardTextLength; ++c) {
            const uint8_t code = source.board_lines[k][c];
            const uint8_t* glyph = source.font + 16 * code;
            const int x = kLineLeft + kGlyphWidth * c;
            const int y = kLineTop + kLinePitch * k;
            if (!holds_glyph(pixels, x, y, glyph)) {
                continue;
            }
            for (int r = 0; r < kGlyphRows; ++r) {
                for (int b = 0; b < kGlyphWidth; ++b) {
                    if ((glyph[r] & (0x80 >> b)) != 0) {
                        pixels[static_cast<size_t>(y + r) * kScreenWidth + x + b] = 0;
                    }
                }
            }
            texts.push_back({kFirstTextRow + 2 * k, kTextColumn + c,
                             Cell{code, ink_colour(screen, glyph), dac_colour(screen, 0)}});
        }
    }

    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const int x = column * kHalf;
            const int y = row * 2 * kHalf;
            Cell& cell = at(grid, row, column);
            cell.code = kUpperHalf;
            cell.foreground = dac_colour(screen, block_index(pixels, x, y, kHalf, kHalf));
            cell.background = dac_colour(screen, block_index(pixels, x, y + kHalf, kHalf, kHalf));
            cell.quartered = true;
            for (int q = 0; q < 4; ++q) {
                cell.quarters[static_cast<size_t>(q)] = dac_colour(
                    screen, block_index(pixels, x + (q % 2) * kHalf / 2, y + (q / 2) * kHalf,
                                        kHalf / 2, kHalf));
            }
        }
    }
    for (const Text& text : texts) {
        at(grid, text.row, text.column) = text.cell;
    }
    if (risen != nullptr) {
        *risen = static_cast<int>(texts.size());
    }
    return grid;
}

}  // namespace

Grid render_cells(const Source& source, int* risen) {
    const emu::Screen& screen = *source.screen;
    if (screen.mode == 0x13 && screen.width == kScreenWidth && screen.height == kScreenHeight) {
        return graphics_cells(source, risen);
    }
    if (risen != nullptr) {
        *risen = 0;
    }
    return text_mode_cells(screen, source.text_memory);
}

Grid render_cells(const emu::Machine& machine, int* risen) {
    const emu::Screen screen = machine.screen();
    Source source;
    source.screen = &screen;
    source.text_memory = machine.memory() + 0xB8000;
    source.font = machine.memory() + emu::kVideoRomLinear + emu::kFont8x16Offset;
    const std::vector<uint8_t>& block = machine.config().data;
    if (advert::check_advert_block(block.data(), static_cast<uint32_t>(block.size())) == nullptr) {
        for (int k = 0; k < advert::kBoardLines; ++k) {
            source.board_lines[k] = block.data() + advert::kBlockBoardsOffset + k * advert::kBoardSlot;
        }
    }
    return render_cells(source, risen);
}

}  // namespace host::term
