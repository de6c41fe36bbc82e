// The files the writers make (the DOS program, the web page's folder, the
// ANSI screen), gathered to be written together.
#ifndef ADVERT_APP_WRITERS_H
#define ADVERT_APP_WRITERS_H

#include <string>
#include <vector>

#include "app/options.h"
#include "app/say.h"
#include "files/atomic_file.h"
#include "files/clash.h"

namespace app {

struct Outputs {
    std::vector<files::FileBytes> files;
    std::vector<files::NamedFile> named;  // the inputs, then each file with what names it
    std::vector<std::string> folders;
};

// The inputs that no output may replace.
void add_inputs(const Options& options, Outputs& outputs);

// The writers' files. Returns 0, or the status to end with (the one-line
// reason printed).
int add_writers(const Options& options, Outputs& outputs);

// Writes the files and folders all or none (files::write_together) under an
// InterruptScope; a signal ends the process by it once nothing is left,
// after the line `if_interrupted`. Returns 0, or 1 with the reason printed.
// `tell` prints a line on standard error with the program's name.
int write_all_or_none(const std::vector<files::FileBytes>& files, const std::vector<std::string>& folders,
                      const std::string& if_interrupted, void (*tell)(const std::string&) = say);

// The outputs all or none (write_all_or_none);
// a signal ends the process by it once nothing is left, `what` naming
// what was not written. Returns 0, or 1 with the reason printed.
int write_outputs(const Outputs& outputs, const std::string& what);

}  // namespace app

#endif
