// The show's cost table against ADVERT.COM counted on the DOS PC: it is
// the table of the program the build made, and its exact figures hold in
// runs that it was not derived from (other speeds, another advert). A
// failure names the figure, the table's value and the counted one.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "counting_pc/dos_pc.h"
#include "maker/advert_block.h"
#include "maker/dos_writer.h"
#include "show_pc/cost_model.h"
#include "tools/cost_derivation/derivation.h"

namespace {

using show_pc::CostTable;
using show_pc::Figure;
using show_pc::derive::Counts;
using show_pc::derive::Program;
using CountedRun = show_pc::derive::Run;

const Program& advert_com() {
    static const Program program{counting_pc::read_file(ADVERT_DOS_DIR "/ADVERT.COM"),
                                 counting_pc::read_symbols(ADVERT_DOS_DIR "/ADVERT.sym")};
    return program;
}

// The derivation as the build made it, once for the tests that need it.
const show_pc::derive::Derivation& derivation() {
    static const show_pc::derive::Derivation made = show_pc::derive::derive(advert_com());
    return made;
}

std::string cycles(int64_t units) {
    char text[32];
    std::snprintf(text, sizeof text, "%.8g", static_cast<double>(units) / show_pc::kCycle);
    return text;
}

// The build derived the table from the ADVERT.COM it made: a table left
// from another program (the derivation not run again) names each figure
// that the program counts otherwise.
TEST(CostTable, IsTheOneThatTheBuildsAdvertComGives) {
    const Program& advert = advert_com();
    EXPECT_EQ(show_pc::kShowCostTableSource.bytes, advert.bytes.size())
        << "the cost table was derived from another ADVERT.COM than the build's";
    EXPECT_EQ(show_pc::kShowCostTableSource.hash, show_pc::fnv1a(advert.bytes.data(), advert.bytes.size()))
        << "the cost table was derived from another ADVERT.COM than the build's";
    EXPECT_STREQ(show_pc::kShowCostTableSource.problems, "")
        << "the build's counted runs of ADVERT.COM did not go as they must";
    const CostTable& counted = derivation().table;
    for (Figure f = 0; f < show_pc::kFigures; ++f) {
        const show_pc::FigureValue& table = show_pc::kShowCostTable.figures[f];
        const show_pc::FigureValue& now = counted.figures[f];
        EXPECT_TRUE(table.units == now.units && table.times == now.times)
            << show_pc::figure_name(f) << ": the table says " << cycles(table.units) << " cycles ("
            << table.times << " times), ADVERT.COM counts " << cycles(now.units) << " (" << now.times
            << " times)";
    }
}

// The figures that the profile reckons together (a zoom step's parts, the
// start-up and its move of the data block, an allocation's terms) are a
// model of the show's code: they fit ADVERT.COM's counts exactly, or the
// model no longer describes the code (a loop whose count is no longer a
// sum of the terms), and the native clock drifts from the counted one.
TEST(CostTable, ItsModelsFitTheirCountsExactly) {
    for (Figure family = 0; family < show_pc::kFigures; ++family) {
        const std::vector<Figure> members = show_pc::family_members(family);
        if (show_pc::family_of(family) != family || members.size() < 2) {
            continue;
        }
        for (const Figure f : members) {
            const show_pc::FigureValue& value = show_pc::kShowCostTable.figures[f];
            if (value.times == 0) {
                continue;
            }
            const auto note = derivation().notes.find(f);
            EXPECT_TRUE(value.exact) << show_pc::figure_name(f) << " (" << cycles(value.units)
                                     << " cycles): "
                                     << (note == derivation().notes.end() ? "" : note->second.how);
        }
    }
}

// A block that follows a block but is not its next row, or follows the
// palette, is a zoom step's first row; the profile knows the show's steps
// (10 % to 100 % by 5, as main takes them) and charges each by its terms. A
// step that it does not know would take the pair's gap, one figure for
// steps of every size.
TEST(CostTable, EveryZoomStepIsOneThatTheProfileKnows) {
    for (const emu::Op before : {emu::Op::block, emu::Op::dac_data}) {
        const Figure pair = show_pc::gap_figure(before, emu::Op::block);
        const show_pc::FigureValue& value = show_pc::kShowCostTable.figures[pair];
        EXPECT_EQ(value.times, 0u) << show_pc::figure_name(pair) << ": " << value.times
                                   << " blocks of ADVERT.COM's runs (" << cycles(value.units)
                                   << " cycles on average) are zoom steps that the profile does not know";
    }
}

// What a count's terms cost by the table, and whether the table has every
// figure they take.
int64_t table_units(const std::vector<Figure>& members, const std::vector<int64_t>& terms,
                    bool& all_exact, std::string& missing) {
    int64_t units = 0;
    all_exact = true;
    for (size_t i = 0; i < members.size(); ++i) {
        if (terms[i] == 0) {
            continue;
        }
        const show_pc::FigureValue& value = show_pc::kShowCostTable.figures[members[i]];
        if (value.times == 0) {
            missing = show_pc::figure_name(members[i]);
        }
        all_exact = all_exact && value.exact;
        units += terms[i] * value.units;
    }
    return units;
}

std::string describe_terms(const std::vector<Figure>& members, const std::vector<int64_t>& terms) {
    std::ostringstream text;
    for (size_t i = 0; i < members.size(); ++i) {
        if (terms[i] != 0) {
            text << (text.tellp() > 0 ? ", " : "") << show_pc::figure_name(members[i]) << " x " << terms[i];
        }
    }
    return text.str();
}

// Every count of the runs against the table: each figure it takes is in
// the table, and where the table's figures are exact, so is the count.
void expect_counts_follow_the_table(const Counts& counts) {
    for (const auto& [family, by_terms] : counts.families()) {
        const std::vector<Figure> members = show_pc::family_members(family);
        for (const auto& [terms, cycles_counted] : by_terms) {
            bool exact = false;
            std::string missing;
            const int64_t units = table_units(members, terms, exact, missing);
            uint64_t times = 0;
            for (const auto& [value, count] : cycles_counted) {
                times += count;
            }
            EXPECT_EQ(missing, "") << "the runs take " << missing << " (" << times
                                   << " times), which the table lacks: the profile charges it "
                                      "what it charges a pair that the show never makes";
            if (!exact || !missing.empty()) {
                continue;
            }
            for (const auto& [value, count] : cycles_counted) {
                EXPECT_EQ(value * show_pc::kCycle, units)
                    << describe_terms(members, terms) << ": the table says " << cycles(units)
                    << " cycles, the run counts " << value << " (" << count << " of " << times << " times)";
            }
        }
    }
}

CountedRun show_run(const std::vector<uint8_t>& program, uint32_t speed, double key_seconds) {
    CountedRun run;
    run.name = "the show at " + std::to_string(speed);
    run.program = program;
    run.cycles_per_ms = speed;
    run.key_seconds = key_seconds;
    run.least_passes = 1000;
    return run;
}

// The table's own runs at another speed, the show faster still, and the
// show with the example advert (another logo, other board lines): the
// figures that the table has exact come out the same, and no figure that
// they take is missing from it.
TEST(CostTable, ItsExactFiguresHoldAtOtherSpeedsAndWithAnotherAdvert) {
    const Program& advert = advert_com();
    const std::vector<uint8_t> example = maker::dos_program(
        maker::advert_block_from_files({.boards_file = ADVERT_EXAMPLES "/boards.txt",
                                        .logo_file = ADVERT_EXAMPLES "/logo.png"})
            .block);
    const struct {
        const char* name;
        std::vector<CountedRun> runs;
    } cases[] = {
        {"the table's runs at 3000 cycles a millisecond",
         show_pc::derive::derivation_runs(advert, 3000, 8)},
        {"the show at 10000", {show_run(advert.bytes, 10000, 4)}},
        {"the example advert at 1000", {show_run(example, 1000, 6)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Counts counts = show_pc::derive::count_runs(c.runs, advert.symbols);
        EXPECT_EQ(counts.problems, std::vector<std::string>());
        expect_counts_follow_the_table(counts);
    }
}

}  // namespace
