/*
 * Makes a machine current while a program's entry runs, and turns a return or a thrown ProgramExit
 * into an exit status. The current machine is one global pointer shared by all threads, so
 * programs must not run on two threads at once.
 */
#include "emu/program.h"

#include <stdexcept>


namespace emu {

namespace detail {
Machine* running_machine = nullptr;

void no_running_machine() {
    throw std::logic_error("no program is running on an emulated PC");
}
}  // namespace detail

namespace {

class CurrentMachine {
public:
    explicit CurrentMachine(Machine& machine) : previous_(detail::running_machine) {
        detail::running_machine = &machine;
    }
    // Restores the earlier machine rather than null, so runs can nest, and does so when an
    // exception leaves the entry too.
    ~CurrentMachine() { detail::running_machine = previous_; }
    CurrentMachine(const CurrentMachine&) = delete;
    CurrentMachine& operator=(const CurrentMachine&) = delete;

private:
    Machine* previous_;
};
}  // namespace

int run_program(Machine& machine, const std::function<int()>& entry) {
    CurrentMachine running(machine);
    int status = 0;
    try {
        // Keeps the low eight bits: 256 becomes 0 and -1 becomes 255.
        status = entry() & 0xFF;
    } catch (const ProgramExit& exit) {
        status = exit.status;
    }
    return status;
}

int run(Machine& machine) {
    if (!machine.config().program) {
        throw std::logic_error("the machine was given no program to run");
    }
    return run_program(machine, machine.config().program);
}

}  // namespace emu
