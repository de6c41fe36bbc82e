// The front door's pieces that its files share.
#ifndef ADVERT_APP_PARSE_H
#define ADVERT_APP_PARSE_H

#include "app/advert_file.h"
#include "app/options.h"

namespace app {

// The command line as the options' rows read it; `file` gets the advert
// file's keys (for advert make).
ParseResult parse_command_line(int argc, char** argv, AdvertFile* file);

// advert new DIR, advert make [FILE].
ParseResult parse_subcommand(int argc, char** argv);

}  // namespace app

#endif
