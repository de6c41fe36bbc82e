// The advert's data block from its inputs, and what a sysop should know
// about them.
#include <iostream>

#include "app/options.h"
#include "app/say.h"
#include "app/warnings.h"

namespace app {

int prepare_advert(Options& options) {
    const maker::AdvertSource& source = options.advert.source;
    try {
        // With none of these inputs the machine's data stays as it was. An end time of 0 counts as
        // not given.
        if (!source.boards_file.empty() || !source.logo_file.empty() || source.line_colours ||
            source.end_seconds != 0 || source.rows) {
            maker::MadeBlock made = maker::advert_block_from_files(source);
            for (const std::string& notice : made.notices) {
                say_lines(notice);
            }
            options.show.machine.data = std::move(made.block);
        }
        // Replaces earlier notices; the block's own were already printed above.
        options.notices = advert_warnings(options);
    } catch (const maker::AdvertFileError& error) {
        say_lines(error.what());
        // Status 2 marks an error in the advert's inputs, the same as a refused option; another
        // runtime error gives 1.
        return 2;
    } catch (const std::runtime_error& error) {
        say(error.what());
        return 1;
    }
    return -1;
}

void print_notices(const Options& options) {
    for (const std::string& line : options.notices) {
        say(line);
    }
}

}  // namespace app
