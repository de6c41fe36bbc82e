// advert: the show on the emulated PC, in a window, headless or recorded;
// or a DOS program or a web page of your own advert.
#include <csignal>
#include <iostream>

#include "app/options.h"
#include "files/atomic_file.h"
#include "files/interrupt.h"
#include "host/headless/headless.h"
#include "host/record/record.h"
#include "app/window_module.h"
#include "host/terminal/terminal.h"
#include "maker/advert_block.h"
#include "maker/dos_writer.h"
#include "maker/web_writer.h"

namespace {

// The files that --write-dos, --write-web and --write-ansi name, listed
// for one line.
std::string written_names(const app::AdvertOptions& advert, int* count) {
    std::string names;
    *count = 0;
    for (const std::string* name : {&advert.write_dos, &advert.write_web, &advert.write_ansi}) {
        if (!name->empty()) {
            names += (names.empty() ? "" : " and ") + *name;
            ++*count;
        }
    }
    return names;
}

// Why the writers may not write these files, or empty: one file that two
// writers name (the DOS program as one of the page's), or one that is the
// --boards or --logo file (the command line has refused the rest).
// `writer` names the option of each file.
std::string named_twice(const app::AdvertOptions& advert, const std::vector<files::FileBytes>& written,
                        const std::vector<const char*>& writer) {
    for (size_t k = 0; k < written.size(); ++k) {
        const std::string name = files::one_name(written[k].target);
        for (size_t j = 0; j < k && !name.empty(); ++j) {
            if (files::one_name(written[j].target) == name) {
                return std::string(writer[j]) + ": " + written[j].target + " is one of " + writer[k] +
                       "'s files too, and one would replace the other";
            }
        }
        for (const std::string& read : {advert.source.boards_file, advert.source.logo_file}) {
            if (!name.empty() && !read.empty() && files::one_name(read) == name) {
                return std::string(writer[k]) + ": " + written[k].target + " is the " +
                       (read == advert.source.boards_file ? "--boards" : "--logo") +
                       " file; advert never writes over what it reads";
            }
        }
    }
    return std::string();
}

// Reads --boards, --logo, --line-colours and --end-after into the
// machine's data block and writes the files asked for, all of them or
// none. Returns -1 to go on with the show, or the status to end with.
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
    int interrupted = 0;
    try {
        std::vector<files::FileBytes> written;
        std::vector<const char*> writer;
        std::vector<std::string> folders;
        if (!advert.write_dos.empty()) {
            written.push_back({advert.write_dos, maker::dos_program(block)});
            writer.push_back("--write-dos");
        }
        if (!advert.write_web.empty()) {
            for (files::FileBytes& file :
                 maker::web_site_files(advert.write_web, block, advert.web_memory)) {
                written.push_back(std::move(file));
                writer.push_back("--write-web");
            }
            folders.push_back(advert.write_web);
        }
        if (!advert.write_ansi.empty()) {
            try {
                written.push_back({advert.write_ansi, host::ansi_advert(options.show)});
                writer.push_back("--write-ansi");
            } catch (const std::runtime_error& error) {
                std::cerr << "advert: " << advert.write_ansi << " not written: " << error.what() << '\n';
                return 1;
            }
        }
        if (const std::string why = named_twice(advert, written, writer); !why.empty()) {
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
    int count = 0;
    const std::string names = written_names(advert, &count);
    std::cerr << "advert: writing interrupted; " << names << (count > 1 ? " were" : " was")
              << " not written\n";
    files::die_by(interrupted);
}

}  // namespace

int main(int argc, char** argv) {
    // A file-size limit (ulimit -f) is a full disk: the write that passes it
    // fails with EFBIG and is reported, instead of the signal ending the
    // program with its temporary file left behind.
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
