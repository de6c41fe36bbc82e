// The fireworks: ten rockets rise, burst into fading trails and the
// background flashes red, until a key is pressed.
#ifndef ADVERT_EFFECTS_FIREWORKS_H
#define ADVERT_EFFECTS_FIREWORKS_H

#include <stdint.h>

namespace advert {

constexpr int16_t kRockets = 10;
constexpr int16_t kParticles = 10;
constexpr int16_t kBurstSteps = 16;
constexpr int16_t kBurstColours = 6;

struct Particle {
    int16_t x;
    int16_t y;
};

struct Rocket {
    int16_t x;
    int16_t y;
    int16_t launch_delay;
    int16_t rise_tick;
    int16_t burst_tick;
    int16_t rise_left;
    int16_t step;
    int16_t fading;
    uint8_t colour;
    Particle particles[kParticles];
};

extern Rocket rockets[kRockets];

extern const int16_t particle_dx[kParticles][kBurstSteps];
extern const int16_t particle_dy[kParticles][kBurstSteps];
extern const int16_t burst_colours[kBurstColours];

void launch_rocket(int16_t i);
void burst_rocket(int16_t i);

// One turn of rocket i. flash_level is the pending red level of the
// background flash, which a burst reaching its middle step sets.
void rocket_turn(int16_t i, int16_t* flash_level);

// The background flash at the end of a pass.
void update_flash(int16_t* flash_level, int16_t* flash_wait);

void run_fireworks();

}  // namespace advert

#endif
