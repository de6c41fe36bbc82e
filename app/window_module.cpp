/*
 * Loads the window's module at run time and passes the caller's settings to its entry point by
 * address.
 */
#include "app/window_module.h"

#include <iostream>
#include <stdexcept>

#include "files/module.h"

namespace app {

namespace {
using RunWindow = int (*)(const show_pc::Settings*, const host::WindowOptions*);
constexpr const char* kModuleName = "advert-window.so";
}  // namespace

std::string window_module_path() { return files::module_path(kModuleName); }

int run_window_module(const show_pc::Settings& show, const host::WindowOptions& options) {
    RunWindow run = nullptr;
    try {
        // The cast must match the entry point's real signature, since the compiler cannot check it
        // across the module's boundary.
        run = reinterpret_cast<RunWindow>(files::module_entry(kModuleName, "advert_run_window"));
    } catch (const std::runtime_error& error) {
        std::cerr << "advert: cannot open a window: " << error.what() << '\n';
        return 1;
    }
    return run(&show, &options);
}

}  // namespace app
