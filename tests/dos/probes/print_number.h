// Decimal output for the small DOS test programs, through the runtime's
// print.
#ifndef ADVERT_DOS_TESTS_PRINT_NUMBER_H
#define ADVERT_DOS_TESTS_PRINT_NUMBER_H

#include "platform/platform.h"

inline void print_number(uint32_t value) {
    char digits[12];
    char* p = digits + sizeof digits;
    *--p = 0;
    do {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    platform::rt_print(p);
}

#endif
