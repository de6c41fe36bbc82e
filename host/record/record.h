// Recording the show to an animated GIF or a video file.
#ifndef ADVERT_HOST_RECORD_RECORD_H
#define ADVERT_HOST_RECORD_RECORD_H

#include <string>
#include <vector>

#include "host/headless/headless.h"
#include "show_pc/run_show.h"

namespace host {

enum class RecordFormat { gif, mp4, webm };

struct RecordOptions {
    std::string file;     // empty = no recording
    RecordFormat format = RecordFormat::gif;  // what is written to the file
    double length = 20;   // virtual seconds until the key press
    // Whether the length was asked for: without it, a data block with an
    // end time ends the recording there instead.
    bool length_given = false;
    // The screen's 320 × 200 with square pixels instead of the monitor's
    // 4:3: a GIF of 320 × 200 rows (not 320 × 240), a video without its
    // sample aspect ratio.
    bool square_pixels = false;
};

// Records the show to options.file as options.format with the key presses of show.key_times
// (or one at options.length when none is given, unless the data block's
// end time ends the show and no length was asked for), and takes the screenshots
// of the same show; returns the process's exit status (the show's, or 1
// when a file cannot be made).
int run_record(const show_pc::Settings& show, const RecordOptions& options,
               const std::vector<ScreenshotRequest>& screenshots);

}  // namespace host

#endif
