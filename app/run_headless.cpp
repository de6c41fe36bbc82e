// The show without a window: --headless and --screenshot.
#include <iostream>

#include "app/options.h"

namespace app {

int run_headless(Options& options) {
    const bool ends_itself = show_pc::end_key_moment(options.show.machine.data).has_value();
    if (!ends_itself && options.show.key_times.empty() && options.screenshots.empty()) {
        std::cerr << "advert: a headless show needs --key-at SECONDS, --end-after SECONDS or "
                     "--screenshot FILE --at SECONDS to know when it ends\n";
        return 2;
    }
    return host::run_headless(options.show, options.screenshots);
}

}  // namespace app
