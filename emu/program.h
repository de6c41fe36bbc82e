// Runs the show as a program on an emulated PC.
#ifndef ADVERT_EMU_PROGRAM_H
#define ADVERT_EMU_PROGRAM_H

#include <functional>

#include "emu/machine.h"

namespace emu {

// The machine that the running program's platform calls reach.
Machine& current_machine();

// Loads the show on the machine and runs it to its end: main's return or
// the runtime's exit. Returns the exit status. The program's state starts
// afresh, as at a new load.
int run_show(Machine& machine);

// Runs any program entry on the machine in the same way (for tests).
int run_program(Machine& machine, const std::function<int()>& entry);

}  // namespace emu

#endif
