// Runs a program on an emulated PC.
#ifndef ADVERT_EMU_PROGRAM_H
#define ADVERT_EMU_PROGRAM_H

#include <functional>

#include "emu/machine.h"

namespace emu {

namespace detail {
extern Machine* running_machine;
[[noreturn]] void no_running_machine();
}  // namespace detail

// The machine that the running program's platform calls reach (every
// platform call asks for it, so it is answered inline).
inline Machine& current_machine() {
    if (detail::running_machine == nullptr) {
        detail::no_running_machine();
    }
    return *detail::running_machine;
}

// Runs the program of the machine's configuration to its end: the entry's
// return or the runtime's exit. Returns the exit status. Throws
// std::logic_error when the configuration names no program.
int run(Machine& machine);

// Runs any program entry on the machine in the same way (for tests).
int run_program(Machine& machine, const std::function<int()>& entry);

}  // namespace emu

#endif
