/*
 * Builds the data block that carries an advert, starting from the compiled-in default and
 * replacing what the caller supplies. Colour text passes through parse_line_colours to two 8-bit
 * colours, which line_gradient turns into sixteen rows of display levels. Files pass through
 * advert_block_from_files, which gathers rows, logo and gradient into an AdvertParts for
 * make_advert_block. That function lays out header, boards, palette and pixels, then has the
 * finished block checked before returning it.
 */
#include "maker/advert_block.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "assets/advert_data.h"
#include "show_pc/show_program.h"

namespace maker {

namespace {

constexpr uint16_t kLinesFirstColour = 96;

// Stores the low 16 bits of the value, low byte first: 0x1234 becomes 34h, 12h. Higher bits are
// dropped, and the block must already reach at + 1.
void put16(std::vector<uint8_t>& block, size_t at, uint32_t value) {
    block[at] = static_cast<uint8_t>(value & 0xFF);
    block[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::optional<Rgb> parse_colour(std::string_view text) {
    if (!text.empty() && text.front() == '#') {
        text.remove_prefix(1);
    }
    // The length is tested after the '#' is gone and before any digit is read, so the indexing
    // below stays within the text.
    if (text.size() != 6) {
        return std::nullopt;
    }
    Rgb colour{};
    for (size_t c = 0; c < 3; ++c) {
        const int high = hex_digit(text[2 * c]);
        const int low = hex_digit(text[2 * c + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // Two digits make one channel: "4c" gives 16 * 4 + 12 = 76.
        colour[c] = static_cast<uint8_t>(16 * high + low);
    }
    return colour;
}

}  // namespace

std::array<Levels, 16> line_gradient(const Rgb& top, const Rgb& bottom) {
    std::array<Levels, 16> rows{};
    for (size_t k = 0; k < rows.size(); ++k) {
        for (size_t c = 0; c < 3; ++c) {
            // The channel difference is a signed int, so a gradient may fall as well as rise.
            // Green from 255 to 76 at row 5 is 255 - 179 * 5 / 15 = 195.33, rounded to 195 before
            // the level is chosen.
            const double value = top[c] + (bottom[c] - top[c]) * static_cast<double>(k) / 15.0;
            rows[k][c] = nearest_dac_level(static_cast<uint8_t>(std::lround(value)));
        }
    }
    return rows;
}

// Why the text is no colour RRGGBB (a '#' before it allowed).
std::string colour_fault(std::string_view text) {
    // Meant for text that parse_colour has refused, since the last message takes the digit count
    // to be wrong. A bad character is reported ahead of a wrong length: "12g" is blamed on the
    // 'g'.
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '#') {
        digits.remove_prefix(1);
    }
    for (const char c : digits) {
        if (hex_digit(c) < 0) {
            return "'" + std::string(1, c) + "' is no hexadecimal digit";
        }
    }
    return digits.empty() ? "it is empty" : std::to_string(digits.size()) + " digits where RRGGBB has 6";
}

LineColours parse_line_colours(std::string_view text) {
    LineColours out;
    // The first comma divides the text. A second one stays in the bottom part and is refused there
    // as no hexadecimal digit.
    const size_t comma = text.find(',');
    const std::string expected = "; TOP,BOTTOM as RRGGBB,RRGGBB in hexadecimal (00ff00,044c00) is expected";
    if (comma == std::string_view::npos) {
        out.error = std::string(text) + " is not two colours (no comma between them)" + expected;
        return out;
    }
    const std::optional<Rgb> top = parse_colour(text.substr(0, comma));
    const std::optional<Rgb> bottom = parse_colour(text.substr(comma + 1));
    if (!top || !bottom) {
        // When both colours are bad, only the top one is reported.
        const bool top_bad = !top;
        const std::string_view part = top_bad ? text.substr(0, comma) : text.substr(comma + 1);
        out.error = std::string(text) + ": the " + (top_bad ? "top" : "bottom") + " colour " + std::string(part) +
                    " is wrong: " + colour_fault(part) + expected;
        return out;
    }
    out.top = *top;
    out.bottom = *bottom;
    return out;
}

std::vector<uint8_t> make_advert_block(const AdvertParts& parts) {
    const std::vector<uint8_t> fallback = show_pc::default_advert_block();
    const std::optional<Logo>& logo = parts.logo;
    // Without a logo the size comes from the default block, so that it agrees with the default
    // pixels copied further down.
    const uint16_t width = logo ? logo->width : advert::read16(&fallback[advert::kBlockWidthOffset]);
    const uint16_t height =
        logo ? logo->height : advert::read16(&fallback[advert::kBlockHeightOffset]);
    const uint32_t size = advert::block_size_for(width, height);

    // The zero fill matters: bytes that no later step writes stay 0.
    std::vector<uint8_t> block(size, 0);
    std::copy(std::begin(advert::kBlockMark), std::end(advert::kBlockMark), block.begin());
    put16(block, advert::kBlockSizeOffset, size);
    put16(block, advert::kBlockWidthOffset, width);
    put16(block, advert::kBlockHeightOffset, height);
    put16(block, advert::kBlockEndOffset, parts.end_seconds);
    for (size_t k = 0; k < static_cast<size_t>(advert::kBoardLines); ++k) {
        const size_t slot = advert::kBlockBoardsOffset + k * advert::kBoardSlot;
        // A given row is copied at its own length, so it must fit the slot; parse_boards delivers
        // 25 bytes.
        if (parts.rows) {
            std::copy((*parts.rows)[k].begin(), (*parts.rows)[k].end(),
                      block.begin() + static_cast<long>(slot));
        } else {
            std::copy(fallback.begin() + static_cast<long>(slot),
                      fallback.begin() + static_cast<long>(slot + advert::kBoardSlot),
                      block.begin() + static_cast<long>(slot));
        }
    }
    // The display palette: the default's, with the logo's own colours in
    // its entries and the lines' gradient where they are given.
    uint8_t* palette = block.data() + advert::kBlockPaletteOffset;
    // The whole default palette goes in first, because the logo and the gradient each overwrite
    // just some entries.
    std::copy(fallback.begin() + advert::kBlockPaletteOffset,
              fallback.begin() + advert::kBlockLogoOffset, palette);
    if (logo) {
        for (size_t e = 0; e < logo->colours.size() && e < kLogoEntryCount; ++e) {
            // An entry takes three bytes, and kLogoEntries says which palette entry receives the
            // logo's colour e.
            std::copy(logo->colours[e].begin(), logo->colours[e].end(), palette + 3 * kLogoEntries[e]);
        }
        std::copy(logo->pixels.begin(), logo->pixels.end(),
                  block.begin() + advert::kBlockLogoOffset);
    } else {
        std::copy(fallback.begin() + advert::kBlockLogoOffset, fallback.end(),
                  block.begin() + advert::kBlockLogoOffset);
    }
    // Written after the logo's colours, so the gradient wins wherever both set an entry. Row 0
    // lands at palette byte 3 * 96 = 288.
    if (parts.line_colours) {
        for (size_t k = 0; k < parts.line_colours->size(); ++k) {
            const Levels& levels = (*parts.line_colours)[k];
            std::copy(levels.begin(), levels.end(), palette + 3 * (kLinesFirstColour + k));
        }
    }
    // A null result means the block passed. A failure is a logic_error, which a handler for
    // AdvertFileError does not catch.
    if (const char* why = advert::check_advert_block(block.data(), size)) {
        throw std::logic_error(std::string("a data block came out wrong: ") + why);
    }
    return block;
}

std::vector<uint8_t> make_advert_block(const std::optional<BoardRows>& rows,
                                       const std::optional<Logo>& logo) {
    // Line colours stay unset and end_seconds stays 0, so the show waits for a key.
    AdvertParts parts;
    parts.rows = rows;
    parts.logo = logo;
    return make_advert_block(parts);
}

MadeBlock advert_block_from_files(const AdvertSource& source) {
    AdvertParts parts;
    MadeBlock made;
    // A boards file takes precedence over rows given directly; with neither, the default boards
    // remain. Its faults are thrown before the logo is read.
    if (!source.boards_file.empty()) {
        parts.rows = read_boards_file(source.boards_file, source.boards_encoding);
    } else if (source.rows) {
        parts.rows = source.rows;
    }
    if (!source.logo_file.empty()) {
        parts.logo = read_logo_png(source.logo_file, source.fit_logo);
        if (std::string notice = colour_notice(source.logo_file, *parts.logo); !notice.empty()) {
            made.notices.push_back(std::move(notice));
        }
    }
    parts.line_colours = source.line_colours;
    parts.end_seconds = source.end_seconds;
    made.block = make_advert_block(parts);
    return made;
}

}  // namespace maker
