/*
 * Runs the emulated program without a window and saves its screen at the requested moments.
 * run_headless settles the key times, has the whole run made with the screens kept in memory, and
 * writes the pictures only afterwards. Its result is 2 when no key time can be had, 1 after a
 * std::runtime_error, and otherwise the program's own status.
 */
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

// Key times that were given win. Otherwise one key is pressed at the latest screenshot: pictures
// at 2 and 5 seconds give a key at 5. The result is empty when neither was asked for, which
// run_headless refuses.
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

Screenshots take_screenshots(const Options& options, const std::vector<double>& keys,
                             bool echo) {
    emu::Machine machine(options.machine);
    if (!echo) {
        machine.set_print_sink([](std::string_view) {});
    }
    for (double at : keys) {
        machine.press_key(emu::seconds_to_dots(at), kKeyCharacter);
    }

    // Screenshots in time order; each is taken when the clock reaches it.
    std::vector<size_t> order(options.screenshots.size());
    // Indices are sorted instead of the requests, so that each screen can go back to its request's
    // place: moments 5 and 2 give the order 1, 0, and the first screen taken lands in screens[1].
    for (size_t k = 0; k < order.size(); ++k) {
        order[k] = k;
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return options.screenshots[a].at < options.screenshots[b].at;
    });
    Screenshots result;
    result.screens.resize(order.size());
    size_t next = 0;
    auto due = [&](size_t k) { return emu::seconds_to_dots(options.screenshots[order[k]].at); };
    if (!order.empty()) {
        machine.set_alarm(due(0), [&](emu::Machine& m) {
            // One call takes every picture already due, since requests may share a moment, and
            // then hands back the next moment, or emu::kNever when none is left. `next` is shared
            // with the loop after the run, which goes on from there.
            while (next < order.size() && due(next) <= m.now()) {
                result.screens[order[next]] = m.screen();
                ++next;
            }
            return next < order.size() ? due(next) : emu::kNever;
        });
    }
    result.status = emu::run(machine);
    // Moments after the program's end show the screen it left.
    for (; next < order.size(); ++next) {
        result.screens[order[next]] = machine.screen();
    }
    return result;
}

// Relies on screens[k] belonging to screenshots[k], as take_screenshots leaves them.
void write_screenshots(const Options& options, const std::vector<emu::Screen>& screens) {
    for (size_t k = 0; k < screens.size(); ++k) {
        write_screen_png(options.screenshots[k].file, screens[k]);
    }
}

int run_headless(const Options& options) {
    const std::vector<double> keys = effective_key_times(options);
    if (keys.empty()) {
        std::cerr << "advert: a headless show needs --key-at SECONDS or --screenshot FILE "
                     "--at SECONDS to know when it ends\n";
        return 2;
    }
    int status = 0;
    try {
        Screenshots shots = take_screenshots(options, keys, true);
        status = shots.status;
        write_screenshots(options, shots.screens);
    } catch (const std::runtime_error& error) {
        std::cerr << "advert: " << error.what() << '\n';
        return 1;
    }
    return status;
}

}  // namespace host
