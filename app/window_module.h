// The window, from its module (advert-window.so): loaded only when a window
// is to open, so that nothing else loads SDL.
#ifndef ADVERT_APP_WINDOW_MODULE_H
#define ADVERT_APP_WINDOW_MODULE_H

#include <string>

#include "host/window/window.h"
#include "show_pc/run_show.h"

namespace app {

// Where the module is: beside the program (the build folder), or in the
// installed tree at the place the build was told of, relative to the
// program's folder.
std::string window_module_path();

// Loads the module and plays the show in its window; the exit status, or
// 1 with one line on standard error when the module cannot be loaded.
int run_window_module(const show_pc::Settings& show, const host::WindowOptions& options);

}  // namespace app

#endif
