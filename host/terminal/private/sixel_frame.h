// The screen as a sixel image in its own colours (libsixel).
#ifndef ADVERT_HOST_TERMINAL_SIXEL_FRAME_H
#define ADVERT_HOST_TERMINAL_SIXEL_FRAME_H

#include <string>

#include "emu/machine.h"

namespace host::term {

// The screen's pixels (320 x 200 in mode 13h, 640 x 400 in text mode) as
// one sixel image, each colour index its DAC colour in 8 bits a channel;
// scaled to width x height (nearest pixel) where they are not 0. Throws
// std::runtime_error when libsixel fails.
std::string sixel_image(const emu::Screen& screen, int width = 0, int height = 0);

}  // namespace host::term

#endif
