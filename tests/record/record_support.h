// What the recorder's tests share: the emulated screen frame by frame, the
// recorded GIF decoded and composited, and running the advert program.
#ifndef ADVERT_TESTS_RECORD_RECORD_SUPPORT_H
#define ADVERT_TESTS_RECORD_RECORD_SUPPORT_H

#include <fcntl.h>
#include <gif_lib.h>
#include <pty.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "emu/dac_colour.h"
#include "emu/machine.h"
#include "emu/program.h"
#include "emu/vga_timing.h"
#include "host/record/record.h"
#include "../small_disk.h"
#include "../start_program.h"


namespace record_test {

namespace fs = std::filesystem;

using Picture = std::vector<uint32_t>;  // 320 × 200, 0xRRGGBB

inline uint32_t rgb(const uint8_t level[3]) {
    return (uint32_t{emu::dac_level_to_8bit(level[0])} << 16) |
           (uint32_t{emu::dac_level_to_8bit(level[1])} << 8) | emu::dac_level_to_8bit(level[2]);
}

// What a recording is made of: the show's settings and the recording's own.
struct Recording {
    show_pc::Settings show;
    host::RecordOptions record;
};

inline int run_record(const Recording& recording) {
    return host::run_record(recording.show, recording.record, {});
}

// The screen at every frame boundary from the first in mode 13h to the
// last before the display leaves it: the truth a recording must show.
inline std::vector<Picture> emulated_frames(const Recording& options) {
    emu::Machine machine(options.show.machine);
    machine.press_key(emu::seconds_to_dots(options.record.length), ' ');
    std::vector<Picture> frames;
    uint64_t boundary = 0;
    machine.set_alarm(0, [&](emu::Machine& m) -> uint64_t {
        const emu::Screen screen = m.screen();
        if (screen.mode == 0x13) {
            Picture picture(screen.pixels.size());
            for (size_t k = 0; k < picture.size(); ++k) {
                picture[k] = rgb(screen.palette[screen.pixels[k]]);
            }
            frames.push_back(std::move(picture));
        } else if (!frames.empty()) {
            return emu::kNever;
        }
        return ++boundary * emu::kDotsPerFrame;
    });
    emu::run(machine);
    return frames;
}

// The screen as 4:3 shows it in `height` rows: row y is the screen's row
// nearest to its middle, (y + 1/2) × 200 / height.
inline Picture at_height(const Picture& screen, int height) {
    Picture tall(static_cast<size_t>(320) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        const int from = static_cast<int>((y + 0.5) * 200.0 / height);
        std::copy_n(screen.begin() + from * 320, 320, tall.begin() + y * 320);
    }
    return tall;
}

// One decoded GIF frame: the whole picture after compositing, its delay.
struct GifFrame {
    Picture picture;
    int delay = 0;
    int disposal = 0;
    bool local_table = false;
    bool transparent = false;  // the image has a transparent index
    int left = 0, top = 0, width = 0, height = 0;
};

struct DecodedGif {
    bool ok = false;
    std::string error;
    int width = 0, height = 0;
    int global_colours = 0;
    bool loops_forever = false;
    std::vector<GifFrame> frames;
};

// Decodes with giflib's DGifSlurp and composites: pixels of the transparent
// index keep what was there; the canvas starts black.
inline DecodedGif decode_gif(const std::string& path) {
    DecodedGif result;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) {
        result.error = GifErrorString(error);
        return result;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        result.error = GifErrorString(gif->Error);
        DGifCloseFile(gif, &error);
        return result;
    }
    result.width = gif->SWidth;
    result.height = gif->SHeight;
    result.global_colours = gif->SColorMap != nullptr ? gif->SColorMap->ColorCount : 0;
    Picture canvas(static_cast<size_t>(gif->SWidth) * gif->SHeight, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            const ExtensionBlock& next = image.ExtensionBlocks[e + 1];
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::string(reinterpret_cast<const char*>(block.Bytes), 11) == "NETSCAPE2.0" &&
                next.ByteCount == 3 && next.Bytes[0] == 1 && next.Bytes[1] == 0 &&
                next.Bytes[2] == 0) {
                result.loops_forever = true;
            }
        }
        GraphicsControlBlock control{};
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &control);
        const GifImageDesc& desc = image.ImageDesc;
        const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
        for (int y = 0; y < desc.Height; ++y) {
            for (int x = 0; x < desc.Width; ++x) {
                const int index = image.RasterBits[y * desc.Width + x];
                if (index == control.TransparentColor) {
                    continue;
                }
                const GifColorType c = map->Colors[index];
                canvas[static_cast<size_t>(desc.Top + y) * gif->SWidth + desc.Left + x] =
                    (uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | c.Blue;
            }
        }
        GifFrame frame;
        frame.picture = canvas;
        frame.delay = control.DelayTime;
        frame.disposal = control.DisposalMode;
        frame.local_table = desc.ColorMap != nullptr;
        frame.transparent = control.TransparentColor != NO_TRANSPARENT_COLOR;
        frame.left = desc.Left;
        frame.top = desc.Top;
        frame.width = desc.Width;
        frame.height = desc.Height;
        result.frames.push_back(std::move(frame));
    }
    DGifCloseFile(gif, &error);
    result.ok = true;
    return result;
}

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The scratch directories a test program made, removed when it ends.
struct ScratchDirs {
    std::vector<fs::path> dirs;
    ~ScratchDirs() {
        for (const fs::path& dir : dirs) {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
    }
};
inline ScratchDirs scratch_dirs;

// A fresh, empty directory for one test, gone when the test program ends.
inline fs::path scratch_dir(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() /
                         ("advert-record-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    scratch_dirs.dirs.push_back(dir);
    return dir;
}

inline std::vector<std::string> listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// Waits (up to ten seconds) until something appears in the directory: a
// recording has begun its file, and so its signal handlers are in place.
inline bool wait_for_a_file(const fs::path& dir) {
    for (int k = 0; k < 1000; ++k) {
        if (!fs::is_empty(dir)) {
            return true;
        }
        usleep(10000);
    }
    return false;
}

struct Outcome {
    int status = -1;       // exit status, or -1 when ended by a signal
    int signal = 0;
    std::string errors;    // what it wrote on standard error
};

using test::Launch;

// Starts the advert program with no standard input and standard error into
// a file.
inline pid_t start_advert(const std::vector<std::string>& args, const std::string& errors_file,
                          const Launch& launch) {
    return test::start_program(ADVERT_BINARY, args, errors_file, launch);
}

inline pid_t start_advert(const std::vector<std::string>& args, const std::string& errors_file) {
    return start_advert(args, errors_file, Launch{});
}

inline Outcome finish_advert(pid_t child, const std::string& errors_file) {
    Outcome run;
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        return run;
    }
    if (WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
    run.errors = read_file(errors_file);
    std::remove(errors_file.c_str());
    return run;
}

inline Outcome run_advert(const std::vector<std::string>& args, const Launch& launch) {
    const std::string errors =
        (fs::temp_directory_path() / ("advert-record-stderr-" + std::to_string(getpid())))
            .string();
    return finish_advert(start_advert(args, errors, launch), errors);
}

inline Outcome run_advert(const std::vector<std::string>& args, const std::string& path = "") {
    Launch launch;
    launch.path = path;
    return run_advert(args, launch);
}

// Runs the advert program on a pseudo-terminal (its standard error a
// terminal, as for a user) and returns what it drew there.
inline std::string on_a_terminal(const std::vector<std::string>& args, int& status) {
    int terminal = -1;
    std::vector<std::string> all = {ADVERT_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0) {
        status = -1;
        return std::string();
    }
    if (child == 0) {
        execv(ADVERT_BINARY, argv.data());
        _exit(127);
    }
    std::string shown;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got <= 0) {
            break;  // EIO once the program has ended
        }
        shown.append(buffer, static_cast<size_t>(got));
    }
    int raw = 0;
    waitpid(child, &raw, 0);
    close(terminal);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return shown;
}

// Each state of the progress bar drawn on the terminal: its line, the bar
// between the brackets, and the "done / total" seconds.
struct ProgressState {
    std::string line;
    std::string bar;
    std::string done;
    std::string total;
};

inline std::vector<ProgressState> progress_states(const std::string& shown) {
    std::vector<ProgressState> states;
    size_t at = 0;
    while ((at = shown.find('\r', at)) != std::string::npos) {
        ++at;
        const size_t end = shown.find_first_of("\r\n\x1b", at);
        ProgressState state;
        state.line = shown.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const size_t open = state.line.find('[');
        const size_t close = state.line.find(']');
        const size_t slash = state.line.find(" s / ");
        if (open == std::string::npos || close == std::string::npos ||
            slash == std::string::npos) {
            continue;
        }
        state.bar = state.line.substr(open + 1, close - open - 1);
        const size_t done_from = state.line.find_first_not_of(' ', close + 1);
        state.done = state.line.substr(done_from, slash - done_from);
        const size_t total_from = slash + 5;
        state.total = state.line.substr(total_from, state.line.find(" s", total_from) - total_from);
        states.push_back(state);
    }
    return states;
}

inline ProgressState last_progress(const std::string& shown) {
    const std::vector<ProgressState> states = progress_states(shown);
    return states.empty() ? ProgressState{} : states.back();
}

inline size_t line_count(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Everything in the directory and below it, links as links, sorted: what a
// run left behind.
inline void add_tree(const fs::path& dir, const std::string& prefix,
                     std::vector<std::string>& names) {
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = prefix + entry.path().filename().string();
        names.push_back(name);
        if (fs::is_directory(fs::symlink_status(entry.path()))) {
            add_tree(entry.path(), name + "/", names);
        }
    }
}

inline std::vector<std::string> tree(const fs::path& dir) {
    std::vector<std::string> names;
    add_tree(dir, "", names);
    std::sort(names.begin(), names.end());
    return names;
}

inline unsigned mode_of(const fs::path& file) {
    struct stat info {};
    return stat(file.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

using test::SmallDisk;

}  // namespace record_test

#endif
