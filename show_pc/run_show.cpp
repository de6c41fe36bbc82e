/*
 * Makes a machine from the settings, queues the key presses and runs the program to its end, with
 * a single alarm serving both the host's moments and its frames. The alarm handler calls what is
 * due at the machine's clock and returns the next time to wake, or kNever when nothing is left.
 * Moments the run did not reach are called after it, then the ended callback, and the outcome is
 * read last.
 */
#include "show_pc/run_show.h"

#include <algorithm>
#include <numeric>

#include "emu/program.h"
#include "emu/vga_timing.h"

namespace show_pc {

std::function<void(std::string_view)> quiet() {
    return [](std::string_view) {};
}

Outcome run_show(const Settings& settings, const Hooks& hooks) {
    emu::Machine machine(settings.machine);
    if (hooks.print) {
        machine.set_print_sink(hooks.print);
    }
    // The block's end time presses a key as the DOS program's timer hook
    // does; a key before it ends the show all the same.
    if (const std::optional<uint64_t> end = end_key_moment(settings.machine.data)) {
        machine.press_key(*end, kKeyTimeCharacter);
    }
    for (double at : settings.key_times) {
        machine.press_key(emu::seconds_to_dots(at), kKeyTimeCharacter);
    }
    if (hooks.key_wait) {
        machine.set_key_wait_handler(hooks.key_wait);
    }

    // The moments in time order (a stable order for equal ones).
    std::vector<size_t> order(hooks.moment ? hooks.moments.size() : 0);
    // Indexes are sorted instead of the times, so that the callback gets each moment's place in
    // the host's own list: moments {500, 100} give the order {1, 0}.
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return hooks.moments[a] < hooks.moments[b]; });
    size_t next_moment = 0;
    bool framing = static_cast<bool>(hooks.frame);
    uint64_t next_frame = 0;

    auto next_alarm = [&]() -> uint64_t {
        uint64_t at = framing ? next_frame * emu::kDotsPerFrame : emu::kNever;
        if (next_moment < order.size()) {
            at = std::min(at, hooks.moments[order[next_moment]]);
        }
        return at;
    };
    const uint64_t first = next_alarm();
    if (first != emu::kNever) {
        machine.set_alarm(first, [&](emu::Machine& m) -> uint64_t {
            // Equal moments share one alarm, so the loop calls all that are due before the next
            // time is worked out.
            while (next_moment < order.size() && hooks.moments[order[next_moment]] <= m.now()) {
                hooks.moment(m, order[next_moment]);
                ++next_moment;
            }
            if (framing && next_frame * emu::kDotsPerFrame <= m.now()) {
                framing = hooks.frame(m, next_frame);
                ++next_frame;
            }
            return next_alarm();
        });
    }

    Outcome outcome;
    try {
        outcome.status = emu::run(machine);
    } catch (...) {
        // The host sees the failed machine here, before rethrowing destroys it.
        if (hooks.ended) {
            hooks.ended(machine);
        }
        throw;
    }
    // Moments after the program's end show the screen it left.
    for (; next_moment < order.size(); ++next_moment) {
        hooks.moment(machine, order[next_moment]);
    }
    if (hooks.ended) {
        hooks.ended(machine);
    }
    outcome.printed = machine.printed();
    outcome.ended = machine.now();
    return outcome;
}

}  // namespace show_pc
