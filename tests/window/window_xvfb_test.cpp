// The advert window on a real X server: each test starts its own Xvfb on a
// free display, runs the program there and looks at its window, types into
// it and closes it the way a window manager would.
// GoogleTest comes before Xlib, whose macros (None, Bool, ...) clash with it.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// clang-format on
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "png_reader.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// The bound from a request to end to the end of the process. An end never
// waits for the rest of the show: its virtual time runs at full speed, in a
// few milliseconds (window_bench prints the figure). The bound is generous,
// for a loaded machine and the sanitizers' leak check at the exit; the
// slow machine's case below, whose rest would take 14 s at its pace, tells
// an end that waits from one that does not.
constexpr auto kEndBound = 5s;

constexpr uint64_t kDotsPerFrame = 359200;
constexpr double kDotsPerSecond = 25175000.0;

std::string slurp(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

using child::spawn;
using child::wait_exit;

std::vector<std::string> base_environment() { return child::environment_without_display(); }

int x_errors = 0;
int count_x_error(Display*, XErrorEvent*) {
    ++x_errors;  // a window that has just gone away
    return 0;
}

// A virtual X server of its own, with a connection to it for looking at
// and typing into the program's window.
class Xvfb {
public:
    Xvfb() {
        display_ = XOpenDisplay(server_.name().c_str());
        if (display_ == nullptr) {
            throw std::runtime_error("cannot open " + server_.name());
        }
        XSetErrorHandler(count_x_error);
    }
    ~Xvfb() {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    const std::string& name() const { return server_.name(); }
    Display* display() const { return display_; }

private:
    child::XvfbServer server_;
    Display* display_ = nullptr;
};

struct PixelBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelBox&) const = default;
};

std::ostream& operator<<(std::ostream& out, const PixelBox& box) {
    return out << box.width << " x " << box.height << " at (" << box.x << ", " << box.y << ")";
}

struct Capture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb;  // 0xRRGGBB
    uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

// The advert program in a window on the server.
class Advert {
public:
    Advert(const Xvfb& server, const fs::path& dir, const std::vector<std::string>& args,
           const std::vector<std::string>& environment = {})
        : server_(server), dir_(dir) {
        std::vector<std::string> argv = {ADVERT_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> env = base_environment();
        env.push_back("DISPLAY=" + server.name());
        env.push_back("ADVERT_WINDOW_STATS=" + (dir / "figures").string());
        env.insert(env.end(), environment.begin(), environment.end());
#if defined(ADVERT_GL_DRIVER_PRELOAD)
        if (std::find(env.begin(), env.end(), "ADVERT_WINDOW_PRESENT=renderer") != env.end()) {
            env.push_back("LD_PRELOAD=" ADVERT_GL_DRIVER_PRELOAD);
        }
#endif
        pid_ = spawn(argv, env, (dir / "out").string(), (dir / "err").string());
    }
    ~Advert() {
        if (!status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Advert(const Advert&) = delete;
    Advert& operator=(const Advert&) = delete;

    pid_t pid() const { return pid_; }
    std::string out() const { return slurp(dir_ / "out"); }
    std::string err() const { return slurp(dir_ / "err"); }

    // What the program reported at its end (ADVERT_WINDOW_STATS): the
    // virtual moment the show ended (show_ended_dots) and the keys the
    // window handed it (keys_given), among its pacing figures. -1 when
    // the figure is missing.
    long long figure(const std::string& name) const {
        std::ifstream in(dir_ / "figures");
        std::string key;
        std::string value;
        while (in >> key >> value) {
            if (key == name) {
                return std::stoll(value);
            }
        }
        return -1;
    }

    // The program's top-level window, once it is on the screen (looked up
    // again should the one found have gone).
    Window window(Clock::duration timeout = 60s) {
        Display* display = server_.display();
        if (window_ != 0) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, window_, &attributes) != 0 &&
                attributes.map_state == IsViewable) {
                return window_;
            }
            window_ = 0;
        }
        const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
        const Clock::time_point until = Clock::now() + timeout;
        while (Clock::now() < until) {
            Window root = 0;
            Window parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children,
                           &count) != 0) {
                for (unsigned int k = 0; k < count && window_ == 0; ++k) {
                    if (window_pid(display, children[k], pid_atom) == pid_) {
                        XWindowAttributes attributes;
                        if (XGetWindowAttributes(display, children[k], &attributes) != 0 &&
                            attributes.map_state == IsViewable) {
                            window_ = children[k];
                        }
                    }
                }
                XFree(children);
            }
            if (window_ != 0) {
                return window_;
            }
            if (ended(0ms)) {
                break;
            }
            std::this_thread::sleep_for(10ms);
        }
        throw std::runtime_error("the advert window did not appear; stderr: " + err());
    }

    Capture capture() {
        Display* display = server_.display();
        XWindowAttributes attributes;
        Capture shot;
        if (XGetWindowAttributes(display, window(), &attributes) == 0) {
            return shot;
        }
        XImage* image = XGetImage(display, window(), 0, 0,
                                  static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (image == nullptr) {
            return shot;
        }
        shot.width = attributes.width;
        shot.height = attributes.height;
        shot.rgb.resize(static_cast<size_t>(shot.width) * shot.height);
        for (int y = 0; y < shot.height; ++y) {
            for (int x = 0; x < shot.width; ++x) {
                shot.rgb[static_cast<size_t>(y) * shot.width + x] =
                    static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu;
            }
        }
        XDestroyImage(image);
        return shot;
    }

    void key(KeySym symbol, KeySym modifier = NoSymbol) {
        Display* display = server_.display();
        XSetInputFocus(display, window(), RevertToPointerRoot, CurrentTime);
        const KeyCode code = XKeysymToKeycode(display, symbol);
        const KeyCode held = modifier != NoSymbol ? XKeysymToKeycode(display, modifier) : 0;
        if (held != 0) {
            XTestFakeKeyEvent(display, held, True, CurrentTime);
        }
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        if (held != 0) {
            XTestFakeKeyEvent(display, held, False, CurrentTime);
        }
        XSync(display, False);
    }

    // What a window manager sends when the user closes the window.
    void close() {
        Display* display = server_.display();
        XEvent event;
        std::memset(&event, 0, sizeof event);
        event.xclient.type = ClientMessage;
        event.xclient.window = window();
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window(), False, NoEventMask, &event);
        XSync(display, False);
    }

    // Where the window is on the screen and how large.
    PixelBox geometry() {
        Display* display = server_.display();
        XWindowAttributes attributes;
        PixelBox box;
        if (XGetWindowAttributes(display, window(), &attributes) == 0) {
            return box;
        }
        Window child = 0;
        XTranslateCoordinates(display, window(), DefaultRootWindow(display), 0, 0, &box.x,
                              &box.y, &child);
        box.width = attributes.width;
        box.height = attributes.height;
        return box;
    }

    // Moved to the corner as well: XGetImage wants the window on the screen.
    void resize(int width, int height) {
        XMoveResizeWindow(server_.display(), window(), 0, 0, static_cast<unsigned>(width),
                          static_cast<unsigned>(height));
        XSync(server_.display(), False);
    }

    bool ended(Clock::duration timeout) {
        if (!status_) {
            status_ = wait_exit(pid_, timeout);
        }
        return status_.has_value();
    }
    int status() const { return status_.value_or(-1); }

private:
    static pid_t window_pid(Display* display, Window window, Atom pid_atom) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        pid_t pid = -1;
        if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type,
                               &format, &items, &after, &data) == Success &&
            data != nullptr) {
            if (items == 1 && format == 32) {
                pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
            }
            XFree(data);
        }
        return pid;
    }

    const Xvfb& server_;
    fs::path dir_;
    pid_t pid_ = -1;
    Window window_ = 0;
    std::optional<int> status_;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A parameterised test's name has a slash in it; the folder is one
        // level, so that removing it leaves nothing behind.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        dir_ = fs::temp_directory_path() / ("advert-window-" + std::to_string(getpid()) + "-" + name);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The headless screenshot at the start of frame k, as 0xRRGGBB, of the
    // show on the machine that the arguments (--speed ...) describe.
    std::vector<uint32_t> headless_frame(uint64_t frame,
                                         const std::vector<std::string>& machine = {}) {
        char at[32];
        std::snprintf(at, sizeof at, "%.9f", static_cast<double>(frame * kDotsPerFrame) /
                                                 kDotsPerSecond);
        const fs::path png = dir_ / "headless.png";
        std::vector<std::string> argv = {ADVERT_BINARY, "--screenshot", png.string(), "--at", at};
        argv.insert(argv.end(), machine.begin(), machine.end());
        const pid_t pid = spawn(argv, base_environment(), "/dev/null",
                                (dir_ / "headless-err").string());
        const std::optional<int> status = wait_exit(pid, 60s);
        if (status != 0) {
            throw std::runtime_error("the headless screenshot failed: " +
                                     slurp(dir_ / "headless-err"));
        }
        const test::IndexedPng shot = test::read_indexed_png(png.string());
        if (shot.width != 320 || shot.height != 200) {
            throw std::runtime_error("the headless screenshot is not 320 x 200");
        }
        std::vector<uint32_t> rgb(shot.pixels.size());
        for (size_t k = 0; k < rgb.size(); ++k) {
            const png_color& colour = shot.palette.at(shot.pixels[k]);
            rgb[k] = (uint32_t{colour.red} << 16) | (uint32_t{colour.green} << 8) | colour.blue;
        }
        return rgb;
    }

    fs::path dir_;
};

// The capture scaled back to 320 × 200: each screen pixel read at its
// centre inside the picture's rectangle.
std::vector<uint32_t> scale_back(const Capture& shot, int x, int y, int width, int height) {
    std::vector<uint32_t> screen(320 * 200);
    for (int row = 0; row < 200; ++row) {
        for (int column = 0; column < 320; ++column) {
            const int px = x + ((2 * column + 1) * width) / 640;
            const int py = y + ((2 * row + 1) * height) / 400;
            screen[static_cast<size_t>(row) * 320 + column] = shot.at(px, py);
        }
    }
    return screen;
}

// Pixels of the screen unlike the expected one; with `lit_only`, only
// where the expected one is not black.
size_t differences(const std::vector<uint32_t>& screen, const std::vector<uint32_t>& expected,
                   bool lit_only = false) {
    size_t count = 0;
    for (size_t k = 0; k < screen.size(); ++k) {
        count += screen[k] != expected[k] && (!lit_only || expected[k] != 0) ? 1 : 0;
    }
    return count;
}

// Outside the picture the window is black.
size_t lit_outside(const Capture& shot, int x, int y, int width, int height) {
    size_t count = 0;
    for (int row = 0; row < shot.height; ++row) {
        for (int column = 0; column < shot.width; ++column) {
            const bool inside =
                column >= x && column < x + width && row >= y && row < y + height;
            count += !inside && shot.at(column, row) != 0 ? 1 : 0;
        }
    }
    return count;
}

struct Seen {
    Capture shot;
    size_t wrong = 0;        // picture pixels unlike the expected screen
    size_t lit_outside = 0;  // pixels that are not black around the picture
};

// Which of the expected screen's pixels a picture must show.
enum class Match {
    exactly,   // all of them, and black around the picture
    lit_ones,  // those that are not black: a moving show has reached that
               // state (what the show has drawn stays; the fireworks draw
               // only onto black and the flash turns only black red)
};

// Captures the window until it has the window's size and shows the
// expected screen in the picture's place (or the time is up, or the
// program ends), and says what the last capture of that size showed.
// `meanwhile` runs between captures.
Seen await_picture(Advert& advert, const std::vector<uint32_t>& expected, const PixelBox& window,
                   const PixelBox& picture, const std::function<void()>& meanwhile = {},
                   Clock::duration timeout = 60s, Match match = Match::exactly) {
    Seen seen;
    seen.wrong = expected.size();
    const Clock::time_point until = Clock::now() + timeout;
    while (Clock::now() < until && !advert.ended(0ms)) {
        if (meanwhile) {
            meanwhile();
        }
        Capture shot = advert.capture();
        if (shot.width > 0 && shot.width == window.width && shot.height == window.height) {
            seen.wrong = differences(
                scale_back(shot, picture.x, picture.y, picture.width, picture.height), expected,
                match == Match::lit_ones);
            seen.lit_outside = match == Match::lit_ones
                                   ? 0
                                   : lit_outside(shot, picture.x, picture.y, picture.width,
                                                 picture.height);
            seen.shot = std::move(shot);
            if (seen.wrong == 0 && seen.lit_outside == 0) {
                break;
            }
        } else if (seen.shot.width == 0) {
            seen.shot = std::move(shot);
        }
        std::this_thread::sleep_for(50ms);
    }
    return seen;
}

enum class Ending { close, sigint, sigterm };

struct HeldFrameCase {
    const char* test_name;
    const char* name;
    uint64_t frame;                 // where the clock is held
    std::vector<std::string> args;
    int resize_width, resize_height;  // 0: as it opens
    int window_width, window_height;
    int x, y, width, height;        // where the picture must be
    Ending ending;
    std::vector<std::string> environment = {};
    std::vector<std::string> machine = {};  // for the headless screenshot too
};

// Holds the clock at a frame, waits until the window shows exactly the
// headless screenshot of that moment, then ends the show and times it.
void check_held_frame(const HeldFrameCase& c, const std::vector<uint32_t>& expected,
                      const Xvfb& server, const fs::path& dir) {
    std::vector<std::string> environment = c.environment;
    environment.push_back("ADVERT_WINDOW_HOLD_FRAME=" + std::to_string(c.frame));
    std::vector<std::string> args = c.args;
    args.insert(args.end(), c.machine.begin(), c.machine.end());
    Advert advert(server, dir, args, environment);
    advert.window();
    if (c.resize_width != 0) {
        advert.resize(c.resize_width, c.resize_height);
    }
    const Seen seen = await_picture(advert, expected, {0, 0, c.window_width, c.window_height},
                                    {c.x, c.y, c.width, c.height});
    ASSERT_FALSE(advert.ended(0ms)) << c.name << ": ended early; stderr: " << advert.err();
    EXPECT_EQ(seen.shot.width, c.window_width) << c.name;
    EXPECT_EQ(seen.shot.height, c.window_height) << c.name;
    ASSERT_EQ(seen.wrong, 0u) << c.name << ": pixels unlike the headless screenshot of frame "
                              << c.frame;
    EXPECT_EQ(seen.lit_outside, 0u) << c.name << ": letterbox";

    const Clock::time_point asked = Clock::now();
    switch (c.ending) {
        case Ending::close:
            advert.close();
            break;
        case Ending::sigint:
            kill(advert.pid(), SIGINT);
            break;
        case Ending::sigterm:
            kill(advert.pid(), SIGTERM);
            break;
    }
    ASSERT_TRUE(advert.ended(60s)) << c.name << ": still running a minute after the request";
    const auto took = Clock::now() - asked;
    EXPECT_EQ(advert.status(), 0) << c.name << "; stderr: " << advert.err();
    std::printf("%s: ended %.1f ms after the request\n", c.name,
                std::chrono::duration<double, std::milli>(took).count());
    EXPECT_LE(took, kEndBound) << c.name << ": "
                               << std::chrono::duration<double, std::milli>(took).count()
                               << " ms from the request to the end";
    EXPECT_EQ(advert.err(), "") << c.name;
}

// Frame 42 is in the zoom (0.60 s), 175 in the reveal (2.50 s), 701 in the
// fireworks (10.0 s). On the slowest machine (--speed 100) frame 300
// (4.28 s) is in the zoom, and the rest up to the fireworks is 14 s of
// virtual time.
const HeldFrameCase kHeldFrames[] = {
    {"ZoomClosed", "zoom, closed", 42, {}, 0, 0, 960, 720, 0, 0, 960, 720, Ending::close},
    {"RevealClosed", "reveal, closed", 175, {}, 0, 0, 960, 720, 0, 0, 960, 720, Ending::close},
    {"FireworksClosed", "fireworks, closed", 701, {}, 0, 0, 960, 720, 0, 0, 960, 720, Ending::close},
    {"SquarePixelsSigint", "reveal with square pixels, SIGINT", 175, {"--square-pixels"}, 0, 0, 960, 600, 0, 0, 960,
     600, Ending::sigint},
    {"LetterboxedSigterm", "zoom, resized wide and letterboxed, SIGTERM", 42, {"--scale", "2"}, 1000, 600, 1000, 600,
     100, 0, 800, 600, Ending::sigterm},
    // The way of drawing for a graphics processor (here OpenGL in software):
    // textures, a prescaled render target, vsync.
    {"RendererRevealClosed", "reveal through the renderer, closed", 175, {}, 0, 0, 960, 720, 0,
     0, 960, 720, Ending::close, {"ADVERT_WINDOW_PRESENT=renderer"}},
    {"RendererLetterboxedSigint", "zoom through the renderer, letterboxed, SIGINT", 42,
     {"--scale", "2"}, 1000, 600, 1000, 600, 100, 0, 800, 600, Ending::sigint,
     {"ADVERT_WINDOW_PRESENT=renderer"}},
    {"SlowMachineZoomClosed", "zoom on the slowest machine, closed", 300, {}, 0, 0, 960, 720, 0,
     0, 960, 720, Ending::close, {}, {"--speed", "100"}},
};

class HeldFrame : public WindowTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(HeldFrame, ShowsTheHeadlessPictureAndEndsAtOnce) {
    const HeldFrameCase& c = kHeldFrames[GetParam()];
    const std::vector<uint32_t> expected = headless_frame(c.frame, c.machine);
    Xvfb server;
    check_held_frame(c, expected, server, dir_);
}

std::string held_frame_name(const ::testing::TestParamInfo<size_t>& info) {
    return kHeldFrames[info.param].test_name;
}

INSTANTIATE_TEST_SUITE_P(Phases, HeldFrame, ::testing::Range<size_t>(0, std::size(kHeldFrames)),
                         held_frame_name);

// Moments of the show that a window reaches and keeps (frame 21, 0.30 s,
// is in the zoom): from frame 105
// (1.50 s) the logo stands whole, from frame 234 (3.34 s) the seven lines
// too (the fireworks have begun, and draw only onto black).
constexpr uint64_t kLogoStands = 105;
constexpr uint64_t kLinesStand = 234;
constexpr uint64_t kFireworksFrame = 701;
constexpr uint64_t kZoom = 21;  // 0.30 s
constexpr PixelBox kOpenWindow{0, 0, 960, 720};

double seconds_of(long long dots) {
    return static_cast<double>(dots) / kDotsPerSecond;
}

TEST_F(WindowTest, EndingWhileThePictureMovesEndsAtOnce) {
    // Unheld, in real time: at once (the DOS prompt, before the mode
    // switch), once the logo stands (the reveal) and once the lines stand
    // (the fireworks); closed, or by a signal while the clock is paced.
    const struct {
        std::optional<uint64_t> reached;  // the moment the window shows first
        Ending ending;
        const char* name;
    } cases[] = {
        {std::nullopt, Ending::close, "closed at once"},
        {kLogoStands, Ending::close, "closed once the logo stands"},
        {kLogoStands, Ending::sigterm, "SIGTERM once the logo stands"},
        {kLinesStand, Ending::sigint, "SIGINT once the lines stand"},
    };
    for (const auto& c : cases) {
        Xvfb server;
        Advert advert(server, dir_, {});
        advert.window();
        if (c.reached) {
            const Seen seen = await_picture(advert, headless_frame(*c.reached), kOpenWindow,
                                            kOpenWindow, {}, 60s, Match::lit_ones);
            ASSERT_EQ(seen.wrong, 0u) << c.name << ": the window never showed frame "
                                      << *c.reached << "; stderr: " << advert.err();
        }
        ASSERT_FALSE(advert.ended(0ms)) << c.name;
        const Clock::time_point asked = Clock::now();
        if (c.ending == Ending::close) {
            advert.close();
        } else {
            kill(advert.pid(), c.ending == Ending::sigint ? SIGINT : SIGTERM);
        }
        ASSERT_TRUE(advert.ended(60s)) << c.name;
        const auto took = Clock::now() - asked;
        EXPECT_EQ(advert.status(), 0) << c.name;
        std::printf("%s in real time: ended %.1f ms after the request, the show at %.2f s\n",
                    c.name, std::chrono::duration<double, std::milli>(took).count(),
                    seconds_of(advert.figure("show_ended_dots")));
        EXPECT_LE(took, kEndBound) << c.name << ": "
                                   << std::chrono::duration<double, std::milli>(took).count()
                                   << " ms from the request to the end";
        EXPECT_EQ(advert.figure("keys_given"), 0) << c.name;
    }
}

TEST_F(WindowTest, AKeyInTheFireworksEndsTheShow) {
    // A character key and an extended key (00h, then its scan code), once
    // the window shows the fireworks at the frame where the clock is held.
    const KeySym keys[] = {XK_x, XK_F5};
    const std::vector<uint32_t> fireworks = headless_frame(kFireworksFrame);
    for (KeySym key : keys) {
        Xvfb server;
        Advert advert(server, dir_, {},
                      {"ADVERT_WINDOW_HOLD_FRAME=" + std::to_string(kFireworksFrame)});
        advert.window();
        const Seen seen = await_picture(advert, fireworks, kOpenWindow, kOpenWindow);
        ASSERT_EQ(seen.wrong, 0u) << XKeysymToString(key) << ": no fireworks in the window";
        advert.key(key);
        ASSERT_TRUE(advert.ended(60s)) << XKeysymToString(key) << " did not end the show";
        EXPECT_EQ(advert.status(), 0) << XKeysymToString(key) << "; stderr: " << advert.err();
        EXPECT_EQ(advert.figure("keys_given"), 1) << XKeysymToString(key);
    }
}

TEST_F(WindowTest, AKeyDuringTheZoomWaitsForTheFireworks) {
    // The key comes while the window shows the zoom (the clock held there
    // until it comes); only the fireworks read it, after the reveal,
    // which ends 3.31 s into the show.
    Xvfb server;
    Advert advert(server, dir_, {}, {"ADVERT_WINDOW_HOLD_FRAME=" + std::to_string(kZoom)});
    advert.window();
    const Seen seen = await_picture(advert, headless_frame(kZoom), kOpenWindow, kOpenWindow);
    ASSERT_EQ(seen.wrong, 0u) << "the window never showed the zoom";
    advert.key(XK_space);
    ASSERT_TRUE(advert.ended(60s)) << "the buffered key did not end the fireworks";
    EXPECT_EQ(advert.status(), 0);
    EXPECT_EQ(advert.figure("keys_given"), 1);
    const double ended = seconds_of(advert.figure("show_ended_dots"));
    EXPECT_GE(ended, 3.31) << "the key was read before the fireworks";
    EXPECT_LT(ended, 3.40) << "the fireworks did not read the waiting key at once";
}

// A window manager just large enough for full screen, played by the test on
// its own connection: it announces itself on the root window as window
// managers do (a window of its own named in _NET_SUPPORTING_WM_CHECK, the
// full-screen state in _NET_SUPPORTED), reads the requests that windows
// send it and, when it honours them, moves the window over the whole screen
// and back.
class WindowManager {
public:
    WindowManager(Display* display, bool honours) : display_(display), honours_(honours) {
        const Window root = DefaultRootWindow(display_);
        state_ = XInternAtom(display_, "_NET_WM_STATE", False);
        fullscreen_ = XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False);
        const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
        own_ = XCreateSimpleWindow(display_, root, 0, 0, 1, 1, 0, 0, 0);
        for (Window w : {root, own_}) {
            XChangeProperty(display_, w, check, XA_WINDOW, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&own_), 1);
        }
        const Atom supported[] = {state_, fullscreen_};
        XChangeProperty(display_, root, XInternAtom(display_, "_NET_SUPPORTED", False), XA_ATOM,
                        32, PropModeReplace, reinterpret_cast<const unsigned char*>(supported),
                        2);
        XSelectInput(display_, root, SubstructureNotifyMask);
        XSync(display_, False);
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Handles the requests that have come in about the window; returns the
    // last: 1 to add the full-screen state, 0 to remove it, 2 to toggle it.
    std::optional<long> serve(Window window) {
        std::optional<long> last;
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == ClientMessage && event.xclient.window == window &&
                event.xclient.message_type == state_ &&
                (static_cast<Atom>(event.xclient.data.l[1]) == fullscreen_ ||
                 static_cast<Atom>(event.xclient.data.l[2]) == fullscreen_)) {
                last = event.xclient.data.l[0];
                honour(window, *last);
            }
        }
        return last;
    }

    // The next request about the window, handled; nothing if none comes in
    // time.
    std::optional<long> next(Window window, Clock::duration timeout) {
        const Clock::time_point until = Clock::now() + timeout;
        while (Clock::now() < until) {
            if (const std::optional<long> request = serve(window)) {
                return request;
            }
            std::this_thread::sleep_for(5ms);
        }
        return std::nullopt;
    }

private:
    void honour(Window window, long request) {
        const bool on = request == 1 || (request == 2 && !full_);
        if (!honours_ || on == full_) {
            return;
        }
        if (on) {
            XWindowAttributes attributes;
            XGetWindowAttributes(display_, window, &attributes);
            before_ = {attributes.x, attributes.y, attributes.width, attributes.height};
            XMoveResizeWindow(display_, window, 0, 0,
                              static_cast<unsigned>(DisplayWidth(display_, 0)),
                              static_cast<unsigned>(DisplayHeight(display_, 0)));
        } else {
            XMoveResizeWindow(display_, window, before_.x, before_.y,
                              static_cast<unsigned>(before_.width),
                              static_cast<unsigned>(before_.height));
        }
        full_ = on;
        XSync(display_, False);
    }

    Display* display_;
    bool honours_;
    Window own_ = 0;
    Atom state_ = 0;
    Atom fullscreen_ = 0;
    bool full_ = false;
    PixelBox before_;
};

TEST_F(WindowTest, AltEnterTogglesFullScreenAndNeverReachesTheShow) {
    // In the zoom, the clock held there until a key comes: a key that
    // Alt+Enter gave the show would wait in its buffer while the show runs on
    // for three seconds to the fireworks, and the window counts every key it
    // hands on, so that only Enter alone may be counted.
    Xvfb server;
    Advert advert(server, dir_, {}, {"ADVERT_WINDOW_HOLD_FRAME=" + std::to_string(kZoom)});
    const Window window = advert.window();
    WindowManager requests(server.display(), true);
    const Seen seen = await_picture(advert, headless_frame(kZoom), kOpenWindow, kOpenWindow,
                                    [&] { requests.serve(window); });
    ASSERT_EQ(seen.wrong, 0u) << "no zoom in the window";
    advert.key(XK_Return, XK_Alt_L);
    EXPECT_EQ(requests.next(window, 20s), 1) << "no request to go full screen";
    advert.key(XK_Return, XK_Alt_L);
    EXPECT_EQ(requests.next(window, 20s), 0) << "no request to leave full screen";
    advert.key(XK_Return);  // Enter alone is a key like any other
    ASSERT_TRUE(advert.ended(60s));
    EXPECT_EQ(advert.status(), 0);
    EXPECT_EQ(advert.figure("keys_given"), 1) << "Alt+Enter reached the show";
}

enum class Manager { none, honours };

struct FullScreenCase {
    const char* test_name;
    std::vector<std::string> args;
    std::vector<std::string> environment;
    Manager manager;
    int alt_enters;
    PixelBox window;   // where the window must end up on the 1280 × 1024 screen
    PixelBox picture;  // where the picture must be in it
};

constexpr PixelBox kWholeScreen{0, 0, 1280, 1024};
constexpr PixelBox kCentredWindow{160, 152, 960, 720};
constexpr PixelBox kFullPicture{0, 32, 1280, 960};  // 4:3, letterboxed top and bottom
constexpr PixelBox kWindowPicture{0, 0, 960, 720};

const FullScreenCase kFullScreenCases[] = {
    // On a bare X server the window itself covers the screen.
    {"OptionWithoutWindowManager", {"--fullscreen"}, {}, Manager::none, 0, kWholeScreen,
     kFullPicture},
    {"SquarePixelsWithoutWindowManager", {"--fullscreen", "--square-pixels"}, {}, Manager::none,
     0, kWholeScreen, {0, 112, 1280, 800}},
    {"AltEnterWithoutWindowManager", {}, {}, Manager::none, 1, kWholeScreen, kFullPicture},
    {"AltEnterTwiceWithoutWindowManager", {}, {}, Manager::none, 2, kCentredWindow,
     kWindowPicture},
    {"OptionThenAltEnterWithoutWindowManager", {"--fullscreen"}, {}, Manager::none, 1,
     kCentredWindow, kWindowPicture},
    {"RendererAltEnterWithoutWindowManager", {}, {"ADVERT_WINDOW_PRESENT=renderer"},
     Manager::none, 1, kWholeScreen, kFullPicture},
    {"RendererAltEnterTwiceWithoutWindowManager", {}, {"ADVERT_WINDOW_PRESENT=renderer"},
     Manager::none, 2, kCentredWindow, kWindowPicture},
    // With one, the window manager does it when asked.
    {"AltEnterWithWindowManager", {}, {}, Manager::honours, 1, kWholeScreen, kFullPicture},
    {"AltEnterTwiceWithWindowManager", {}, {}, Manager::honours, 2, kCentredWindow,
     kWindowPicture},
};

// The largest box of the picture's shape that the window holds, centred.
PixelBox fitted(const PixelBox& window, const PixelBox& shape) {
    PixelBox box{0, 0, window.width, window.height};
    if (window.width * shape.height > window.height * shape.width) {
        box.width = window.height * shape.width / shape.height;
    } else {
        box.height = window.width * shape.height / shape.width;
    }
    box.x = (window.width - box.width) / 2;
    box.y = (window.height - box.height) / 2;
    return box;
}

class FullScreen : public WindowTest, public ::testing::WithParamInterface<size_t> {};

// Whatever the window's size on the screen, the whole picture is in it:
// going full screen and back never leaves it drawn for another size.
TEST_P(FullScreen, ThePictureFitsTheWindowAsShown) {
    const FullScreenCase& c = kFullScreenCases[GetParam()];
    constexpr uint64_t kFrame = 175;  // the reveal, all lines but one risen
    const std::vector<uint32_t> expected = headless_frame(kFrame);
    Xvfb server;
    std::optional<WindowManager> manager;
    if (c.manager == Manager::honours) {
        manager.emplace(server.display(), true);
    }
    std::vector<std::string> environment = c.environment;
    environment.push_back("ADVERT_WINDOW_HOLD_FRAME=" + std::to_string(kFrame));
    Advert advert(server, dir_, c.args, environment);
    const Window window = advert.window();
    const auto serve = [&] {
        if (manager) {
            manager->serve(window);
        }
    };
    // Each press once the one before has taken the window where it goes.
    // Without a window manager the window moves and then grows (or shrinks
    // and then moves back): two steps, so the first change of its geometry
    // is not yet where it goes. If it never gets there, what it shows is
    // checked all the same and the geometry is reported below.
    const auto settle = [&](const PixelBox& target) {
        const Clock::time_point until = Clock::now() + 60s;
        PixelBox now = advert.geometry();
        while (now != target && Clock::now() < until && !advert.ended(0ms)) {
            serve();
            std::this_thread::sleep_for(10ms);
            now = advert.geometry();
        }
        if (now != target) {
            std::printf("the window is %d x %d at (%d, %d), not where it goes\n", now.width,
                        now.height, now.x, now.y);
        }
    };
    bool full = std::find(c.args.begin(), c.args.end(), "--fullscreen") != c.args.end();
    settle(full ? kWholeScreen : kCentredWindow);
    for (int k = 0; k < c.alt_enters; ++k) {
        full = !full;
        advert.key(XK_Return, XK_Alt_L);
        settle(full ? kWholeScreen : kCentredWindow);
    }
    // The window as it is: the picture drawn for any other size shows up as
    // wrong pixels in it.
    const PixelBox shown = advert.geometry();
    const Seen as_shown = await_picture(advert, expected, shown, fitted(shown, c.picture), serve, 60s);
    EXPECT_EQ(as_shown.wrong, 0u) << "the window is " << shown
                                  << "; its picture is drawn for another size; stderr: "
                                  << advert.err();
    const Seen seen = await_picture(advert, expected, c.window, c.picture, serve, 60s);
    ASSERT_FALSE(advert.ended(0ms)) << "ended early; stderr: " << advert.err();
    EXPECT_EQ(advert.geometry(), c.window);
    EXPECT_EQ(seen.wrong, 0u) << "pixels unlike the headless screenshot in " << c.picture;
    EXPECT_EQ(seen.lit_outside, 0u) << "lit pixels around " << c.picture;
    advert.close();
    ASSERT_TRUE(advert.ended(60s));
    EXPECT_EQ(advert.status(), 0) << advert.err();
    EXPECT_EQ(advert.err(), "");
}

std::string full_screen_name(const ::testing::TestParamInfo<size_t>& info) {
    return kFullScreenCases[info.param].test_name;
}

INSTANTIATE_TEST_SUITE_P(Window, FullScreen,
                         ::testing::Range<size_t>(0, std::size(kFullScreenCases)),
                         full_screen_name);

TEST_F(WindowTest, TheShowsOwnStatusIsTheProgramsStatus) {
    // Too little memory for the board lines: the show ends itself during
    // the reveal with its message and status 1.
    Xvfb server;
    Advert advert(server, dir_, {"--memory", "21200"});
    ASSERT_TRUE(advert.ended(60s));
    EXPECT_EQ(advert.status(), 1);
    EXPECT_EQ(advert.out(), "Out of memory error #2\n");
}

TEST_F(WindowTest, WithoutADisplayOneLineNamesTheHeadlessOptions) {
    const struct {
        const char* name;
        std::vector<std::string> environment;
    } cases[] = {
        {"nothing set", {}},
        {"a display that nobody serves", {"DISPLAY=:9999"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> env = base_environment();
        env.insert(env.end(), c.environment.begin(), c.environment.end());
        const pid_t pid =
            spawn({ADVERT_BINARY}, env, (dir_ / "out").string(), (dir_ / "err").string());
        const std::optional<int> status = wait_exit(pid, 30s);
        ASSERT_TRUE(status.has_value()) << c.name;
        EXPECT_EQ(*status, 1) << c.name;
        const std::string err = slurp(dir_ / "err");
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name << ": " << err;
        EXPECT_EQ(err.rfind("advert: ", 0), 0u) << c.name << ": " << err;
        EXPECT_NE(err.find("--headless --key-at"), std::string::npos) << c.name << ": " << err;
        EXPECT_NE(err.find("--screenshot"), std::string::npos) << c.name << ": " << err;
        EXPECT_NE(err.find("--at"), std::string::npos) << c.name << ": " << err;
        EXPECT_EQ(slurp(dir_ / "out"), "") << c.name;
    }
    // The headless options need no display.
    const pid_t pid = spawn({ADVERT_BINARY, "--headless", "--key-at", "1"}, base_environment(),
                            (dir_ / "out").string(), (dir_ / "err").string());
    EXPECT_EQ(wait_exit(pid, 30s), 0);
}

// --key-at in the window: a key press at that virtual time, without anyone
// at the keyboard (a kiosk, a demonstration): the show ends then, and the
// virtual clock, which never runs ahead of the wall clock, is not there
// before 6 s have passed.
TEST_F(WindowTest, KeyAtEndsTheShowAtItsTime) {
    Xvfb server;
    const Clock::time_point started = Clock::now();
    Advert advert(server, dir_, {"--key-at", "6"});
    advert.window();
    ASSERT_TRUE(advert.ended(60s)) << "the key press of --key-at did not end the show";
    EXPECT_GE(Clock::now() - started, 6s) << "the virtual clock ran ahead of the wall clock";
    EXPECT_EQ(advert.status(), 0) << advert.err();
    EXPECT_EQ(advert.err(), "");
    const double ended = seconds_of(advert.figure("show_ended_dots"));
    EXPECT_GE(ended, 6.0) << "ended before its key press";
    EXPECT_LT(ended, 6.05) << "the key press at 6 s did not end the fireworks";
    EXPECT_EQ(advert.figure("keys_given"), 0);
}

}  // namespace
