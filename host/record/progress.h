// The recording's progress bar on standard error, drawn only when standard
// error is a terminal: recorded time out of the total, frames, output size
// (or, while nothing has been written, that nothing has).
#ifndef ADVERT_HOST_RECORD_PROGRESS_H
#define ADVERT_HOST_RECORD_PROGRESS_H

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace host::record {

class Progress {
public:
    // `total` frames are expected (the recording up to its key press).
    Progress(std::string label, uint64_t total);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // A new stage of the same recording, drawn over the same line.
    void relabel(std::string label);
    // Redraws at most ten times a second; no bytes: the size is not known.
    void update(uint64_t frames, std::optional<uint64_t> bytes);
    // Draws the final state, the bar full (the recording is whole, however
    // long it came out), and ends the line.
    void done(uint64_t frames, uint64_t bytes);

private:
    void draw(uint64_t frames, std::optional<uint64_t> bytes);

    bool enabled_;
    bool drawn_ = false;               // a line is on the screen, not ended
    bool drawn_at_least_once_ = false; // under this label
    std::string label_;
    uint64_t total_;
    std::chrono::steady_clock::time_point last_{};
};

// One line of the bar (no carriage return), as drawn for a given state.
std::string progress_line(const std::string& label, uint64_t frames, uint64_t total,
                          std::optional<uint64_t> bytes);

}  // namespace host::record

#endif
