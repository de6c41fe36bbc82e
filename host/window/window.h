// The show in a window, in real time.
#ifndef ADVERT_HOST_WINDOW_WINDOW_H
#define ADVERT_HOST_WINDOW_WINDOW_H

#include "host/options.h"

namespace host {

// Opens the window and plays the show until its end; returns the process's
// exit status (the show's, or 1 when no display can be opened).
int run_window(const Options& options);

}  // namespace host

#endif
