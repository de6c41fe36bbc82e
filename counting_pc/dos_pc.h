// A DOS PC for ADVERT.COM made of a real x86 emulator (libx86emu) and the
// project's own emulated devices: the program's instructions run one by one
// in libx86emu; its interrupts 10h and 21h, its port I/O and its accesses
// to the frame buffer (A000h) and the video ROM (C000h) reach an
// emu::Machine. A write below the program or past its memory stops the run
// as a fault. DOS itself is the few interrupt 21h functions the program
// uses (0Bh, 07h, 40h, 4Ch, and 25h and 35h for the vectors). The BIOS
// keeps its tick count at 0040:006Ch from the Machine's clock; a program
// that hooks the timer tick (interrupt 1Ch) gets it 18.2 times a second,
// and interrupt 16h function 05h puts a key into the Machine's buffer.
//
// The Machine's devices charge their own share of the time (a port's wait,
// a BIOS or DOS console service: emu/costs.h); the program's own code moves
// the clock in one of two ways. By default, on entry to each function of the
// platform interface and the runtime library (found by their symbols) the PC
// charges what the machine configuration's cost profile says that
// operation's code costs, as the native build is charged, so that both
// builds run on one timeline. With count_instructions it counts the
// program's own instructions as DOSBox does instead: that is how the show's
// profile is measured (show_pc/show_costs.h).
#ifndef ADVERT_COUNTING_PC_DOS_PC_H
#define ADVERT_COUNTING_PC_DOS_PC_H

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "emu/machine.h"
#include "emu/platform_functions.h"

struct x86emu_s;

namespace counting_pc {

// The defined symbols of a linked program (nm's listing): name -> value.
std::map<std::string, uint32_t> read_symbols(const std::string& path);
std::vector<uint8_t> read_file(const std::string& path);

struct DosRun {
    int status = -1;              // the exit status, -1 if the program did not exit
    std::string output;           // the bytes written to standard output
    std::string error;            // why the run stopped, when it failed
    uint64_t instructions = 0;
    uint64_t input_status_calls = 0;
    uint32_t lowest_stack = UINT32_MAX;  // the lowest SP seen on the data segment's stack
    uint64_t timer_ticks = 0;     // ticks that reached a hook of interrupt 1Ch
    uint64_t keys_written = 0;    // keys put into the buffer through interrupt 16h
};

class DosPc {
public:
    static constexpr uint16_t kPspSegment = 0x1000;

    // top_of_memory: the paragraph after the program's memory (the PSP's
    // word at offset 2), A000h when DOS gives it everything.
    // also_log: further functions (symbol names) whose entries and returns
    // the call log reports, beside the platform interface's.
    DosPc(emu::Machine& machine, const std::vector<uint8_t>& program,
          const std::map<std::string, uint32_t>& symbols, uint16_t top_of_memory = 0xA000,
          const std::vector<std::string>& also_log = {});
    ~DosPc();
    DosPc(const DosPc&) = delete;
    DosPc& operator=(const DosPc&) = delete;

    // Called at the program's k-th interrupt 21h function 0Bh (k from 1),
    // before DOS answers it.
    void on_input_status(std::function<void(uint64_t k)> hook) { on_input_status_ = std::move(hook); }

    DosRun run(uint64_t max_instructions = 2'000'000'000);
    // Ends the run before the program's next instruction (from a hook), as
    // if it had stopped there; the run's status stays -1.
    void stop();

    // An interrupt vector as it stands in the table at 0000:0000.
    struct Vector {
        uint16_t segment;
        uint16_t offset;
    };
    Vector vector(uint8_t number) const;
    // Whether interrupt 1Ch leads anywhere but the BIOS's IRET.
    bool timer_hooked() const;

    // Counts the program's time as DOSBox's normal core counts cycles
    // (emu/costs.h, namespace dosbox): one cycle an instruction, a repeated
    // string instruction one a repetition; the devices add a port access's
    // bus wait and what DOSBox spends on each BIOS and DOS service. Without
    // this call the PC charges the cost profile at the program's platform
    // calls, as the native build is charged.
    void count_instructions();
    // The cycles spent so far: the program's and the devices'.
    uint64_t cycles() const { return machine_.cycles_spent(); }
    // Called on entry to each function of the platform interface and the
    // runtime library (by its symbol's name, with its first four arguments),
    // before it runs.
    using CallHook = std::function<void(const std::string& name, const uint32_t* arguments)>;
    void on_platform_call(CallHook hook) {
        on_platform_call_ = std::move(hook);
    }
    // Called when such a function has returned to its caller.
    void on_platform_return(std::function<void()> hook) { on_platform_return_ = std::move(hook); }
    // Called on entry to each platform function that the native build
    // charges, after on_platform_call, with the operation as a cost profile
    // is handed it (its sizes as the native build gives them); the
    // program's data block is not an operation.
    using OperationHook = std::function<void(const emu::Operation& operation)>;
    void on_operation(OperationHook hook) { on_operation_ = std::move(hook); }

    // Used by the emulator's callbacks.
    unsigned memory_access(uint32_t address, uint32_t* value, unsigned type);
    int interrupt(uint8_t number, unsigned type);
    int before_instruction();

private:
    void set_vector(uint8_t number, uint16_t segment, uint16_t offset);
    void write_system_byte(uint32_t address, uint8_t value);
    // A function of the platform interface or the runtime, or one that the
    // call log asks for.
    // The platform's functions (emu/platform_functions.h), and logged: a
    // function that the call log asks for.
#define ADVERT_FUNCTION(name, symbol, operation) name,
    enum class Function : uint8_t { logged, ADVERT_PLATFORM_FUNCTIONS(ADVERT_FUNCTION) };
#undef ADVERT_FUNCTION
    struct Hook {
        std::string name;
        Function function;
    };
    // The operation that a call of the function is, with its sizes; false
    // for a function that is none.
    bool operation_of(Function function, emu::Operation& operation);

    uint32_t stack_argument(int n);
    std::string string_at(uint32_t offset);
    void fail(const std::string& why);

    emu::Machine& machine_;
    ::x86emu_s* cpu_ = nullptr;
    unsigned (*default_memio_)(::x86emu_s*, uint32_t, uint32_t*, unsigned) = nullptr;
    void count(uint64_t cycles);
    uint64_t instruction_cycles();

    std::map<uint32_t, Hook> hooks_;  // linear address -> function
    bool counting_ = false;
    std::unique_ptr<emu::ProgramCosts> costs_;  // the program's profile, charged at its calls
    CallHook on_platform_call_;
    std::function<void()> on_platform_return_;
    OperationHook on_operation_;
    uint32_t return_to_ = UINT32_MAX;  // linear address the pending call returns to
    uint32_t return_sp_ = 0;
    uint32_t memory_end_ = 0;     // linear end of the program's memory
    uint16_t data_segment_ = 0;
    uint32_t code_low_ = 0;
    uint32_t code_high_ = 0;
    std::function<void(uint64_t)> on_input_status_;
    DosRun result_;
    bool stopped_ = false;
    uint64_t ticks_delivered_ = 0;
};

}  // namespace counting_pc

#endif
