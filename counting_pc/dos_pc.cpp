#include "counting_pc/dos_pc.h"

#include "emu/bios_clock.h"
#include "emu/vga_timing.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern "C" {
#include <x86emu.h>
}

namespace counting_pc {

namespace {

constexpr uint32_t kFrameBuffer = 0xA0000;
constexpr uint32_t kFrameBufferEnd = 0xB0000;
constexpr uint32_t kVideoRom = 0xC0000;
constexpr uint32_t kVideoRomEnd = 0xD0000;
constexpr uint32_t kCarry = 0x0001;
constexpr uint32_t kInterruptsOn = 0x0200;
// The BIOS's do-nothing handler (an IRET), where the vectors that DOS
// programs may hook point at first.
constexpr uint16_t kBiosSegment = 0xF000;
constexpr uint16_t kIretOffset = 0xFF53;
constexpr uint8_t kTimerTick = 0x1C;
constexpr uint8_t kCtrlBreak = 0x23;
constexpr uint32_t kBiosTicks = emu::kBiosTicksAddress;

DosPc& pc_of(x86emu_t* cpu) { return *static_cast<DosPc*>(cpu->_private); }

unsigned memio_callback(x86emu_t* cpu, u32 address, u32* value, unsigned type) {
    return pc_of(cpu).memory_access(address, value, type);
}

int interrupt_callback(x86emu_t* cpu, u8 number, unsigned type) {
    return pc_of(cpu).interrupt(number, type);
}

int code_callback(x86emu_t* cpu) { return pc_of(cpu).before_instruction(); }

}  // namespace

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::map<std::string, uint32_t> read_symbols(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::map<std::string, uint32_t> symbols;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string value;
        std::string kind;
        std::string name;
        if (fields >> value >> kind >> name) {
            symbols[name] = static_cast<uint32_t>(std::stoul(value, nullptr, 16));
        }
    }
    return symbols;
}

DosPc::DosPc(emu::Machine& machine, const std::vector<uint8_t>& program,
             const std::map<std::string, uint32_t>& symbols, uint16_t top_of_memory,
             const std::vector<std::string>& also_log)
    : machine_(machine) {
    // The PC charges the program's own time itself, at its platform calls
    // or instruction by instruction (count_instructions); the Machine's
    // devices charge their own share. The profile is the one for the data
    // block the program carries at the end of its file.
    machine_.take_program_costs();
    const auto block = symbols.find("__advert_file_offset");
    const std::vector<uint8_t> data =
        block == symbols.end() || block->second > program.size()
            ? std::vector<uint8_t>()
            : std::vector<uint8_t>(program.begin() + block->second, program.end());
    if (machine_.config().costs) {
        costs_ = machine_.config().costs(data);
    }
    cpu_ = x86emu_new(X86EMU_PERM_RWX, X86EMU_PERM_RW);
    cpu_->_private = this;
    default_memio_ = x86emu_set_memio_handler(cpu_, memio_callback);
    x86emu_set_intr_handler(cpu_, interrupt_callback);
    x86emu_set_code_handler(cpu_, code_callback);

    // The program segment prefix and the program, as DOS lays them out.
    const uint32_t psp = static_cast<uint32_t>(kPspSegment) << 4;
    memory_end_ = static_cast<uint32_t>(top_of_memory) << 4;
    if (memory_end_ < psp + 0x100 + program.size() + 0x100) {
        throw std::runtime_error("DOS does not load a program into so little memory");
    }
    const uint8_t prefix[] = {0xCD, 0x20, static_cast<uint8_t>(top_of_memory),
                              static_cast<uint8_t>(top_of_memory >> 8)};
    for (uint32_t k = 0; k < sizeof prefix; ++k) {
        x86emu_write_byte(cpu_, psp + k, prefix[k]);
    }
    // The vectors a program may hook lead to an IRET in the BIOS.
    write_system_byte((static_cast<uint32_t>(kBiosSegment) << 4) + kIretOffset, 0xCF);
    for (const uint8_t vector : {kTimerTick, kCtrlBreak}) {
        set_vector(vector, kBiosSegment, kIretOffset);
    }
    x86emu_write_byte(cpu_, psp + 0x80, 0);     // an empty command tail
    x86emu_write_byte(cpu_, psp + 0x81, 0x0D);
    if (program.size() > 0xFF00) {
        throw std::runtime_error("a .COM program holds 65,280 bytes at most");
    }
    for (size_t k = 0; k < program.size(); ++k) {
        x86emu_write_byte(cpu_, psp + 0x100 + static_cast<uint32_t>(k), program[k]);
    }

    data_segment_ = static_cast<uint16_t>(kPspSegment + symbols.at("__data_paragraph"));
    code_low_ = UINT32_MAX;
    // The functions of the platform interface and the runtime library, and
    // those the call log asks for.
    static const std::map<std::string, Function> functions = {
#define ADVERT_FUNCTION_SYMBOL(name, symbol, operation) {symbol, Function::name},
        ADVERT_PLATFORM_FUNCTIONS(ADVERT_FUNCTION_SYMBOL)
#undef ADVERT_FUNCTION_SYMBOL
    };
    for (const auto& [name, value] : symbols) {
        const auto function = functions.find(name);
        if (name.rfind("_ZN8platform", 0) == 0 ||
            std::find(also_log.begin(), also_log.end(), name) != also_log.end()) {
            const uint32_t at = psp + value;
            hooks_.emplace(at, Hook{name, function == functions.end() ? Function::logged
                                                                      : function->second});
            code_low_ = std::min(code_low_, at);
            code_high_ = std::max(code_high_, at);
        }
    }

    // Registers at the start of a .COM program: all segments on the PSP,
    // IP at 100h, a zero word on top of the stack, which lies at the end
    // of the segment or of the memory, whichever comes first.
    sel_t* segments[] = {cpu_->x86.R_CS_SEL, cpu_->x86.R_DS_SEL, cpu_->x86.R_ES_SEL,
                         cpu_->x86.R_SS_SEL, cpu_->x86.R_FS_SEL, cpu_->x86.R_GS_SEL};
    for (sel_t* segment : segments) {
        x86emu_set_seg_register(cpu_, segment, kPspSegment);
    }
    cpu_->x86.R_EIP = 0x100;
    const uint32_t stack_top = std::min<uint32_t>(0xFFFE, memory_end_ - psp - 2);
    cpu_->x86.R_ESP = stack_top;
    x86emu_write_word(cpu_, psp + stack_top, 0);
    cpu_->x86.R_EFLG = 0x0202;
}

DosPc::~DosPc() { x86emu_done(cpu_); }

// Memory that the program may not write but DOS and the BIOS do (the
// vectors, the BIOS), past the check of memory_access.
void DosPc::write_system_byte(uint32_t address, uint8_t value) {
    uint32_t word = value;
    default_memio_(cpu_, address, &word, X86EMU_MEMIO_8 | X86EMU_MEMIO_W);
}

void DosPc::set_vector(uint8_t number, uint16_t segment, uint16_t offset) {
    const uint32_t at = 4u * number;
    write_system_byte(at, static_cast<uint8_t>(offset));
    write_system_byte(at + 1, static_cast<uint8_t>(offset >> 8));
    write_system_byte(at + 2, static_cast<uint8_t>(segment));
    write_system_byte(at + 3, static_cast<uint8_t>(segment >> 8));
}

DosPc::Vector DosPc::vector(uint8_t number) const {
    const uint32_t at = 4u * number;
    auto byte = [&](uint32_t k) { return static_cast<uint16_t>(x86emu_read_byte_noperm(cpu_, at + k)); };
    return {static_cast<uint16_t>(byte(2) | (byte(3) << 8)), static_cast<uint16_t>(byte(0) | (byte(1) << 8))};
}

bool DosPc::timer_hooked() const {
    const Vector tick = vector(kTimerTick);
    return tick.segment != kBiosSegment || tick.offset != kIretOffset;
}

void DosPc::fail(const std::string& why) {
    if (result_.error.empty()) {
        result_.error = why;
    }
    stopped_ = true;
    x86emu_stop(cpu_);
}

void DosPc::stop() {
    stopped_ = true;
    x86emu_stop(cpu_);
}

DosRun DosPc::run(uint64_t max_instructions) {
    result_ = DosRun();
    stopped_ = false;
    cpu_->max_instr = max_instructions;
    const unsigned why = x86emu_run(cpu_, X86EMU_RUN_MAX_INSTR);
    result_.instructions = cpu_->x86.R_TSC;
    if (!stopped_ && (why & X86EMU_RUN_MAX_INSTR) != 0) {
        result_.error = "the program ran past the instruction limit";
    } else if (!stopped_) {
        result_.error = "the emulator stopped on its own";
    }
    return result_;
}

unsigned DosPc::memory_access(uint32_t address, uint32_t* value, unsigned type) {
    const unsigned access = type & ~0xFFu;
    const unsigned size = type & 0xFFu;
    const unsigned bytes = size == X86EMU_MEMIO_16 ? 2 : size == X86EMU_MEMIO_32 ? 4 : 1;
    if (access == X86EMU_MEMIO_I || access == X86EMU_MEMIO_O) {
        if (bytes != 1) {
            fail("a port was accessed with more than one byte");
            return 0;
        }
        // The Machine charges the port's wait.
        const uint16_t port = static_cast<uint16_t>(address);
        if (access == X86EMU_MEMIO_I) {
            *value = machine_.port_in(port);
        } else {
            machine_.port_out(port, static_cast<uint8_t>(*value));
        }
        return 0;
    }
    if (access == X86EMU_MEMIO_R && address < kBiosTicks + 4 && address + bytes > kBiosTicks) {
        // The BIOS clock's tick count (18.2 a second), from the Machine's
        // clock (emu/bios_clock.h).
        const uint32_t ticks = emu::bios_tick_count(machine_.now());
        uint32_t word = 0;
        for (unsigned k = 0; k < bytes; ++k) {
            const uint32_t at = address + k;
            const uint32_t byte = at >= kBiosTicks && at < kBiosTicks + 4
                                      ? static_cast<uint32_t>(ticks >> (8 * (at - kBiosTicks))) & 0xFF
                                      : x86emu_read_byte_noperm(cpu_, at);
            word |= byte << (8 * k);
        }
        *value = word;
        return 0;
    }
    const bool screen = address >= kFrameBuffer && address < kFrameBufferEnd;
    const bool rom = address >= kVideoRom && address < kVideoRomEnd;
    if ((!screen && !rom) || access == X86EMU_MEMIO_X) {
        if (access == X86EMU_MEMIO_W &&
            (address < (static_cast<uint32_t>(kPspSegment) << 4) || address + bytes > memory_end_)) {
            std::ostringstream why;
            why << "a write outside the program's memory at " << std::hex << address;
            fail(why.str());
            return 0;
        }
        return default_memio_(cpu_, address, value, type);
    }
    // The frame buffer and the video ROM are the Machine's, a byte at a time.
    const uint32_t base = screen ? kFrameBuffer : kVideoRom;
    const uint16_t segment = static_cast<uint16_t>(base >> 4);
    if (access == X86EMU_MEMIO_R) {
        uint32_t word = 0;
        for (unsigned k = 0; k < bytes; ++k) {
            const uint16_t offset = static_cast<uint16_t>(address + k - base);
            word |= static_cast<uint32_t>(machine_.far_read(segment, offset)) << (8 * k);
        }
        *value = word;
    } else {
        for (unsigned k = 0; k < bytes; ++k) {
            const uint16_t offset = static_cast<uint16_t>(address + k - base);
            machine_.far_write(segment, offset, static_cast<uint8_t>(*value >> (8 * k)));
        }
    }
    return 0;
}

int DosPc::interrupt(uint8_t number, unsigned type) {
    if ((type & 0xFF) != INTR_TYPE_SOFT) {
        std::ostringstream why;
        why << "processor exception " << static_cast<int>(number) << " at "
            << std::hex << cpu_->x86.R_CS << ':' << cpu_->x86.R_EIP;
        fail(why.str());
        return 1;
    }
    auto& x = cpu_->x86;
    try {
        // The BIOS and the DOS console are the Machine's, which charges
        // their services; DOS's own output and exit are the PC's.
        if (counting_ && number == 0x21 && (x.R_AH == 0x40 || x.R_AH == 0x4C)) {
            count(emu::dosbox::service_cycles(number, x.R_AX, machine_.config().cycles_per_ms));
        }
        if (number == 0x10) {
            platform::BiosRegs regs{x.R_AX, x.R_BX, x.R_CX, x.R_DX, x.R_BP, x.R_ES};
            machine_.bios_video(regs);
            x.R_AX = regs.ax;
            x.R_BX = regs.bx;
            x.R_CX = regs.cx;
            x.R_DX = regs.dx;
            x.R_BP = regs.bp;
            x86emu_set_seg_register(cpu_, x.R_ES_SEL, regs.es);
            return 1;
        }
        if (number == kTimerTick && (type & 0xFF) == INTR_TYPE_SOFT) {
            return 0;  // through the vector: the program's hook or the BIOS's IRET
        }
        if (number == 0x16 && x.R_AH == 0x05) {
            // Keyboard write: CL the character, CH the scan code.
            if (x.R_CL != 0) {
                machine_.press_key(machine_.now(), x.R_CL);
            } else {
                machine_.press_key(machine_.now(), 0, x.R_CH);
            }
            ++result_.keys_written;
            x.R_AL = 0;
            return 1;
        }
        if (number == 0x21) {
            switch (x.R_AH) {
                case 0x25:
                    set_vector(x.R_AL, x.R_DS, x.R_DX);
                    return 1;
                case 0x35: {
                    const Vector old = vector(x.R_AL);
                    x.R_BX = old.offset;
                    x86emu_set_seg_register(cpu_, x.R_ES_SEL, old.segment);
                    return 1;
                }
                case 0x0B:
                    ++result_.input_status_calls;
                    if (on_input_status_) {
                        on_input_status_(result_.input_status_calls);
                    }
                    x.R_AL = machine_.dos_input_status();
                    return 1;
                case 0x07:
                    x.R_AL = machine_.dos_read_char();
                    return 1;
                case 0x40:
                    for (uint16_t k = 0; k < x.R_CX; ++k) {
                        result_.output.push_back(static_cast<char>(x86emu_read_byte(
                            cpu_, x.R_DS_BASE + static_cast<uint16_t>(x.R_DX + k))));
                    }
                    x.R_AX = x.R_CX;
                    x.R_FLG &= ~kCarry;
                    return 1;
                case 0x4C:
                    result_.status = x.R_AL;
                    stopped_ = true;
                    x86emu_stop(cpu_);
                    return 1;
                default:
                    break;
            }
        }
    } catch (const std::exception& e) {
        fail(e.what());
        return 1;
    }
    std::ostringstream why;
    why << "unexpected interrupt " << std::hex << static_cast<int>(number) << " AX=" << x.R_AX;
    fail(why.str());
    return 1;
}

uint32_t DosPc::stack_argument(int n) {
    // -m16 code passes each argument in a 32-bit slot above the 32-bit
    // return address.
    const uint32_t at = cpu_->x86.R_SS_BASE + static_cast<uint16_t>(cpu_->x86.R_ESP + 4 + 4 * n);
    return x86emu_read_dword(cpu_, at);
}

std::string DosPc::string_at(uint32_t offset) {
    std::string text;
    for (uint16_t k = static_cast<uint16_t>(offset);; ++k) {
        const char c = static_cast<char>(x86emu_read_byte(cpu_, cpu_->x86.R_DS_BASE + k));
        if (c == 0) {
            return text;
        }
        text.push_back(c);
    }
}

void DosPc::count_instructions() { counting_ = true; }

// The operation that the platform call about to run is, as the native
// build's machine sees it: the same operation with the same sizes, so that
// both builds keep one clock.
bool DosPc::operation_of(Function function, emu::Operation& operation) {
    using emu::Op;
    auto memory_op = [&](Op screen, Op other) {
        const uint32_t at = (stack_argument(0) & 0xFFFF) * 16 + (stack_argument(1) & 0xFFFF);
        return at >= kFrameBuffer && at < kFrameBufferEnd ? screen : other;
    };
    const uint16_t first = static_cast<uint16_t>(stack_argument(0));
    operation = emu::Operation{};
    switch (function) {
        case Function::bios_video:
            operation.op = Op::bios;
            operation.size = x86emu_read_word(cpu_, cpu_->x86.R_DS_BASE + first);  // AX
            return true;
        case Function::port_in:
            operation.op = first == 0x3DA ? Op::status_read : Op::port_read;
            return true;
        case Function::port_out:
            operation.op = first == 0x3C8   ? Op::dac_index
                           : first == 0x3C9 ? Op::dac_data
                                            : Op::port_write;
            return true;
        case Function::far_read:
            operation.op = memory_op(Op::screen_read, Op::memory_read);
            return true;
        case Function::far_write:
            operation.op = memory_op(Op::screen_write, Op::memory_write);
            return true;
        case Function::far_write_block:
            operation.op = Op::block;
            operation.size = stack_argument(3) & 0xFFFF;
            operation.offset = static_cast<uint16_t>(stack_argument(1));
            return true;
        case Function::dos_input_status:
            operation.op = Op::input_status;
            return true;
        case Function::dos_read_char:
            operation.op = Op::read_char;
            return true;
        case Function::rt_calloc:
            operation.op = Op::allocate;
            operation.size = (stack_argument(0) & 0xFFFF) * (stack_argument(1) & 0xFFFF);
            return true;
        case Function::rt_free:
            operation.op = Op::release;
            return true;
        case Function::rt_print:
            operation.op = Op::print;
            operation.size = static_cast<uint32_t>(string_at(first).size());
            return true;
        case Function::rt_exit:
            operation.op = Op::exit;
            return true;
        case Function::rt_strlen:
            operation.op = Op::strlen;
            operation.size = static_cast<uint32_t>(string_at(first).size());
            return true;
        case Function::rt_rand:
            operation.op = Op::rand;
            return true;
        case Function::program_data:
        case Function::logged:
            return false;
    }
    return false;
}

void DosPc::count(uint64_t cycles) { machine_.spend(cycles); }

// The cycles of the instruction at CS:IP: one, or for a repeated string
// instruction one a repetition (none when the count is 0).
uint64_t DosPc::instruction_cycles() {
    const uint32_t base = cpu_->x86.R_CS_BASE;
    uint16_t ip = static_cast<uint16_t>(cpu_->x86.R_EIP);
    bool repeated = false;
    bool address32 = false;
    for (int k = 0; k < 15; ++k, ++ip) {
        const uint8_t byte = x86emu_read_byte_noperm(cpu_, base + ip);
        switch (byte) {
            case 0xF2:
            case 0xF3:
                repeated = true;
                continue;
            case 0x67:
                address32 = true;
                continue;
            case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65:
            case 0x66: case 0xF0:
                continue;
            default:
                break;
        }
        const bool string = (byte >= 0x6C && byte <= 0x6F) || (byte >= 0xA4 && byte <= 0xA7) ||
                            (byte >= 0xAA && byte <= 0xAF);
        if (repeated && string) {
            return address32 ? cpu_->x86.R_ECX : cpu_->x86.R_CX;
        }
        return 1;
    }
    return 1;
}

int DosPc::before_instruction() {
    if (counting_) {
        count(instruction_cycles());
    }
    // The timer's tick, 18.2 times a second, reaches a program that hooked
    // interrupt 1Ch (the BIOS counts the ticks itself: 0040:006Ch answers
    // from the clock). A program that did not sees nothing of it.
    const uint64_t ticks = emu::ticks_since_start(machine_.now());
    if (!timer_hooked()) {
        ticks_delivered_ = ticks;
    } else if (ticks > ticks_delivered_ && (cpu_->x86.R_EFLG & kInterruptsOn) != 0) {
        ticks_delivered_ = ticks;
        ++result_.timer_ticks;
        x86emu_intr_raise(cpu_, kTimerTick, INTR_TYPE_SOFT, 0);
    }
    if (cpu_->x86.R_SS == data_segment_) {
        result_.lowest_stack = std::min(result_.lowest_stack, cpu_->x86.R_ESP);
    }
    const uint32_t at = cpu_->x86.R_CS_BASE + cpu_->x86.R_EIP;
    if (at == return_to_ && cpu_->x86.R_ESP == return_sp_) {
        return_to_ = UINT32_MAX;
        if (on_platform_return_) {
            on_platform_return_();
        }
    }
    if (at < code_low_ || at > code_high_) {
        return 0;
    }
    const auto found = hooks_.find(at);
    if (found == hooks_.end()) {
        return 0;
    }
    const Hook& hook = found->second;
    if (on_platform_call_) {
        const uint32_t arguments[4] = {stack_argument(0), stack_argument(1), stack_argument(2),
                                       stack_argument(3)};
        on_platform_call_(hook.name, arguments);
    }
    if (on_platform_return_) {
        // A -m16 call leaves a 32-bit return offset on the stack.
        return_to_ = cpu_->x86.R_CS_BASE +
                     x86emu_read_dword(cpu_, cpu_->x86.R_SS_BASE + static_cast<uint16_t>(cpu_->x86.R_ESP));
        return_sp_ = cpu_->x86.R_ESP + 4;
    }
    emu::Operation operation;
    if ((on_operation_ || (!counting_ && costs_)) && operation_of(hook.function, operation)) {
        if (on_operation_) {
            on_operation_(operation);
        }
        // What the native build charges for it, unless the instructions are
        // counted instead.
        if (!counting_ && costs_) {
            machine_.spend(costs_->cycles(operation, machine_.config().cycles_per_ms));
        }
    }
    // The runtime's print is the program's own code; the Machine keeps
    // what it printed.
    if (hook.function == Function::rt_print) {
        machine_.print(string_at(stack_argument(0)).c_str());
    }
    return 0;
}

}  // namespace counting_pc
