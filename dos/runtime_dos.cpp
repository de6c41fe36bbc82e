// The runtime library of the DOS build: a zero-filled heap over the memory
// that DOS leaves the program, output and exit through interrupt 21h,
// string length, the C standard's example generator, and the few memory
// routines that the compiler may call on its own.
#include <stddef.h>

#include "platform/platform.h"

// Set by the start-up, as offsets in the data segment: the start of the
// heap (the paragraph after the advert's data block, which lies above the
// stack) and its end, one past its last byte (at most FFF0h).
extern "C" uint16_t dos_heap_end;
extern "C" uint16_t dos_heap_start;
// Puts back the timer tick's vector when the start-up hooked it for an end
// time (startup.S).
extern "C" void dos_timer_restore();

namespace {

// Each block starts with a 16-bit header: its whole size in bytes (header
// included, always even) with bit 0 set while the block is in use. The
// blocks tile the heap from its start to its end.
constexpr uint16_t kInUse = 1;
constexpr uint16_t kHeader = 2;
constexpr uint16_t kSmallest = 4;  // a header and one word

bool heap_ready = false;

uint16_t heap_start() {
    return dos_heap_start;
}

uint16_t& header_at(uint16_t offset) {
    return *reinterpret_cast<uint16_t*>(static_cast<uintptr_t>(offset));
}

// The heap is laid out on first use: one free block over all of it (or
// nothing, when the memory ends before it begins).
void prepare_heap() {
    heap_ready = true;
    const uint16_t start = heap_start();
    const uint16_t end = static_cast<uint16_t>(dos_heap_end & ~1u);
    if (end > start && end - start >= kSmallest) {
        header_at(start) = static_cast<uint16_t>(end - start);
    } else {
        dos_heap_end = start;
    }
}

void write_stdout(const char* text, uint16_t length) {
    if (length == 0) {
        return;
    }
    uint16_t ax = 0x4000;
    uint16_t bx = 1;  // standard output, which a redirection may send to a file
    uint16_t cx = length;
    uint16_t dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(text));
    asm volatile("int $0x21" : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx) : : "cc", "memory");
}

uint32_t rand_next = 1;

}  // namespace

namespace platform {

void* rt_calloc(uint16_t count, uint16_t size) {
    if (!heap_ready) {
        prepare_heap();
    }
    const uint32_t bytes = static_cast<uint32_t>(count) * size;
    if (bytes == 0 || bytes > 0xFFF0u) {
        return nullptr;
    }
    const uint16_t need = static_cast<uint16_t>((bytes + kHeader + 1u) & ~1u);
    const uint16_t end = static_cast<uint16_t>(dos_heap_end & ~1u);
    for (uint16_t at = heap_start(); at < end;) {
        uint16_t& header = header_at(at);
        if ((header & kInUse) == 0) {
            // Merge the free blocks that follow into this one.
            uint16_t next = static_cast<uint16_t>(at + header);
            while (next < end && (header_at(next) & kInUse) == 0) {
                header = static_cast<uint16_t>(header + header_at(next));
                next = static_cast<uint16_t>(at + header);
            }
            if (header >= need) {
                if (header - need >= kSmallest) {
                    header_at(static_cast<uint16_t>(at + need)) =
                        static_cast<uint16_t>(header - need);
                    header = need;
                }
                header = static_cast<uint16_t>(header | kInUse);
                uint8_t* block = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(at + kHeader));
                const uint16_t usable = static_cast<uint16_t>((header & ~kInUse) - kHeader);
                for (uint16_t k = 0; k < usable; ++k) {
                    block[k] = 0;
                }
                return block;
            }
        }
        at = static_cast<uint16_t>(at + (header & ~kInUse));
    }
    return nullptr;
}

void rt_free(void* block) {
    if (block == nullptr || !heap_ready) {
        return;
    }
    const uint16_t at = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(block) - kHeader);
    if (at < heap_start() || at >= dos_heap_end) {
        return;  // not a block of this heap
    }
    header_at(at) = static_cast<uint16_t>(header_at(at) & ~kInUse);
}

// Writes the text with each line feed as carriage return and line feed, as
// a DOS program's text output does, so that the prompt that follows starts
// at the left edge.
void rt_print(const char* text) {
    const char* run = text;
    uint16_t length = 0;
    for (const char* p = text; *p != 0; ++p) {
        if (*p == '\n') {
            write_stdout(run, length);
            write_stdout("\r\n", 2);
            run = p + 1;
            length = 0;
        } else {
            ++length;
        }
    }
    write_stdout(run, length);
}

void rt_exit(uint8_t status) {
    dos_timer_restore();
    const uint16_t ax = static_cast<uint16_t>(0x4C00u | status);
    asm volatile("int $0x21" : : "a"(ax) : "memory");
    __builtin_unreachable();
}

uint16_t rt_strlen(const char* text) {
    uint16_t length = 0;
    while (text[length] != 0) {
        ++length;
    }
    return length;
}

int16_t rt_rand() {
    rand_next = rand_next * 1103515245u + 12345u;
    return static_cast<int16_t>((rand_next / 65536u) % 32768u);
}

}  // namespace platform

// What the compiler may call for block copies and fills of its own.
extern "C" {

void* memset(void* destination, int value, size_t count) {
    uint8_t* d = static_cast<uint8_t*>(destination);
    while (count-- != 0) {
        *d++ = static_cast<uint8_t>(value);
    }
    return destination;
}

void* memcpy(void* destination, const void* source, size_t count) {
    uint8_t* d = static_cast<uint8_t*>(destination);
    const uint8_t* s = static_cast<const uint8_t*>(source);
    while (count-- != 0) {
        *d++ = *s++;
    }
    return destination;
}

void* memmove(void* destination, const void* source, size_t count) {
    uint8_t* d = static_cast<uint8_t*>(destination);
    const uint8_t* s = static_cast<const uint8_t*>(source);
    if (d < s) {
        while (count-- != 0) {
            *d++ = *s++;
        }
    } else {
        while (count-- != 0) {
            d[count] = s[count];
        }
    }
    return destination;
}

int memcmp(const void* a, const void* b, size_t count) {
    const uint8_t* x = static_cast<const uint8_t*>(a);
    const uint8_t* y = static_cast<const uint8_t*>(b);
    for (size_t k = 0; k < count; ++k) {
        if (x[k] != y[k]) {
            return x[k] < y[k] ? -1 : 1;
        }
    }
    return 0;
}

}  // extern "C"
