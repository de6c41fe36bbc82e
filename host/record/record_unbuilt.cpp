// Placeholder until recording is built: says so and fails.
#include <iostream>

#include "host/record/record.h"

namespace host {

int run_record(const Options&) {
    std::cerr << "advert: this build cannot record\n";
    return 1;
}

}  // namespace host
