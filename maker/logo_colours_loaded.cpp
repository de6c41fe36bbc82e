// The colour work: the one linked in, or else the module's, loaded the
// first time a logo needs it.
#include <stdexcept>

#include "files/module.h"
#include "maker/logo_colours.h"

namespace maker {

namespace {
const LogoColours* g_colours = nullptr;
}  // namespace

void use_logo_colours(const LogoColours* colours) { g_colours = colours; }

const LogoColours& logo_colours() {
    if (g_colours == nullptr) {
        try {
            using Entry = const LogoColours* (*)();
            g_colours = reinterpret_cast<Entry>(
                files::module_entry("advert-logo.so", "advert_logo_colours"))();
        } catch (const std::runtime_error& error) {
            throw std::runtime_error(std::string("cannot read a logo's colours: ") + error.what());
        }
    }
    return *g_colours;
}

}  // namespace maker
