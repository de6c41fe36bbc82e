#include "tools/cost_derivation/derivation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "assets/advert_data.h"
#include "counting_pc/dos_pc.h"
#include "emu/vga_timing.h"

namespace show_pc::derive {

namespace {

using emu::Op;

std::vector<uint8_t> data_block(const std::vector<uint8_t>& program,
                                const std::map<std::string, uint32_t>& symbols) {
    const auto offset = symbols.find("__advert_file_offset");
    if (offset == symbols.end() || offset->second > program.size()) {
        return {};
    }
    return std::vector<uint8_t>(program.begin() + offset->second, program.end());
}

uint32_t symbol(const std::map<std::string, uint32_t>& symbols, const std::string& name) {
    const auto found = symbols.find(name);
    if (found == symbols.end()) {
        throw std::runtime_error("ADVERT.COM has no symbol " + name);
    }
    return found->second;
}

// The program with another logo: its own block's board lines, and a logo
// of the given size tiled from its own.
std::vector<uint8_t> with_logo(const Program& advert, const std::vector<uint8_t>& block,
                               uint16_t width, uint16_t height) {
    const uint16_t own_width = advert::read16(&block[advert::kBlockWidthOffset]);
    const uint16_t own_height = advert::read16(&block[advert::kBlockHeightOffset]);
    std::vector<uint8_t> other(block.begin(), block.begin() + advert::kBlockLogoOffset);
    const uint32_t size = advert::block_size_for(width, height);
    other[advert::kBlockSizeOffset] = static_cast<uint8_t>(size);
    other[advert::kBlockSizeOffset + 1] = static_cast<uint8_t>(size >> 8);
    other[advert::kBlockWidthOffset] = static_cast<uint8_t>(width);
    other[advert::kBlockWidthOffset + 1] = static_cast<uint8_t>(width >> 8);
    other[advert::kBlockHeightOffset] = static_cast<uint8_t>(height);
    other[advert::kBlockHeightOffset + 1] = static_cast<uint8_t>(height >> 8);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            other.push_back(block[advert::kBlockLogoOffset + (y % own_height) * own_width + x % own_width]);
        }
    }
    if (const char* why = advert::check_advert_block(other.data(), static_cast<uint32_t>(other.size()))) {
        throw std::logic_error(std::string("the derivation's own block is wrong: ") + why);
    }
    const uint32_t offset = symbol(advert.symbols, "__advert_file_offset");
    std::vector<uint8_t> program(advert.bytes.begin(), advert.bytes.begin() + offset);
    program.insert(program.end(), other.begin(), other.end());
    return program;
}

// A size for a logo from one of the show's: so many quarters of it, at
// least 20 pixels (every zoom step then draws), with an even number of
// pixels.
void logo_size(uint16_t width, uint16_t height, uint32_t quarters, uint16_t& w, uint16_t& h) {
    w = static_cast<uint16_t>(std::max<uint32_t>(20, width * quarters / 4));
    h = static_cast<uint16_t>(std::max<uint32_t>(20, height * quarters / 4));
    if ((w * h) % 2 != 0) {
        --w;
    }
}

// A DOS heap block of this many bytes: its header and the bytes rounded up
// to even (dos/runtime_dos.cpp).
uint32_t heap_block(uint32_t bytes) {
    return 2 + ((bytes + 1) & ~1u);
}

std::string cycles_text(int64_t units) {
    char text[64];
    if (units % kCycle == 0) {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(units / kCycle));
    } else {
        std::snprintf(text, sizeof text, "%.4f", static_cast<double>(units) / kCycle);
    }
    return text;
}

std::string figure_expression(Figure figure) {
    if (figure < kStart) {
        return std::string("gap_figure(Op::") + op_name(static_cast<Op>(figure / kOps)) +
               ", Op::" + op_name(static_cast<Op>(figure % kOps)) + ")";
    }
    switch (figure) {
        case kStart: return "kStart";
        case kStartPerByte: return "kStartPerByte";
        case kCopy: return "kCopy";
        case kCopyPerByte: return "kCopyPerByte";
        case kBlockRow: return "kBlockRow";
        case kZoomAfterBlock: return "kZoomAfterBlock";
        case kZoomAfterPalette: return "kZoomAfterPalette";
        case kZoomMapEntry: return "kZoomMapEntry";
        case kZoomColumn: return "kZoomColumn";
        case kZoomRow: return "kZoomRow";
        case kZoomPixel: return "kZoomPixel";
        case kZoomEqualMaps: return "kZoomEqualMaps";
        case kZoomEqualMapEntry: return "kZoomEqualMapEntry";
        case kAllocateBlockInUse: return "kAllocateBlockInUse";
        case kAllocateFirst: return "kAllocateFirst";
        default: break;
    }
    const auto routine = static_cast<Routine>((figure - kOwnFigures) / 2);
    return std::string((figure - kOwnFigures) % 2 == 0 ? "own_figure" : "own_per_byte_figure") +
           "(Routine::" + routine_name(routine) + ")";
}

}  // namespace

void Counts::add(const Part& part, int64_t cycles) {
    if (part.count == 0) {
        return;
    }
    const Figure family = family_of(part.terms[0].figure);
    auto members = members_.find(family);
    if (members == members_.end()) {
        members = members_.emplace(family, family_members(family)).first;
    }
    std::vector<int64_t> terms(members->second.size(), 0);
    for (uint8_t k = 0; k < part.count; ++k) {
        const auto at = std::find(members->second.begin(), members->second.end(), part.terms[k].figure);
        if (at == members->second.end()) {
            throw std::logic_error("a stretch of code takes figures of two families: " +
                                   figure_name(part.terms[0].figure) + ", " +
                                   figure_name(part.terms[k].figure));
        }
        terms[static_cast<size_t>(at - members->second.begin())] += part.terms[k].times;
    }
    ++families_[family][terms][cycles];
}

void Counts::fill_in(const Counts& other) {
    for (const auto& [family, by_terms] : other.families_) {
        if (families_.count(family) == 0) {
            families_[family] = by_terms;
        }
    }
    problems.insert(problems.end(), other.problems.begin(), other.problems.end());
}

Counts count_runs(const std::vector<Run>& runs, const std::map<std::string, uint32_t>& symbols) {
    Counts counts;
    Counts filling;
    for (const Run& run : runs) {
        count_run(run, symbols, run.fills_in ? filling : counts);
    }
    counts.fill_in(filling);
    return counts;
}

std::vector<Run> derivation_runs(const Program& advert, uint32_t cycles_per_ms, double key_seconds) {
    const std::vector<uint8_t> block = data_block(advert.bytes, advert.symbols);
    if (advert::check_advert_block(block.data(), static_cast<uint32_t>(block.size())) != nullptr) {
        throw std::runtime_error("ADVERT.COM carries no data block where its symbols say");
    }
    const uint16_t width = advert::read16(&block[advert::kBlockWidthOffset]);
    const uint16_t height = advert::read16(&block[advert::kBlockHeightOffset]);
    std::vector<Run> runs;

    Run show;
    show.name = "the show, Enter after " + std::to_string(static_cast<int>(key_seconds)) + " s";
    show.program = advert.bytes;
    show.cycles_per_ms = cycles_per_ms;
    show.key_seconds = key_seconds;
    show.least_passes = 1000;
    runs.push_back(show);

    for (uint32_t quarters : {3u, 2u}) {
        uint16_t w = 0;
        uint16_t h = 0;
        logo_size(width, height, quarters, w, h);
        Run other = show;
        other.name = "a " + std::to_string(w) + " x " + std::to_string(h) +
                     " logo, up to its first retrace wait";
        other.program = with_logo(advert, block, w, h);
        other.key_seconds = 0;
        other.least_passes = 0;
        other.stops = true;
        other.stop_at = Op::status_read;
        runs.push_back(other);
    }

    // Out of memory at each allocation that can fail: the first picture
    // buffer, the second, the last text line.
    const uint16_t data_segment =
        static_cast<uint16_t>(counting_pc::DosPc::kPspSegment + symbol(advert.symbols, "__data_paragraph"));
    const uint32_t heap_start = symbol(advert.symbols, "__heap_start");
    const uint32_t picture = heap_block(uint32_t{width} * height);
    const uint32_t line = heap_block(8u * advert::kBoardTextLength * 16u);
    const struct {
        const char* name;
        uint32_t heap_needed;
        const char* output;
    } short_of[] = {
        {"no room for the first picture buffer", picture, "Out of memory error #1\r\n"},
        {"no room for the second picture buffer", 2 * picture, "Out of memory error #1\r\n"},
        {"no room for the last text line", 2 * picture + 7 * line, "Out of memory error #2\r\n"},
    };
    for (const auto& s : short_of) {
        Run out = show;
        out.name = s.name;
        out.key_seconds = 0;
        out.least_passes = 0;
        out.top_of_memory = static_cast<uint16_t>(data_segment + (heap_start + s.heap_needed - 1) / 16);
        out.status = 1;
        out.output = s.output;
        out.fills_in = true;
        runs.push_back(out);
    }

    Run ega = show;
    ega.name = "an EGA";
    ega.adapter = emu::Adapter::ega;
    ega.key_seconds = 0;
    ega.least_passes = 0;
    ega.output = "Sorry, you need a VGA monitor to view the screen.\r\n";
    ega.fills_in = true;
    runs.push_back(ega);
    return runs;
}

void count_run(const Run& run, const std::map<std::string, uint32_t>& symbols, Counts& counts) {
    emu::MachineConfig config;
    config.adapter = run.adapter;
    config.cycles_per_ms = run.cycles_per_ms;
    emu::Machine machine(config);
    machine.set_print_sink([](std::string_view) {});
    machine.press_key(emu::seconds_to_dots(run.key_seconds), 0x0D);
    counting_pc::DosPc pc(machine, run.program, symbols, run.top_of_memory);
    pc.count_instructions();

    const std::vector<uint8_t> block = data_block(run.program, symbols);
    const bool has_logo = block.size() >= advert::kBlockLogoOffset;
    CostWalk walk(has_logo ? advert::read16(&block[advert::kBlockWidthOffset]) : 0,
                  has_logo ? advert::read16(&block[advert::kBlockHeightOffset]) : 0,
                  static_cast<uint32_t>(block.size()));

    // The operation under way: where it began, what it takes.
    bool pending = false;
    emu::Operation operation;
    Charge charge;
    uint64_t entry = 0;
    uint64_t last_return = 0;
    auto own_cycles = [&](uint64_t end) {
        return static_cast<int64_t>(end - entry) -
               static_cast<int64_t>(emu::hardware_cycles(operation, run.cycles_per_ms));
    };
    bool stopped = false;
    pc.on_operation([&](const emu::Operation& o) {
        operation = o;
        entry = pc.cycles();
        charge = walk.next(o);
        counts.add(charge.before, static_cast<int64_t>(entry - last_return));
        pending = true;
        if (run.stops && o.op == run.stop_at && !stopped) {
            stopped = true;
            pending = false;
            pc.stop();
        }
    });
    pc.on_platform_return([&] {
        if (!pending) {
            return;  // the data block's address: no operation, its code lies in the gap
        }
        pending = false;
        last_return = pc.cycles();
        counts.add(charge.own, own_cycles(last_return));
    });
    // A run that goes astray (a slip that loops forever) ends long after
    // its key.
    const auto limit = static_cast<uint64_t>((run.key_seconds + 10) * run.cycles_per_ms * 1000);
    const counting_pc::DosRun result = pc.run(limit);
    if (!result.error.empty()) {
        counts.problems.push_back(run.name + ": " + result.error);
        return;
    }
    if (run.stops) {
        if (!stopped) {
            counts.problems.push_back(run.name + ": ended before it reached a " + op_name(run.stop_at));
        }
        return;
    }
    if (pending && operation.op == Op::exit) {
        counts.add(charge.own, own_cycles(pc.cycles()));  // exit does not return
    }
    if (result.status != run.status || result.output != run.output ||
        result.input_status_calls < run.least_passes) {
        std::ostringstream why;
        why << run.name << ": ended with status " << result.status << " after "
            << result.input_status_calls << " keyboard checks";
        if (!result.output.empty()) {
            std::string shown = result.output;
            shown.erase(std::remove(shown.begin(), shown.end(), '\r'), shown.end());
            std::replace(shown.begin(), shown.end(), '\n', ' ');
            why << ", printing \"" << shown << "\"";
        }
        counts.problems.push_back(why.str());
    }
}

namespace {

// The normal equations of a family's least squares over its n terms, and
// how many counts take each term.
struct Equations {
    size_t n = 0;
    std::vector<long double> normal;
    std::vector<long double> right;
    std::vector<uint64_t> times;
};

Equations normal_equations(const Counts::ByTerms& by_terms, size_t n) {
    Equations eq{n, std::vector<long double>(n * n, 0.0L), std::vector<long double>(n, 0.0L),
                 std::vector<uint64_t>(n, 0)};
    for (const auto& [terms, cycles] : by_terms) {
        for (const auto& [value, count] : cycles) {
            for (size_t i = 0; i < n; ++i) {
                if (terms[i] == 0) {
                    continue;
                }
                eq.times[i] += count;
                eq.right[i] += static_cast<long double>(count) * terms[i] * value;
                for (size_t j = 0; j < n; ++j) {
                    eq.normal[i * n + j] += static_cast<long double>(count) * terms[i] * terms[j];
                }
            }
        }
    }
    return eq;
}

// Takes the terms in order, leaving out each that the ones before it
// already account for (its column adds nothing new).
std::vector<size_t> independent_terms(const Equations& eq) {
    const size_t n = eq.n;
    const std::vector<long double>& normal = eq.normal;
    std::vector<size_t> kept;
    for (size_t j = 0; j < n; ++j) {
        if (eq.times[j] == 0) {
            continue;
        }
        std::vector<size_t> trial = kept;
        trial.push_back(j);
        // Cholesky of the trial terms' equations: the last pivot says
        // how much the new term adds.
        const size_t m = trial.size();
        std::vector<long double> l(m * m, 0.0L);
        bool independent = true;
        for (size_t a = 0; a < m && independent; ++a) {
            for (size_t b = 0; b <= a; ++b) {
                long double sum = normal[trial[a] * n + trial[b]];
                for (size_t c = 0; c < b; ++c) {
                    sum -= l[a * m + c] * l[b * m + c];
                }
                if (a == b) {
                    if (sum <= 1e-9L * normal[trial[a] * n + trial[a]]) {
                        independent = false;
                        break;
                    }
                    l[a * m + a] = std::sqrt(sum);
                } else {
                    l[a * m + b] = sum / l[b * m + b];
                }
            }
        }
        if (independent) {
            kept = trial;
        }
    }
    return kept;
}

// Solves the kept terms' equations (Gaussian elimination): the value of
// each kept term, in their order.
std::vector<long double> solve(const Equations& eq, const std::vector<size_t>& kept) {
    const size_t n = eq.n;
    const size_t m = kept.size();
    std::vector<long double> a(m * (m + 1));
    for (size_t i = 0; i < m; ++i) {
        for (size_t j = 0; j < m; ++j) {
            a[i * (m + 1) + j] = eq.normal[kept[i] * n + kept[j]];
        }
        a[i * (m + 1) + m] = eq.right[kept[i]];
    }
    for (size_t col = 0; col < m; ++col) {
        size_t pivot = col;
        for (size_t r = col + 1; r < m; ++r) {
            if (std::fabs(a[r * (m + 1) + col]) > std::fabs(a[pivot * (m + 1) + col])) {
                pivot = r;
            }
        }
        for (size_t j = 0; j <= m; ++j) {
            std::swap(a[col * (m + 1) + j], a[pivot * (m + 1) + j]);
        }
        for (size_t r = 0; r < m; ++r) {
            if (r == col) {
                continue;
            }
            const long double f = a[r * (m + 1) + col] / a[col * (m + 1) + col];
            for (size_t j = col; j <= m; ++j) {
                a[r * (m + 1) + j] -= f * a[col * (m + 1) + j];
            }
        }
    }
    std::vector<long double> values(m);
    for (size_t i = 0; i < m; ++i) {
        values[i] = a[i * (m + 1) + m] / a[i * (m + 1) + i];
    }
    return values;
}

// How the fitted figures meet the family's counts.
struct Meeting {
    bool exact = true;
    int64_t lowest = INT64_MAX;
    int64_t highest = INT64_MIN;
    int64_t worst = 0;
    uint64_t total = 0;
};

Meeting how_it_meets(const Counts::ByTerms& by_terms, const std::vector<int64_t>& units) {
    const size_t n = units.size();
    Meeting m;
    for (const auto& [terms, cycles] : by_terms) {
        int64_t fitted = 0;
        for (size_t i = 0; i < n; ++i) {
            fitted += terms[i] * units[i];
        }
        for (const auto& [value, count] : cycles) {
            const int64_t miss = value * kCycle - fitted;
            m.exact = m.exact && miss == 0;
            m.worst = std::max(m.worst, miss < 0 ? -miss : miss);
            m.lowest = std::min(m.lowest, value);
            m.highest = std::max(m.highest, value);
            m.total += count;
        }
    }
    return m;
}

}  // namespace

CostTable fit(const Counts& counts, std::map<Figure, FigureNote>* notes) {
    CostTable table{};
    for (const auto& [family, by_terms] : counts.families()) {
        const std::vector<Figure> members = family_members(family);
        const size_t n = members.size();
        const Equations equations = normal_equations(by_terms, n);
        const std::vector<uint64_t>& times = equations.times;
        const std::vector<size_t> kept = independent_terms(equations);
        if (kept.empty()) {
            throw std::runtime_error(figure_name(family) + ": no term to fit");
        }
        const std::vector<long double> values = solve(equations, kept);
        std::vector<int64_t> units(n, 0);
        for (size_t i = 0; i < kept.size(); ++i) {
            const long double value = values[i];
            // No cost of the show's comes near a second of cycles: such a
            // figure is the fit's failure, not a measurement.
            if (!std::isfinite(value) || std::fabs(value) > 1e9L) {
                throw std::runtime_error(figure_name(members[kept[i]]) + ": the fit gives " +
                                         std::to_string(static_cast<double>(value)) + " cycles");
            }
            units[kept[i]] = static_cast<int64_t>(std::floor(value * kCycle + 0.5L));
        }
        const Meeting meeting = how_it_meets(by_terms, units);
        for (size_t i = 0; i < n; ++i) {
            table.figures[members[i]] = FigureValue{units[i], times[i], meeting.exact};
            if (notes == nullptr) {
                continue;
            }
            std::ostringstream how;
            if (times[i] == 0) {
                continue;
            }
            if (std::find(kept.begin(), kept.end(), i) == kept.end()) {
                how << "not told apart from the terms before it (the runs never vary it alone)";
            } else if (meeting.exact) {
                how << "exact";
            } else if (n == 1) {
                how << "the mean of counts from " << meeting.lowest << " to " << meeting.highest;
            } else {
                how << "its family fits its " << meeting.total << " counts to within "
                    << cycles_text(meeting.worst) << " cycles";
            }
            (*notes)[members[i]] = FigureNote{how.str()};
        }
    }
    return table;
}

std::string table_source(const Derivation& derivation, const Program& advert) {
    const CostTable& table = derivation.table;
    const std::vector<Run>& runs = derivation.runs;
    std::ostringstream out;
    out << "// The show's cost profile as ADVERT.COM's counted runs give it: made by\n"
           "// show_cost_derive (tools/cost_derivation/) whenever the build makes ADVERT.COM\n"
           "// again. Do not edit.\n"
           "//\n"
           "// Each family of figures (show_pc/cost_model.h) is the least-squares fit\n"
           "// of its terms to every count the runs gave it, in 1/65536 of a cycle: a\n"
           "// figure of one term is the mean of its counts, the count itself where\n"
           "// they agree (\"exact\").\n"
           "//\n"
           "// ADVERT.COM: "
        << advert.bytes.size() << " bytes. The runs, at " << (runs.empty() ? 0 : runs[0].cycles_per_ms)
        << " cycles a millisecond:\n";
    for (const Run& run : runs) {
        out << "//   " << run.name << (run.fills_in ? " (only for the paths the others never go)" : "")
            << "\n";
    }
    for (const std::string& problem : derivation.problems) {
        out << "// PROBLEM: " << problem << "\n";
    }
    out << "#include \"show_pc/cost_model.h\"\n\nnamespace show_pc {\n\nnamespace {\n\nusing emu::Op;\n\n"
           "constexpr DerivedFigure kDerived[] = {\n";
    for (Figure f = 0; f < kFigures; ++f) {
        const FigureValue& value = table.figures[f];
        if (value.times == 0) {
            continue;
        }
        const auto note = derivation.notes.find(f);
        out << "    // " << figure_name(f) << ": " << cycles_text(value.units)
            << (value.units == kCycle ? " cycle, " : " cycles, ")
            << (note == derivation.notes.end() ? std::string() : note->second.how) << "; " << value.times
            << (value.times == 1 ? " time\n" : " times\n");
        out << "    {" << figure_expression(f) << ", " << value.units << ", " << value.times << "u, "
            << (value.exact ? "true" : "false") << "},\n";
    }
    char hash[32];
    std::snprintf(hash, sizeof hash, "0x%016llXull",
                  static_cast<unsigned long long>(fnv1a(advert.bytes.data(), advert.bytes.size())));
    std::string problems;
    for (const std::string& problem : derivation.problems) {
        problems += (problems.empty() ? "" : "; ") + problem;
    }
    std::string quoted;
    for (const char c : problems) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c >= 0x20 && c < 0x7F ? c : '?';
    }
    out << "};\n\n}  // namespace\n\nconst CostTable kShowCostTable = make_cost_table(kDerived);\n"
        << "const CostTableSource kShowCostTableSource = {" << advert.bytes.size() << "u, " << hash
        << ", \"" << quoted << "\"};\n\n}  // namespace show_pc\n";
    return out.str();
}

Derivation derive(const Program& advert) {
    Derivation derivation;
    derivation.runs = derivation_runs(advert, kDerivationSpeed, kDerivationKeySeconds);
    const Counts counts = count_runs(derivation.runs, advert.symbols);
    derivation.table = fit(counts, &derivation.notes);
    derivation.problems = counts.problems;
    return derivation;
}

}  // namespace show_pc::derive
