// advert: the show on the emulated PC, in a window, headless or recorded;
// or a DOS program or a web page of your own advert.
#include <csignal>
#include <iostream>

#include "app/options.h"
#include "files/atomic_file.h"
#include "files/interrupt.h"
#include "host/headless.h"
#include "host/record/record.h"
#include "host/window/window.h"
#include "maker/advert_block.h"
#include "maker/dos_writer.h"
#include "maker/web_writer.h"

namespace {

// The files that --write-dos and --write-web name, listed for one line.
std::string written_names(const app::AdvertOptions& advert) {
    std::string names = advert.write_dos;
    if (!advert.write_web.empty()) {
        names += (names.empty() ? "" : " and ") + advert.write_web;
    }
    return names;
}

// Why the writers may not write these files, or empty: the DOS program
// named as one of the page's files, or a page's file that is the --boards
// or --logo file (the command line has refused the rest).
std::string named_twice(const app::AdvertOptions& advert,
                        const std::vector<files::FileBytes>& written) {
    for (size_t k = 0; k < written.size(); ++k) {
        const std::string name = files::one_name(written[k].target);
        for (size_t j = 0; j < k && !name.empty(); ++j) {
            if (files::one_name(written[j].target) == name) {
                return "--write-dos: " + written[j].target + " is one of --write-web's files too, "
                       "and one would replace the other";
            }
        }
        for (const std::string& read : {advert.boards_file, advert.logo_file}) {
            if (!name.empty() && !read.empty() && files::one_name(read) == name) {
                return "--write-web: " + written[k].target + " is the " +
                       (read == advert.boards_file ? "--boards" : "--logo") +
                       " file; advert never writes over what it reads";
            }
        }
    }
    return std::string();
}

// Reads --boards and --logo into the machine's data block and writes the
// programs asked for, all of them or none. Returns -1 to go on with the
// show, or the status to end with.
int prepare_advert(app::Options& options) {
    const app::AdvertOptions& advert = options.advert;
    std::vector<uint8_t>& block = options.show.machine.data;
    try {
        if (!advert.boards_file.empty() || !advert.logo_file.empty()) {
            block = maker::advert_block_from_files(advert.boards_file, advert.logo_file);
        }
    } catch (const maker::AdvertFileError& error) {
        std::cerr << error.what() << '\n';
        return 2;
    }
    if (advert.write_dos.empty() && advert.write_web.empty()) {
        return -1;
    }
    int interrupted = 0;
    try {
        std::vector<files::FileBytes> written;
        std::vector<std::string> folders;
        if (!advert.write_dos.empty()) {
            written.push_back({advert.write_dos, maker::dos_program(block)});
        }
        if (!advert.write_web.empty()) {
            for (files::FileBytes& file : maker::web_site_files(advert.write_web, block)) {
                written.push_back(std::move(file));
            }
            folders.push_back(advert.write_web);
        }
        if (const std::string why = named_twice(advert, written); !why.empty()) {
            std::cerr << "advert: " << why << " (see advert --help)\n";
            return 2;
        }
        files::InterruptScope signals;
        try {
            files::write_together(written, folders);
            return 0;
        } catch (const files::Interrupted& stop) {
            interrupted = stop.signal;
        }
    } catch (const maker::AdvertFileError& error) {
        std::cerr << "advert: " << advert.write_dos << " not written: " << error.what() << '\n';
        return 2;
    } catch (const std::runtime_error& error) {
        std::cerr << "advert: " << error.what() << '\n';
        return 1;
    }
    const bool both = !advert.write_dos.empty() && !advert.write_web.empty();
    std::cerr << "advert: writing interrupted; " << written_names(advert)
              << (both ? " were" : " was") << " not written\n";
    files::die_by(interrupted);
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
    if (options.headless) {
        return host::run_headless(options.show, options.screenshots);
    }
    return host::run_window(options.show, options.window);
}
