// --terminal: the show played to a caller's terminal.
#include "app/options.h"

namespace app {

int run_terminal(Options& options) {
    return host::run_terminal(options.show, options.terminal_options);
}

}  // namespace app
