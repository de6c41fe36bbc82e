#include "emu/program.h"

#include <stdexcept>


namespace emu {

namespace {
Machine* g_current = nullptr;

class CurrentMachine {
public:
    explicit CurrentMachine(Machine& machine) : previous_(g_current) { g_current = &machine; }
    ~CurrentMachine() { g_current = previous_; }
    CurrentMachine(const CurrentMachine&) = delete;
    CurrentMachine& operator=(const CurrentMachine&) = delete;

private:
    Machine* previous_;
};
}  // namespace

Machine& current_machine() {
    if (g_current == nullptr) {
        throw std::logic_error("no program is running on an emulated PC");
    }
    return *g_current;
}

int run_program(Machine& machine, const std::function<int()>& entry) {
    CurrentMachine running(machine);
    int status = 0;
    try {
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
