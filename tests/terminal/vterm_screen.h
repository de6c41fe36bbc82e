// A terminal for the tests: libvterm's screen of 80 x 25 cells fed with
// what the program sent, read back cell by cell in the colour model's
// terms. A code page 437 stream is shown as a BBS terminal shows it: each
// byte its CP437 character.
#ifndef ADVERT_TESTS_TERMINAL_VTERM_SCREEN_H
#define ADVERT_TESTS_TERMINAL_VTERM_SCREEN_H

#include <vterm.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "host/terminal/private/encoder.h"
#include "text/cp437.h"

namespace test {

class VtermScreen {
public:
    // cp437: the bytes are code page 437 (else UTF-8); a terminal of 80 x
    // 25 cells unless given.
    explicit VtermScreen(bool cp437, int rows = host::term::kRows, int columns = host::term::kColumns)
        : cp437_(cp437), columns_(columns) {
        vt_ = vterm_new(rows, columns);
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_reset(screen_, 1);
        fallbacks_.osc = &VtermScreen::osc;
        vterm_screen_set_unrecognised_fallbacks(screen_, &fallbacks_, this);
        callbacks_.settermprop = &VtermScreen::property;
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
    }
    ~VtermScreen() { vterm_free(vt_); }
    VtermScreen(const VtermScreen&) = delete;
    VtermScreen& operator=(const VtermScreen&) = delete;

    void feed(std::string_view bytes) {
        if (!cp437_) {
            vterm_input_write(vt_, bytes.data(), bytes.size());
            return;
        }
        std::string utf8;
        for (const char byte : bytes) {
            const auto b = static_cast<uint8_t>(byte);
            if (b < 0x80) {
                utf8 += byte;
                continue;
            }
            const char32_t c = text::cp437_to_unicode(b);
            if (c < 0x800) {
                utf8 += static_cast<char>(0xC0 | (c >> 6));
                utf8 += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                utf8 += static_cast<char>(0xE0 | (c >> 12));
                utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                utf8 += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        vterm_input_write(vt_, utf8.data(), utf8.size());
    }

    VTermScreenCell cell(int row, int column) const {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
        return cell;
    }

    // The cell in the colour model's terms: its character as code page 437
    // (a blank is a space), colours as ANSI or 256 indices or RGB.
    host::term::TermCell term_cell(int row, int column, host::term::Colours colours) const {
        const VTermScreenCell c = cell(row, column);
        host::term::TermCell out;
        const char32_t ch = c.chars[0] == 0 ? U' ' : c.chars[0];
        out.code = code_of(ch);
        // A quadrant block (U+2596-259F but the halves): its quarters.
        static constexpr char32_t kQuadrants[16] = {
            0, 0x2598, 0, 0, 0, 0, 0, 0x259B, 0, 0x259A, 0, 0x259C, 0, 0x2599, 0, 0};
        for (uint8_t mask = 1; mask < 16; ++mask) {
            if (kQuadrants[mask] != 0 && ch == kQuadrants[mask]) {
                out.code = 0;
                out.quadrants = mask;
            }
        }
        auto colour = [&](const VTermColor& value, bool front) -> uint32_t {
            if (colours == host::term::Colours::truecolour) {
                VTermColor rgb = value;
                vterm_screen_convert_color_to_rgb(screen_, &rgb);
                return uint32_t{rgb.rgb.red} << 16 | uint32_t{rgb.rgb.green} << 8 | rgb.rgb.blue;
            }
            if (!VTERM_COLOR_IS_INDEXED(&value)) {
                return 0xFFFFFFFF;  // a default colour: never what the program set
            }
            uint32_t index = value.indexed.idx;
            if (front && c.attrs.bold && index < 8 &&
                (colours == host::term::Colours::ansi16 ||
                 colours == host::term::Colours::ansi_palette)) {
                index += 8;
            }
            return index;
        };
        out.foreground = colour(c.fg, true);
        out.background = colour(c.bg, false);
        return out;
    }

    // A row's characters (as UTF-8), trailing blanks left out.
    std::string row_text(int row) const {
        std::string text;
        for (int column = 0; column < columns_; ++column) {
            const char32_t c = cell(row, column).chars[0];
            append(text, c == 0 ? U' ' : c);
        }
        while (!text.empty() && text.back() == ' ') {
            text.pop_back();
        }
        return text;
    }

    bool cursor_visible() const { return cursor_visible_; }
    // OSC 4 and OSC 104: palette entries set and the palette reset.
    int palette_sets() const { return palette_sets_; }
    const std::string& last_palette() const { return last_palette_; }

private:
    static uint8_t code_of(char32_t c) {
        if (c < 0x80) {
            return static_cast<uint8_t>(c);
        }
        for (int b = 1; b < 0x100; ++b) {
            if (text::cp437_to_unicode(static_cast<uint8_t>(b)) == c) {
                return static_cast<uint8_t>(b);
            }
        }
        return '?';
    }
    static void append(std::string& out, char32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    static int osc(const char* command, size_t length, void* user) {
        auto* self = static_cast<VtermScreen*>(user);
        const std::string_view text(command, length);
        if (text.starts_with("4;") || text.starts_with("104")) {
            ++self->palette_sets_;
            self->last_palette_ = std::string(text);
            return 1;
        }
        return 0;
    }
    static int property(VTermProp prop, VTermValue* value, void* user) {
        if (prop == VTERM_PROP_CURSORVISIBLE) {
            static_cast<VtermScreen*>(user)->cursor_visible_ = value->boolean != 0;
        }
        return 1;
    }

    bool cp437_;
    int columns_;
    VTermParserCallbacks fallbacks_{};
    VTermScreenCallbacks callbacks_{};
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    bool cursor_visible_ = true;
    int palette_sets_ = 0;
    std::string osc_text_;
    std::string last_palette_;
};

}  // namespace test

#endif
