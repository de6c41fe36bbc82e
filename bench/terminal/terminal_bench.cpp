// The terminal host's figures: for each terminal type, the time to make a
// frame's bytes (the rendition and its encoding; median and 99th
// percentile over every frame of the show), the bytes a second over the
// show with no limit, and at --baud 115200 the updates a second (frames
// that sent something; for sixel the pictures begun) during the fireworks
// and the bytes a second; and the sizes of the sixel pictures.
//
//   terminal_bench [SECONDS]   (the show's length, 60 by default)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "emu/vga_timing.h"
#include "tests/terminal/fake_line.h"
#include "host/terminal/private/session.h"

namespace {

using host::term::Colours;
using host::term::FakeLine;
using host::term::Session;
using host::term::SessionConfig;

struct Type {
    const char* name;
    host::term::Picture picture;
    Colours colours;
    bool utf8;
    host::term::Layout layout{};
};

struct Run {
    double median_ms = 0;
    double p99_ms = 0;
    double bytes_a_second = 0;
    double updates_a_second = 0;  // in the fireworks; sixel: pictures begun
    std::vector<size_t> picture_bytes;  // sixel: each picture's size
};

Run play(const Type& type, double seconds, uint64_t baud) {
    FakeLine line({{std::chrono::duration_cast<host::term::Clock::duration>(
                        std::chrono::duration<double>(seconds)),
                    "x"}});
    SessionConfig config;
    config.picture = type.picture;
    config.colours = type.colours;
    config.utf8 = type.utf8;
    config.baud = baud;
    config.layout = type.layout;
    config.time_encoding = true;
    Session session(line, config);
    const uint64_t fireworks = static_cast<uint64_t>(4.0 * 70.086);
    uint64_t updates = 0;
    uint64_t pictures = 0;
    Run run;
    session.on_frame = [&](const emu::Machine&, uint64_t frame, std::string_view bytes) {
        // A sixel picture goes in pieces: each begins with its cursor move.
        const bool picture = bytes.starts_with("\x1b[");
        if (type.picture == host::term::Picture::sixel && picture) {
            run.picture_bytes.push_back(0);
        }
        if (!run.picture_bytes.empty()) {
            run.picture_bytes.back() += bytes.size();
        }
        if (frame >= fireworks && !bytes.empty()) {
            ++updates;
            pictures += picture ? 1 : 0;
        }
    };
    session.run(show_pc::Settings{});
    std::vector<uint32_t> times = session.stats().encode_ns;
    std::sort(times.begin(), times.end());
    run.median_ms = times[times.size() / 2] / 1e6;
    run.p99_ms = times[times.size() * 99 / 100] / 1e6;
    run.bytes_a_second = static_cast<double>(line.sent().size()) / seconds;
    run.updates_a_second =
        static_cast<double>(type.picture == host::term::Picture::sixel ? pictures : updates) /
        (seconds - 4.0);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    if (seconds < 10) {
        std::fprintf(stderr, "usage: terminal_bench [SECONDS of at least 10]\n");
        return 2;
    }
    const Type types[] = {
        {"ansi", host::term::Picture::cells, Colours::ansi16, false},
        {"ansi, SyncTERM palette", host::term::Picture::cells, Colours::ansi_palette, false},
        {"utf8, 256 colours", host::term::Picture::cells, Colours::xterm256, true},
        {"utf8, 24-bit", host::term::Picture::cells, Colours::truecolour, true},
        {"sixel", host::term::Picture::sixel, Colours::ansi16, true},
        {"sixel, 773 x 580", host::term::Picture::sixel, Colours::ansi16, true, {0, 9, 773, 580}},
    };
    std::printf("%.0f s of the show at the default speed; encode = the frame's rendition and bytes\n",
                seconds);
    std::printf("| type | encode median | encode 99th %% | bytes/s, no limit | at 115200: updates/s | at 115200: bytes/s |\n");
    std::printf("|---|---|---|---|---|---|\n");
    std::string notes;
    for (const Type& type : types) {
        const Run free = play(type, seconds, 0);
        const Run slow = play(type, seconds, 115200);
        std::printf("| %s | %.3f ms | %.3f ms | %.0f | %.1f | %.0f |\n", type.name, free.median_ms,
                    free.p99_ms, free.bytes_a_second, slow.updates_a_second, slow.bytes_a_second);
        if (type.picture == host::term::Picture::sixel) {
            std::vector<size_t> sizes = free.picture_bytes;
            std::sort(sizes.begin(), sizes.end());
            if (!sizes.empty()) {
                char note[160];
                std::snprintf(note, sizeof note, "%s: %zu pictures with no limit, median %zu bytes, largest %zu\n",
                              type.name, sizes.size(), sizes[sizes.size() / 2], sizes.back());
                notes += note;
            }
        }
    }
    std::printf("%s", notes.c_str());
    return 0;
}
