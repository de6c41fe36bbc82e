// The pictures of advert-preview: the logo as the zoom leaves it at four
// sizes, and the font with the board lines as the reveal draws them; both
// in the display palette.
#ifndef ADVERT_APP_PREVIEW_SHEETS_H
#define ADVERT_APP_PREVIEW_SHEETS_H

#include <array>
#include <optional>

#include "emu/machine.h"
#include "maker/boards_file.h"
#include "maker/logo_png.h"

namespace app {

// The logo at 25, 50, 75 and 100 %, side by side.
emu::Screen logo_sheet(const maker::Logo& image);
// The 256 glyphs in a 16 x 16 grid and, under them, the seven lines in
// their gradient (the given colours, or the show's green).
emu::Screen font_sheet(const maker::BoardRows& boards, const std::optional<std::array<maker::Levels, 16>>& colours);
// Each pixel a factor x factor block.
emu::Screen enlarge(const emu::Screen& in, int factor);

// The show's own logo and board lines.
maker::Logo default_logo();
maker::BoardRows default_boards();

}  // namespace app

#endif
