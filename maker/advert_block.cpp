#include "maker/advert_block.h"

#include <algorithm>
#include <stdexcept>

#include "assets/advert_data.h"
#include "show_pc/show_program.h"

namespace maker {

namespace {
void put16(std::vector<uint8_t>& block, size_t at, uint32_t value) {
    block[at] = static_cast<uint8_t>(value & 0xFF);
    block[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}
}  // namespace

std::vector<uint8_t> make_advert_block(const std::optional<BoardRows>& rows,
                                       const std::optional<Logo>& logo) {
    const std::vector<uint8_t> fallback = show_pc::default_advert_block();
    const uint16_t width = logo ? logo->width : advert::read16(&fallback[advert::kBlockWidthOffset]);
    const uint16_t height =
        logo ? logo->height : advert::read16(&fallback[advert::kBlockHeightOffset]);
    const uint32_t size = advert::block_size_for(width, height);

    std::vector<uint8_t> block(size, 0);
    std::copy(std::begin(advert::kBlockMark), std::end(advert::kBlockMark), block.begin());
    put16(block, advert::kBlockSizeOffset, size);
    put16(block, advert::kBlockWidthOffset, width);
    put16(block, advert::kBlockHeightOffset, height);
    for (size_t k = 0; k < static_cast<size_t>(advert::kBoardLines); ++k) {
        const size_t slot = advert::kBlockBoardsOffset + k * advert::kBoardSlot;
        if (rows) {
            std::copy((*rows)[k].begin(), (*rows)[k].end(), block.begin() + static_cast<long>(slot));
        } else {
            std::copy(fallback.begin() + static_cast<long>(slot),
                      fallback.begin() + static_cast<long>(slot + advert::kBoardSlot),
                      block.begin() + static_cast<long>(slot));
        }
    }
    if (logo) {
        std::copy(logo->pixels.begin(), logo->pixels.end(),
                  block.begin() + advert::kBlockLogoOffset);
    } else {
        std::copy(fallback.begin() + advert::kBlockLogoOffset, fallback.end(),
                  block.begin() + advert::kBlockLogoOffset);
    }
    if (const char* why = advert::check_advert_block(block.data(), size)) {
        throw std::logic_error(std::string("a data block came out wrong: ") + why);
    }
    return block;
}

std::vector<uint8_t> advert_block_from_files(const std::string& boards_file,
                                             const std::string& logo_file) {
    std::optional<BoardRows> rows;
    std::optional<Logo> logo;
    if (!boards_file.empty()) {
        rows = read_boards_file(boards_file);
    }
    if (!logo_file.empty()) {
        logo = read_logo_png(logo_file);
    }
    return make_advert_block(rows, logo);
}

}  // namespace maker
