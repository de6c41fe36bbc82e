// The show in a window (the window module's).
#include "app/options.h"
#include "app/window_module.h"

namespace app {

int run_window(Options& options) {
    options.window.without_display =
        "run it with --headless --key-at SECONDS, or --screenshot FILE --at SECONDS";
    return run_window_module(options.show, options.window);
}

}  // namespace app
