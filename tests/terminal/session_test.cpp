// The show played over a line whose clock the test holds: what a terminal
// shows at a frame is the rendition of that frame; keys, hang-ups and
// failed writes end it; a slow line gets no more than its bytes a second.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "emu/dac_colour.h"
#include "emu/vga_timing.h"
#include "host/terminal/private/cells.h"
#include "tests/terminal/fake_line.h"
#include "host/terminal/private/layout.h"
#include "host/terminal/private/session.h"
#include "host/terminal/private/sixel_frame.h"
#include "vterm_screen.h"

namespace {

using host::term::Colours;
using host::term::FakeLine;
using host::term::Session;
using host::term::SessionConfig;
using std::chrono::milliseconds;

// The time is given as seconds from the start of the line's clock and truncated to the clock's own
// tick. Only the time and the bytes are set here; the hang-up case further down fills the third
// field itself.
FakeLine::Arrival key_at(double seconds, std::string bytes = "x") {
    return {std::chrono::duration_cast<host::term::Clock::duration>(
                std::chrono::duration<double>(seconds)),
            std::move(bytes)};
}

// The ratio is about 70.086 frames a second, rounded to the nearest frame: 1.0 s is frame 70 and
// 3.4 s is 238.29, so frame 238. Tests compare frame numbers with these results by equality, so a
// moment must come from this function and not from a rounded 70.
uint64_t frame_at(double seconds) {
    return static_cast<uint64_t>(std::llround(seconds * 25175000.0 / 359200.0));
}

// The moments the README's pictures show: the zoom, a line half risen,
// the seven lines, bursts over the flash.
const double kMoments[] = {0.38, 2.535, 3.4, 38.8};

// One way of sending the picture: the colours the session may use and whether text goes out as
// UTF-8. The name only labels failures.
struct Model {
    const char* name;
    Colours colours;
    bool utf8;
};
// The centring test picks entries 0 and 3 by position, so a new model belongs at the end unless
// those indices are changed too.
const Model kModels[] = {{"ansi", Colours::ansi16, false},
                         {"ansi with SyncTERM's palette", Colours::ansi_palette, false},
                         {"utf8 in 256 colours", Colours::xterm256, true},
                         {"utf8 in 24-bit colour", Colours::truecolour, true}};

// The session's bytes go through a terminal emulator, and at four chosen frames each cell it shows
// is compared with a rendition made directly from the machine's state at that frame. This covers
// the incremental updates as well, because the emulator has seen nothing but the byte stream.
TEST(TerminalSession, TheTerminalShowsTheRenditionOfEachFrame) {
    for (const Model& model : kModels) {
        // The key has to come after the last moment, 38.8 s, because it ends the run; an earlier
        // one would leave moments unchecked.
        FakeLine line({key_at(39.5)});
        SessionConfig config;
        config.colours = model.colours;
        config.utf8 = model.utf8;
        Session session(line, config);
        // The emulator has to be told the same encoding as the session, or bytes above 127 would
        // be read as other characters.
        test::VtermScreen terminal(!model.utf8);
        std::map<uint64_t, double> checks;
        for (double at : kMoments) {
            checks[frame_at(at)] = at;
        }
        // How much of the line's output the emulator has already been given. It keeps its screen
        // between checks, so feeding a byte twice would replay old cursor moves and text over the
        // new picture.
        size_t fed = 0;
        int checked = 0;
        session.on_frame = [&](const emu::Machine& machine, uint64_t frame, std::string_view) {
            const auto check = checks.find(frame);
            if (check == checks.end()) {
                return;
            }
            // This takes in everything sent since the last check, not just this frame's bytes. It
            // counts on the frame's own output being in sent() by the time the callback runs.
            terminal.feed(std::string_view(line.sent()).substr(fed));
            fed = line.sent().size();
            const host::term::TermGrid expected =
                host::term::quantize(host::term::render_cells(machine), model.colours);
            int wrong = 0;
            for (int row = 0; row < host::term::kRows; ++row) {
                for (int column = 0; column < host::term::kColumns; ++column) {
                    const host::term::TermCell want = expected[static_cast<size_t>(row) * 80 + column];
                    host::term::TermCell seen = terminal.term_cell(row, column, model.colours);
                    // The foreground of a space cannot be seen, so the session need not send a
                    // colour change for it. Taking over the wanted value keeps such cells from
                    // counting as wrong; code and background are still compared.
                    if (want.code == ' ') {
                        seen.foreground = want.foreground;
                    }
                    wrong += seen != want ? 1 : 0;
                }
            }
            EXPECT_EQ(wrong, 0) << model.name << " at " << check->second << " s";
            if (model.colours == Colours::ansi_palette) {
                char colour[32];
                // The colour is packed as 0xRRGGBB, so red needs no mask. A value of 0xA80000
                // gives "4;0;rgb:a8/00/00", the body of the sequence that sets palette entry 0;
                // that is 16 characters, well within the buffer.
                const uint32_t rgb = emu::dac_rgb(machine.dac()[0]);
                std::snprintf(colour, sizeof colour, "4;0;rgb:%02x/%02x/%02x", rgb >> 16,
                              (rgb >> 8) & 0xFF, rgb & 0xFF);
                EXPECT_EQ(terminal.last_palette(), colour) << model.name << " at " << check->second;
            }
            ++checked;
        };
        EXPECT_EQ(session.run(show_pc::Settings{}), 0) << model.name;
        // Without this count the test would pass even if the callback never met a chosen frame. It
        // also needs the four moments to fall on four different frames, since the map would merge
        // equal ones.
        EXPECT_EQ(checked, 4) << model.name;
        // The bytes that put the terminal back are sent after the last check, so they must be fed
        // before the cursor is looked at.
        terminal.feed(std::string_view(line.sent()).substr(fed));
        EXPECT_TRUE(terminal.cursor_visible()) << model.name;
    }
}

TEST(TerminalSession, InALargerTerminalThe80By25CellsAreCentred) {
    for (const Model& model : {kModels[0], kModels[3]}) {
        FakeLine line({key_at(6)});
        SessionConfig config;
        config.colours = model.colours;
        config.utf8 = model.utf8;
        // The terminal has 30 rows and 96 columns, which leaves 5 rows and 16 columns over. The
        // picture therefore starts at row 2, with the odd spare row below it, and at column 8.
        config.layout = host::term::cells_layout({30, 96, 0, 0, 0, 0});
        Session session(line, config);
        test::VtermScreen terminal(!model.utf8, 30, 96);
        int wrong = 0;
        int lit = 0;
        session.on_frame = [&](const emu::Machine& machine, uint64_t frame, std::string_view) {
            if (frame != frame_at(3.4)) {
                return;
            }
            // The whole stream is fed at once because this is the only frame looked at. Nothing is
            // fed afterwards, so the emulator still shows this frame when the run is over.
            terminal.feed(line.sent());
            const host::term::TermGrid expected =
                host::term::quantize(host::term::render_cells(machine), model.colours);
            const host::term::TermCell blank = host::term::blank_cell(model.colours);
            for (int row = 0; row < 30; ++row) {
                for (int column = 0; column < 96; ++column) {
                    // Turns a terminal position into a place in the 80 by 25 grid. Row 0 becomes
                    // -2 and is outside, where a blank cell is wanted; row 12 becomes 10, the
                    // first of the seven lines.
                    const int r = row - 2;
                    const int c = column - 8;
                    const bool inside = r >= 0 && r < host::term::kRows && c >= 0 && c < host::term::kColumns;
                    const host::term::TermCell want =
                        inside ? expected[static_cast<size_t>(r) * 80 + static_cast<size_t>(c)] : blank;
                    host::term::TermCell seen = terminal.term_cell(row, column, model.colours);
                    if (want.code == ' ') {
                        seen.foreground = want.foreground;
                    }
                    wrong += seen != want ? 1 : 0;
                    // Counts the cells of the picture that are not blank. If the frame were never
                    // reached, wrong would stay 0, and it is this count that would make the test
                    // fail.
                    lit += inside && want != blank ? 1 : 0;
                }
            }
        };
        session.run(show_pc::Settings{});
        EXPECT_EQ(wrong, 0) << model.name;
        EXPECT_GT(lit, 200) << model.name;  // the logo and the lines were there to be placed
        EXPECT_EQ(terminal.row_text(12), std::string(27 + 8, ' ') + "Harbor Lights       (012)") << model.name;
    }
}

// The default configuration is read here as 16 colours without UTF-8, so both the emulator and the
// cell lookup have to agree with those defaults.
TEST(TerminalSession, AllSevenLinesAreTextOnceRisenAndTheFlashIsRed) {
    const char* const lines[] = {
        "Harbor Lights       (012)", "Velvet Static       (034)", "Night Owl Station   (056)",
        "Paper Lanterns      (078)", "Lunar Outpost       (091)", "Amber Meadow        (013)",
        "Iron Orchard        (035)"};
    FakeLine line({key_at(40)});
    Session session(line, SessionConfig{});
    test::VtermScreen terminal(true);
    size_t fed = 0;
    int red_frames = 0;
    int fireworks_frames = 0;
    session.on_frame = [&](const emu::Machine&, uint64_t frame, std::string_view) {
        // Fed at every frame, even those not sampled, so that the emulator is up to date whenever
        // one is.
        terminal.feed(std::string_view(line.sent()).substr(fed));
        fed = line.sent().size();
        if (frame == frame_at(3.4)) {
            // The seven lines stand on every second row, from row 10 for k = 0 to row 22 for k =
            // 6, each starting at column 27.
            for (int k = 0; k < 7; ++k) {
                EXPECT_EQ(terminal.row_text(10 + 2 * k), std::string(27, ' ') + lines[k]) << k;
            }
        }
        // Every seventh frame gives about ten samples a second, from 4 s until the key at 40 s.
        if (frame > frame_at(4) && frame % 7 == 0) {
            ++fireworks_frames;
            // A cell far from the logo and the lines shows the background.
            const host::term::TermCell corner = terminal.term_cell(24, 0, Colours::ansi16);
            // Background 1 is red in the ANSI order of colours.
            red_frames += corner.background == 1 ? 1 : 0;
        }
    };
    EXPECT_EQ(session.run(show_pc::Settings{}), 0);
    // The two bounds together say that the background flashes: red in more than a quarter of the
    // samples, yet not in all of them, as a background stuck on red would be.
    EXPECT_GT(red_frames, fireworks_frames / 4);
    EXPECT_LT(red_frames, fireworks_frames);
}

TEST(TerminalSession, EveryEndPutsTheTerminalBack) {
    // Each case ends the run in its own way. The three that must restore the terminal pass -1 for
    // break_after; the failed write has no arrivals, so only the broken line can end it.
    struct Case {
        const char* name;
        std::deque<FakeLine::Arrival> arrivals;
        long long break_after;
        double ends_by;     // virtual seconds of frames at most
        bool restored;      // the ending sequences reached the terminal
    };
    const Case cases[] = {
        {"a key in the fireworks", {key_at(6)}, -1, 6.1, true},
        {"a key during the zoom waits for the fireworks", {key_at(0.2)}, -1, 3.6, true},
        {"hang-up", {{milliseconds(2500), "", true}}, -1, 2.6, true},
        {"a failed write", {}, 20000, 60, false},
    };
    for (const Case& c : cases) {
        FakeLine line(c.arrivals);
        line.break_after(c.break_after);
        Session session(line, SessionConfig{});
        uint64_t last_frame = 0;
        session.on_frame = [&](const emu::Machine&, uint64_t frame, std::string_view) {
            last_frame = frame;
        };
        // A hang-up or a failed write is an ordinary end for the session, so run returns 0 here
        // too; line_failed() is what tells a failed write apart.
        EXPECT_EQ(session.run(show_pc::Settings{}), 0) << c.name;
        EXPECT_LE(last_frame, frame_at(c.ends_by)) << c.name;
        test::VtermScreen terminal(true);
        terminal.feed(line.sent());
        EXPECT_EQ(terminal.cursor_visible(), c.restored) << c.name;
        // Show the cursor, clear the screen, move home. These must be the very last bytes, since
        // any output after them would be left on the cleared screen.
        const std::string ending = "\x1b[?25h\x1b[2J\x1b[H";
        EXPECT_EQ(line.sent().ends_with(ending), c.restored) << c.name;
        EXPECT_EQ(session.line_failed(), !c.restored) << c.name;
    }
}

TEST(TerminalSession, WhatTheShowPrintsIsLeftOnTheClearedScreen) {
    // No key is queued: with an EGA adapter the show prints its message and ends by itself.
    FakeLine line;
    Session session(line, SessionConfig{});
    show_pc::Settings ega;
    ega.machine.adapter = emu::Adapter::ega;
    EXPECT_EQ(session.run(ega), 0);
    // The message has to follow the clear and the cursor move; sent before them, it would be
    // wiped.
    EXPECT_TRUE(line.sent().ends_with(
        "\x1b[?25h\x1b[2J\x1b[HSorry, you need a VGA monitor to view the screen.\r\n"))
        << line.sent();
}

TEST(TerminalSession, ALateAnswerOfTheTerminalIsNoKey) {
    // The first arrival has the form of a terminal's answer to a device attributes query. Taken
    // for a key it would end the run near frame 350; only the plain key at 7 s, about frame 491,
    // may do so, hence the limit of frame 484.
    FakeLine line({key_at(5, "\x1b[?62;4c"), key_at(7)});
    Session session(line, SessionConfig{});
    uint64_t last_frame = 0;
    session.on_frame = [&](const emu::Machine&, uint64_t frame, std::string_view) { last_frame = frame; };
    session.run(show_pc::Settings{});
    EXPECT_GT(last_frame, frame_at(6.9));
}

TEST(TerminalSession, ASlowLineGetsItsBytesASecondAndTheFireworksStillMove) {
    struct Case {
        uint64_t baud;
        double least_updates_a_second;
    };
    for (const Case& c : {Case{115200, 10}, Case{9600, 2}, Case{2400, 0}}) {
        FakeLine line({key_at(30)});
        SessionConfig config;
        config.baud = c.baud;
        Session session(line, config);
        const double per_frame = host::term::bytes_per_frame(c.baud);
        // What may be saved up is one frame's share, but never less than 64 bytes. At 9600 baud,
        // with ten bits to a byte, a frame's share is about 13.7 bytes, so 64 applies; at 115200
        // it is about 164 and applies itself.
        const double saved = std::max(per_frame, 64.0);
        std::vector<size_t> sent;  // per frame
        session.on_frame = [&](const emu::Machine&, uint64_t frame, std::string_view bytes) {
            // Indexed by frame number, so frames that were not drawn stay at 0 and keep their
            // place in time. Frame numbers must rise, because a smaller one would cut off the end
            // of the vector.
            sent.resize(frame + 1);
            sent[frame] = bytes.size();
        };
        session.run(show_pc::Settings{});
        // Any run of frames: no more than its time's bytes and what could
        // be saved up before it, so nothing waits on the line.
        std::vector<double> total(sent.size() + 1, 0);
        for (size_t k = 0; k < sent.size(); ++k) {
            // Running totals: total[k + length] - total[k] is what was sent in the length frames
            // from k on, without adding them up for each start.
            total[k + 1] = total[k] + static_cast<double>(sent[k]);
            ASSERT_LE(static_cast<double>(sent[k]), saved) << c.baud << " frame " << k;
        }
        for (size_t length : {size_t{1}, size_t{10}, size_t{70}, size_t{700}}) {
            for (size_t k = 0; k + length <= sent.size(); ++k) {
                // At 9600 baud, 70 frames may carry about 70 * 13.7 + 64, or 1023 bytes. ASSERT
                // stops at the first run over the limit instead of reporting thousands that
                // overlap.
                ASSERT_LE(total[k + length] - total[k], static_cast<double>(length) * per_frame + saved)
                    << c.baud << " frames " << k << "+" << length;
            }
        }
        // During the fireworks (5 s to 29 s) the picture keeps changing.
        int updates = 0;
        // The test on sent.size() keeps the loop inside the vector if the run ended early; the
        // missing frames then count as no updates.
        for (size_t k = frame_at(5); k < frame_at(29) && k < sent.size(); ++k) {
            updates += sent[k] > 0 ? 1 : 0;
        }
        EXPECT_GE(updates / 24.0, c.least_updates_a_second) << c.baud;
    }
}

TEST(TerminalSession, FramesReachedLateAreDroppedAndALongStallIsPutBackInStep) {
    struct Case {
        milliseconds stall;
        uint64_t late_at_least;
        uint64_t late_at_most;
    };
    // A stall of 100 ms spans 7.009 frames, so 6 or 7 are dropped. One of 1000 ms spans about 70,
    // yet none may count as late: the session moves its schedule instead of skipping ahead.
    for (const Case& c : {Case{milliseconds(100), 6, 7}, Case{milliseconds(1000), 0, 0}}) {
        FakeLine line({key_at(8)});
        Session session(line, SessionConfig{});
        std::vector<uint64_t> drawn;
        session.on_frame = [&](const emu::Machine&, uint64_t frame, std::string_view) {
            drawn.push_back(frame);
            if (frame == 100) {
                line.pass(c.stall);  // as a write that blocked
            }
        };
        session.run(show_pc::Settings{});
        EXPECT_GE(session.stats().frames_late, c.late_at_least) << c.stall.count();
        EXPECT_LE(session.stats().frames_late, c.late_at_most) << c.stall.count();
        // Only the frames dropped are missing from those drawn.
        const auto after = std::find(drawn.begin(), drawn.end(), uint64_t{100});
        ASSERT_NE(after, drawn.end());
        // If frame 107 is drawn next after 100, then 101 to 106 are missing and frames_late must
        // be 6. The counter covers the whole run, so equality also means that nothing was dropped
        // elsewhere. The key at 8 s, about frame 561, leaves plenty of frames after 100 for
        // after[1] to exist.
        EXPECT_EQ(after[1] - 101, session.stats().frames_late) << c.stall.count();
    }
}

// The picture decoded by ImageMagick from the sixel image, as 8-bit RGB.
// It goes through PNG: ImageMagick 6.9.11 writes some of the colours its
// sixel reader read as black when it writes raw RGB straight away.
std::vector<uint32_t> decode_sixel(const std::string& image, size_t pixel_count) {
    // mkdtemp writes the folder's name over the X's, so this must be an array that can be changed,
    // not a pointer to a literal.
    char folder[] = "/tmp/advert-sixel-XXXXXX";
    EXPECT_NE(mkdtemp(folder), nullptr);
    const std::string six = std::string(folder) + "/frame.six";
    const std::string rgb = std::string(folder) + "/frame.rgb";
    // The stream is a temporary, destroyed at the end of the statement, so the file is written out
    // and closed before convert opens it.
    std::ofstream(six, std::ios::binary) << image;
    const std::string command = "convert " + six + " png:- | convert png:- -depth 8 rgb:" + rgb;
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(rgb, std::ios::binary);
    // The extra parentheses keep this from being parsed as the declaration of a function.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.size(), 3 * pixel_count);
    // With short output only whole pixels that were really read are converted; the caller compares
    // the size before it uses them.
    std::vector<uint32_t> pixels(std::min(pixel_count, bytes.size() / 3));
    for (size_t k = 0; k < pixels.size(); ++k) {
        // Where char is signed, a byte such as 0xFF would widen to a negative number and spill
        // into the other channels, so each goes through uint8_t first.
        pixels[k] = uint32_t{static_cast<uint8_t>(bytes[3 * k])} << 16 |
                    uint32_t{static_cast<uint8_t>(bytes[3 * k + 1])} << 8 |
                    static_cast<uint8_t>(bytes[3 * k + 2]);
    }
    // The files go first because rmdir removes only an empty folder.
    std::remove(six.c_str());
    std::remove(rgb.c_str());
    rmdir(folder);
    return pixels;
}

TEST(TerminalSixel, ADecoderReadsTheShowsPictureAtItsPlaceAndSize) {
    // The layout counts rows and columns from 0, while the cursor move counts from 1: a layout
    // starting {1, 9} is expected at "\x1b[2;10H".
    struct Case {
        double at;
        host::term::Layout layout;
        std::string place;  // the cursor move before the image
        int width;
        int height;
    };
    const Case cases[] = {
        {0.38, {}, "\x1b[H", 320, 200},
        {3.4, {}, "\x1b[H", 320, 200},
        {38.8, {}, "\x1b[H", 320, 200},
        // Scaled to a terminal, 4:3, each pixel the screen's under its centre.
        {3.4, {1, 9, 773, 580}, "\x1b[2;10H", 773, 580},
        {38.8, {0, 8, 512, 384}, "\x1b[1;9H", 512, 384},
    };
    for (const Case& c : cases) {
        FakeLine line({key_at(39)});
        SessionConfig config;
        config.picture = host::term::Picture::sixel;
        config.layout = c.layout;
        Session session(line, config);
        std::string latest;
        std::string image;
        emu::Screen screen;
        session.on_frame = [&](const emu::Machine& machine, uint64_t frame, std::string_view bytes) {
            // A frame may send nothing, and then the terminal still shows the last image sent, so
            // that one is kept for the comparison. This relies on a whole image arriving in a
            // single call, unlike on a line with a baud limit.
            if (!bytes.empty()) {
                latest = std::string(bytes);
            }
            if (frame == frame_at(c.at)) {
                screen = machine.screen();
                image = latest;
            }
        };
        session.run(show_pc::Settings{});
        // The index below uses 320 as the length of a screen row, so another width must stop the
        // test here.
        ASSERT_EQ(screen.width, 320);
        ASSERT_EQ(image.substr(0, c.place.size()), c.place) << c.at;
        const size_t count = static_cast<size_t>(c.width) * static_cast<size_t>(c.height);
        const std::vector<uint32_t> pixels = decode_sixel(image.substr(c.place.size()), count);
        ASSERT_EQ(pixels.size(), count) << c.at;
        // Sixel colours are whole percents: each channel within 255 / 200
        // of the DAC's 8-bit level, rounded.
        int wrong = 0;
        for (size_t k = 0; k < pixels.size(); ++k) {
            const size_t x = k % static_cast<size_t>(c.width);
            const size_t y = k / static_cast<size_t>(c.width);
            // Finds the screen pixel under the centre of an image pixel in whole numbers. The row
            // division has to truncate before the multiplication by 320. At 580 lines, y = 579
            // gives 1159 * 200 / 1160 = 199, the last screen row; at 200 lines the result is y
            // itself.
            const size_t from = (2 * y + 1) * 200 / (2 * static_cast<size_t>(c.height)) * 320 +
                                (2 * x + 1) * 320 / (2 * static_cast<size_t>(c.width));
            const uint32_t want = emu::dac_rgb(screen.palette[screen.pixels[from]]);
            for (int shift : {16, 8, 0}) {
                const int a = static_cast<int>((pixels[k] >> shift) & 0xFF);
                const int b = static_cast<int>((want >> shift) & 0xFF);
                if (std::abs(a - b) > 2) {
                    // Only the first three wrong pixels are printed, while all are counted. The
                    // break further down makes a pixel count once, even if several channels are
                    // off.
                    if (++wrong <= 3) {
                        ADD_FAILURE() << c.at << " s: pixel " << k << " is " << std::hex << pixels[k]
                                      << ", expected " << want;
                    }
                    break;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << c.at << " at " << c.width;
    }
}

// At these speeds an image can take many frames to send, so the test watches the byte count of
// each frame and the pictures completed, not the images.
TEST(TerminalSixel, APictureGoesInPiecesWithinTheLinesBytesASecond) {
    struct Case {
        uint64_t baud;
        uint64_t least_pictures;  // in 20 s
    };
    for (const Case& c : {Case{2400, 1}, Case{9600, 1}, Case{1000000, 20}}) {
        FakeLine line({key_at(20)});
        SessionConfig config;
        config.picture = host::term::Picture::sixel;
        config.baud = c.baud;
        Session session(line, config);
        std::vector<size_t> sent;  // per frame
        session.on_frame = [&](const emu::Machine&, uint64_t frame, std::string_view bytes) {
            sent.resize(frame + 1);
            sent[frame] = bytes.size();
        };
        session.run(show_pc::Settings{});
        // Every second (70 frames from any frame): at most 1.5 seconds' bytes.
        const size_t second = frame_at(1.0);
        size_t window = 0;
        size_t most = 0;
        // A sliding sum over the last 70 frames: at k = 70 the bytes of frame 70 come in and those
        // of frame 0 go out before the maximum is taken.
        for (size_t k = 0; k < sent.size(); ++k) {
            window += sent[k];
            if (k >= second) {
                window -= sent[k - second];
            }
            most = std::max(most, window);
        }
        // With ten bits to a byte, 2400 baud is 240 bytes a second, so the busiest second must lie
        // above 216 and not exceed 360. The lower bound shows that the session really uses the
        // line rather than staying under the limit by sending little.
        EXPECT_LE(static_cast<double>(most), 1.5 * static_cast<double>(c.baud) / 10.0) << c.baud;
        EXPECT_GT(static_cast<double>(most), 0.9 * static_cast<double>(c.baud) / 10.0) << c.baud;
        EXPECT_GE(session.stats().pictures, c.least_pictures) << c.baud;
        // The key came with a picture in flight on the slow lines: it is
        // closed (ST) before the terminal is put back.
        if (c.baud < 100000) {
            // ST must come first, or the terminal would go on reading the reset as part of the
            // sixel data. After it come plain attributes, the cursor, the clear and the return
            // from the alternate screen.
            EXPECT_NE(line.sent().find("\x1b\\\x1b[0m\x1b[?25h\x1b[2J\x1b[H\x1b[?1049l"),
                      std::string::npos)
                << c.baud;
        }
    }
}

TEST(TerminalSession, ALineThatTakesNothingHoldsNoFrameAndTheEndWaitsOnlyTheResetTime) {
    for (const host::term::Picture picture : {host::term::Picture::cells, host::term::Picture::sixel}) {
        const char* name = picture == host::term::Picture::cells ? "cells" : "sixel";
        FakeLine line({key_at(6)});
        SessionConfig config;
        config.picture = picture;
        Session session(line, config);
        uint64_t last_frame = 0;
        session.on_frame = [&](const emu::Machine&, uint64_t frame, std::string_view) {
            last_frame = frame;
            if (frame == frame_at(1)) {
                // From here on the line accepts nothing, while its clock and the queued key carry
                // on.
                line.stall();
            }
        };
        session.run(show_pc::Settings{});
        // Once the line stalled, the next frame that changed was held and
        // nothing more was drawn: every frame found it still on the line.
        EXPECT_LT(last_frame, frame_at(1.2)) << name;
        // About 350 frames pass between the stall at 1 s and the key at 6 s; more than 315 of them
        // must have been counted as busy.
        EXPECT_GT(session.stats().frames_busy, frame_at(4.5)) << name;
        // The key ended it on time; the frame that was held was dropped for
        // the reset, which was offered for the reset time only.
        const auto ended = line.now() - host::term::Clock::time_point();
        // The key at 6 s, 100 ms of margin, then the reset time: a session that waited for the
        // line to take the reset would go past this.
        EXPECT_LE(ended, std::chrono::milliseconds(6100) + host::term::kResetTime) << name;
        const std::string reset = picture == host::term::Picture::cells
                                      ? "\x1b[0m\x1b[?7h\x1b[?25h\x1b[2J\x1b[H"
                                      : "\x1b\\\x1b[0m\x1b[?25h\x1b[2J\x1b[H\x1b[?1049l";
        // Compared as a whole and not just by its end, so any byte of the dropped frame still
        // waiting before the reset would fail the test.
        EXPECT_EQ(line.held(), reset) << name;
    }
}

}  // namespace
