// The show in an SDL window, with the emulated PC's clock locked to the
// wall clock.
//
// Two threads. The show thread runs the emulated PC; the machine's alarm
// stops it at every frame boundary (70.086 a second), where it takes the
// keys that have come in, converts the screen to colours, sleeps until the
// frame's wall-clock moment and hands the frame over. The window thread (the
// one that made the window, as SDL wants) waits for events: keys go to the
// show thread, frames are drawn and presented with vsync, so that a 60 Hz
// display shows the newest frame at each refresh.
//
// Closing the window, SIGINT and SIGTERM end the show through its own end:
// pacing stops, a key is pressed at the current virtual time and the rest of
// the program runs at full speed.
#include "host/window/window.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <iostream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "emu/program.h"
#include "emu/vga_timing.h"
#include "host/window/display_probe.h"
#include "host/window/dos_keys.h"
#include "host/window/picture.h"

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

// The key that ends the show when the window is closed or a signal comes.
constexpr uint8_t kEndingKey = 0x1B;
// Behind by more than this, the clock is put back in step rather than
// hurried: nothing in the show needs the lost time back.
constexpr std::chrono::milliseconds kMaxLag{250};
// How often a show thread that waits for more than a frame (for a key)
// looks at the signal flag.
constexpr std::chrono::milliseconds kSignalPoll{10};

volatile std::sig_atomic_t g_stop_signal = 0;

extern "C" void on_stop_signal(int) { g_stop_signal = 1; }

Clock::duration frame_wall_time(uint64_t frame) {
    // k × 359,200 dots at 25.175 MHz is k × 14,368,000,000 / 1007 ns, with
    // no rounding drift (good for months of frames in 64 bits).
    static_assert(uint64_t{emu::kDotsPerFrame} * 1000000 * 1007 ==
                  uint64_t{14368000000} * (emu::kDotsPerSecond / 1000));
    const auto ns = static_cast<int64_t>(frame * uint64_t{14368000000} / 1007);
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(ns));
}

constexpr Clock::duration kFramePeriod =
    std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(
        static_cast<int64_t>(uint64_t{emu::kDotsPerFrame} * 1000000000u / emu::kDotsPerSecond)));

// Hooks for the tests and the benchmark, read from the environment:
// ADVERT_WINDOW_HOLD_FRAME=k stops the virtual clock after frame k has been
// handed to the window, until a key comes or the show is ended (so that a
// test can look at a known frame); ADVERT_WINDOW_STATS=FILE writes the
// pacing figures there at the end.
struct Hooks {
    std::optional<uint64_t> hold_frame;
    std::string stats_file;
};

Hooks read_hooks() {
    Hooks hooks;
    if (const char* hold = std::getenv("ADVERT_WINDOW_HOLD_FRAME"); hold != nullptr && *hold) {
        char* end = nullptr;
        const unsigned long long frame = std::strtoull(hold, &end, 10);
        if (end != nullptr && *end == 0) {
            hooks.hold_frame = frame;
        }
    }
    if (const char* stats = std::getenv("ADVERT_WINDOW_STATS"); stats != nullptr) {
        hooks.stats_file = stats;
    }
    return hooks;
}

struct Frame {
    std::vector<uint32_t> argb;
    int width = 0;
    int height = 0;
    uint64_t number = 0;
    Clock::time_point due;
};

// What the two threads share; everything under the mutex.
struct Exchange {
    std::mutex mutex;
    std::condition_variable changed;  // the show thread waits on it
    Frame newest;
    bool fresh = false;           // newest not yet taken by the window
    bool event_pending = false;   // a frame event is in SDL's queue
    std::deque<DosKey> keys;
    bool end_requested = false;
    bool show_done = false;
    int status = 0;
    std::string error;
    uint64_t frames_behind = 0;   // frames the show thread reached late
};

struct Figures {
    uint64_t presented = 0;
    uint64_t late = 0;
    Clock::duration worst_lateness{};
    std::optional<Clock::time_point> first_present;
    // Milestones of the start: the program's entry, SDL ready, the window
    // made, the presenter chosen.
    Clock::time_point entered, initialised, window_made, presenter_made;
};

bool stop_signalled() { return g_stop_signal != 0; }

// --- the show thread ---

class ShowThread {
public:
    ShowThread(Exchange& exchange, const Options& options, const Hooks& hooks,
               uint32_t frame_event)
        : exchange_(exchange), options_(options), hooks_(hooks), frame_event_(frame_event) {}

    void run() {
        int status = 1;
        std::string error;
        try {
            emu::Machine machine(options_.machine);
            start_ = Clock::now();
            machine.set_alarm(0, [this](emu::Machine& m) { return at_frame(m); });
            machine.set_key_wait_handler([this](emu::Machine& m) { wait_for_key(m); });
            status = emu::run_show(machine);
        } catch (const std::exception& failure) {
            error = failure.what();
        }
        std::lock_guard lock(exchange_.mutex);
        exchange_.show_done = true;
        exchange_.status = status;
        exchange_.error = error;
        notify_window_locked();
    }

private:
    // Takes the keys that came in and tells whether the show is to end.
    bool take_input(emu::Machine& machine, std::unique_lock<std::mutex>& lock) {
        while (!exchange_.keys.empty()) {
            const DosKey key = exchange_.keys.front();
            exchange_.keys.pop_front();
            machine.press_key(machine.now(), key.first, key.second);
        }
        if (stop_signalled()) {
            exchange_.end_requested = true;
        }
        (void)lock;
        return exchange_.end_requested;
    }

    uint64_t end_now(emu::Machine& machine) {
        if (!ending_) {
            ending_ = true;
            machine.press_key(machine.now(), kEndingKey);
        }
        return emu::kNever;  // no more pacing: the rest runs at full speed
    }

    uint64_t at_frame(emu::Machine& machine) {
        const uint64_t frame = machine.now() / emu::kDotsPerFrame;
        std::unique_lock lock(exchange_.mutex);
        if (take_input(machine, lock)) {
            return end_now(machine);
        }
        lock.unlock();

        // The picture of this moment, converted only when it changed.
        emu::Screen screen = machine.screen();
        const bool changed = !have_last_ || screen.width != last_.width ||
                             screen.height != last_.height || screen.pixels != last_.pixels ||
                             std::memcmp(screen.palette, last_.palette, sizeof screen.palette) != 0;
        if (changed) {
            screen_to_argb(screen, pending_.argb);
            pending_.width = screen.width;
            pending_.height = screen.height;
            last_ = std::move(screen);
            have_last_ = true;
        }

        // Sleep until the frame's wall-clock moment.
        Clock::time_point due = start_ + frame_wall_time(frame);
        lock.lock();
        // A close wakes it at once; a signal is seen at the next frame.
        exchange_.changed.wait_until(lock, due, [this] { return exchange_.end_requested; });
        if (take_input(machine, lock)) {
            return end_now(machine);
        }
        const Clock::time_point now = Clock::now();
        if (now - due > kFramePeriod) {
            ++exchange_.frames_behind;
            if (now - due > kMaxLag) {
                start_ += now - due;
                due = now;
            }
        }
        if (changed) {
            pending_.number = frame;
            pending_.due = due;
            std::swap(exchange_.newest, pending_);
            exchange_.fresh = true;
            notify_window_locked();
        }

        if (hooks_.hold_frame && *hooks_.hold_frame == frame) {
            while (exchange_.keys.empty() && !exchange_.end_requested && !stop_signalled()) {
                exchange_.changed.wait_for(lock, kSignalPoll);
            }
            // The clock stood still: the next frames keep their distance.
            start_ = Clock::now() - frame_wall_time(frame);
            if (take_input(machine, lock)) {
                return end_now(machine);
            }
        }
        return (frame + 1) * emu::kDotsPerFrame;
    }

    // The show reads a key and none is coming: wait for the user's.
    void wait_for_key(emu::Machine& machine) {
        std::unique_lock lock(exchange_.mutex);
        while (exchange_.keys.empty() && !exchange_.end_requested && !stop_signalled()) {
            exchange_.changed.wait_for(lock, kSignalPoll);
        }
        if (take_input(machine, lock)) {
            end_now(machine);
        }
    }

    void notify_window_locked() {
        if (exchange_.event_pending) {
            return;
        }
        SDL_Event event;
        SDL_zero(event);
        event.type = frame_event_;
        if (SDL_PushEvent(&event) == 1) {
            exchange_.event_pending = true;
        }
    }

    Exchange& exchange_;
    const Options& options_;
    const Hooks& hooks_;
    const uint32_t frame_event_;
    Clock::time_point start_;
    bool ending_ = false;
    Frame pending_;
    emu::Screen last_;
    bool have_last_ = false;
};

// --- the window thread ---

// Draws frames in the window.
class Presenter {
public:
    virtual ~Presenter() = default;
    // Shows the frame; `fresh` when it has not been shown before, otherwise
    // the window needs it again (exposed, resized, full screen toggled).
    virtual void show(const Frame* frame, bool fresh) = 0;
    // The window changed size or went full screen or back.
    virtual void reshaped() {}
    virtual const char* name() const = 0;
};

// With a graphics processor: the frame goes into a texture, is prescaled
// into a second one (nearest) and drawn smoothed into the window (linear),
// presented with vsync so that nothing tears.
class RendererPresenter : public Presenter {
public:
    RendererPresenter(SDL_Renderer* renderer, const WindowOptions& options)
        : renderer_(renderer), options_(options) {
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(renderer_, &info) == 0) {
            max_texture_side_ = std::min(info.max_texture_width, info.max_texture_height);
            name_ = std::string("renderer ") + info.name;
        }
        targets_ = SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
    }
    ~RendererPresenter() override {
        if (prescaled_ != nullptr) {
            SDL_DestroyTexture(prescaled_);
        }
        if (source_ != nullptr) {
            SDL_DestroyTexture(source_);
        }
        SDL_DestroyRenderer(renderer_);
    }
    RendererPresenter(const RendererPresenter&) = delete;
    RendererPresenter& operator=(const RendererPresenter&) = delete;

    const char* name() const override { return name_.c_str(); }

    void show(const Frame* frame, bool fresh) override {
        if (frame != nullptr && fresh &&
            ensure_texture(source_, source_width_, source_height_, frame->width, frame->height,
                           SDL_TEXTUREACCESS_STREAMING)) {
            SDL_UpdateTexture(source_, nullptr, frame->argb.data(),
                              frame->width * static_cast<int>(sizeof(uint32_t)));
        }
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        if (frame != nullptr && source_ != nullptr) {
            int output_width = 0;
            int output_height = 0;
            SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
            const PictureLayout layout =
                layout_picture(source_width_, source_height_, output_width, output_height,
                               options_, max_texture_side_);
            SDL_Texture* picture = source_;
            if (layout.prescale > 1 && targets_ &&
                ensure_texture(prescaled_, prescaled_width_, prescaled_height_,
                               source_width_ * layout.prescale, source_height_ * layout.prescale,
                               SDL_TEXTUREACCESS_TARGET)) {
                SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
                SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
                SDL_SetRenderTarget(renderer_, prescaled_);
                SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
                SDL_SetRenderTarget(renderer_, nullptr);
                picture = prescaled_;
            } else {
                SDL_SetTextureScaleMode(source_, SDL_ScaleModeLinear);
            }
            const SDL_Rect where{layout.picture.x, layout.picture.y, layout.picture.width,
                                 layout.picture.height};
            SDL_RenderCopy(renderer_, picture, nullptr, &where);
        }
        SDL_RenderPresent(renderer_);
    }

private:
    bool ensure_texture(SDL_Texture*& texture, int& width, int& height, int wanted_width,
                        int wanted_height, int access) {
        if (texture != nullptr && width == wanted_width && height == wanted_height) {
            return true;
        }
        if (texture != nullptr) {
            SDL_DestroyTexture(texture);
        }
        texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, access, wanted_width,
                                    wanted_height);
        width = texture != nullptr ? wanted_width : 0;
        height = texture != nullptr ? wanted_height : 0;
        return texture != nullptr;
    }

    SDL_Renderer* renderer_;
    const WindowOptions& options_;
    std::string name_ = "renderer";
    int max_texture_side_ = 0;
    bool targets_ = false;
    SDL_Texture* source_ = nullptr;
    int source_width_ = 0;
    int source_height_ = 0;
    SDL_Texture* prescaled_ = nullptr;
    int prescaled_width_ = 0;
    int prescaled_height_ = 0;
};

// Without one (a software rasteriser would scale every pixel of every
// frame): the picture is made on the CPU straight into the window's
// surface, and only the rows that changed are sent to the display.
class SurfacePresenter : public Presenter {
public:
    SurfacePresenter(SDL_Window* window, const WindowOptions& options)
        : window_(window), options_(options) {}

    const char* name() const override { return "surface"; }

    void reshaped() override { surface_ = nullptr; }  // a new surface, drawn anew

    void show(const Frame* frame, bool fresh) override {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (surface == nullptr) {
            return;
        }
        if (frame == nullptr) {
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
            SDL_UpdateWindowSurface(window_);
            return;
        }
        const PictureLayout layout = layout_picture(frame->width, frame->height, surface->w,
                                                    surface->h, options_, 0);
        const bool reshaped = surface != surface_ || surface->w != surface_width_ ||
                              surface->h != surface_height_ || layout != layout_ ||
                              frame->width != screen_width_ || frame->height != screen_height_;
        if (reshaped) {
            surface_ = surface;
            surface_width_ = surface->w;
            surface_height_ = surface->h;
            layout_ = layout;
            screen_width_ = frame->width;
            screen_height_ = frame->height;
            scaler_.configure(frame->width, frame->height, layout.prescale,
                              layout.picture.width, layout.picture.height);
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        } else if (!fresh) {
            SDL_UpdateWindowSurface(window_);  // exposed: the surface still holds it
            return;
        }

        const uint32_t format = surface->format->format;
        const bool direct = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
        const PixelRect& at = layout.picture;
        std::pair<int, int> rows;
        if (SDL_MUSTLOCK(surface)) {
            SDL_LockSurface(surface);
        }
        if (direct) {
            auto* origin = static_cast<uint8_t*>(surface->pixels) +
                           static_cast<size_t>(at.y) * static_cast<size_t>(surface->pitch) +
                           static_cast<size_t>(at.x) * sizeof(uint32_t);
            rows = scaler_.draw(frame->argb.data(), reinterpret_cast<uint32_t*>(origin),
                                static_cast<size_t>(surface->pitch) / sizeof(uint32_t));
        } else {
            staging_.resize(static_cast<size_t>(at.width) * static_cast<size_t>(at.height));
            rows = scaler_.draw(frame->argb.data(), staging_.data(),
                                static_cast<size_t>(at.width));
            if (rows.second > rows.first) {
                auto* target = static_cast<uint8_t*>(surface->pixels) +
                               static_cast<size_t>(at.y + rows.first) *
                                   static_cast<size_t>(surface->pitch) +
                               static_cast<size_t>(at.x) * surface->format->BytesPerPixel;
                SDL_ConvertPixels(at.width, rows.second - rows.first, SDL_PIXELFORMAT_ARGB8888,
                                  &staging_[static_cast<size_t>(rows.first) *
                                            static_cast<size_t>(at.width)],
                                  at.width * static_cast<int>(sizeof(uint32_t)), format, target,
                                  surface->pitch);
            }
        }
        if (SDL_MUSTLOCK(surface)) {
            SDL_UnlockSurface(surface);
        }
        if (reshaped) {
            SDL_UpdateWindowSurface(window_);
        } else if (rows.second > rows.first) {
            const SDL_Rect changed{at.x, at.y + rows.first, at.width, rows.second - rows.first};
            SDL_UpdateWindowSurfaceRects(window_, &changed, 1);
        }
    }

private:
    SDL_Window* window_;
    const WindowOptions& options_;
    SDL_Surface* surface_ = nullptr;
    int surface_width_ = 0;
    int surface_height_ = 0;
    int screen_width_ = 0;
    int screen_height_ = 0;
    PictureLayout layout_;
    PictureScaler scaler_;
    std::vector<uint32_t> staging_;
};

void toggle_fullscreen(SDL_Window* window) {
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
}

// An OpenGL renderer whose rasteriser is software (as on a virtual X
// server or a machine without a graphics driver).
bool rasterises_in_software(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned int);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (get_string == nullptr) {
        return false;
    }
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* text = get_string(kGlRenderer);
    if (text == nullptr) {
        return false;
    }
    const std::string name(reinterpret_cast<const char*>(text));
    for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
        if (name.find(software) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The presenter for this window: ADVERT_WINDOW_PRESENT=surface or renderer
// chooses; otherwise a renderer that draws on a graphics processor, or
// the surface. The X server tells cheaply whether there can be one; the
// OpenGL driver, once a renderer is made, tells whether there is.
std::unique_ptr<Presenter> make_presenter(SDL_Window* window, const WindowOptions& options) {
    const char* forced = std::getenv("ADVERT_WINDOW_PRESENT");
    const std::string choice = forced != nullptr ? forced : "";
    // Without a graphics processor, an OpenGL renderer would rasterise in
    // software: don't even start one (that alone takes tens of ms).
    if (choice == "renderer" || (choice != "surface" && may_render_on_gpu(window))) {
        SDL_Renderer* renderer = SDL_CreateRenderer(
            window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (renderer == nullptr && choice == "renderer") {
            renderer = SDL_CreateRenderer(window, -1, 0);
        }
        if (renderer != nullptr && (choice == "renderer" || !rasterises_in_software(renderer))) {
            return std::make_unique<RendererPresenter>(renderer, options);
        }
        if (renderer != nullptr) {
            SDL_DestroyRenderer(renderer);
        }
    }
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_GetWindowSurface(window) == nullptr) {
        return nullptr;
    }
    return std::make_unique<SurfacePresenter>(window, options);
}

void write_figures(const std::string& path, const Figures& figures, uint64_t behind,
                   const char* name) {
    std::ofstream out(path);
    const auto ns = [](Clock::duration d) {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    };
    out << "presenter " << name << '\n'
        << "frames_presented " << figures.presented << '\n'
        << "frames_late " << figures.late << '\n'
        << "frames_behind " << behind << '\n'
        << "worst_lateness_ns " << ns(figures.worst_lateness) << '\n'
        << "first_present_monotonic_ns "
        << (figures.first_present ? ns(figures.first_present->time_since_epoch()) : -1) << '\n'
        << "entered_monotonic_ns " << ns(figures.entered.time_since_epoch()) << '\n'
        << "initialised_monotonic_ns " << ns(figures.initialised.time_since_epoch()) << '\n'
        << "window_made_monotonic_ns " << ns(figures.window_made.time_since_epoch()) << '\n'
        << "presenter_made_monotonic_ns " << ns(figures.presenter_made.time_since_epoch())
        << '\n';
}

class SignalHandlers {
public:
    SignalHandlers() {
        g_stop_signal = 0;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = on_stop_signal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &old_int_);
        sigaction(SIGTERM, &action, &old_term_);
    }
    ~SignalHandlers() {
        sigaction(SIGINT, &old_int_, nullptr);
        sigaction(SIGTERM, &old_term_, nullptr);
    }
    SignalHandlers(const SignalHandlers&) = delete;
    SignalHandlers& operator=(const SignalHandlers&) = delete;

private:
    struct sigaction old_int_ {};
    struct sigaction old_term_ {};
};

bool is_set(const char* variable) { return variable != nullptr && *variable != 0; }

void no_display(const char* reason) {
    std::cerr << "advert: no display to open a window on (" << reason
              << "); run it with --headless --key-at SECONDS, or --screenshot FILE --at SECONDS\n";
}

}  // namespace

int run_window(const Options& options) {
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
        if (is_set(std::getenv("WAYLAND_DISPLAY"))) {
            drivers += drivers.empty() ? "wayland" : ",wayland";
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
    initial_window_size(options.window, width, height);
    uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.window.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    SDL_Window* window = SDL_CreateWindow("advert", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (window == nullptr) {
        no_display(SDL_GetError());
        SDL_Quit();
        return 1;
    }
    if (options.window.fullscreen) {
        SDL_ShowCursor(SDL_DISABLE);
    }
    figures.window_made = Clock::now();
    std::unique_ptr<Presenter> presenter = make_presenter(window, options.window);
    figures.presenter_made = Clock::now();
    if (!presenter) {
        std::cerr << "advert: cannot draw in the window: " << SDL_GetError() << '\n';
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 1;
    }
    const uint32_t frame_event = SDL_RegisterEvents(1);

    Exchange exchange;
    int status = 1;
    std::string error;
    uint64_t behind = 0;
    {
        ShowThread show(exchange, options, hooks, frame_event);
        std::thread show_thread([&show] { show.run(); });

        auto request_end = [&exchange] {
            std::lock_guard lock(exchange.mutex);
            exchange.end_requested = true;
            exchange.changed.notify_all();
        };
        auto send_key = [&exchange](const DosKey& key) {
            std::lock_guard lock(exchange.mutex);
            exchange.keys.push_back(key);
            exchange.changed.notify_all();
        };

        bool text_taken = false;  // the key-down before this text delivered it
        bool running = true;
        Frame frame;
        bool have_frame = false;
        while (running) {
            SDL_Event event;
            if (SDL_WaitEvent(&event) == 0) {
                request_end();
                break;
            }
            if (event.type == frame_event) {
                bool fresh = false;
                {
                    std::lock_guard lock(exchange.mutex);
                    exchange.event_pending = false;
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
                continue;
            }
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
                            toggle_fullscreen(window);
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
                        if (const std::optional<DosKey> dos = dos_key_for_text(event.text.text)) {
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
        show_thread.join();
        status = exchange.status;
        error = exchange.error;
        behind = exchange.frames_behind;
    }
    if (!hooks.stats_file.empty()) {
        write_figures(hooks.stats_file, figures, behind, presenter->name());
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
