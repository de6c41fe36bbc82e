/*
 * Plays the show to its end on the virtual clock, keeping the requested screens in memory, and
 * only then writes them as PNG files. run_headless settles the key presses first, then gives the
 * same request list to the capture and to the writer. Screens and requests are matched by position
 * alone, so the list must not be reordered in between.
 */
#include "host/headless/headless.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>

#include "emu/vga_timing.h"
#include "files/png_file.h"

namespace host {

std::vector<double> effective_key_times(const std::vector<double>& key_times,
                                        const std::vector<ScreenshotRequest>& shots) {
    // Without key times, shots at 2 and 5 seconds give {5}; without shots either, the result stays
    // empty, which run_headless tests for.
    if (!key_times.empty() || shots.empty()) {
        return key_times;
    }
    double last = 0;
    for (const ScreenshotRequest& shot : shots) {
        last = std::max(last, shot.at);
    }
    return {last};
}

Screenshots take_screenshots(const show_pc::Settings& settings,
                             const std::vector<ScreenshotRequest>& shots, bool echo,
                             const Progress& progress) {
    Screenshots result;
    // Sized before the run, since the hook below assigns by request index; a moment that never
    // comes leaves a default Screen.
    result.screens.resize(shots.size());
    show_pc::Hooks hooks;
    for (const ScreenshotRequest& shot : shots) {
        hooks.moments.push_back(emu::seconds_to_dots(shot.at));
    }
    hooks.moment = [&](emu::Machine& m, size_t k) { result.screens[k] = m.screen(); };
    if (!echo) {
        hooks.print = show_pc::quiet();
    }
    if (progress) {
        hooks.frame = [&](emu::Machine&, uint64_t frame) {
            progress(emu::dots_to_seconds(frame * emu::kDotsPerFrame));
            return true;
        };
    }
    result.status = show_pc::run_show(settings, hooks).status;
    return result;
}

void write_screenshots(const std::vector<ScreenshotRequest>& shots,
                       const std::vector<emu::Screen>& screens) {
    for (size_t k = 0; k < screens.size(); ++k) {
        files::write_screen_png(shots[k].file, screens[k]);
    }
}

int run_headless(const show_pc::Settings& settings, const std::vector<ScreenshotRequest>& shots) {
    show_pc::Settings run = settings;
    // A block with an end time ends the show by itself.
    const bool ends_itself = show_pc::end_key_moment(settings.machine.data).has_value();
    // With an end time no key is made up: the given times pass unchanged, even when empty.
    run.key_times = ends_itself ? settings.key_times : effective_key_times(settings.key_times, shots);
    if (run.key_times.empty() && !ends_itself) {
        std::cerr << "advert: nothing would end the show: no key time, no end time and no "
                     "screenshot\n";
        return 2;
    }
    int status = 0;
    try {
        Screenshots taken = take_screenshots(run, shots, true);
        status = taken.status;
        write_screenshots(shots, taken.screens);
    } catch (const std::runtime_error& error) {
        // A failure of the emulated program also lands here, before any file is written.
        std::cerr << "advert: " << error.what() << '\n';
        return 1;
    }
    return status;
}

}  // namespace host
