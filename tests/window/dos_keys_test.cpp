// What a key in the window delivers to the show, as DOS would deliver it.
#include <gtest/gtest.h>

#include <string>

#include "host/window/private/dos_keys.h"

namespace {

using host::DosKey;

// Checks the two routes by which a key press becomes what DOS would hand a program: the key going
// down with its modifiers, and the text that the press types. Both give an optional DosKey, and
// the tables build their expected values from ch, ext and kNothing. The routes must not overlap: a
// key whose text follows gives nothing as it goes down, or one press would be delivered twice.
// Alt+Enter gives nothing for another reason, since the window keeps it as its full-screen switch.
struct KeyCase {
    const char* name;
    SDL_Keycode key;
    // SDL's KMOD_ bits or-ed together; left and right keys have separate bits, so the cases draw
    // on both sides.
    uint16_t modifiers;
    std::optional<DosKey> delivers;
};

constexpr std::optional<DosKey> kNothing = std::nullopt;
// The -1 sits where an extended key has its scan code (0 to 255), so a plain character never
// compares equal to an extended key.
DosKey ch(uint8_t c) { return {c, -1}; }
// An extended key is 00h and then its scan code: F1 is 00h, 3Bh.
DosKey ext(uint8_t scan) { return {0x00, scan}; }

TEST(DosKeys, KeyDownDeliversWhatDosWould) {
    // Ctrl with a letter gives the letter's place in the alphabet, Shift or not: Z is the 26th, so
    // 1Ah. A modifier moves a function key to another run of scan codes: F1 is 3Bh alone and 54h
    // with Shift. F1 to F10 run from 3Bh to 44h, but F11 starts afresh at 85h. Num Lock decides
    // whether keypad 8 is the Up arrow or a digit that arrives as text.
    const KeyCase cases[] = {
        {"Enter", SDLK_RETURN, KMOD_NONE, ch(0x0D)},
        {"keypad Enter", SDLK_KP_ENTER, KMOD_NUM, ch(0x0D)},
        {"Ctrl+Enter", SDLK_RETURN, KMOD_LCTRL, ch(0x0A)},
        {"Esc", SDLK_ESCAPE, KMOD_NONE, ch(0x1B)},
        {"Backspace", SDLK_BACKSPACE, KMOD_NONE, ch(0x08)},
        {"Tab", SDLK_TAB, KMOD_NONE, ch(0x09)},
        {"Shift+Tab", SDLK_TAB, KMOD_LSHIFT, ext(0x0F)},
        {"Ctrl+A", SDLK_a, KMOD_LCTRL, ch(0x01)},
        {"Ctrl+C", SDLK_c, KMOD_RCTRL, ch(0x03)},
        {"Ctrl+Shift+Z", SDLK_z, KMOD_LCTRL | KMOD_LSHIFT, ch(0x1A)},
        {"Ctrl+[", SDLK_LEFTBRACKET, KMOD_LCTRL, ch(0x1B)},
        {"F1", SDLK_F1, KMOD_NONE, ext(0x3B)},
        {"F10", SDLK_F10, KMOD_NONE, ext(0x44)},
        {"F11", SDLK_F11, KMOD_NONE, ext(0x85)},
        {"F12", SDLK_F12, KMOD_NONE, ext(0x86)},
        {"Shift+F1", SDLK_F1, KMOD_RSHIFT, ext(0x54)},
        {"Ctrl+F2", SDLK_F2, KMOD_LCTRL, ext(0x5F)},
        {"Alt+F4", SDLK_F4, KMOD_LALT, ext(0x6B)},
        {"Up", SDLK_UP, KMOD_NONE, ext(0x48)},
        {"Down", SDLK_DOWN, KMOD_NONE, ext(0x50)},
        {"Left", SDLK_LEFT, KMOD_NONE, ext(0x4B)},
        {"Right", SDLK_RIGHT, KMOD_NONE, ext(0x4D)},
        {"Home", SDLK_HOME, KMOD_NONE, ext(0x47)},
        {"End", SDLK_END, KMOD_NONE, ext(0x4F)},
        {"Page Up", SDLK_PAGEUP, KMOD_NONE, ext(0x49)},
        {"Page Down", SDLK_PAGEDOWN, KMOD_NONE, ext(0x51)},
        {"Insert", SDLK_INSERT, KMOD_NONE, ext(0x52)},
        {"Delete", SDLK_DELETE, KMOD_NONE, ext(0x53)},
        {"Ctrl+Left", SDLK_LEFT, KMOD_LCTRL, ext(0x73)},
        {"keypad 8, Num Lock off", SDLK_KP_8, KMOD_NONE, ext(0x48)},
        {"keypad period, Num Lock off", SDLK_KP_PERIOD, KMOD_NONE, ext(0x53)},
        {"keypad 8, Num Lock on (its text comes)", SDLK_KP_8, KMOD_NUM, kNothing},
        {"Alt+X", SDLK_x, KMOD_LALT, ext(0x2D)},
        {"Alt+Q", SDLK_q, KMOD_LALT, ext(0x10)},
        {"Alt+1", SDLK_1, KMOD_LALT, ext(0x78)},
        {"a (its text comes)", SDLK_a, KMOD_NONE, kNothing},
        {"Shift+a (its text comes)", SDLK_a, KMOD_LSHIFT, kNothing},
        {"space (its text comes)", SDLK_SPACE, KMOD_NONE, kNothing},
        {"digit (its text comes)", SDLK_7, KMOD_CAPS, kNothing},
        {"Alt+Enter (the window's)", SDLK_RETURN, KMOD_LALT, kNothing},
        {"Alt+keypad Enter (the window's)", SDLK_KP_ENTER, KMOD_RALT, kNothing},
    };
    for (const KeyCase& c : cases) {
        // The name tells the rows apart in a failure, and EXPECT lets the remaining rows run.
        EXPECT_EQ(host::dos_key_for_keydown(c.key, c.modifiers), c.delivers) << c.name;
    }
}

TEST(DosKeys, AModifierAloneDeliversNothing) {
    const SDL_Keycode modifiers[] = {SDLK_LSHIFT, SDLK_RSHIFT, SDLK_LCTRL,       SDLK_RCTRL,
                                     SDLK_LALT,   SDLK_RALT,   SDLK_LGUI,        SDLK_RGUI,
                                     SDLK_MODE,   SDLK_CAPSLOCK, SDLK_NUMLOCKCLEAR,
                                     SDLK_SCROLLLOCK};
    // As the key goes down, its own modifier bit is usually already set.
    const uint16_t held[] = {KMOD_NONE, KMOD_LSHIFT, KMOD_LCTRL | KMOD_LALT, KMOD_NUM | KMOD_CAPS};
    // Twelve keys under four masks make 48 combinations, including masks that don't hold the key's
    // own bit.
    for (SDL_Keycode key : modifiers) {
        for (uint16_t mod : held) {
            EXPECT_EQ(host::dos_key_for_keydown(key, mod), kNothing)
                << SDL_GetKeyName(key) << " with modifiers " << mod;
        }
    }
}

TEST(DosKeys, AltEnterIsTheWindowsAndNothingElseIs) {
    EXPECT_TRUE(host::is_fullscreen_toggle(SDLK_RETURN, KMOD_LALT));
    // Num Lock is often left on, so its bit must not hide the shortcut; either Alt key will do.
    EXPECT_TRUE(host::is_fullscreen_toggle(SDLK_RETURN, KMOD_RALT | KMOD_NUM));
    EXPECT_TRUE(host::is_fullscreen_toggle(SDLK_KP_ENTER, KMOD_LALT));
    EXPECT_FALSE(host::is_fullscreen_toggle(SDLK_RETURN, KMOD_NONE));
    EXPECT_FALSE(host::is_fullscreen_toggle(SDLK_RETURN, KMOD_LCTRL));
    // Alt alone is not enough: Alt+X goes to the show as 00h, 2Dh.
    EXPECT_FALSE(host::is_fullscreen_toggle(SDLK_x, KMOD_LALT));
}

// The text is UTF-8 and must hold exactly one character: C3h A9h is U+00E9, which code page 437
// keeps at 82h.
TEST(DosKeys, TextBecomesItsCodePage437Character) {
    const struct {
        std::string text;
        std::optional<DosKey> delivers;
    } cases[] = {
        {"a", ch('a')},
        {"A", ch('A')},
        {" ", ch(0x20)},
        {"~", ch('~')},
        {"\xC3\xA9", ch(0x82)},       // é
        {"\xC3\x87", ch(0x80)},       // Ç
        {"\xC2\xBB", ch(0xAF)},       // »
        {"\xC3\x9F", ch(0xE1)},       // ß
        {"\xC2\xA3", ch(0x9C)},       // £
        {"\xC2\xB0", ch(0xF8)},       // °
        {"\xC2\xA0", ch(0xFF)},       // no-break space
        {"\xCE\xB1", ch(0xE0)},       // α, the first after the box drawing
        {"\xE2\x94\x80", kNothing},   // ─: box drawing is not typed on a keyboard
        {"\xE2\x96\x88", kNothing},   // █
        {"\xE2\x98\xBA", kNothing},   // ☺: the glyph of a control character
        {"\xE2\x8C\x82", kNothing},   // ⌂: 7Fh, delete
        {"\xE2\x82\xAC", kNothing},   // € has no place in code page 437
        {"ab", kNothing},             // more than one character
        {"", kNothing},
        {"\xC3", kNothing},           // cut short
        {"\xFF", kNothing},           // not UTF-8
    };
    for (const auto& c : cases) {
        // The byte count identifies rows whose text is empty or can't be printed, such as the lone
        // C3h.
        EXPECT_EQ(host::dos_key_for_text(c.text), c.delivers) << "text of " << c.text.size()
                                                              << " bytes: " << c.text;
    }
}

}  // namespace
