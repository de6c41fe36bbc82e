// Where a logo's colour work is done: fit_picture and logo_from_picture
// (maker/logo_png.h) bring OpenCV and LittleCMS, which the program loads
// as a module (advert-logo.so) only when a logo of its own is read; a
// program or test that links them in (advert_maker_colours) calls them
// directly.
#ifndef ADVERT_MAKER_LOGO_COLOURS_H
#define ADVERT_MAKER_LOGO_COLOURS_H

#include "maker/logo_png.h"

namespace maker {

struct LogoColours {
    Picture (*fit)(const Picture& picture);
    Logo (*from_picture)(const Picture& picture);
};

// The colour work: the one linked in (use_logo_colours), or else the
// module's. Throws std::runtime_error with a one-line reason when the module
// cannot be loaded.
const LogoColours& logo_colours();
void use_logo_colours(const LogoColours* colours);

}  // namespace maker

#endif
