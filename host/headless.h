// Runs the show without a window: keys at given virtual times, screenshots
// at given virtual times.
#ifndef ADVERT_HOST_HEADLESS_H
#define ADVERT_HOST_HEADLESS_H

#include "host/options.h"

namespace host {

// Returns the process's exit status: the show's, or 1 when a screenshot
// cannot be written, or 2 when nothing would end the show.
int run_headless(const Options& options);

// The key presses the run gets: the given times, or one right after the
// last screenshot when no time is given.
std::vector<double> effective_key_times(const Options& options);

}  // namespace host

#endif
