// advert: the show on the emulated PC, in a window, headless or recorded;
// or a DOS program or a web page of your own advert.
#include <csignal>
#include <iostream>

#include "host/custom/advert_block.h"
#include "host/custom/dos_writer.h"
#include "host/custom/web_writer.h"
#include "host/headless.h"
#include "host/options.h"
#include "host/record/record.h"
#include "host/window/window.h"

namespace {

// Reads --boards and --logo into the machine's data block and writes the
// programs asked for. Returns -1 to go on with the show, or the status to
// end with.
int prepare_advert(host::Options& options) {
    const host::AdvertOptions& advert = options.advert;
    try {
        if (!advert.boards_file.empty() || !advert.logo_file.empty()) {
            options.machine.data = host::advert_block_from_files(advert.boards_file, advert.logo_file);
        }
    } catch (const host::AdvertFileError& error) {
        std::cerr << error.what() << '\n';
        return 2;
    }
    if (advert.write_dos.empty() && advert.write_web.empty()) {
        return -1;
    }
    try {
        if (!advert.write_dos.empty()) {
            host::write_dos_program(advert.write_dos, options.machine.data);
        }
        if (!advert.write_web.empty()) {
            host::write_web_site(advert.write_web, options.machine.data);
        }
    } catch (const host::AdvertFileError& error) {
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
    host::ParseResult parsed = host::parse_options(argc, argv);
    if (!parsed.options) {
        return parsed.exit_status;
    }
    host::Options& options = *parsed.options;
    if (const int status = prepare_advert(options); status >= 0) {
        return status;
    }
    if (!options.record.file.empty()) {
        return host::run_record(options);
    }
    if (options.headless) {
        return host::run_headless(options);
    }
    return host::run_window(options);
}
