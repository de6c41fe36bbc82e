/*
 * Formats one status line from frame counts and an optional size, and redraws it in place on the
 * terminal. Calls to update() are throttled while done() is not; both go through draw(), which
 * notes that the cursor rests on an unfinished line. That note lets the destructor end the line
 * when done() was never reached. Without a terminal, both return before drawing.
 */
#include "host/record/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "emu/vga_timing.h"

namespace host::record {

namespace {

constexpr int kBarWidth = 24;

double seconds(uint64_t frames) {
    return emu::dots_to_seconds(frames * emu::kDotsPerFrame);
}

std::string size_text(std::optional<uint64_t> known) {
    if (!known) {
        return "nothing written yet";
    }
    const uint64_t bytes = *known;
    char text[32];
    if (bytes < 1024) {
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    } else if (bytes >= 1024 * 1024) {
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    } else {
        std::snprintf(text, sizeof text, "%.0f KB", static_cast<double>(bytes) / 1024.0);
    }
    return text;
}

}  // namespace

std::string progress_line(const std::string& label, uint64_t frames, uint64_t total,
                          std::optional<uint64_t> bytes) {
    // A recording can outrun its expected total. Raising the total to the frame count keeps
    // `filled` between 0 and 24, so the dots below never get a negative count. For 350 of 1400
    // frames, 350 * 24 / 1400 fills 6 places.
    const uint64_t shown_total = std::max(total, frames);
    const int filled =
        shown_total == 0 ? kBarWidth : static_cast<int>(frames * kBarWidth / shown_total);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kBarWidth - filled), '.');
    char text[160];
    std::snprintf(text, sizeof text, "%s [%s] %6.1f s / %.1f s  %llu frames  %s", label.c_str(),
                  bar.c_str(), seconds(frames), seconds(shown_total),
                  static_cast<unsigned long long>(frames), size_text(bytes).c_str());
    return text;
}

Progress::Progress(std::string label, uint64_t total)
    : enabled_(isatty(STDERR_FILENO) == 1), label_(std::move(label)), total_(total) {}

Progress::~Progress() {
    if (drawn_) {
        std::fputs("\n", stderr);  // a line cut short by a failure
    }
}

void Progress::draw(uint64_t frames, std::optional<uint64_t> bytes) {
    // The escape sequence clears what a longer previous line left to the right.
    std::fprintf(stderr, "\r%s\x1b[K", progress_line(label_, frames, total_, bytes).c_str());
    std::fflush(stderr);
    drawn_ = true;
}

void Progress::relabel(std::string label) {
    label_ = std::move(label);
    // Lets the first update() under the new label draw at once, even within 100 ms of the last
    // drawing.
    drawn_at_least_once_ = false;
}

void Progress::update(uint64_t frames, std::optional<uint64_t> bytes) {
    if (!enabled_) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (drawn_at_least_once_ && now - last_ < std::chrono::milliseconds(100)) {
        return;
    }
    last_ = now;
    drawn_at_least_once_ = true;
    draw(frames, bytes);
}

void Progress::done(uint64_t frames, uint64_t bytes) {
    if (!enabled_) {
        return;
    }
    total_ = frames;
    draw(frames, bytes);
    std::fputs("\n", stderr);
    // The newline is already out, so the destructor must not add a second one.
    drawn_ = false;
}

}  // namespace host::record
