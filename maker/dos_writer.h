// A DOS program with the user's advert, made without a compiler: the
// template that the build embedded (ADVERT.COM) up to its data block, then
// the new block in its place.
#ifndef ADVERT_MAKER_DOS_WRITER_H
#define ADVERT_MAKER_DOS_WRITER_H

#include <cstdint>
#include <vector>

namespace maker {

// The heap that the show needs at its peak on DOS with a logo of w × h
// pixels: both picture buffers and the seven text lines at once, each
// block with the DOS runtime's 2-byte header and rounded up to even bytes.
uint32_t dos_heap_needed(uint32_t width, uint32_t height);

// The DOS program's heap with that data block: from the paragraph after the
// block (which the start-up places above the stack) to FFF0h.
uint32_t dos_heap_capacity(uint32_t block_size);

// The bytes of the DOS program with the block (files::write_together
// writes them, with the web page's files when both are asked for). Throws
// AdvertFileError (maker/boards_file.h) with one line when the show would
// not fit the program's heap.
std::vector<uint8_t> dos_program(const std::vector<uint8_t>& block);

}  // namespace maker

#endif
