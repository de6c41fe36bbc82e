// Placeholder until the window host is built: says so and fails.
#include <iostream>

#include "host/window/window.h"

namespace host {

int run_window(const Options&) {
    std::cerr << "advert: this build has no window; run it with --headless --key-at SECONDS, "
                 "or --screenshot FILE --at SECONDS\n";
    return 1;
}

}  // namespace host
