/*
 * Measures the show's pace by boiling each picture down to a small record and comparing the
 * records once the run is over. add() keeps two hashes, two drawn flags, the background's red and
 * the rocket pixels, never the picture itself. figures() then looks for the first rocket pixel,
 * takes the frame before it as the finished picture, and times the logo, the board lines, the
 * rockets and the flash from there. Times are differences of frame indices, so frames must be
 * added in order, one for each VGA refresh.
 */
#include "pace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pace {

namespace {

constexpr double kFramesPerSecond = 25175000.0 / (800.0 * 449.0);
constexpr int kLogoRows = 67;                    // rows 0-66
constexpr int kBoardTop = 75, kBoardEnd = 187;   // rows 75-186
// Never drawn on by anything: its colour is colour 0's, the background.
constexpr int kBackgroundX = 2, kBackgroundY = 195;

// Hashes rows first to end - 1. Equal hashes stand for equal pictures, which lets figures() find
// the finished logo and lines without keeping pixels.
uint64_t hash_rows(const uint8_t* rgb, int first, int end) {
    uint64_t h = 1469598103934665603ull;
    for (size_t k = static_cast<size_t>(first) * kWidth * 3; k < static_cast<size_t>(end) * kWidth * 3;
         ++k) {
        h = (h ^ rgb[k]) * 1099511628211ull;
    }
    return h;
}

// Compares with the same frame's background pixel, not with black, so a change of the background
// colour alone does not count as drawing.
bool drawn(const uint8_t* rgb, int first, int end, const uint8_t* background) {
    for (int y = first; y < end; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* p = rgb + 3 * (y * kWidth + x);
            if (p[0] != background[0] || p[1] != background[1] || p[2] != background[2]) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

void Meter::add(const uint8_t* rgb) {
    Frame f;
    const uint8_t* background = rgb + 3 * (kBackgroundY * kWidth + kBackgroundX);
    f.logo_hash = hash_rows(rgb, 0, kLogoRows);
    f.board_hash = hash_rows(rgb, kBoardTop, kBoardEnd);
    f.logo_drawn = drawn(rgb, 0, kLogoRows, background);
    f.board_drawn = drawn(rgb, kBoardTop, kBoardEnd, background);
    // Stays 0 unless the background is pure red, so a background with any green or blue never
    // counts as flash.
    f.background_red = background[1] == 0 && background[2] == 0 ? background[0] : 0;
    for (int k = 0; k < kWidth * kHeight; ++k) {
        const uint8_t* p = rgb + 3 * k;
        if (p[0] == rocket_[0] && p[1] == rocket_[1] && p[2] == rocket_[2]) {
            // The largest index is 320 × 200 - 1 = 63999, which fits 16 bits.
            f.white.push_back(static_cast<uint16_t>(k));
        }
    }
    frames_.push_back(std::move(f));
}

Figures Meter::figures() const {
    Figures out;
    const size_t n = frames_.size();
    // Gives n when no frame passes, so a search that starts from n also ends at n and the
    // differences below cannot go negative.
    auto first = [&](size_t from, auto&& test) {
        for (size_t k = from; k < n; ++k) {
            if (test(frames_[k])) {
                return k;
            }
        }
        return n;
    };
    // The first rocket ends the reveal's pictures; the frame before it
    // holds the whole logo and all seven lines.
    const size_t rocket = first(0, [](const Frame& f) { return !f.white.empty(); });
    // Without a frame before the first rocket there is no finished picture to compare with, and
    // all figures stay zero.
    if (rocket == 0 || rocket >= n) {
        std::fprintf(stderr, "pace: %zu frames, no rocket seen (first at %zu)\n", n, rocket);
        return out;
    }
    const Frame& complete = frames_[rocket - 1];
    // Once drawn, the logo and the lines stay: a start is a frame from
    // which three in a row are drawn (DOSBox's capture holds the odd frame
    // of garbage).
    auto lasting = [&](bool Frame::*drawn) {
        for (size_t k = 0; k + 2 < n; ++k) {
            if (frames_[k].*drawn && frames_[k + 1].*drawn && frames_[k + 2].*drawn) {
                return k;
            }
        }
        return n;
    };
    const size_t logo_start = lasting(&Frame::logo_drawn);
    const size_t logo_end =
        first(logo_start, [&](const Frame& f) { return f.logo_hash == complete.logo_hash; });
    const size_t board_start = lasting(&Frame::board_drawn);
    const size_t board_end =
        first(board_start, [&](const Frame& f) { return f.board_hash == complete.board_hash; });
    out.zoom = static_cast<double>(logo_end - logo_start) / kFramesPerSecond;
    out.rise = static_cast<double>(board_end - board_start) / kFramesPerSecond;

    // Rockets: white pixels followed up their column. A rocket is hidden
    // where it crosses a picture, so a track may skip frames.
    struct Track {
        int x;
        int y_first, y_last;
        size_t f_first, f_last;
    };
    std::vector<Track> open;
    std::vector<Track> done;
    for (size_t k = board_end; k < n; ++k) {
        for (uint16_t at : frames_[k].white) {
            const int x = at % kWidth;
            const int y = at / kWidth;
            auto track = std::find_if(open.begin(), open.end(), [&](const Track& t) {
                const int climbed = t.y_last - y;
                return t.x == x && climbed >= 0 &&
                       climbed <= 2 + 12 * static_cast<int>(k - t.f_last);
            });
            if (track != open.end()) {
                track->y_last = y;
                track->f_last = k;
            } else {
                open.push_back(Track{x, y, y, k, k});
            }
        }
        for (auto t = open.begin(); t != open.end();) {
            // After about two seconds unseen (140 frames) a track is closed, so that a later
            // rocket in the same column is not joined to it.
            if (k - t->f_last > 140) {
                done.push_back(*t);
                t = open.erase(t);
            } else {
                ++t;
            }
        }
    }
    done.insert(done.end(), open.begin(), open.end());
    std::vector<double> speeds;
    for (const Track& t : done) {
        // Short tracks are dropped, and two different frames are needed to divide by. A climb of
        // 60 px over 30 frames gives about 140 px/s.
        if (t.y_first - t.y_last >= 30 && t.f_last > t.f_first) {
            speeds.push_back(static_cast<double>(t.y_first - t.y_last) * kFramesPerSecond /
                             static_cast<double>(t.f_last - t.f_first));
        }
    }
    if (!speeds.empty()) {
        std::sort(speeds.begin(), speeds.end());
        out.rocket_speed = speeds[speeds.size() / 2];
        out.rockets = static_cast<int>(speeds.size());
    }

    // The flash over the given length of fireworks.
    const size_t end = std::min(n, board_end + static_cast<size_t>(fireworks_seconds_ * kFramesPerSecond));
    int restarts = 0;
    int red = 0;
    for (size_t k = board_end; k < end; ++k) {
        // Each rise from one frame to the next counts: reds of 40, 20, 0, 40 give one restart and
        // a red share of 3/4. The first frame has no predecessor within the fireworks and is left
        // out.
        if (k > board_end && frames_[k].background_red > frames_[k - 1].background_red) {
            ++restarts;
        }
        red += frames_[k].background_red >= 8 ? 1 : 0;  // level 2: (2 << 2) | (2 >> 4)
    }
    out.fireworks = static_cast<double>(end - board_end) / kFramesPerSecond;
    // With no fireworks frames the length is zero, and the rates keep their zeros.
    if (end > board_end) {
        out.flash_restarts = restarts / out.fireworks;
        out.red_share = static_cast<double>(red) / static_cast<double>(end - board_end);
    }
    return out;
}

}  // namespace pace
