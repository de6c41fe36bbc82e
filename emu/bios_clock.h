// The BIOS clock: the timer's channel 0 at 1.193182 MHz interrupts every
// 65,536 periods (18.2 times a second) and the BIOS counts those ticks in
// the double word at 0040:006Ch, from 0 at midnight to 1800AFh, after
// which it starts again at 0 (0x1800B0 ticks a day). The emulated PC's
// clock starts at midnight.
#ifndef ADVERT_EMU_BIOS_CLOCK_H
#define ADVERT_EMU_BIOS_CLOCK_H

#include <cstdint>

#include "emu/vga_timing.h"

namespace emu {

constexpr uint32_t kBiosTicksAddress = 0x46C;  // 0040:006Ch
constexpr uint64_t kTimerHz = 1193182;
constexpr uint64_t kTimerPeriodsPerTick = 65536;
constexpr uint32_t kTicksPerDay = 0x1800B0;

__extension__ typedef unsigned __int128 Wide;

// Ticks from the clock's start to the moment (in dots), not wrapped.
constexpr uint64_t ticks_since_start(uint64_t dots) {
    return static_cast<uint64_t>(static_cast<Wide>(dots) * kTimerHz /
                                 (kTimerPeriodsPerTick * kDotsPerSecond));
}

// The count that 0040:006Ch holds at the moment.
constexpr uint32_t bios_tick_count(uint64_t dots) {
    return static_cast<uint32_t>(ticks_since_start(dots) % kTicksPerDay);
}

// The moment (in dots) of the tick that makes the count since the start
// reach `ticks`.
constexpr uint64_t tick_moment(uint64_t ticks) {
    const Wide periods = static_cast<Wide>(ticks) * kTimerPeriodsPerTick * kDotsPerSecond;
    return static_cast<uint64_t>((periods + kTimerHz - 1) / kTimerHz);
}

// The ticks that make `seconds` (rounded up: the first tick at which that
// much time has passed).
constexpr uint64_t ticks_for_seconds(uint32_t seconds) {
    return (static_cast<uint64_t>(seconds) * kTimerHz + kTimerPeriodsPerTick - 1) /
           kTimerPeriodsPerTick;
}

static_assert(ticks_since_start(tick_moment(1000)) == 1000);
static_assert(ticks_since_start(tick_moment(1000) - 1) == 999);
static_assert(ticks_for_seconds(10) == 183);  // 182.07 ticks

}  // namespace emu

#endif
