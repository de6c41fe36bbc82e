// Runs a program on an emulated PC.
#ifndef ADVERT_EMU_PROGRAM_H
#define ADVERT_EMU_PROGRAM_H

#include <functional>

#include "emu/machine.h"

namespace emu {

// The machine that the running program's platform calls reach.
Machine& current_machine();

// Runs the program of the machine's configuration to its end: the entry's
// return or the runtime's exit. Returns the exit status. Throws
// std::logic_error when the configuration names no program.
int run(Machine& machine);

// Runs any program entry on the machine in the same way (for tests).
int run_program(Machine& machine, const std::function<int()>& entry);

}  // namespace emu

#endif
