// The functions of the platform interface (platform/platform.h), each once:
// its name, its symbol in a program built with g++, and whether a call of
// it is one of the show's operations (emu/program.h) or not.
//
//   X(name, symbol, operation)   operation: with_op or no_op
//
// The counting PC finds them by their symbols and the show's cost model
// names each operation's own code by them (show_pc/cost_model.h); both
// enumerations are made from this list, so that neither can miss one.
// Those with an operation come first, in the cost model's order.
#ifndef ADVERT_EMU_PLATFORM_FUNCTIONS_H
#define ADVERT_EMU_PLATFORM_FUNCTIONS_H

#define ADVERT_PLATFORM_FUNCTIONS(X)                                   \
    X(bios_video, "_ZN8platform10bios_videoERNS_8BiosRegsE", with_op)  \
    X(port_in, "_ZN8platform7port_inEt", with_op)                      \
    X(port_out, "_ZN8platform8port_outEth", with_op)                   \
    X(far_read, "_ZN8platform8far_readEtt", with_op)                   \
    X(far_write, "_ZN8platform9far_writeEtth", with_op)                \
    X(far_write_block, "_ZN8platform15far_write_blockEttPKht", with_op) \
    X(dos_input_status, "_ZN8platform16dos_input_statusEv", with_op)   \
    X(dos_read_char, "_ZN8platform13dos_read_charEv", with_op)         \
    X(rt_calloc, "_ZN8platform9rt_callocEtt", with_op)                 \
    X(rt_free, "_ZN8platform7rt_freeEPv", with_op)                     \
    X(rt_print, "_ZN8platform8rt_printEPKc", with_op)                  \
    X(rt_exit, "_ZN8platform7rt_exitEh", with_op)                      \
    X(rt_strlen, "_ZN8platform9rt_strlenEPKc", with_op)                \
    X(rt_rand, "_ZN8platform7rt_randEv", with_op)                      \
    X(program_data, "_ZN8platform12program_dataEv", no_op)

// For an X that keeps only the functions with an operation.
#define ADVERT_PLATFORM_IF_with_op(...) __VA_ARGS__
#define ADVERT_PLATFORM_IF_no_op(...)

#endif
