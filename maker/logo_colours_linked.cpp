// The colour work linked in: a program or test that links this object in
// (advert_maker_linked) does it itself instead of loading the module.
#include "maker/logo_colours.h"

namespace {

const maker::LogoColours kLinked{maker::fit_picture, maker::logo_from_picture};
const bool kUsed = (maker::use_logo_colours(&kLinked), true);

}  // namespace
