// The show's pace read from its pictures, one 320 × 200 RGB frame at a
// time at the VGA's 70.086 frames a second, the same way for the native
// program's frames and for DOSBox's video capture.
#ifndef ADVERT_BENCH_CLOCK_PACE_H
#define ADVERT_BENCH_CLOCK_PACE_H

#include <cstdint>
#include <vector>

namespace pace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

struct Figures {
    double zoom = 0;              // s, first logo pixel to the whole logo
    double rise = 0;              // s, first board-line pixel to all seven lines
    double rocket_speed = 0;      // px/s, the median over rockets seen rising 30 px or more
    int rockets = 0;              // how many rockets that median is over
    double flash_restarts = 0;    // flash starts (the background turning redder) a second
    double red_share = 0;         // fireworks frames with a red background (level 2 or more)
    double fireworks = 0;         // s of fireworks measured
};

class Meter {
public:
    // fireworks_seconds: how much of the fireworks the flash figures cover;
    // rocket: the rockets' colour (colour 15 of the display palette).
    Meter(double fireworks_seconds, const uint8_t rocket[3])
        : fireworks_seconds_(fireworks_seconds), rocket_{rocket[0], rocket[1], rocket[2]} {}
    void add(const uint8_t* rgb);  // kWidth × kHeight × 3 bytes
    Figures figures() const;

private:
    struct Frame {
        uint64_t logo_hash;
        uint64_t board_hash;
        bool logo_drawn;
        bool board_drawn;
        uint8_t background_red;
        std::vector<uint16_t> white;  // y × kWidth + x of each rocket pixel
    };
    std::vector<Frame> frames_;
    double fireworks_seconds_;
    uint8_t rocket_[3];
};

}  // namespace pace

#endif
