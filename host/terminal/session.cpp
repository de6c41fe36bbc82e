#include "host/terminal/private/session.h"

#include <algorithm>
#include <cstring>

#include "emu/dac_colour.h"
#include "emu/vga_timing.h"
#include "host/terminal/private/cells.h"
#include "host/terminal/private/sixel_frame.h"

namespace host::term {

namespace {

// The key that ends the show on a hang-up or a signal.
constexpr uint8_t kEndingKey = 0x1B;
// Behind by more than this, the clock is put back in step rather than
// hurried: nothing in the show needs the lost time back.
constexpr std::chrono::milliseconds kMaxLag{250};
// How long the show waits at a time for a key it reads.
constexpr std::chrono::milliseconds kKeyPoll{10};
// What a slow line may save up: one cell with its cursor move and colours
// must fit, whatever the speed.
constexpr double kLeastCredit = 64;
// A sixel picture goes in pieces of up to a quarter second's bytes, so
// that no second carries more than 1.25 seconds' worth.
constexpr double kSixelSaved = 0.25;

Clock::duration frame_time(uint64_t frame) {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds(static_cast<int64_t>(emu::frame_start_ns(frame))));
}

const Clock::duration kFramePeriod = frame_time(1);

bool same_picture(const emu::Screen& a, const emu::Screen& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels &&
           std::memcmp(a.palette, b.palette, sizeof a.palette) == 0;
}

}  // namespace

double bytes_per_frame(uint64_t baud) {
    return static_cast<double>(baud) / 10.0 * static_cast<double>(emu::kDotsPerFrame) /
           static_cast<double>(emu::kDotsPerSecond);
}

Session::Session(Line& line, SessionConfig config)
    : line_(line), config_(std::move(config)), encoder_(config_.colours, config_.utf8) {
    encoder_.set_origin(config_.layout.row, config_.layout.column);
    picture_place_ = "\x1b[" + std::to_string(config_.layout.row + 1) + ";" +
                     std::to_string(config_.layout.column + 1) + "H";
    if (config_.layout.row == 0 && config_.layout.column == 0) {
        picture_place_ = "\x1b[H";
    }
}

bool Session::send(std::string_view bytes) {
    if (gone_) {
        return false;
    }
    if (bytes.empty()) {
        return true;
    }
    if (!line_.send(bytes)) {
        gone_ = true;
        return false;
    }
    stats_.bytes += bytes.size();
    return true;
}

bool Session::take(emu::Machine& machine, const Input& input) {
    std::string keys = filter_.feed(input.bytes);
    if (input.bytes.empty()) {
        keys += filter_.flush();
    }
    for (const char key : keys) {
        machine.press_key(machine.now(), static_cast<uint8_t>(key));
    }
    if (input.hung_up) {
        input_ended_ = true;
    }
    if (input.signalled) {
        signalled_ = true;
    }
    return gone_ || input_ended_ || signalled_;
}

bool Session::end_now(emu::Machine& machine) {
    if (!ending_) {
        ending_ = true;
        machine.press_key(machine.now(), kEndingKey);
    }
    return false;  // no more pacing: the rest runs at full speed
}

std::string Session::sixel_piece(emu::Machine& machine) {
    if (image_rest_.empty()) {
        emu::Screen screen = machine.screen();
        if (last_image_ && same_picture(*last_image_, screen)) {
            return std::string();
        }
        // The picture of this moment, once the one before has gone.
        image_rest_ = picture_place_ +
                      sixel_image(screen, config_.layout.picture_width, config_.layout.picture_height);
        last_image_ = std::move(screen);
        ++stats_.pictures;
    }
    size_t piece = image_rest_.size();
    if (config_.baud != 0) {
        piece = std::min(piece, static_cast<size_t>(std::max(0.0, credit_)));
    }
    if (piece == 0) {
        ++stats_.frames_held;
        return std::string();
    }
    std::string out = image_rest_.substr(0, piece);
    image_rest_.erase(0, piece);
    return out;
}

std::string Session::draw(emu::Machine& machine) {
    if (config_.picture == Picture::sixel) {
        return sixel_piece(machine);
    }
    const TermGrid cells = quantize(render_cells(machine), config_.colours);
    const size_t budget =
        config_.baud != 0 ? static_cast<size_t>(std::max(0.0, credit_)) : SIZE_MAX;
    return encoder_.update(cells, emu::dac_rgb(machine.dac()[0]), budget);
}

std::string Session::closing() {
    std::string out;
    if (config_.picture == Picture::cells) {
        out = encoder_.finish();
    } else {
        // ST ends the picture in flight (a lone one is nothing).
        if (!image_rest_.empty() || line_.queued() > 0) {
            out = "\x1b\\";
        }
        out += "\x1b[0m\x1b[?25h\x1b[2J\x1b[H\x1b[?1049l";
    }
    // The end does not wait behind what the line has not taken: the reset
    // goes next (an ESC ends any sequence cut short).
    image_rest_.clear();
    line_.drop_queued();
    return out;
}

bool Session::at_frame(emu::Machine& machine, uint64_t frame) {
    if (ending_) {
        return false;
    }
    if (frame == 0 && !config_.keys_before.empty()) {
        Input typed;
        typed.bytes = config_.keys_before;
        take(machine, typed);
    }
    // Wait for the frame's moment, taking keys as they come.
    Clock::time_point due = start_ + frame_time(frame);
    for (;;) {
        const Input input = line_.wait(due);
        if (take(machine, input)) {
            return end_now(machine);
        }
        if (line_.now() >= due) {
            break;
        }
    }
    ++stats_.frames;
    const Clock::time_point now = line_.now();
    if (now - due > kMaxLag) {
        start_ += now - due;
        due = now;
    }
    if (config_.baud != 0) {
        const double per_frame = bytes_per_frame(config_.baud);
        double most = std::max(per_frame, kLeastCredit);
        if (config_.picture == Picture::sixel) {
            most = std::max(most, static_cast<double>(config_.baud) / 10.0 * kSixelSaved);
        }
        credit_ = std::min(credit_ + per_frame, most);
    }
    if (now - due > kFramePeriod) {
        ++stats_.frames_late;  // dropped: the next frame is nearly due
        return true;
    }
    if (line_.queued() > 0) {
        ++stats_.frames_busy;  // dropped: the line has not taken the one before
        return true;
    }
    const Clock::time_point encode_start = Clock::now();
    const std::string bytes = draw(machine);
    if (config_.time_encoding) {
        stats_.encode_ns.push_back(static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - encode_start)
                .count()));
    }
    if (!bytes.empty()) {
        ++stats_.frames_sent;
        credit_ -= static_cast<double>(bytes.size());
        if (!send(bytes)) {
            return end_now(machine);
        }
    }
    if (on_frame) {
        on_frame(machine, frame, bytes);
    }
    return true;
}

void Session::wait_for_key(emu::Machine& machine) {
    while (!ending_) {
        const Input input = line_.wait(line_.now() + kKeyPoll);
        const size_t before = machine.keys_buffered();
        if (take(machine, input)) {
            end_now(machine);
            return;
        }
        if (machine.keys_buffered() > before) {
            return;
        }
    }
}

int Session::run(const show_pc::Settings& settings) {
    std::string opening;
    if (config_.picture == Picture::cells) {
        opening = encoder_.start();
    } else {
        opening = "\x1b[?1049h\x1b[0m\x1b[?25l\x1b[2J\x1b[H";
    }
    send(opening);
    show_pc::Hooks hooks;
    hooks.print = show_pc::quiet();
    hooks.frame = [this](emu::Machine& m, uint64_t frame) { return at_frame(m, frame); };
    hooks.key_wait = [this](emu::Machine& m) { wait_for_key(m); };
    start_ = line_.now();
    credit_ = 0;
    show_pc::Outcome outcome;
    try {
        outcome = show_pc::run_show(settings, hooks);
    } catch (...) {
        send(closing());
        line_.flush(line_.now() + kResetTime);
        throw;
    }
    // What the show printed (its messages) is left on the cleared screen,
    // as DOS leaves it, each line ended CR LF.
    std::string ending = closing();
    for (const char c : outcome.printed) {
        if (c == '\n') {
            ending += '\r';
        }
        ending += c;
    }
    send(ending);
    line_.flush(line_.now() + kResetTime);
    return outcome.status;
}

}  // namespace host::term
