/*
 * Builds the requested output files in memory, then puts them on disk in one step. add_inputs and
 * add_writers fill the same Outputs: an input adds just its name, a generated file its name and
 * its bytes. write_outputs then passes the bytes and folders to write_all_or_none. When
 * add_writers returns non-zero, Outputs may already hold earlier files, so the caller must stop
 * there.
 */
#include "app/writers.h"
#include "app/say.h"

#include <cstdlib>
#include <iostream>

#include "files/interrupt.h"
#include "maker/dos_writer.h"
#include "maker/web_writer.h"

namespace app {

void add_inputs(const Options& options, Outputs& outputs) {
    const maker::AdvertSource& source = options.advert.source;
    for (const auto& [by, file] : {std::pair<const char*, const std::string&>{"--boards", source.boards_file},
                                   {"--logo", source.logo_file},
                                   {"--advert", options.advert_file}}) {
        // An option that was not given is an empty string and adds no entry; the false marks the
        // entry as an input, where add_writers passes true.
        if (!file.empty()) {
            outputs.named.push_back({by, file, false});
        }
    }
}

int add_writers(const Options& options, Outputs& outputs) {
    const AdvertOptions& advert = options.advert;
    const std::vector<uint8_t>& block = options.show.machine.data;
    auto add = [&outputs](const char* by, files::FileBytes file, bool in_folder) {
        // The target is copied before the next line moves `file` away; swapped, the name could
        // come out empty.
        outputs.named.push_back({by, file.target, true, in_folder});
        outputs.files.push_back(std::move(file));
    };
    try {
        if (!advert.write_dos.empty()) {
            add("--write-dos", {advert.write_dos, maker::dos_program(block)}, false);
        }
    } catch (const maker::AdvertFileError& error) {
        say(advert.write_dos + " not written: " + error.what());
        return 2;
    }
    if (!advert.write_web.empty()) {
        for (files::FileBytes& file : maker::web_site_files(advert.write_web, block, advert.web_memory)) {
            add("--write-web", std::move(file), true);
        }
        outputs.folders.push_back(advert.write_web);
    }
    if (!advert.write_ansi.empty()) {
        // The SAUCE record's date: today, or the day SOURCE_DATE_EPOCH
        // names, which must be one of years 1970 to 9999.
        if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
            // An empty variable counts as unset. The value is only checked here, not handed to
            // ansi_advert: 253402300799 passes, 253402300800 is refused with status 2.
            const std::string why = number_refusal(
                epoch, 0, 253402300799.0, true, "whole seconds since 1970 from 0 to 253402300799 (the end of 9999) are");
            if (!why.empty()) {
                std::cerr << "advert: SOURCE_DATE_EPOCH: " << why << '\n';
                return 2;
            }
        }
        try {
            add("--write-ansi", {advert.write_ansi, host::ansi_advert(options.show)}, false);
        } catch (const std::runtime_error& error) {
            say(advert.write_ansi + " not written: " + error.what());
            return 1;
        }
    }
    return 0;
}

int write_all_or_none(const std::vector<files::FileBytes>& files, const std::vector<std::string>& folders,
                      const std::string& if_interrupted, void (*tell)(const std::string&)) {
    int interrupted = 0;
    {
        // The inner block destroys this scope before the message and die_by below, so the signal
        // is raised again outside it.
        files::InterruptScope signals;
        try {
            files::write_together(files, folders);
            return 0;
        } catch (const files::Interrupted& stop) {
            interrupted = stop.signal;
        } catch (const std::exception& error) {
            tell(error.what());
            return 1;
        }
    }
    tell(if_interrupted);
    // Must not return: no return statement follows in this int function.
    files::die_by(interrupted);
}

int write_outputs(const Outputs& outputs, const std::string& what) {
    return write_all_or_none(outputs.files, outputs.folders, "writing interrupted; " + what);
}

}  // namespace app
