// 16-bit arithmetic as the show's real-mode code does it: every sum and
// product that may leave 16 bits wraps modulo 65536, written out here so that
// no expression relies on C++ promotion rules or on signed overflow.
#ifndef ADVERT_VGA_WRAP16_H
#define ADVERT_VGA_WRAP16_H

#include <stdint.h>

namespace advert {

inline uint16_t add16(uint16_t a, uint16_t b) {
    return static_cast<uint16_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline uint16_t sub16(uint16_t a, uint16_t b) {
    return static_cast<uint16_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

inline uint16_t mul16(uint16_t a, uint16_t b) {
    return static_cast<uint16_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// The low byte of a 16-bit argument, as the hardware takes it.
inline uint8_t low_byte(uint16_t value) {
    return static_cast<uint8_t>(value & 0xFFu);
}

}  // namespace advert

#endif
