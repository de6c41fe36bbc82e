// The derivation of the show's cost profile from ADVERT.COM: the program
// runs on the DOS PC with its instructions counted as DOSBox counts them,
// the code before and in each platform call is counted, and each family of
// the profile's figures (cost_model.h) is fitted to those counts.
//
// The rule, one for every figure: a family's figures are the least-squares
// fit of its terms to every count the runs give it, in 1/65536 of a cycle.
// A figure of one term (most gaps, most functions' own code) is therefore
// the mean of its counts, which is the count itself where they agree; a
// term that the runs never vary apart from the ones before it cannot be
// told from them and is left at 0 (strlen's cost a character: every board
// line is 25 characters).
#ifndef ADVERT_TOOLS_COST_DERIVATION_DERIVATION_H
#define ADVERT_TOOLS_COST_DERIVATION_DERIVATION_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "emu/machine.h"
#include "show_pc/cost_model.h"

namespace show_pc::derive {

struct Program {
    std::vector<uint8_t> bytes;
    std::map<std::string, uint32_t> symbols;
};

// One counted run of a program and what it must do.
struct Run {
    std::string name;
    std::vector<uint8_t> program;
    emu::Adapter adapter = emu::Adapter::vga;
    uint32_t cycles_per_ms = emu::kDefaultCyclesPerMs;
    double key_seconds = 0;           // Enter pressed then (0: waiting from the start)
    uint16_t top_of_memory = 0xA000;  // the paragraph after the program's memory
    int status = 0;                   // the exit status it must end with
    std::string output;               // what it must print
    uint64_t least_passes = 0;        // the fireworks' keyboard checks it must make at least
    // A run that is over when it first reaches this operation (it is
    // counted up to its call); the end's status and output then do not
    // count.
    bool stops = false;
    emu::Op stop_at = emu::Op::start;
    // A run that gives only the families of figures that the other runs
    // never take: the paths that they never go.
    bool fills_in = false;
};

// The counts of runs by family of figures: for each set of terms (the
// times each of the family's figures was taken) the cycles counted and how
// often.
class Counts {
public:
    void add(const Part& part, int64_t cycles);
    using ByTerms = std::map<std::vector<int64_t>, std::map<int64_t, uint64_t>>;
    const std::map<Figure, ByTerms>& families() const { return families_; }
    // Takes the families of other that this one lacks, and its problems.
    void fill_in(const Counts& other);
    // The runs that did not go as they must.
    std::vector<std::string> problems;

private:
    std::map<Figure, ByTerms> families_;
    std::map<Figure, std::vector<Figure>> members_;
};

// The runs that the show's table is derived from, at the given speed with
// the key after so many seconds of the show: the show to its fireworks; the
// same program with logos of two other sizes tiled from its own, up to its
// first retrace wait (the parts of a zoom step, the logo's copy and the
// start-up's move of the data block then vary apart); and to fill in the
// paths that those never go, the show out of memory at each of its three
// allocations that can fail and the show on an EGA (short of memory, the
// start-up takes another branch).
std::vector<Run> derivation_runs(const Program& advert, uint32_t cycles_per_ms, double key_seconds);

// Counts one run into counts. A run that does not go as it must (it
// fails on the DOS PC, ends otherwise or prints something else) is counted
// as far as it went, and the problem goes to counts.problems: the build
// then makes a table all the same, and a test says what went wrong.
void count_run(const Run& run, const std::map<std::string, uint32_t>& symbols, Counts& counts);

// Counts the runs: those that fill in add only the families that the others
// never take.
Counts count_runs(const std::vector<Run>& runs, const std::map<std::string, uint32_t>& symbols);

// A figure as its fit came out, for the table's comments.
struct FigureNote {
    std::string how;  // "exact", or how far the counts spread around it
};

// Fits every family to the counts. Throws std::runtime_error for a family
// whose terms cannot be told apart at all.
CostTable fit(const Counts& counts, std::map<Figure, FigureNote>* notes = nullptr);

struct Derivation {
    std::vector<Run> runs;
    CostTable table;
    std::map<Figure, FigureNote> notes;
    std::vector<std::string> problems;
};

// The generated C++ source of the table.
std::string table_source(const Derivation& derivation, const Program& advert);

// The whole derivation, as the build does it: the runs at the default
// speed, 1000 cycles a millisecond, the show's key after 20 s (some 40,000
// passes of the fireworks). Longer runs or other speeds move the averaged
// figures a little and the native pace by less than 0.1 % (the exact
// figures do not move at all), and take longer.
constexpr uint32_t kDerivationSpeed = emu::kDefaultCyclesPerMs;
constexpr double kDerivationKeySeconds = 20;
Derivation derive(const Program& advert);

}  // namespace show_pc::derive

#endif
