// advert: the show on the emulated PC, in a window, headless, recorded or
// in a terminal; or a DOS program, a web page, an ANSI screen of your own
// advert; or all of an advert file's outputs at once.
#include <csignal>

#include "app/options.h"

int main(int argc, char** argv) {
    // A file-size limit (ulimit -f) is a full disk: the write that passes it
    // fails with EFBIG and is reported, instead of the signal ending the
    // program with its temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    app::ParseResult parsed = app::parse_options(argc, argv);
    app::Options& options = parsed.options;
    if (parsed.run == app::Run::end) {
        return parsed.exit_status;
    }
    if (parsed.run == app::Run::create) {
        return app::run_new(options);
    }
    if (const int status = app::prepare_advert(options); status >= 0) {
        return status;
    }
    // A writer tells once its files are written (a failure is one line).
    if (parsed.run != app::Run::write && parsed.run != app::Run::make) {
        app::print_notices(options);
    }
    switch (parsed.run) {
        case app::Run::window:
            return app::run_window(options);
        case app::Run::headless:
        case app::Run::screenshots:
            return app::run_headless(options);
        case app::Run::record:
            return app::run_record(options);
        case app::Run::terminal:
            return app::run_terminal(options);
        case app::Run::write:
            return app::run_write(options);
        case app::Run::make:
            return app::run_make(options);
        case app::Run::create:
        case app::Run::end:
            break;
    }
    return parsed.exit_status;
}
