/*
 * Runs a polled animation that gives one rocket a turn on each pass, round robin, until DOS
 * reports a waiting key. A rocket's own counters decide what its turn does: wait for launch, rise,
 * draw the burst, erase it, then launch again. The turns and update_flash share the flash level: a
 * burst sets it to full, and update_flash writes it to DAC entry 0 and lowers it step by step.
 */
#include "effects/fireworks.h"

#include "platform/platform.h"
#include "vga/display.h"
#include "vga/framebuffer.h"

namespace advert {

namespace {

constexpr uint8_t kRocketColour = 15;
constexpr int16_t kLaunchRow = 200;
constexpr int16_t kRiseReload = 3;
constexpr int16_t kBurstReload = 6;
constexpr int16_t kFlashStep = 8;
constexpr int16_t kFlashFullRed = 40;
constexpr int16_t kFlashSpacing = 10;

// floor(K × r / 32767) + offset for a fresh draw r, the product in 32 bits.
int16_t random_value(int16_t k, int16_t offset) {
    const int32_t r = platform::rt_rand();
    // A draw of 0 gives the offset and only 32767 gives k + offset, so 220 and 50 yield 50 to 270.
    return static_cast<int16_t>(static_cast<int32_t>(k) * r / 32767 + offset);
}

void rise_move(int16_t i, Rocket& rocket) {
    // Row 200 lies just below the screen's last row, 199, so the first move has no earlier pixel
    // to erase.
    if (rocket.y < kLaunchRow) {
        replace_pixel(rocket.x, rocket.y, 0, kRocketColour);
    }
    --rocket.y;
    --rocket.rise_left;
    replace_pixel(rocket.x, rocket.y, kRocketColour, 0);
    if (rocket.rise_left == 0) {
        replace_pixel(rocket.x, rocket.y, 0, kRocketColour);
        burst_rocket(i);
    }
}

// Draws (or erases) step s of every particle and moves each one on.
void burst_step(Rocket& rocket, bool erase) {
    const int16_t s = rocket.step;
    // The erase pass starts again from the burst point with the same base colour, so it recomputes
    // the very places and colours that the drawing pass used.
    const uint8_t colour = static_cast<uint8_t>(rocket.colour + static_cast<uint8_t>(s));
    for (int16_t p = 0; p < kParticles; ++p) {
        Particle& particle = rocket.particles[p];
        if (erase) {
            replace_pixel(particle.x, particle.y, 0, colour);
        } else {
            replace_pixel(particle.x, particle.y, colour, 0);
        }
        particle.x = static_cast<int16_t>(particle.x + particle_dx[p][s]);
        particle.y = static_cast<int16_t>(particle.y + particle_dy[p][s]);
    }
    ++rocket.step;
}

}  // namespace

Rocket rockets[kRockets];

// The fading and step fields keep old values here; rise_left is at least 50, so burst_rocket
// resets both before rocket_turn reads them.
void launch_rocket(int16_t i) {
    Rocket& rocket = rockets[i];
    rocket.x = random_value(220, 50);
    rocket.y = kLaunchRow;
    rocket.launch_delay = random_value(5000, 1);
    rocket.rise_tick = kRiseReload;
    rocket.burst_tick = kBurstReload;
    rocket.rise_left = random_value(100, 50);
}

// Starts the erase pass as well as a burst. It picks a new colour each time, so rocket_turn puts
// the old one back before erasing.
void burst_rocket(int16_t i) {
    Rocket& rocket = rockets[i];
    for (int16_t p = 0; p < kParticles; ++p) {
        rocket.particles[p].x = rocket.x;
        rocket.particles[p].y = rocket.y;
    }
    rocket.fading = 0;
    int16_t k = random_value(kBurstColours, 0);
    if (k >= kBurstColours) {
        k = kBurstColours - 1;  // the draw 32767 lands one past the table
    }
    rocket.colour = static_cast<uint8_t>(burst_colours[k]);
    rocket.step = 0;
}

void rocket_turn(int16_t i, int16_t* flash_level) {
    Rocket& rocket = rockets[i];
    if (rocket.launch_delay > 0) {
        --rocket.launch_delay;
    } else if (rocket.rise_left > 0) {
        // A reload of 3 makes the rocket move on every fourth of its turns.
        if (rocket.rise_tick > 0) {
            --rocket.rise_tick;
        } else {
            rocket.rise_tick = kRiseReload;
            rise_move(i, rocket);
        }
    } else if (rocket.fading == 0) {
        if (rocket.burst_tick > 0) {
            --rocket.burst_tick;
        } else {
            rocket.burst_tick = kBurstReload;
            if (rocket.step < kBurstSteps) {
                if (rocket.step == kFlashStep) {
                    *flash_level = kFlashFullRed;
                }
                burst_step(rocket, false);
            } else {
                const uint8_t kept = rocket.colour;
                burst_rocket(i);
                rocket.fading = 1;
                rocket.colour = kept;
            }
        }
    } else if (rocket.step < kBurstSteps) {
        // Erasing ignores burst_tick: one step a turn, against one in seven turns while drawing.
        burst_step(rocket, true);
    } else {
        launch_rocket(i);
    }
}

void update_flash(int16_t* flash_level, int16_t* flash_wait) {
    // The retrace status is read only when the wait is over and a level is pending.
    if (*flash_wait != 0) {
        --*flash_wait;
    } else if (*flash_level > 0 && in_retrace() != 0) {
        *flash_wait = kFlashSpacing;
        set_dac_colour(0, static_cast<uint16_t>(*flash_level), 0, 0);
        --*flash_level;
    }
}

void run_fireworks() {
    int16_t flash_level = 0;
    int16_t flash_wait = kFlashSpacing;
    // A rocket still all zeros would skip its launch and rise and burst at 0, 0.
    for (int16_t i = 0; i < kRockets; ++i) {
        launch_rocket(i);
    }
    int16_t i = 0;
    while (platform::dos_input_status() == 0) {
        rocket_turn(i, &flash_level);
        i = static_cast<int16_t>((i + 1) % kRockets);
        update_flash(&flash_level, &flash_wait);
    }
    (void)platform::dos_read_char();
}

}  // namespace advert
