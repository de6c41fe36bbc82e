// The native show's pace beside DOSBox's running ADVERT.COM, at `--speed N`
// and `cycles=fixed N` for N = 1000, 3000 and 10000: the zoom, the rise of
// the board lines, the rockets' speed and the flash, read from the
// pictures in the same way (pace.h): the native program's frames, and
// DOSBox's own video capture decoded by ffmpeg.
//
//   clock_bench [FIREWORKS_SECONDS] [SPEED...]
//
// Needs dosbox, Xvfb, xdotool and ffmpeg. Prints figures; it is not a test.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "emu/dac_colour.h"
#include "emu/machine.h"
#include "emu/vga_timing.h"
#include "pace.h"
#include "show_pc/run_show.h"

namespace fs = std::filesystem;

namespace {

constexpr double kBeforeFireworks = 5.0;  // s: the zoom and the reveal at the slowest speed, and more

// Colour 15 of the display palette, the rockets', as DOSBox 0.74 shows it.
struct RocketColour {
    uint8_t rgb[3];
    RocketColour() {
        for (int i = 0; i < 3; ++i) {
            rgb[i] = emu::dac_level_to_8bit(advert::palette_table[15 * 3 + i]);
        }
    }
};
const RocketColour kRocket;

pace::Figures native_figures(uint32_t speed, double fireworks) {
    show_pc::Settings show;
    show.machine.cycles_per_ms = speed;
    show.key_times = {kBeforeFireworks + fireworks};
    pace::Meter meter(fireworks, kRocket.rgb);
    std::vector<uint8_t> rgb(pace::kWidth * pace::kHeight * 3);
    show_pc::Hooks hooks;
    hooks.print = show_pc::quiet();
    // Frame 0, the program's start, is still the DOS prompt.
    hooks.frame = [&](emu::Machine& m, uint64_t frame) {
        if (frame == 0) {
            return true;
        }
        const emu::Screen screen = m.screen();
        if (screen.mode == 0x13) {
            for (size_t k = 0; k < screen.pixels.size(); ++k) {
                const uint8_t* c = screen.palette[screen.pixels[k]];
                for (int i = 0; i < 3; ++i) {
                    rgb[3 * k + static_cast<size_t>(i)] = emu::dac_level_to_8bit(c[i]);
                }
            }
            meter.add(rgb.data());
        }
        return true;
    };
    show_pc::run_show(show, hooks);
    return meter.figures();
}

// DOSBox's capture of the same length, or all zero when it cannot be made.
pace::Figures dosbox_figures(uint32_t speed, double fireworks) {
    pace::Figures none;
    const fs::path dir = fs::temp_directory_path() / ("advert_clock_bench_" + std::to_string(speed));
    fs::create_directories(dir);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", kBeforeFireworks + fireworks + 1.0);
    const std::string capture = "bash '" ADVERT_BENCH_DIR "/dosbox_capture.sh' '" ADVERT_DOS_DIR
                                "/ADVERT.COM' " +
                                std::to_string(speed) + " " + seconds + " '" + dir.string() +
                                "' > /dev/null";
    if (std::system(capture.c_str()) != 0) {
        std::fprintf(stderr, "clock_bench: the DOSBox capture failed\n");
        return none;
    }
    // The capture of mode 13h is the 320 × 200 file.
    std::string avi;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".avi") {
            continue;
        }
        const std::string probe = "ffprobe -v error -select_streams v -show_entries stream=width "
                                  "-of csv=p=0 '" + entry.path().string() + "'";
        FILE* p = popen(probe.c_str(), "r");
        int width = 0;
        if (p != nullptr && std::fscanf(p, "%d", &width) == 1 && width == pace::kWidth) {
            avi = entry.path().string();
        }
        if (p != nullptr) {
            pclose(p);
        }
    }
    if (avi.empty()) {
        std::fprintf(stderr, "clock_bench: DOSBox captured no 320 x 200 video\n");
        return none;
    }
    const std::string decode = "ffmpeg -v error -i '" + avi + "' -f rawvideo -pix_fmt rgb24 -";
    FILE* pipe = popen(decode.c_str(), "r");
    if (pipe == nullptr) {
        return none;
    }
    pace::Meter meter(fireworks, kRocket.rgb);
    std::vector<uint8_t> rgb(pace::kWidth * pace::kHeight * 3);
    while (std::fread(rgb.data(), 1, rgb.size(), pipe) == rgb.size()) {
        meter.add(rgb.data());
    }
    pclose(pipe);
    fs::remove_all(dir);
    return meter.figures();
}

void row(const char* name, const char* unit, double native, double dosbox) {
    const double off = dosbox != 0 ? 100.0 * (native - dosbox) / dosbox : 0.0;
    std::printf("  %-22s %9.3f %9.3f %-5s %+6.1f %%\n", name, native, dosbox, unit, off);
}

}  // namespace

int main(int argc, char** argv) {
    // --native: the native program's figures alone, without DOSBox.
    const bool native_only = argc > 1 && std::string(argv[1]) == "--native";
    if (native_only) {
        --argc;
        ++argv;
    }
    const double fireworks = argc > 1 ? std::atof(argv[1]) : 50.0;
    std::vector<uint32_t> speeds;
    for (int k = 2; k < argc; ++k) {
        speeds.push_back(static_cast<uint32_t>(std::atoi(argv[k])));
    }
    if (speeds.empty()) {
        speeds = {1000, 3000, 10000};
    }
    std::printf("native --speed N against DOSBox 0.74 (svga_s3, normal core) cycles=fixed N,\n"
                "the flash over %.0f s of fireworks\n\n", fireworks);
    std::printf("| N | | zoom | lines rise | rocket speed | flash restarts/s | red frames |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (uint32_t speed : speeds) {
        const pace::Figures n = native_figures(speed, fireworks);
        auto line = [&](const char* who, const pace::Figures& f) {
            std::printf("| %u | %s | %.2f s | %.2f s | %.0f px/s | %.2f | %.0f %% |\n", speed, who,
                        f.zoom, f.rise, f.rocket_speed, f.flash_restarts, 100.0 * f.red_share);
        };
        line("native", n);
        if (native_only) {
            continue;
        }
        const pace::Figures d = dosbox_figures(speed, fireworks);
        line("DOSBox", d);
        std::printf("\nN = %u: native against DOSBox\n", speed);
        row("zoom", "s", n.zoom, d.zoom);
        row("rise", "s", n.rise, d.rise);
        row("rocket speed", "px/s", n.rocket_speed, d.rocket_speed);
        row("flash restarts", "/s", n.flash_restarts, d.flash_restarts);
        row("red frames", "", n.red_share, d.red_share);
        std::printf("  (rockets measured: %d native, %d DOSBox)\n\n", n.rockets, d.rockets);
        std::fflush(stdout);
    }
    return 0;
}
