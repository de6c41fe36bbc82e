// The show played to a caller's line: the one run loop with a frame hook
// that takes the caller's keys, waits for the frame's moment on the wall
// clock and sends what changed, within the line's bytes a second.
#ifndef ADVERT_HOST_TERMINAL_SESSION_H
#define ADVERT_HOST_TERMINAL_SESSION_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emu/machine.h"
#include "host/terminal/private/encoder.h"
#include "host/terminal/private/layout.h"
#include "host/terminal/private/line.h"
#include "show_pc/run_show.h"

namespace host::term {

enum class Picture { cells, sixel };

struct SessionConfig {
    Picture picture = Picture::cells;
    Colours colours = Colours::ansi16;
    bool utf8 = false;
    // Where the show stands on the terminal (the sixel picture's size).
    Layout layout;
    // The line's speed in bits a second, ten bits a byte; 0: no limit.
    uint64_t baud = 0;
    // Keys that came before the show (while the terminal was asked).
    std::string keys_before;
    // Time each frame's encoding (for the benchmark).
    bool time_encoding = false;
};

struct SessionStats {
    uint64_t frames = 0;          // frame moments reached while playing
    uint64_t frames_sent = 0;     // frames that sent something
    uint64_t frames_late = 0;     // frames reached more than a frame late, not drawn
    uint64_t frames_held = 0;     // sixel frames that sent nothing of the picture in flight:
                                  // the line's budget was spent
    uint64_t frames_busy = 0;     // frames not drawn: the line had not taken the one before
    uint64_t pictures = 0;        // sixel pictures begun
    uint64_t bytes = 0;           // all bytes sent, the start and the end among them
    std::vector<uint32_t> encode_ns;  // per frame drawn, when timed
};

// The bytes a frame may take at a line speed: a frame period's worth.
double bytes_per_frame(uint64_t baud);

// How long the terminal's reset is offered to a line that does not take
// it, before the door ends regardless.
inline constexpr std::chrono::milliseconds kResetTime{1000};

class Session {
public:
    Session(Line& line, SessionConfig config);

    // Plays the show to its end and puts the terminal back (while the line
    // is up). Returns the show's status; throws std::runtime_error when the
    // show fails on the machine.
    int run(const show_pc::Settings& settings);

    // Called after each frame drawn with what went out for it.
    std::function<void(const emu::Machine&, uint64_t frame, std::string_view sent)> on_frame;

    const SessionStats& stats() const { return stats_; }
    // A write failed: nothing more went, the terminal was not put back.
    bool line_failed() const { return gone_; }
    // The input ended (the caller hung up, or nothing more can be read).
    bool input_ended() const { return input_ended_; }
    bool signalled() const { return signalled_; }

private:
    bool at_frame(emu::Machine& machine, uint64_t frame);
    void wait_for_key(emu::Machine& machine);
    // Takes what came in; true when the show is to end.
    bool take(emu::Machine& machine, const Input& input);
    bool end_now(emu::Machine& machine);
    bool send(std::string_view bytes);
    std::string draw(emu::Machine& machine);
    std::string sixel_piece(emu::Machine& machine);
    // What ends the show on the terminal: the picture in flight closed,
    // attributes reset, the cursor shown, the screen cleared.
    std::string closing();

    Line& line_;
    SessionConfig config_;
    CellEncoder encoder_;
    AnswerFilter filter_;
    SessionStats stats_;
    Clock::time_point start_;
    double credit_ = 0;
    bool ending_ = false;
    bool gone_ = false;
    bool input_ended_ = false;
    bool signalled_ = false;
    std::optional<emu::Screen> last_image_;
    std::string picture_place_;  // the cursor move before a sixel picture
    std::string image_rest_;  // what is still to go of the sixel picture in flight
};

}  // namespace host::term

#endif
