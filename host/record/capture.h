// The show's frames as a recording sees them: the screen at every frame
// boundary of the 70.086 Hz display, from the first one that finds mode 13h
// to the last one before the display leaves it.
#ifndef ADVERT_HOST_RECORD_CAPTURE_H
#define ADVERT_HOST_RECORD_CAPTURE_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "emu/machine.h"
#include "show_pc/run_show.h"

namespace host::record {

// Frame n of a recording is the screen at the moment (first + n) ×
// kDotsPerFrame of the emulated clock and stands for one frame period.
using FrameSink = std::function<void(const emu::Screen& screen, uint64_t n)>;

struct Capture {
    int status = 0;        // the show's exit status
    std::string printed;   // what the show printed
    uint64_t frames = 0;   // frames handed to the sink
    uint64_t first = 0;    // frame boundary of frame 0, counted from the start
};

// The key presses of a recording: the given key times, else one at the
// recording's length.
std::vector<double> record_key_times(const std::vector<double>& key_times, double length);

// Runs the show and hands every recorded frame to the sink, in order; what
// the show prints goes to standard output when `echo` is set. Checks for a
// noted signal at every frame boundary. Throws std::runtime_error when the
// emulated program fails.
Capture capture_show(const show_pc::Settings& show, const FrameSink& sink, bool echo);

// Frame boundaries from the program's start to the first key press: about
// the recording's length, for progress.
uint64_t expected_frames(const show_pc::Settings& show);

}  // namespace host::record

#endif
