// What DOS delivers for a key pressed in the window: one character, or 00h
// followed by the PC scan code for an extended key.
#ifndef ADVERT_HOST_WINDOW_DOS_KEYS_H
#define ADVERT_HOST_WINDOW_DOS_KEYS_H

#include <SDL_keyboard.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace host {

struct DosKey {
    uint8_t first = 0;   // the character, or 00h for an extended key
    int second = -1;     // the scan code after 00h; -1 for a plain character

    bool operator==(const DosKey&) const = default;
};

// What a key-down event delivers by itself. Keys that type text with no
// Ctrl or Alt held (letters, digits, punctuation, the space bar, the
// keypad's digits with Num Lock on) deliver nothing here: their character
// comes with the text event that follows, as the keyboard layout makes it.
// A modifier alone delivers nothing.
std::optional<DosKey> dos_key_for_keydown(SDL_Keycode key, uint16_t modifiers);

// The character of a text event (UTF-8), in code page 437; nothing for
// text that has no character there or holds more than one.
std::optional<DosKey> dos_key_for_text(std::string_view utf8);

// Alt+Enter, which belongs to the window (full screen on and off).
bool is_fullscreen_toggle(SDL_Keycode key, uint16_t modifiers);

}  // namespace host

#endif
