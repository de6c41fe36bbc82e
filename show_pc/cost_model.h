// How the show's cost profile reads the show's operations: which of the
// profile's figures the show's code before an operation and the
// operation's own code take, and how many times each. The profile
// (show_costs.h) charges the figures; the build derives them from
// ADVERT.COM's counted runs (tools/cost_derivation/), reading the same operations
// through the same walk, so the two cannot take an operation differently.
#ifndef ADVERT_SHOW_PC_COST_MODEL_H
#define ADVERT_SHOW_PC_COST_MODEL_H

#include <cstdint>
#include <string>
#include <vector>

#include "emu/costs.h"
#include "emu/platform_functions.h"

namespace show_pc {

const char* op_name(emu::Op op);

// The platform functions. An operation's own code is its function's,
// whichever port or memory it reaches.
// (emu/platform_functions.h: those with an operation, in its order).
#define ADVERT_ROUTINE(name, symbol, operation) ADVERT_PLATFORM_IF_##operation(name,)
enum class Routine : uint8_t { ADVERT_PLATFORM_FUNCTIONS(ADVERT_ROUTINE) };
#undef ADVERT_ROUTINE
#define ADVERT_COUNT_ROUTINE(name, symbol, operation) ADVERT_PLATFORM_IF_##operation(+1)
constexpr int kRoutines = 0 ADVERT_PLATFORM_FUNCTIONS(ADVERT_COUNT_ROUTINE);
#undef ADVERT_COUNT_ROUTINE
Routine routine_of(emu::Op op);
const char* routine_name(Routine routine);
// Whether the function's own code depends on the operation's size in
// bytes: a block move, a zero-filled allocation, a string.
bool sized(Routine routine);

// The profile's figures, by number.
using Figure = uint16_t;

constexpr int kOps = emu::kOps;

// The show's code between two operations, by the pair.
constexpr Figure gap_figure(emu::Op before, emu::Op next) {
    return static_cast<Figure>(static_cast<int>(before) * kOps + static_cast<int>(next));
}
// The start-up and main up to the first operation, and the start-up's move
// of the data block, a byte.
constexpr Figure kStart = static_cast<Figure>(kOps * kOps);
constexpr Figure kStartPerByte = kStart + 1;
// main's copy of the logo into its first picture buffer, before it asks for
// the second: fixed and a byte.
constexpr Figure kCopy = kStart + 2;
constexpr Figure kCopyPerByte = kStart + 3;
// put_block's loop from one row to the next.
constexpr Figure kBlockRow = kStart + 4;
// A zoom step, before its first row: its fixed code (after the previous
// step's last row, or after the palette), a source entry of its two
// shrinking scale maps (the logo's width plus its height), a column and a
// row of the scaled picture (the maps' destination entries and the
// scaling's row loop) and a pixel of it. The 100 % step builds equal maps:
// their fixed code against the shrinking maps', and a source entry of
// them; they have no destination step, so a column costs nothing there and
// a row only the scaling's loop.
constexpr Figure kZoomAfterBlock = kStart + 5;
constexpr Figure kZoomAfterPalette = kStart + 6;
constexpr Figure kZoomMapEntry = kStart + 7;
constexpr Figure kZoomColumn = kStart + 8;
constexpr Figure kZoomRow = kStart + 9;
constexpr Figure kZoomPixel = kStart + 10;
constexpr Figure kZoomEqualMaps = kStart + 11;
constexpr Figure kZoomEqualMapEntry = kStart + 12;
// Each function's own code, and for a sized one a byte.
constexpr Figure kOwnFigures = kStart + 13;
constexpr Figure own_figure(Routine routine) {
    return static_cast<Figure>(kOwnFigures + 2 * static_cast<int>(routine));
}
constexpr Figure own_per_byte_figure(Routine routine) {
    return static_cast<Figure>(own_figure(routine) + 1);
}
// The heap's first fit passes each block in use; the first allocation lays
// the heap out.
constexpr Figure kAllocateBlockInUse = static_cast<Figure>(kOwnFigures + 2 * kRoutines);
constexpr Figure kAllocateFirst = kAllocateBlockInUse + 1;
constexpr Figure kFigures = kAllocateFirst + 1;

std::string figure_name(Figure figure);

// Figures are fitted by families: a stretch of code takes the figures of
// one family only. A family is named by its first figure.
Figure family_of(Figure figure);
std::vector<Figure> family_members(Figure family);

// A figure's value: in 1/65536 of a cycle (the profile charges whole cycles
// and carries the fraction to the next charge), how many times the counted
// runs took it (0: never) and whether every one of those counts agreed
// with it exactly.
constexpr int kFractionBits = 16;
constexpr int64_t kCycle = int64_t{1} << kFractionBits;

struct FigureValue {
    int64_t units = 0;
    uint64_t times = 0;
    bool exact = false;
};

struct DerivedFigure {
    Figure figure;
    int64_t units;
    uint64_t times;
    bool exact;
};

struct CostTable {
    FigureValue figures[kFigures];
};

template <size_t N>
constexpr CostTable make_cost_table(const DerivedFigure (&derived)[N]) {
    CostTable table{};
    for (const DerivedFigure& d : derived) {
        table.figures[d.figure] = FigureValue{d.units, d.times, d.exact};
    }
    return table;
}

// The show's table, as the build derived it from ADVERT.COM (the
// generated show_cost_table.cpp), and the program it came from: its length,
// its 64-bit FNV-1a hash, and the runs of it that did not go as they must
// (empty when all did).
extern const CostTable kShowCostTable;
struct CostTableSource {
    uint32_t bytes;
    uint64_t hash;
    const char* problems;
};
extern const CostTableSource kShowCostTableSource;
uint64_t fnv1a(const uint8_t* bytes, size_t length);

// The figures that one stretch of code takes, each so many times (a stretch
// takes at most the eight figures of the zoom's family).
struct Term {
    Figure figure;
    int64_t times;
};
struct Part {
    Term terms[8];
    uint8_t count = 0;
    void add(Figure figure, int64_t times);
};

struct Charge {
    Part before;  // the show's code since the previous operation
    Part own;     // the operation's own code
    // The first row of a zoom step: the rows that follow it, each a row gap
    // and a block of the same width. The profile charges them with the
    // first, so that the step appears at once when its rows are copied, as
    // on a PC, where the scaling comes first and the rows follow in one
    // quick copy.
    uint32_t later_rows = 0;
    // A later row of a zoom step, charged with its first.
    bool charged_with_first = false;
};

// Follows the show's operations, one at a time, for a logo of this size
// and a data block of this many bytes. Without a data block it follows a
// piece of the show on its own, without the start-up: its first operation
// then takes the gap of the pair (start, that operation), which no counted
// run makes.
class CostWalk {
public:
    CostWalk(uint16_t logo_width, uint16_t logo_height, uint32_t data_block_bytes);
    Charge next(const emu::Operation& operation);

    // Most operations are none of next()'s cases (the start-up's first, a
    // block, an allocation, a release): their charge is only their own code,
    // their bytes and the gap since the one before. For such a one this
    // follows it as next() would and gives the operation before it; for
    // any other it changes nothing and returns false.
    bool next_plain(const emu::Operation& operation, emu::Op& before) {
        if (operation.op == emu::Op::block || operation.op == emu::Op::allocate ||
            operation.op == emu::Op::release || (last_ == emu::Op::start && data_block_ > 0)) {
            return false;
        }
        before = last_;
        rows_left_ = 0;
        last_ = operation.op;
        return true;
    }

private:
    struct ZoomStep {
        uint16_t width;
        uint16_t height;
    };
    void add_zoom_step(Part& part, Figure after, const ZoomStep& step) const;
    bool zoom_step(Charge& charge, emu::Op before, uint32_t width);

    uint16_t logo_width_;
    uint16_t logo_height_;
    uint32_t data_block_;
    std::vector<ZoomStep> zoom_steps_;  // every step, in the show's order
    size_t next_step_ = 0;
    uint32_t rows_left_ = 0;  // later rows of the zoom step being copied
    emu::Op last_ = emu::Op::start;
    uint16_t block_offset_ = 0;
    uint32_t block_size_ = 0;
    uint32_t last_allocation_ = 0;
    uint32_t allocations_ = 0;
    uint32_t releases_ = 0;
};

}  // namespace show_pc

#endif
