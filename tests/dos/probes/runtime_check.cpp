// CHECKRT.COM: the DOS runtime library exercised on its own, for the
// emulated DOS PC test. Each line it prints is one finding: a name and a
// value that the test compares with what the runtime must give.
#include "platform/platform.h"
#include "tests/dos/probes/print_number.h"

namespace {

using platform::rt_calloc;
using platform::rt_free;
using platform::rt_print;

void finding(const char* name, uint32_t value) {
    rt_print(name);
    rt_print(" ");
    print_number(value);
    rt_print("\n");
}

uint16_t offset_of(const void* p) {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

// 1 when all size bytes of the block are zero.
uint32_t zeroed(const void* block, uint16_t size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(block);
    for (uint16_t k = 0; k < size; ++k) {
        if (bytes[k] != 0) {
            return 0;
        }
    }
    return 1;
}

void dirty(void* block, uint16_t size) {
    uint8_t* bytes = static_cast<uint8_t*>(block);
    for (uint16_t k = 0; k < size; ++k) {
        bytes[k] = 0xA5;
    }
}

}  // namespace

extern "C" int runtime_check_main() {
    // Requests that no heap can grant.
    finding("zero-count", rt_calloc(0, 10) == nullptr);
    finding("zero-size", rt_calloc(10, 0) == nullptr);
    finding("past-64k", rt_calloc(256, 256) == nullptr);

    // Neighbours: each block after the one before, past its 2-byte header.
    void* a = rt_calloc(10, 1);
    void* b = rt_calloc(5, 2);
    finding("neighbour-distance", static_cast<uint16_t>(offset_of(b) - offset_of(a)));
    void* odd = rt_calloc(1, 1);
    void* after_odd = rt_calloc(1, 1);
    finding("odd-size-distance", static_cast<uint16_t>(offset_of(after_odd) - offset_of(odd)));

    // A freed block is handed out again, zero-filled.
    dirty(b, 10);
    rt_free(b);
    void* again = rt_calloc(10, 1);
    finding("reused", again == b);
    finding("reused-zeroed", zeroed(again, 10));

    // Freed neighbours merge into one block.
    void* x = rt_calloc(1000, 1);
    void* y = rt_calloc(1000, 1);
    void* z = rt_calloc(1000, 1);
    dirty(x, 1000);
    dirty(y, 1000);
    rt_free(x);
    rt_free(y);
    void* merged = rt_calloc(1900, 1);
    finding("merged", merged == x);
    finding("merged-zeroed", zeroed(merged, 1900));
    rt_free(merged);
    rt_free(z);

    // Freeing nothing, or what the heap never gave, changes nothing.
    static uint8_t not_from_heap[4];
    rt_free(nullptr);
    rt_free(not_from_heap);
    void* next = rt_calloc(1000, 1);
    finding("after-foreign-free", next == x);
    rt_free(next);

    // The whole heap in 1000-byte blocks, then all of it in one block.
    rt_free(a);
    rt_free(again);
    rt_free(odd);
    rt_free(after_odd);
    void* blocks[80];
    uint16_t count = 0;
    while (count < 80 && (blocks[count] = rt_calloc(1000, 1)) != nullptr) {
        ++count;
    }
    finding("thousands", count);
    for (uint16_t k = 0; k < count; ++k) {
        rt_free(blocks[k]);
    }
    void* whole = rt_calloc(static_cast<uint16_t>(count * 1002u - 2u), 1);
    finding("whole-after-release", whole != nullptr);

    finding("strlen", platform::rt_strlen("Harbor Lights"));
    finding("strlen-empty", platform::rt_strlen(""));
    for (int k = 0; k < 5; ++k) {
        finding("rand", static_cast<uint32_t>(platform::rt_rand()));
    }
    rt_print("lines\none\n\ntwo");
    rt_print("\n");
    platform::rt_exit(7);
}
