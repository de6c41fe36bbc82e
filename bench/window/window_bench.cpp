// How much the window costs: advert playing the show for 30 s in its 960 ×
// 720 window under Xvfb, beside DOSBox running the DOS build of the show for
// the same time in its cheapest window (output=surface, scaler=none: the
// 320 × 200 picture as it is) at cycles=fixed 1000, the pace of the show's
// own default. Prints the CPU time of each process (and of the X server),
// advert's late frames, the time from its start to its first frame and
// from SIGTERM to its end.
//
//   window_bench [SECONDS]     (default 30)
//
// Needs Xvfb and dosbox. Without the DOS build (ADVERT.COM) it runs a
// minimal mode 13h program that polls the retrace and the keyboard.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

using child::spawn;
using child::stop;

std::vector<std::string> environment_with(const std::vector<std::string>& extra) {
    return child::environment_without_display(extra);
}

// User plus system CPU time of a running process and all its threads.
double cpu_seconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int k = 3; k <= 15 && fields >> field; ++k) {
        if (k == 14 || k == 15) {
            ticks += std::stod(field);
        }
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

using Xvfb = child::XvfbServer;

struct Run {
    double cpu = 0;         // the program's CPU seconds over the run
    double server_cpu = 0;  // the X server's
    std::map<std::string, std::string> figures;
};

std::map<std::string, std::string> read_figures(const fs::path& path) {
    std::map<std::string, std::string> figures;
    std::ifstream in(path);
    std::string key;
    std::string value;
    while (in >> key && std::getline(in >> std::ws, value)) {
        figures[key] = value;
    }
    return figures;
}

Run run_advert(const fs::path& dir, double seconds, const std::string& present) {
    Xvfb server;
    const fs::path stats = dir / ("advert-" + present + ".txt");
    std::vector<std::string> extra = {"DISPLAY=" + server.name(),
                                      "ADVERT_WINDOW_STATS=" + stats.string()};
    if (present != "auto") {
        extra.push_back("ADVERT_WINDOW_PRESENT=" + present);
    }
    const double server_before = cpu_seconds(server.pid());
    const Clock::time_point started = Clock::now();
    const pid_t pid = spawn({ADVERT_BINARY}, environment_with(extra), "/dev/null",
                            (dir / "advert-err.txt").string());
    std::this_thread::sleep_until(started + std::chrono::duration<double>(seconds));
    Run run;
    run.cpu = cpu_seconds(pid);
    run.server_cpu = cpu_seconds(server.pid()) - server_before;
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
        throw std::runtime_error("advert ended before the time was up");
    }
    // As a closed window: the figures are written at the end, which comes
    // at once.
    const Clock::time_point asked = Clock::now();
    stop(pid, SIGTERM);
    char ended[32];
    std::snprintf(ended, sizeof ended, "%.1f",
                  std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
    run.figures = read_figures(stats);
    run.figures["end_ms"] = ended;
    const auto first = run.figures.find("first_present_monotonic_ns");
    if (first != run.figures.end()) {
        const double at_ns = std::stod(first->second);
        const double start_ns = static_cast<double>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(started.time_since_epoch())
                .count());
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", (at_ns - start_ns) / 1e6);
        run.figures["first_frame_ms"] = text;
    }
    return run;
}

// A mode 13h program that waits for each retrace and polls the keyboard
// (DOS function 0Bh) until a key, then reads it and returns to text mode.
const unsigned char kRetraceProgram[] = {
    0xB8, 0x13, 0x00,  // mov ax, 0013h
    0xCD, 0x10,        // int 10h
    0xBA, 0xDA, 0x03,  // next: mov dx, 03DAh
    0xEC,              // busy: in al, dx
    0xA8, 0x08,        // test al, 8
    0x75, 0xFB,        // jnz busy
    0xEC,              // idle: in al, dx
    0xA8, 0x08,        // test al, 8
    0x74, 0xFB,        // jz idle
    0xB4, 0x0B,        // mov ah, 0Bh
    0xCD, 0x21,        // int 21h
    0x08, 0xC0,        // or al, al
    0x74, 0xEB,        // jz next
    0xB4, 0x07,        // mov ah, 07h
    0xCD, 0x21,        // int 21h
    0xB8, 0x03, 0x00,  // mov ax, 0003h
    0xCD, 0x10,        // int 10h
    0xC3,              // ret
};

Run run_dosbox(const fs::path& dir, double seconds, const std::string& output,
               bool& project_build) {
    const fs::path drive = dir / "drive";
    fs::create_directories(drive);
    const fs::path built = ADVERT_DOS_COM;
    project_build = fs::exists(built);
    if (project_build) {
        fs::copy_file(built, drive / "ADVERT.COM", fs::copy_options::overwrite_existing);
    } else {
        std::ofstream com(drive / "ADVERT.COM", std::ios::binary);
        com.write(reinterpret_cast<const char*>(kRetraceProgram), sizeof kRetraceProgram);
    }
    const fs::path config = dir / "dosbox.conf";
    {
        std::ofstream conf(config);
        conf << "[sdl]\nfullscreen=false\noutput=" << output << "\nautolock=false\n"
             << "[render]\naspect=false\nframeskip=0\nscaler=none\n"
             << "[cpu]\ncore=normal\ncycles=fixed 1000\n"
             << "[mixer]\nnosound=true\n"
             << "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
             << "[sblaster]\nsbtype=none\n[gus]\ngus=false\n[midi]\nmpu401=none\n"
             << "[autoexec]\nmount c \"" << drive.string() << "\"\nc:\nADVERT.COM\nexit\n";
    }
    Xvfb server;
    const double server_before = cpu_seconds(server.pid());
    const Clock::time_point started = Clock::now();
    const pid_t pid = spawn({"dosbox", "-conf", config.string(), "-noconsole"},
                            environment_with({"DISPLAY=" + server.name(), "SDL_AUDIODRIVER=dummy"}),
                            (dir / "dosbox-out.txt").string(), (dir / "dosbox-err.txt").string());
    std::this_thread::sleep_until(started + std::chrono::duration<double>(seconds));
    Run run;
    run.cpu = cpu_seconds(pid);
    run.server_cpu = cpu_seconds(server.pid()) - server_before;
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
        throw std::runtime_error("dosbox ended before the time was up (see " +
                                 (dir / "dosbox-err.txt").string() + ")");
    }
    stop(pid, SIGTERM);
    return run;
}

std::string figure(const Run& run, const std::string& key) {
    const auto found = run.figures.find(key);
    return found != run.figures.end() ? found->second : "?";
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
    if (!(seconds > 0)) {
        std::fprintf(stderr, "window_bench: SECONDS must be a positive number\n");
        return 2;
    }
    const fs::path dir = fs::temp_directory_path() / ("advert-window-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    try {
        std::printf("advert window benchmark: %.0f s each under Xvfb (1280 x 1024 x 24)\n\n",
                    seconds);
        std::printf("%-34s %9s %7s %9s %8s %7s %10s\n", "program", "CPU s", "CPU %",
                    "X srv s", "frames", "late", "1st frame");
        const Run advert = run_advert(dir, seconds, "auto");
        auto advert_row = [&](const char* name, const Run& run) {
            std::printf("%-34s %9.2f %6.1f%% %9.2f %8s %7s %7s ms\n", name, run.cpu,
                        100.0 * run.cpu / seconds, run.server_cpu,
                        figure(run, "frames_presented").c_str(), figure(run, "frames_late").c_str(),
                        figure(run, "first_frame_ms").c_str());
        };
        advert_row(("advert (" + figure(advert, "presenter") + ")").c_str(), advert);
        bool project_build = false;
        const Run dosbox = run_dosbox(dir, seconds, "surface", project_build);
        const std::string program = project_build ? "ADVERT.COM" : "retrace loop";
        std::printf("%-34s %9.2f %6.1f%% %9.2f\n",
                    ("dosbox, surface, " + program).c_str(), dosbox.cpu,
                    100.0 * dosbox.cpu / seconds, dosbox.server_cpu);

        std::printf("\nadvert / dosbox in its cheapest window (output=surface, scaler=none,"
                    " cycles=fixed 1000): %.3f (goal: 0.2 or less)\n",
                    dosbox.cpu > 0 ? advert.cpu / dosbox.cpu : 0.0);
        std::printf("advert frames late by more than a frame period: %s (goal: none); "
                    "worst lateness %.2f ms\n",
                    figure(advert, "frames_late").c_str(),
                    std::atof(figure(advert, "worst_lateness_ns").c_str()) / 1e6);
        std::printf("advert time from start to first frame: %s ms (goal: under 50 ms)\n",
                    figure(advert, "first_frame_ms").c_str());
        std::printf("advert time from SIGTERM to its end: %s ms (goal: under 100 ms)\n",
                    figure(advert, "end_ms").c_str());
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "window_bench: %s (files kept in %s)\n", failure.what(),
                     dir.c_str());
        return 1;
    }
    fs::remove_all(dir);
    return 0;
}
