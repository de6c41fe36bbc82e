// show_cost_derive ADVERT.COM ADVERT.sym OUT.cpp: runs ADVERT.COM counted
// on the DOS PC (the runs of derivation.h) and writes the show's cost table
// as a C++ source, which show_pc/show_costs.cpp charges. The build runs it
// whenever ADVERT.COM changes, so that a change to the show's code moves
// the native clock with it.
#include <cstdio>
#include <exception>
#include <string>

#include "counting_pc/dos_pc.h"
#include "files/atomic_file.h"
#include "tools/cost_derivation/derivation.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: show_cost_derive ADVERT.COM ADVERT.sym OUT.cpp\n");
        return 2;
    }
    try {
        const show_pc::derive::Program advert{counting_pc::read_file(argv[1]),
                                              counting_pc::read_symbols(argv[2])};
        const show_pc::derive::Derivation derivation = show_pc::derive::derive(advert);
        const std::string source = show_pc::derive::table_source(derivation, advert);
        files::AtomicFile out(argv[3]);
        if (std::fwrite(source.data(), 1, source.size(), out.stream()) != source.size()) {
            out.fail("cannot be written");
        }
        out.commit();
        int figures = 0;
        int exact = 0;
        for (const show_pc::FigureValue& value : derivation.table.figures) {
            figures += value.times > 0 ? 1 : 0;
            exact += value.times > 0 && value.exact ? 1 : 0;
        }
        const std::string name = std::string(argv[1]).substr(std::string(argv[1]).find_last_of('/') + 1);
        std::printf("show_cost_derive: %d figures (%d exact) from %zu counted runs of %s\n", figures,
                    exact, derivation.runs.size(), name.c_str());
        // The table is made all the same; the tests say it again.
        for (const std::string& problem : derivation.problems) {
            std::fprintf(stderr, "show_cost_derive: warning: %s\n", problem.c_str());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "show_cost_derive: %s\n", e.what());
        return 1;
    }
    return 0;
}
