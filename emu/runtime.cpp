// The runtime library: zero-filled heap with a capacity, standard output,
// exit, string length and the C standard's example generator.
#include <cstdlib>
#include <cstring>

#include "emu/machine.h"

namespace emu {

void* Machine::allocate(uint16_t count, uint16_t size) {
    // Widened before multiplying, so 256 blocks of 256 bytes count as 65536 and not as a 16-bit 0.
    const size_t bytes = static_cast<size_t>(count) * size;
    operation(Op::allocate, static_cast<uint32_t>(bytes));
    // A request that exactly fills the capacity still succeeds. Only requested bytes are counted,
    // not the host allocator's overhead.
    if (bytes == 0 || heap_in_use_ + bytes > config_.heap_capacity) {
        return nullptr;
    }
    void* block = std::calloc(bytes, 1);
    if (block == nullptr) {
        return nullptr;
    }
    // The size is kept with the address because release is given only the pointer and must lower
    // heap_in_use_ by the same amount.
    heap_blocks_.emplace(block, bytes);
    heap_in_use_ += bytes;
    return block;
}

void Machine::release(void* block) {
    operation(Op::release);
    if (block == nullptr) {
        return;
    }
    auto found = heap_blocks_.find(block);
    if (found == heap_blocks_.end()) {
        ++screen_faults_;  // not a block of this heap
        return;
    }
    // Read the size before erase, which invalidates the iterator.
    heap_in_use_ -= found->second;
    heap_blocks_.erase(found);
    std::free(block);
}

void Machine::print(const char* text) {
    const size_t length = std::strlen(text);
    operation(Op::print, static_cast<uint32_t>(length));
    printed_.append(text, length);
    if (print_sink_) {
        // The view points into the caller's text, so a sink that keeps it after the call must copy
        // it.
        print_sink_(std::string_view(text, length));
    }
}

void Machine::exit(uint8_t status) {
    operation(Op::exit);
    throw ProgramExit{status};
}

uint16_t Machine::string_length(const char* text) {
    const size_t length = std::strlen(text);
    operation(Op::strlen, static_cast<uint32_t>(length));
    // The program sees a 16-bit length: 65536 characters would give 0, though the operation is
    // noted with the full length.
    return static_cast<uint16_t>(length);
}

int16_t Machine::next_random() {
    operation(Op::rand);
    rand_next_ = rand_next_ * 1103515245u + 12345u;
    // Drops the low 16 bits and keeps 15, so the result is 0 to 32767. From state 1 the next state
    // is 1103527590, which gives 16838.
    return static_cast<int16_t>((rand_next_ / 65536u) % 32768u);
}

}  // namespace emu

namespace emu {

void Machine::set_print_sink(std::function<void(std::string_view)> sink) {
    print_sink_ = std::move(sink);
}

}  // namespace emu
