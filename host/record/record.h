// Recording the show to an animated GIF or a video file.
#ifndef ADVERT_HOST_RECORD_RECORD_H
#define ADVERT_HOST_RECORD_RECORD_H

#include "host/options.h"

namespace host {

// Records the show to options.record.file; returns the process's exit
// status (the show's, or 1 when the file cannot be made).
int run_record(const Options& options);

}  // namespace host

#endif
