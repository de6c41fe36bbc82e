/*
 * Maps SDL key events to DOS keys through constant tables and a few rules, with no state between
 * calls. The work is split in two: the key-down function answers for keys whose meaning depends on
 * the key and its modifiers, and the text function converts typed characters to code page 437. An
 * empty result from the first leaves the character to the text event. The window's event loop
 * ignores text after a key-down that delivered a key or had Ctrl or Alt held, so one press is not
 * delivered twice.
 */
#include "host/window/private/dos_keys.h"

#include <array>

#include "text/cp437.h"

namespace host {

namespace {

DosKey character(uint8_t c) { return DosKey{c, -1}; }
DosKey extended(uint8_t scan) { return DosKey{0x00, scan}; }

// The PC scan code of each letter key, a to z (for Alt+letter).
constexpr std::array<uint8_t, 26> kLetterScan = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// The scan codes of one extended key alone and with Shift, Ctrl or Alt
// (0 where the BIOS delivers nothing).
struct ExtendedKey {
    SDL_Keycode key;
    uint8_t plain, shift, ctrl, alt;
};

constexpr ExtendedKey kFunctionKeys[] = {
    {SDLK_F1, 0x3B, 0x54, 0x5E, 0x68},  {SDLK_F2, 0x3C, 0x55, 0x5F, 0x69},
    {SDLK_F3, 0x3D, 0x56, 0x60, 0x6A},  {SDLK_F4, 0x3E, 0x57, 0x61, 0x6B},
    {SDLK_F5, 0x3F, 0x58, 0x62, 0x6C},  {SDLK_F6, 0x40, 0x59, 0x63, 0x6D},
    {SDLK_F7, 0x41, 0x5A, 0x64, 0x6E},  {SDLK_F8, 0x42, 0x5B, 0x65, 0x6F},
    {SDLK_F9, 0x43, 0x5C, 0x66, 0x70},  {SDLK_F10, 0x44, 0x5D, 0x67, 0x71},
    {SDLK_F11, 0x85, 0x87, 0x89, 0x8B}, {SDLK_F12, 0x86, 0x88, 0x8A, 0x8C},
};

// The cursor block; Shift does not change these keys.
constexpr ExtendedKey kCursorKeys[] = {
    {SDLK_HOME, 0x47, 0x47, 0x77, 0x97},     {SDLK_UP, 0x48, 0x48, 0x8D, 0x98},
    {SDLK_PAGEUP, 0x49, 0x49, 0x84, 0x99},   {SDLK_LEFT, 0x4B, 0x4B, 0x73, 0x9B},
    {SDLK_RIGHT, 0x4D, 0x4D, 0x74, 0x9D},    {SDLK_END, 0x4F, 0x4F, 0x75, 0x9F},
    {SDLK_DOWN, 0x50, 0x50, 0x91, 0xA0},     {SDLK_PAGEDOWN, 0x51, 0x51, 0x76, 0xA1},
    {SDLK_INSERT, 0x52, 0x52, 0x92, 0xA2},   {SDLK_DELETE, 0x53, 0x53, 0x93, 0xA3},
};

// The keypad without Num Lock: the cursor block again.
struct KeypadKey {
    // Compared with the key of the event; a key that is not listed here keeps its own code.
    SDL_Keycode key;
    SDL_Keycode acts_as;
};
constexpr KeypadKey kKeypadKeys[] = {
    {SDLK_KP_7, SDLK_HOME}, {SDLK_KP_8, SDLK_UP},       {SDLK_KP_9, SDLK_PAGEUP},
    {SDLK_KP_4, SDLK_LEFT}, {SDLK_KP_6, SDLK_RIGHT},    {SDLK_KP_1, SDLK_END},
    {SDLK_KP_2, SDLK_DOWN}, {SDLK_KP_3, SDLK_PAGEDOWN}, {SDLK_KP_0, SDLK_INSERT},
    {SDLK_KP_PERIOD, SDLK_DELETE},
};

// Alt with a key of the main block that is not a letter.
struct AltKey {
    SDL_Keycode key;
    uint8_t scan;
};
constexpr AltKey kAltKeys[] = {
    {SDLK_1, 0x78},         {SDLK_2, 0x79},      {SDLK_3, 0x7A},          {SDLK_4, 0x7B},
    {SDLK_5, 0x7C},         {SDLK_6, 0x7D},      {SDLK_7, 0x7E},          {SDLK_8, 0x7F},
    {SDLK_9, 0x80},         {SDLK_0, 0x81},      {SDLK_MINUS, 0x82},      {SDLK_EQUALS, 0x83},
    {SDLK_LEFTBRACKET, 0x1A}, {SDLK_RIGHTBRACKET, 0x1B}, {SDLK_SEMICOLON, 0x27},
    {SDLK_QUOTE, 0x28},     {SDLK_BACKQUOTE, 0x29}, {SDLK_BACKSLASH, 0x2B}, {SDLK_COMMA, 0x33},
    {SDLK_PERIOD, 0x34},    {SDLK_SLASH, 0x35},
};

// Ctrl with a key of the main block that is not a letter.
struct CtrlKey {
    SDL_Keycode key;
    // A whole DosKey rather than a byte, because Ctrl+2 delivers the extended pair 00h 03h while
    // the other entries deliver one control character.
    DosKey delivers;
};
constexpr CtrlKey kCtrlKeys[] = {
    {SDLK_LEFTBRACKET, {0x1B, -1}}, {SDLK_BACKSLASH, {0x1C, -1}},
    {SDLK_RIGHTBRACKET, {0x1D, -1}}, {SDLK_6, {0x1E, -1}},
    {SDLK_MINUS, {0x1F, -1}},       {SDLK_2, {0x00, 0x03}},
};

bool is_modifier(SDL_Keycode key) {
    switch (key) {
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
        case SDLK_LCTRL:
        case SDLK_RCTRL:
        case SDLK_LALT:
        case SDLK_RALT:
        case SDLK_LGUI:
        case SDLK_RGUI:
        case SDLK_MODE:
        case SDLK_CAPSLOCK:
        case SDLK_NUMLOCKCLEAR:
        case SDLK_SCROLLLOCK:
            return true;
        default:
            return false;
    }
}

std::optional<DosKey> from_table(const ExtendedKey& entry, bool shift, bool ctrl, bool alt) {
    // One modifier decides when several are held: Alt wins over Ctrl, and Ctrl over Shift.
    // Alt+Shift+F1 therefore gives 68h, not 54h.
    const uint8_t scan = alt ? entry.alt : ctrl ? entry.ctrl : shift ? entry.shift : entry.plain;
    if (scan == 0) {
        return std::nullopt;
    }
    return extended(scan);
}

// One code point from UTF-8; nothing if the text is not exactly one.
std::optional<char32_t> single_code_point(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    const auto lead = static_cast<unsigned char>(text[0]);
    size_t length = 0;
    char32_t point = 0;
    if (lead < 0x80) {
        length = 1;
        point = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        point = lead & 0x07;
    } else {
        // Reached by a lead byte from 80h to BFh (a continuation byte) or from F8h up, neither of
        // which starts a sequence.
        return std::nullopt;
    }
    // Refuses both truncated text and text with more after the first code point, and keeps the
    // loop below within the text.
    if (text.size() != length) {
        return std::nullopt;
    }
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[k]);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        // Each continuation byte adds six bits. For C3h A9h the lead leaves 3, and (3 << 6) | 29h
        // gives E9h, the code point of é.
        point = (point << 6) | (next & 0x3F);
    }
    return point;
}

}  // namespace

bool is_fullscreen_toggle(SDL_Keycode key, uint16_t modifiers) {
    return (key == SDLK_RETURN || key == SDLK_KP_ENTER) && (modifiers & KMOD_ALT) != 0;
}

std::optional<DosKey> dos_key_for_keydown(SDL_Keycode key, uint16_t modifiers) {
    // Alt+Enter stops here, so the Enter case further down never sees Alt.
    if (is_modifier(key) || is_fullscreen_toggle(key, modifiers)) {
        return std::nullopt;
    }
    // The KMOD masks used here cover the left and right key together, so either one counts.
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    const bool alt = (modifiers & KMOD_ALT) != 0;
    const bool num_lock = (modifiers & KMOD_NUM) != 0;

    for (const ExtendedKey& entry : kFunctionKeys) {
        if (entry.key == key) {
            return from_table(entry, shift, ctrl, alt);
        }
    }
    // Stays the key itself with Num Lock on, so a keypad digit matches no cursor entry and is left
    // to the text event. With Num Lock off, keypad 7 becomes Home and takes Home's codes,
    // modifiers included.
    SDL_Keycode cursor = key;
    if (!num_lock) {
        for (const KeypadKey& entry : kKeypadKeys) {
            if (entry.key == key) {
                cursor = entry.acts_as;
            }
        }
        // The middle keypad key has no counterpart in the cursor block, so it gets its code
        // directly, the same with any modifier.
        if (key == SDLK_KP_5) {
            return extended(0x4C);
        }
    }
    for (const ExtendedKey& entry : kCursorKeys) {
        if (entry.key == cursor) {
            return from_table(entry, shift, ctrl, alt);
        }
    }

    switch (key) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return character(ctrl ? 0x0A : 0x0D);
        case SDLK_ESCAPE:
            return alt ? extended(0x01) : character(0x1B);
        case SDLK_BACKSPACE:
            return alt ? extended(0x0E) : character(ctrl ? 0x7F : 0x08);
        case SDLK_TAB:
            return alt ? extended(0xA5) : ctrl ? extended(0x94) : shift ? extended(0x0F)
                                                                        : character(0x09);
        case SDLK_SPACE:
            // The event loop drops the text event while Ctrl or Alt is held, so the space has to
            // be delivered here or it would be lost.
            if (ctrl || alt) {
                return character(0x20);
            }
            return std::nullopt;
        default:
            break;
    }

    // SDL's letter key codes are the consecutive lower-case ASCII values, whatever Shift does, so
    // the difference indexes kLetterScan.
    if (key >= SDLK_a && key <= SDLK_z) {
        const int letter = key - SDLK_a;
        if (alt) {
            return extended(kLetterScan[static_cast<size_t>(letter)]);
        }
        if (ctrl) {
            // Control characters count from 1: Ctrl+C has letter 2 and delivers 03h.
            return character(static_cast<uint8_t>(letter + 1));
        }
        return std::nullopt;  // the text event brings the character
    }
    if (alt) {
        for (const AltKey& entry : kAltKeys) {
            if (entry.key == key) {
                return extended(entry.scan);
            }
        }
        // Returning here keeps Ctrl+Alt away from the Ctrl table: with both held, the left bracket
        // gives scan code 1Ah, not the character 1Bh.
        return std::nullopt;
    }
    if (ctrl) {
        for (const CtrlKey& entry : kCtrlKeys) {
            if (entry.key == key) {
                return entry.delivers;
            }
        }
    }
    return std::nullopt;
}

std::optional<DosKey> dos_key_for_text(std::string_view utf8) {
    const std::optional<char32_t> point = single_code_point(utf8);
    if (!point) {
        return std::nullopt;
    }
    // Printable ASCII has the same values in code page 437 and needs no lookup. Control characters
    // and 7Fh fail this test and go on to the conversion.
    if (*point >= 0x20 && *point < 0x7F) {
        return character(static_cast<uint8_t>(*point));
    }
    // Code page 437's letters and signs from 80h to AFh and from E0h to FFh;
    // the box drawing characters between them are not typed on a keyboard.
    const int byte = text::cp437_from_unicode(*point);
    // Kept as an int until this test, so that a negative result fails both ranges instead of
    // wrapping into a high byte. For é the byte is 82h, which passes the first range.
    if ((byte >= 0x80 && byte <= 0xAF) || byte >= 0xE0) {
        return character(static_cast<uint8_t>(byte));
    }
    return std::nullopt;
}

}  // namespace host
