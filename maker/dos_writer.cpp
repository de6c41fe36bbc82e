/*
 * Builds a DOS program by joining the embedded program, cut off where its data block begins, to a
 * new block. dos_program checks the embedded block and the new one, then reads the logo's size
 * from the new one and compares the heap the show needs with the heap left above that block.
 */
#include "maker/dos_writer.h"

#include <stdexcept>

#include "assets/advert_data.h"
#include "maker/boards_file.h"
#include "maker/embedded.h"

namespace maker {

namespace {

// The DOS runtime's heap (dos/runtime_dos.cpp): a 2-byte header a block,
// sizes rounded up to even, the heap ending at FFF0h at most.
constexpr uint32_t kBlockHeader = 2;
constexpr uint32_t kHeapEnd = 0xFFF0;
constexpr uint32_t kTextLineBytes = 8 * advert::kBoardTextLength * 16;

// 101 bytes take 104: rounded up to 102, plus the header.
uint32_t heap_block(uint32_t bytes) {
    return kBlockHeader + ((bytes + 1) & ~1u);
}

}  // namespace

uint32_t dos_heap_needed(uint32_t width, uint32_t height) {
    return 2 * heap_block(width * height) +
           static_cast<uint32_t>(advert::kBoardLines) * heap_block(kTextLineBytes);
}

uint32_t dos_heap_capacity(uint32_t block_size) {
    // Rounds up to a multiple of 16: a block ending at 1001h starts the heap at 1010h.
    const uint32_t start = (embedded::advert_com_block_place + block_size + 15) & ~15u;
    // The unsigned subtraction would wrap to a huge capacity if the block reached the heap's end.
    return start >= kHeapEnd ? 0 : kHeapEnd - start;
}

std::vector<uint8_t> dos_program(const std::vector<uint8_t>& block) {
    const uint32_t offset = embedded::advert_com_block_offset;
    const unsigned char* stub = embedded::advert_com;
    // The size test comes first, so that the subtraction in the second cannot wrap.
    if (offset + advert::kBlockLogoOffset > embedded::advert_com_size ||
        advert::check_advert_block(stub + offset, static_cast<uint32_t>(embedded::advert_com_size - offset)) != nullptr) {
        throw std::logic_error("the embedded DOS program has no data block where the build put it");
    }
    if (const char* why = advert::check_advert_block(block.data(), static_cast<uint32_t>(block.size()))) {
        throw std::logic_error(std::string("not a data block: ") + why);
    }
    const uint32_t width = advert::read16(&block[advert::kBlockWidthOffset]);
    const uint32_t height = advert::read16(&block[advert::kBlockHeightOffset]);
    const uint32_t needed = dos_heap_needed(width, height);
    const uint32_t capacity = dos_heap_capacity(static_cast<uint32_t>(block.size()));
    if (needed > capacity) {
        // Each pixel costs three bytes, one in each buffer and one in the block: a shortfall of
        // 100 bytes takes off (100 + 2) / 3 = 34 pixels.
        throw AdvertFileError(
            "a " + std::to_string(width) + " x " + std::to_string(height) +
            " logo does not fit the DOS program: its two picture buffers and the seven lines "
            "need " + std::to_string(needed) + " bytes of heap, and with the logo in the "
            "program the heap has " + std::to_string(capacity) + " (a logo of about " +
            std::to_string(width * height - (needed - capacity + 2) / 3) +
            " pixels or fewer fits)");
    }
    std::vector<uint8_t> program(stub, stub + offset);
    program.insert(program.end(), block.begin(), block.end());
    return program;
}

}  // namespace maker
