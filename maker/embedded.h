// What the build made and the advert program carries: the DOS program that
// --write-dos fills (generated/dos_template.cpp) and the web page that
// --write-web copies (generated/web_site.cpp).
#ifndef ADVERT_MAKER_EMBEDDED_H
#define ADVERT_MAKER_EMBEDDED_H

#include <cstddef>
#include <cstdint>

namespace maker::embedded {

// ADVERT.COM as the build linked it, with the default advert's data block
// last in the file.
extern const unsigned char advert_com[];
extern const size_t advert_com_size;
// Where its data block begins in the file, and the offset of the data
// segment to which the start-up moves it (above the stack).
extern const uint32_t advert_com_block_offset;
extern const uint32_t advert_com_block_place;
// The heap that the build found the show needs at its peak with the
// default block, and the heap's size with it.
extern const uint32_t advert_com_heap_needed;
extern const uint32_t advert_com_heap_capacity;

struct EmbeddedFile {
    const char* name;
    const unsigned char* bytes;
    size_t size;
};

// The files of the web page's folder; none when the build had no
// emscripten.
extern const EmbeddedFile web_site[];
extern const size_t web_site_count;

}  // namespace maker::embedded

#endif
