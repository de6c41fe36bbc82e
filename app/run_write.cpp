// --write-dos, --write-web, --write-ansi: the advert's programs and screen,
// written together or not at all.
#include <iostream>

#include "app/options.h"
#include "app/say.h"
#include "app/writers.h"

namespace app {

// The outputs are built first and their names compared next; write_outputs is reached only when
// both went well. A runtime error while building returns 1, a clash of names 2.
int run_write(Options& options) {
    Outputs outputs;
    add_inputs(options, outputs);
    try {
        if (const int status = add_writers(options, outputs); status != 0) {
            return status;
        }
    } catch (const std::runtime_error& error) {
        say(error.what());
        return 1;
    }
    if (const std::string why = files::file_clash(outputs.named, "advert"); !why.empty()) {
        say(why + " (see advert --help)");
        return 2;
    }
    // The names are joined for the message given on a failed write, and the count picks its verb:
    // for a and b it reads "a and b were not written", for a alone "a was not written".
    std::string names;
    int count = 0;
    for (const std::string* name :
         {&options.advert.write_dos, &options.advert.write_web, &options.advert.write_ansi}) {
        if (!name->empty()) {
            names += (names.empty() ? "" : " and ") + *name;
            ++count;
        }
    }
    const int status = write_outputs(outputs, names + (count > 1 ? " were" : " was") + " not written");
    if (status == 0) {
        print_notices(options);
    }
    return status;
}

}  // namespace app
