// Runs a DOS program on the emulated DOS PC with DOSBox's cycle counting
// and writes what it did: `dos_trace probe CYCLES.COM N` prints CYCLES.COM's
// measurements as DOSBox's run prints them; `dos_trace show ADVERT.COM N
// KEY_SECONDS [SYMBOL...] [top=PARAGRAPH]` prints one line per platform
// call and return: cycles so far, the clock in seconds, the call and its
// first arguments.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "counting_pc/dos_pc.h"
#include "emu/vga_timing.h"

namespace {

std::string short_name(const std::string& symbol) {
    // _ZN8platform<len><name>... or _ZN6advert<len><name>... -> name
    size_t at = std::string("_ZN8platform").size();
    if (symbol.rfind("_ZN6advert", 0) == 0) {
        at = std::string("_ZN6advert").size();
    }
    size_t length = 0;
    while (at < symbol.size() && symbol[at] >= '0' && symbol[at] <= '9') {
        length = length * 10 + static_cast<size_t>(symbol[at] - '0');
        ++at;
    }
    return symbol.substr(at, length);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: dos_trace probe|show PROGRAM.COM CYCLES_PER_MS [KEY_SECONDS]\n");
        return 2;
    }
    const std::string mode = argv[1];
    const std::string com = argv[2];
    std::string sym = com.substr(0, com.size() - 4) + ".sym";
    emu::MachineConfig config;
    config.cycles_per_ms = static_cast<uint32_t>(std::atoi(argv[3]));
    emu::Machine machine(config);
    std::string printed;
    machine.set_print_sink([&](std::string_view text) { printed.append(text); });
    if (argc > 4) {
        machine.press_key(emu::seconds_to_dots(std::atof(argv[4])), 0x0D);
    }
    // Further arguments: symbols to log as well, or top=PARAGRAPH (hex) for
    // the end of the program's memory.
    std::vector<std::string> also_log;
    uint16_t top = 0xA000;
    for (int k = 5; k < argc; ++k) {
        const std::string argument = argv[k];
        if (argument.rfind("top=", 0) == 0) {
            top = static_cast<uint16_t>(std::stoul(argument.substr(4), nullptr, 16));
        } else {
            also_log.push_back(argument);
        }
    }
    counting_pc::DosPc pc(machine, counting_pc::read_file(com), counting_pc::read_symbols(sym), top,
                       also_log);
    pc.count_instructions();
    if (mode == "show") {
        pc.on_platform_call([&](const std::string& name, const uint32_t* a) {
            std::printf("%llu %.6f %s %u %u %u %u\n", static_cast<unsigned long long>(pc.cycles()),
                        emu::dots_to_seconds(machine.now()), short_name(name).c_str(), a[0] & 0xFFFF,
                        a[1] & 0xFFFF, a[2] & 0xFFFF, a[3] & 0xFFFF);
        });
        pc.on_platform_return([&] {
            std::printf("%llu %.6f return 0 0 0 0\n", static_cast<unsigned long long>(pc.cycles()),
                        emu::dots_to_seconds(machine.now()));
        });
    }
    const counting_pc::DosRun run = pc.run(20'000'000'000ull);
    if (!run.error.empty()) {
        std::fprintf(stderr, "dos_trace: %s\n", run.error.c_str());
        return 1;
    }
    if (mode == "probe") {
        std::fputs(printed.c_str(), stdout);
    }
    std::fprintf(stderr, "%llu cycles, %.3f s\n", static_cast<unsigned long long>(pc.cycles()),
                 emu::dots_to_seconds(machine.now()));
    return 0;
}
