// The whole show: display check, logo buffers, mode switch and palette,
// the three effects, release of the buffers and return to text mode.
#ifndef ADVERT_SEQUENCE_SHOW_MAIN_H
#define ADVERT_SEQUENCE_SHOW_MAIN_H

namespace advert {

// The program's main: the runtime's start-up calls it once and ends the
// process with its result. 0 after a normal end and without a VGA; the
// out-of-memory paths end the program from inside with status 1.
int main();

}  // namespace advert

#endif
