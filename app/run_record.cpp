// --record: the show recorded, and its screenshots taken.
#include "app/options.h"

namespace app {

int run_record(Options& options) {
    return host::run_record(options.show, options.record, options.screenshots);
}

}  // namespace app
