// The logo's colour work as a module that the program loads with dlopen:
// its one entry, with C linkage.
#include "maker/logo_colours.h"

extern "C" __attribute__((visibility("default"))) const maker::LogoColours* advert_logo_colours() {
    static const maker::LogoColours colours{maker::fit_picture, maker::logo_from_picture};
    return &colours;
}
