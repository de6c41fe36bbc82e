// The window host as a module that the program loads with dlopen, so that
// only a window brings SDL: its one entry, with C linkage.
#include "host/window/window.h"

extern "C" __attribute__((visibility("default"))) int advert_run_window(
    const show_pc::Settings* show, const host::WindowOptions* options) {
    return host::run_window(*show, *options);
}
