// advert: the show on the emulated PC.
#include <iostream>

#include "host/headless.h"
#include "host/options.h"

int main(int argc, char** argv) {
    host::ParseResult parsed = host::parse_options(argc, argv);
    if (!parsed.options) {
        return parsed.exit_status;
    }
    const host::Options& options = *parsed.options;
    if (options.headless) {
        return host::run_headless(options);
    }
    std::cerr << "advert: this build has no window; run it with --headless --key-at SECONDS, "
                 "or --screenshot FILE --at SECONDS\n";
    return 1;
}
