// The show without a window: --headless and --screenshot. On a terminal, a
// run that takes a while shows how far it is.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>

#include "app/options.h"
#include "app/say.h"
#include "emu/vga_timing.h"

namespace app {

namespace {

using Clock = std::chrono::steady_clock;

// "advert: running [#####.....]  50 %, 15 of 30 virtual seconds" on
// standard error, drawn over itself, only on a terminal and only once the
// run has taken half a second.
class ProgressLine {
public:
    explicit ProgressLine(double total) : total_(total), start_(Clock::now()), last_(start_) {}
    void update(double seconds) {
        const Clock::time_point now = Clock::now();
        if (now - start_ < std::chrono::milliseconds(500) || now - last_ < std::chrono::milliseconds(100)) {
            return;
        }
        last_ = now;
        draw(seconds);
    }
    // The bar full and its line ended, when it was drawn.
    void done() {
        if (drawn_) {
            draw(total_);
            std::cerr << '\n';
        }
    }

private:
    void draw(double seconds) {
        const double part = std::clamp(seconds / total_, 0.0, 1.0);
        const int filled = static_cast<int>(part * 30);
        char line[160];
        std::snprintf(line, sizeof line, "\radvert: running [%s%s] %3d %%, %.0f of %.0f virtual seconds",
                      std::string(static_cast<size_t>(filled), '#').c_str(),
                      std::string(static_cast<size_t>(30 - filled), '.').c_str(), static_cast<int>(part * 100),
                      seconds, total_);
        std::cerr << line << std::flush;
        drawn_ = true;
    }

    double total_;
    Clock::time_point start_;
    Clock::time_point last_;
    bool drawn_ = false;
};

// The run that host::run_headless makes, with the progress line.
int run_with_progress(const show_pc::Settings& run, const std::vector<host::ScreenshotRequest>& shots,
                      double total) {
    ProgressLine progress(total);
    try {
        const host::Screenshots taken =
            host::take_screenshots(run, shots, true, [&](double seconds) { progress.update(seconds); });
        progress.done();
        host::write_screenshots(shots, taken.screens);
        return taken.status;
    } catch (const std::runtime_error& error) {
        progress.done();
        say(error.what());
        return 1;
    }
}

}  // namespace

int run_headless(Options& options) {
    const std::optional<uint64_t> end = show_pc::end_key_moment(options.show.machine.data);
    if (!end && options.show.key_times.empty() && options.screenshots.empty()) {
        std::cerr << "advert: a headless show needs --key-at SECONDS, --end-after SECONDS or "
                     "--screenshot FILE --at SECONDS to know when it ends\n";
        return 2;
    }
    if (isatty(STDERR_FILENO) == 0) {
        return host::run_headless(options.show, options.screenshots);
    }
    show_pc::Settings run = options.show;
    if (!end) {
        run.key_times = host::effective_key_times(run.key_times, options.screenshots);
    }
    double total = end ? emu::dots_to_seconds(*end) : 0;
    for (const double key : run.key_times) {
        total = end ? std::min(total, key) : std::max(total, key);
    }
    return run_with_progress(run, options.screenshots, std::max(total, 1.0));
}

}  // namespace app
