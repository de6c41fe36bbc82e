// advert: the show on the emulated PC, in a window, headless or recorded.
#include <csignal>

#include "host/headless.h"
#include "host/options.h"
#include "host/record/record.h"
#include "host/window/window.h"

int main(int argc, char** argv) {
    // A file-size limit (ulimit -f) is a full disk: the write that passes it
    // fails with EFBIG and is reported, instead of the signal ending the
    // program with its temporary file left behind. ffmpeg inherits this.
    std::signal(SIGXFSZ, SIG_IGN);
    host::ParseResult parsed = host::parse_options(argc, argv);
    if (!parsed.options) {
        return parsed.exit_status;
    }
    const host::Options& options = *parsed.options;
    if (!options.record.file.empty()) {
        return host::run_record(options);
    }
    if (options.headless) {
        return host::run_headless(options);
    }
    return host::run_window(options);
}
