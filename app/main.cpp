// advert: the show on the emulated PC, in a window, headless or recorded;
// or a DOS program or a web page of your own advert.
#include <csignal>
#include <iostream>

#include "app/options.h"
#include "host/headless.h"
#include "host/record/record.h"
#include "app/window_module.h"
#include "host/terminal/terminal.h"
#include "maker/advert_block.h"
#include "maker/dos_writer.h"
#include "maker/web_writer.h"

namespace {

// Reads --boards, --logo, --line-colours and --end-after into the
// machine's data block and writes the programs asked for. Returns -1 to go
// on with the show, or the status to end with.
int prepare_advert(app::Options& options) {
    const app::AdvertOptions& advert = options.advert;
    const maker::AdvertSource& source = advert.source;
    std::vector<uint8_t>& block = options.show.machine.data;
    try {
        if (!source.boards_file.empty() || !source.logo_file.empty() || source.line_colours ||
            source.end_seconds != 0) {
            maker::MadeBlock made = maker::advert_block_from_files(source);
            for (const std::string& notice : made.notices) {
                std::cerr << notice << '\n';
            }
            block = std::move(made.block);
        }
    } catch (const maker::AdvertFileError& error) {
        std::cerr << error.what() << '\n';
        return 2;
    } catch (const std::runtime_error& error) {
        std::cerr << "advert: " << error.what() << '\n';
        return 1;
    }
    if (advert.write_dos.empty() && advert.write_web.empty() && advert.write_ansi.empty()) {
        return -1;
    }
    try {
        if (!advert.write_dos.empty()) {
            maker::write_dos_program(advert.write_dos, block);
        }
        if (!advert.write_web.empty()) {
            maker::write_web_site(advert.write_web, block, advert.web_memory);
        }
        if (!advert.write_ansi.empty()) {
            host::write_ansi_advert(advert.write_ansi, options.show);
        }
    } catch (const maker::AdvertFileError& error) {
        std::cerr << "advert: " << advert.write_dos << " not written: " << error.what() << '\n';
        return 2;
    } catch (const std::runtime_error& error) {
        std::cerr << "advert: " << error.what() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A file-size limit (ulimit -f) is a full disk: the write that passes it
    // fails with EFBIG and is reported, instead of the signal ending the
    // program with its temporary file left behind. ffmpeg inherits this.
    std::signal(SIGXFSZ, SIG_IGN);
    app::ParseResult parsed = app::parse_options(argc, argv);
    if (!parsed.options) {
        return parsed.exit_status;
    }
    app::Options& options = *parsed.options;
    if (const int status = prepare_advert(options); status >= 0) {
        return status;
    }
    if (!options.record.file.empty()) {
        return host::run_record(options.show, options.record, options.screenshots);
    }
    if (options.terminal) {
        return host::run_terminal(options.show, options.terminal_options);
    }
    if (options.headless) {
        return host::run_headless(options.show, options.screenshots);
    }
    return app::run_window_module(options.show, options.window);
}
