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

void no_display(const char* reason) {
    std::cerr << "advert: no display to open a window on (" << reason
              << "); run it with --headless --key-at SECONDS, or --screenshot FILE --at SECONDS\n";
}

}  // namespace

int run_window(const show_pc::Settings& show, const WindowOptions& options) {
    Figures figures;
    figures.entered = Clock::now();
    SignalHandlers signals;
    const Hooks hooks = read_hooks();

    // The program answers SIGINT and SIGTERM itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // A display is X11 or Wayland, unless SDL_VIDEODRIVER names another; SDL
    // would otherwise end up on its offscreen driver, where nobody sees
    // anything.
    const bool driver_chosen = is_set(std::getenv("SDL_VIDEODRIVER"));
    if (!driver_chosen) {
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
                                          : ("no Wayland socket at " + socket).c_str());
                return 1;
            }
        }
        if (drivers.empty()) {
            no_display("neither DISPLAY nor WAYLAND_DISPLAY is set");
            return 1;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        no_display(SDL_GetError());
        return 1;
    }
    figures.initialised = Clock::now();
    int width = 0;
    int height = 0;
    initial_window_size(options, width, height);
    // Made hidden and shown once full screen or not, so that it is never
    // seen at the wrong size.
    const uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    SDL_Window* window = SDL_CreateWindow("advert", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (window == nullptr) {
        no_display(SDL_GetError());
        SDL_Quit();
        return 1;
    }
    FullScreen full_screen(window);
    full_screen.set(options.fullscreen);
    SDL_ShowWindow(window);
    figures.window_made = Clock::now();
    std::unique_ptr<Presenter> presenter = make_presenter(window, options);
    figures.presenter_made = Clock::now();
    if (!presenter) {
        std::cerr << "advert: cannot draw in the window: " << SDL_GetError() << '\n';
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 1;
    }
    Exchange exchange;
    int status = 1;
    std::string error;
    {
        ShowThread pacer(exchange, show, hooks);
        std::thread show_thread([&pacer] { pacer.run(); });

        auto request_end = [&exchange] {
            std::lock_guard lock(exchange.mutex);
            exchange.end_requested = true;
            exchange.changed.notify_all();
        };
        auto send_key = [&exchange](const DosKey& key) {
            std::lock_guard lock(exchange.mutex);
            exchange.keys.push_back(key);
            ++exchange.keys_given;
            exchange.changed.notify_all();
        };

        bool text_taken = false;  // the key-down before this text delivered it
        bool running = true;
        Frame frame;
        bool have_frame = false;
        while (running) {
            bool fresh = false;
            {
                std::unique_lock lock(exchange.mutex);
                exchange.shown.wait_for(lock, kFramePeriod,
                                        [&] { return exchange.fresh || exchange.show_done; });
                if (exchange.fresh) {
                    std::swap(frame, exchange.newest);
                    exchange.fresh = false;
                    fresh = true;
                }
                running = !exchange.show_done;
            }
            if (fresh && running) {
                have_frame = true;
                presenter->show(&frame, true);
                const Clock::time_point shown = Clock::now();
                ++figures.presented;
                if (!figures.first_present) {
                    figures.first_present = shown;
                }
                if (shown - frame.due > kFramePeriod) {
                    ++figures.late;
                }
                figures.worst_lateness = std::max(figures.worst_lateness, shown - frame.due);
            }
            SDL_Event event;
            while (running && SDL_PollEvent(&event) != 0) {
                switch (event.type) {
                    case SDL_QUIT:
                        request_end();
                        break;
                    case SDL_WINDOWEVENT:
                        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                            request_end();
                        } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                            presenter->reshaped();
                            presenter->show(have_frame ? &frame : nullptr, false);
                        } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                            presenter->show(have_frame ? &frame : nullptr, false);
                        }
                        break;
                    case SDL_KEYDOWN: {
                        const SDL_Keysym& key = event.key.keysym;
                        if (is_fullscreen_toggle(key.sym, key.mod)) {
                            text_taken = true;
                            if (event.key.repeat == 0) {
                                full_screen.toggle();
                                presenter->reshaped();
                                presenter->show(have_frame ? &frame : nullptr, false);
                            }
                            break;
                        }
                        const std::optional<DosKey> dos = dos_key_for_keydown(key.sym, key.mod);
                        text_taken = dos.has_value() || (key.mod & (KMOD_CTRL | KMOD_ALT)) != 0;
                        if (dos) {
                            send_key(*dos);
                        }
                        break;
                    }
                    case SDL_TEXTINPUT:
                        if (!text_taken) {
                            if (const std::optional<DosKey> dos =
                                    dos_key_for_text(event.text.text)) {
                                send_key(*dos);
                            }
                        }
                        break;
                    case SDL_RENDER_TARGETS_RESET:
                    case SDL_RENDER_DEVICE_RESET:
                        presenter->show(have_frame ? &frame : nullptr, false);
                        break;
                    default:
                        break;
                }
            }
        }
        show_thread.join();
        status = exchange.status;
        error = exchange.error;
    }
    if (!hooks.stats_file.empty()) {
        write_figures(hooks.stats_file, figures, exchange, presenter->name());
    }
    presenter.reset();
    SDL_DestroyWindow(window);
    SDL_Quit();
    if (!error.empty()) {
        std::cerr << "advert: " << error << '\n';
        return 1;
    }
    return status;
}

}  // namespace host
