// Runs the show without a window: keys at given virtual times, screenshots
// at given virtual times.
#ifndef ADVERT_HOST_HEADLESS_HEADLESS_H
#define ADVERT_HOST_HEADLESS_HEADLESS_H

#include <functional>
#include <string>
#include <vector>

#include "emu/machine.h"
#include "show_pc/run_show.h"

namespace host {

struct ScreenshotRequest {
    std::string file;
    double at = 0;  // virtual seconds from the program's start
};

// Returns the process's exit status: the show's, or 1 when a screenshot
// cannot be written, or 2 when nothing would end the show.
int run_headless(const show_pc::Settings& settings, const std::vector<ScreenshotRequest>& shots);

// The key presses the run gets: the given times, or one right after the
// last screenshot when no time is given.
std::vector<double> effective_key_times(const std::vector<double>& key_times,
                                        const std::vector<ScreenshotRequest>& shots);

// The screens of the requests (in their order) from a run of the show with
// these settings, and the show's status; what the show prints goes to
// standard output when `echo` is set, and `progress`, when given, hears the
// virtual seconds run at every frame. Throws std::runtime_error when the
// emulated program fails.
struct Screenshots {
    int status = 0;
    std::vector<emu::Screen> screens;
};
using Progress = std::function<void(double seconds)>;
Screenshots take_screenshots(const show_pc::Settings& settings,
                             const std::vector<ScreenshotRequest>& shots, bool echo,
                             const Progress& progress = {});

// Writes each screen to its file (each complete or not at all). Throws
// std::runtime_error with a one-line reason.
void write_screenshots(const std::vector<ScreenshotRequest>& shots,
                       const std::vector<emu::Screen>& screens);

}  // namespace host

#endif
