// How fast the show runs without a window: the emulated PC alone (virtual
// seconds per CPU second, a 60-second show run in this process), and the
// whole program for a 60-second headless show (advert --headless --key-at
// 60, started as its own process, loading its libraries and all), beside
// the program's start alone (advert --version). Prints the figures;
// asserts nothing.
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "emu/vga_timing.h"
#include "show_pc/run_show.h"

#include "tests/start_program.h"

namespace {

double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The CPU time of one run of the program, its output thrown away.
double process_cpu(const std::vector<std::string>& args) {
    pid_t child = -1;
    if (test::spawn_program(child, args, {{}, test::kNowhere, test::kNowhere, {}}) != 0) {
        return -1;
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Spread {
    double least = 0, median = 0;
};

Spread runs_of(const std::vector<std::string>& args, int runs) {
    std::vector<double> cpu;
    for (int k = 0; k < runs; ++k) {
        cpu.push_back(process_cpu(args));
    }
    std::sort(cpu.begin(), cpu.end());
    return {cpu.front(), cpu[cpu.size() / 2]};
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
    std::printf("the emulated PC alone: %d runs of a %.0f-second show in %.3f CPU s, %.2f ms a"
                " show: %.0f virtual seconds per CPU second\n",
                kRuns, kShowSeconds, cpu, cpu / kRuns * 1000, virtual_seconds / cpu);

    constexpr int kProcesses = 40;
    const Spread whole = runs_of({ADVERT_BINARY, "--headless", "--key-at", "60"}, kProcesses);
    const Spread started = runs_of({ADVERT_BINARY, "--version"}, kProcesses);
    std::printf("advert --headless --key-at 60, the whole process: %.2f ms CPU (median of %d;"
                " least %.2f ms; goal: 10 or less), %.0f virtual seconds per CPU second\n",
                whole.median * 1000, kProcesses, whole.least * 1000,
                kShowSeconds / whole.median);
    std::printf("advert --version, the start alone: %.2f ms CPU (median; least %.2f ms)\n",
                started.median * 1000, started.least * 1000);
    return 0;
}
