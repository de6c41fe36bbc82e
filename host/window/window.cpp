// The show in an SDL window, with the emulated PC's clock locked to the
// wall clock.
//
// Two threads. The show thread runs the emulated PC; the machine's alarm
// stops it at every frame boundary (70.086 a second), where it takes the
// keys that have come in, sleeps until the frame's wall-clock moment and
// hands the frame over when it changed. The window thread (the one that made
// the window, as SDL wants) waits for a frame, a frame period at most, and
// then takes the window's events: keys go to the show thread (which takes
// them at its next frame anyway), frames are drawn and presented with vsync,
// so that a 60 Hz display shows the newest frame at each refresh. The
// threads hand over through a condition variable alone: no event goes
// through the display server.
//
// Closing the window, SIGINT and SIGTERM end the show through its own end:
// pacing stops, a key is pressed at the current virtual time and the rest of
// the program runs at full speed.
#include "host/window/window.h"

#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "host/window/private/dos_keys.h"
#include "host/window/private/frame_exchange.h"
#include "host/window/private/full_screen.h"
#include "host/window/private/picture.h"
#include "host/window/private/presenters.h"
#include "host/window/private/show_thread.h"
#include "host/window/private/stop_signal.h"

namespace host {

namespace {

using namespace win;

struct Figures {
    uint64_t presented = 0;
    uint64_t late = 0;
    Clock::duration worst_lateness{};
    std::optional<Clock::time_point> first_present;
    // Milestones of the start: the program's entry, SDL ready, the window
    // made, the presenter chosen.
    Clock::time_point entered, initialised, window_made, presenter_made;
};

void write_figures(const std::string& path, const Figures& figures, const Exchange& exchange,
                   const char* name) {
    std::ofstream out(path);
    const auto ns = [](Clock::duration d) {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    };
    out << "presenter " << name << '\n'
        << "frames_presented " << figures.presented << '\n'
        << "frames_late " << figures.late << '\n'
        << "frames_behind " << exchange.frames_behind << '\n'
        << "show_ended_dots " << exchange.ended_at << '\n'
        << "keys_given " << exchange.keys_given << '\n'
        << "worst_lateness_ns " << ns(figures.worst_lateness) << '\n'
        << "first_present_monotonic_ns "
        << (figures.first_present ? ns(figures.first_present->time_since_epoch()) : -1) << '\n'
        << "entered_monotonic_ns " << ns(figures.entered.time_since_epoch()) << '\n'
        << "initialised_monotonic_ns " << ns(figures.initialised.time_since_epoch()) << '\n'
        << "window_made_monotonic_ns " << ns(figures.window_made.time_since_epoch()) << '\n'
        << "presenter_made_monotonic_ns " << ns(figures.presenter_made.time_since_epoch())
        << '\n';
}

bool is_set(const char* variable) { return variable != nullptr && *variable != 0; }

// Where the socket of WAYLAND_DISPLAY is, or "" when no place is given.
// SDL is offered Wayland only when the socket is there: the Wayland library
// prints a complaint of its own when it is not.
std::string wayland_socket(const char* display) {
    if (display[0] == '/') {
        return display;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return is_set(runtime) ? std::string(runtime) + "/" + display : std::string();
}

void no_display(const char* reason, const WindowOptions& options) {
    std::cerr << "advert: no display to open a window on (" << reason << ")";
    if (!options.without_display.empty()) {
        std::cerr << "; " << options.without_display;
    }
    std::cerr << "\n";
}

// Names a video driver for SDL: X11 or Wayland, unless SDL_VIDEODRIVER
// names another; SDL would otherwise end up on its offscreen driver, where
// nobody sees anything. False (said on stderr) when there is no display.
bool choose_video_driver(const WindowOptions& options) {
    if (is_set(std::getenv("SDL_VIDEODRIVER"))) {
        return true;
    }
    std::string drivers;
    if (is_set(std::getenv("DISPLAY"))) {
        drivers = "x11";
    }
    if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); is_set(wayland)) {
        const std::string socket = wayland_socket(wayland);
        struct stat info {};
        if (!socket.empty() && stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
            drivers += drivers.empty() ? "wayland" : ",wayland";
        } else if (drivers.empty()) {
            no_display(socket.empty() ? "WAYLAND_DISPLAY is set but XDG_RUNTIME_DIR is not"
                                      : ("no Wayland socket at " + socket).c_str(),
                       options);
            return false;
        }
    }
    if (drivers.empty()) {
        no_display("neither DISPLAY nor WAYLAND_DISPLAY is set", options);
        return false;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    return true;
}

// SDL, the window and its presenter, given back in the reverse order of
// their making whichever way the run ends: the one teardown.
struct SdlWindow {
    SdlWindow() = default;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;
    ~SdlWindow() {
        presenter.reset();
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        if (initialised) {
            SDL_Quit();
        }
    }
    bool initialised = false;
    SDL_Window* window = nullptr;
    std::optional<FullScreen> full_screen;
    std::unique_ptr<Presenter> presenter;
};

// Starts SDL and makes the window, shown at its size, and its presenter;
// false (said on stderr) when one of them cannot be had.
bool open_window(SdlWindow& sdl, const WindowOptions& options, Figures& figures) {
    // The program answers SIGINT and SIGTERM itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (!choose_video_driver(options)) {
        return false;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        no_display(SDL_GetError(), options);
        return false;
    }
    sdl.initialised = true;
    figures.initialised = Clock::now();
    int width = 0;
    int height = 0;
    initial_window_size(options, width, height);
    // Made hidden and shown once full screen or not, so that it is never
    // seen at the wrong size.
    const uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    sdl.window = SDL_CreateWindow("advert", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                  height, flags);
    if (sdl.window == nullptr) {
        no_display(SDL_GetError(), options);
        return false;
    }
    sdl.full_screen.emplace(sdl.window);
    sdl.full_screen->set(options.fullscreen);
    SDL_ShowWindow(sdl.window);
    figures.window_made = Clock::now();
    sdl.presenter = make_presenter(sdl.window, options);
    figures.presenter_made = Clock::now();
    if (!sdl.presenter) {
        std::cerr << "advert: cannot draw in the window: " << SDL_GetError() << '\n';
        return false;
    }
    return true;
}

// The window thread's side of the show: frames presented as they come,
// the window's events taken, until the show thread is done.
class EventLoop {
public:
    EventLoop(Exchange& exchange, SdlWindow& sdl, Figures& figures)
        : exchange_(exchange), presenter_(*sdl.presenter), full_screen_(*sdl.full_screen),
          figures_(figures) {}

    void run() {
        bool running = true;
        while (running) {
            bool fresh = false;
            {
                std::unique_lock lock(exchange_.mutex);
                exchange_.shown.wait_for(lock, kFramePeriod,
                                         [&] { return exchange_.fresh || exchange_.show_done; });
                if (exchange_.fresh) {
                    std::swap(frame_, exchange_.newest);
                    exchange_.fresh = false;
                    fresh = true;
                }
                running = !exchange_.show_done;
            }
            if (fresh && running) {
                present();
            }
            SDL_Event event;
            while (running && SDL_PollEvent(&event) != 0) {
                take(event);
            }
        }
    }

private:
    void present() {
        have_frame_ = true;
        presenter_.show(&frame_, true);
        const Clock::time_point shown = Clock::now();
        ++figures_.presented;
        if (!figures_.first_present) {
            figures_.first_present = shown;
        }
        if (shown - frame_.due > kFramePeriod) {
            ++figures_.late;
        }
        figures_.worst_lateness = std::max(figures_.worst_lateness, shown - frame_.due);
    }

    void show_again() { presenter_.show(have_frame_ ? &frame_ : nullptr, false); }

    void take(const SDL_Event& event) {
        switch (event.type) {
            case SDL_QUIT:
                request_end();
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                    request_end();
                } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    presenter_.reshaped();
                    show_again();
                } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                    show_again();
                }
                break;
            case SDL_KEYDOWN:
                key_down(event.key);
                break;
            case SDL_TEXTINPUT:
                if (!text_taken_) {
                    if (const std::optional<DosKey> dos = dos_key_for_text(event.text.text)) {
                        send_key(*dos);
                    }
                }
                break;
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET:
                show_again();
                break;
            default:
                break;
        }
    }

    void key_down(const SDL_KeyboardEvent& event) {
        const SDL_Keysym& key = event.keysym;
        if (is_fullscreen_toggle(key.sym, key.mod)) {
            text_taken_ = true;
            if (event.repeat == 0) {
                full_screen_.toggle();
                presenter_.reshaped();
                show_again();
            }
            return;
        }
        const std::optional<DosKey> dos = dos_key_for_keydown(key.sym, key.mod);
        text_taken_ = dos.has_value() || (key.mod & (KMOD_CTRL | KMOD_ALT)) != 0;
        if (dos) {
            send_key(*dos);
        }
    }

    void request_end() {
        std::lock_guard lock(exchange_.mutex);
        exchange_.end_requested = true;
        exchange_.changed.notify_all();
    }

    void send_key(const DosKey& key) {
        std::lock_guard lock(exchange_.mutex);
        exchange_.keys.push_back(key);
        ++exchange_.keys_given;
        exchange_.changed.notify_all();
    }

    Exchange& exchange_;
    Presenter& presenter_;
    FullScreen& full_screen_;
    Figures& figures_;
    Frame frame_;
    bool have_frame_ = false;
    bool text_taken_ = false;  // the key-down before this text delivered it
};

}  // namespace

int run_window(const show_pc::Settings& show, const WindowOptions& options) {
    Figures figures;
    figures.entered = Clock::now();
    SignalHandlers signals;
    const Hooks hooks = read_hooks();
    Exchange exchange;
    {
        SdlWindow sdl;
        if (!open_window(sdl, options, figures)) {
            return 1;
        }
        {
            ShowThread pacer(exchange, show, hooks);
            std::thread show_thread([&pacer] { pacer.run(); });
            EventLoop(exchange, sdl, figures).run();
            show_thread.join();
        }
        if (!hooks.stats_file.empty()) {
            write_figures(hooks.stats_file, figures, exchange, sdl.presenter->name());
        }
    }
    if (!exchange.error.empty()) {
        std::cerr << "advert: " << exchange.error << '\n';
        return 1;
    }
    return exchange.status;
}

}  // namespace host
