// How many virtual seconds the emulated PC runs per CPU second, for a
// 60-second show without a window. Prints the figure; asserts nothing.
#include <sys/resource.h>

#include <cstdio>

#include "emu/vga_timing.h"
#include "show_pc/run_show.h"

namespace {

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main() {
    constexpr double kShowSeconds = 60;
    constexpr int kRuns = 20;
    const double start = cpu_seconds();
    double virtual_seconds = 0;
    for (int run = 0; run < kRuns; ++run) {
        show_pc::Settings show;
        show.key_times = {kShowSeconds};
        show_pc::Hooks hooks;
        hooks.print = show_pc::quiet();
        virtual_seconds += emu::dots_to_seconds(show_pc::run_show(show, hooks).ended);
    }
    const double cpu = cpu_seconds() - start;
    std::printf("headless show: %d runs of %.0f virtual s in %.3f CPU s\n", kRuns, kShowSeconds, cpu);
    std::printf("virtual seconds per CPU second: %.0f (goal: 500 or more)\n", virtual_seconds / cpu);
    return 0;
}
