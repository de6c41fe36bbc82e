// What a sysop should know about an advert that plays but may not look as
// meant: one line each, the run going on.
#ifndef ADVERT_APP_WARNINGS_H
#define ADVERT_APP_WARNINGS_H

#include <string>
#include <vector>

#include "app/options.h"

namespace app {

// WCAG's contrast ratio of two sRGB colours (1 to 21).
double contrast_ratio(const maker::Rgb& a, const maker::Rgb& b);

// The lines about the advert's inputs ("warning: ..." or "note: ..."),
// without the program's name.
std::vector<std::string> advert_warnings(const Options& options);

}  // namespace app

#endif
