#include "host/headless.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>

#include "emu/program.h"
#include "emu/vga_timing.h"
#include "host/png_file.h"

namespace host {

namespace {
constexpr uint8_t kKeyCharacter = ' ';
}

std::vector<double> effective_key_times(const Options& options) {
    if (!options.key_times.empty() || options.screenshots.empty()) {
        return options.key_times;
    }
    double last = 0;
    for (const ScreenshotRequest& shot : options.screenshots) {
        last = std::max(last, shot.at);
    }
    return {last};
}

int run_headless(const Options& options) {
    const std::vector<double> keys = effective_key_times(options);
    if (keys.empty()) {
        std::cerr << "advert: a headless show needs --key-at SECONDS or --screenshot FILE "
                     "--at SECONDS to know when it ends\n";
        return 2;
    }

    emu::Machine machine(options.machine);
    for (double at : keys) {
        machine.press_key(emu::seconds_to_dots(at), kKeyCharacter);
    }

    // Screenshots in time order; each is taken when the clock reaches it.
    std::vector<size_t> order(options.screenshots.size());
    for (size_t k = 0; k < order.size(); ++k) {
        order[k] = k;
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return options.screenshots[a].at < options.screenshots[b].at;
    });
    std::vector<emu::Screen> shots(order.size());
    size_t next = 0;
    auto due = [&](size_t k) { return emu::seconds_to_dots(options.screenshots[order[k]].at); };
    if (!order.empty()) {
        machine.set_alarm(due(0), [&](emu::Machine& m) {
            while (next < order.size() && due(next) <= m.now()) {
                shots[order[next]] = m.screen();
                ++next;
            }
            return next < order.size() ? due(next) : emu::kNever;
        });
    }

    int status = 0;
    try {
        status = emu::run(machine);
    } catch (const std::runtime_error& error) {
        std::cerr << "advert: " << error.what() << '\n';
        return 1;
    }
    // Moments after the program's end show the screen it left.
    for (; next < order.size(); ++next) {
        shots[order[next]] = machine.screen();
    }

    try {
        for (size_t k = 0; k < shots.size(); ++k) {
            write_screen_png(options.screenshots[k].file, shots[k]);
        }
    } catch (const std::runtime_error& error) {
        std::cerr << "advert: " << error.what() << '\n';
        return 1;
    }
    return status;
}

}  // namespace host
