// advert new DIR: a starter advert, the show's own logo and lines in files
// of their own and an advert.toml that names every key.
#include <cstring>
#include <filesystem>
#include <iostream>

#include "app/advert_file.h"
#include "app/options.h"
#include "app/say.h"
#include "app/writers.h"
#include "assets/assets.h"
#include "emu/dac_colour.h"
#include "emu/palettes.h"
#include "files/atomic_file.h"
#include "files/png_file.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace app {

namespace {

namespace fs = std::filesystem;

// The show's logo as an RGBA PNG: colour 0 transparent, the rest in the
// colours the show gives them.
std::vector<uint8_t> default_logo_png() {
    uint8_t palette[256][3];
    // The order matters: the mode's default palette fills all 256 entries, then the show's table
    // replaces as many of the first ones as it holds.
    std::memcpy(palette, emu::kMode13DefaultPalette, sizeof palette);
    std::memcpy(palette, advert::palette_table, sizeof advert::palette_table);
    const int width = advert::kLogoWidth, height = advert::kLogoHeight;
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (size_t k = 0; k < static_cast<size_t>(width) * height; ++k) {
        const uint8_t index = advert::logo_image[k];
        for (int c = 0; c < 3; ++c) {
            // The palette holds VGA DAC levels, which a PNG can't use directly, so each is widened
            // to 8 bits. Pixel k takes four bytes from 4 * k: pixel 2 has its colour in bytes 8 to
            // 10 and its alpha in byte 11.
            rgba[4 * k + static_cast<size_t>(c)] = emu::dac_level_to_8bit(palette[index][c]);
        }
        rgba[4 * k + 3] = index == 0 ? 0 : 255;
    }
    return files::truecolour_png(width, height, true, rgba);
}

// The show's seven lines as a UTF-8 boards file.
std::vector<uint8_t> default_boards_text() {
    std::string boards;
    for (const char* board : advert::default_advert.boards) {
        // The length is given, so exactly kBoardTextLength characters are taken, padding included,
        // without looking for a terminator.
        std::string line(board, advert::kBoardTextLength);
        // For a line of blanks find_last_not_of returns npos, and npos + 1 wraps to 0, so the
        // whole line is erased. It still gets its line break below, which keeps the later lines in
        // their places.
        line.erase(line.find_last_not_of(' ') + 1);
        for (const char byte : line) {
            text::append_utf8(boards, text::cp437_to_unicode(static_cast<uint8_t>(byte)));
        }
        boards += '\n';
    }
    return {boards.begin(), boards.end()};
}

}  // namespace

// All three files are built in memory and all three targets are checked before anything is
// written, so a refusal leaves the folder as it was. A failure while building gives 1, a target
// already there gives 2.
int run_new(const Options& options) {
    const fs::path folder(options.new_folder);
    const std::string advert_text = starter_advert_file();
    std::vector<files::FileBytes> written;
    try {
        written = {{(folder / "advert.toml").string(), {advert_text.begin(), advert_text.end()}},
                   {(folder / "logo.png").string(), default_logo_png()},
                   {(folder / "boards.txt").string(), default_boards_text()}};
    } catch (const std::runtime_error& error) {
        say(error.what());
        return 1;
    }
    for (const files::FileBytes& file : written) {
        std::error_code error;
        // symlink_status looks at the link itself, so even a link that points nowhere counts as
        // being there. A target whose state can't be read is refused too, since its type is then
        // not not_found.
        if (fs::symlink_status(file.target, error).type() != fs::file_type::not_found) {
            say("new: " + file.target + " is there already; advert new writes over nothing");
            return 2;
        }
    }
    if (const int status = write_all_or_none(written, {options.new_folder},
                                             "interrupted; the starter advert was not written");
        status != 0) {
        return status;
    }
    for (const files::FileBytes& file : written) {
        std::cout << "wrote " << file.target << '\n';
    }
    return 0;
}

}  // namespace app
