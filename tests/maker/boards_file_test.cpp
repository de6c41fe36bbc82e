// The board list from a text file: what it accepts, what it turns into code
// page 437, and each refusal with its line and column.
#include <gtest/gtest.h>

#include <iconv.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "maker/boards_file.h"
#include "text/cp437.h"
#include "png_fixture.h"

namespace {

const std::string kSeven =
    "Harbor Lights       (012)\n"
    "Velvet Static       (034)\n"
    "Night Owl Station   (056)\n"
    "Paper Lanterns      (078)\n"
    "Lunar Outpost       (091)\n"
    "Amber Meadow        (013)\n"
    "Iron Orchard        (035)\n";

std::string repeat(const std::string& piece, int n) {
    std::string out;
    for (int k = 0; k < n; ++k) {
        out += piece;
    }
    return out;
}

std::string refusal(const std::string& text) {
    try {
        maker::parse_boards(text, "b.txt");
    } catch (const maker::AdvertFileError& error) {
        return error.what();
    }
    return "(accepted)";
}

TEST(BoardsFile, RefusalsNameTheFileLineAndColumn) {
    const std::string six = kSeven.substr(0, kSeven.rfind("Iron"));
    const struct {
        const char* what;
        std::string text;
        std::string message;
    } cases[] = {
        {"26 characters", "Harbor Lights       (012)X\n" + kSeven.substr(26),
         "b.txt:1:26: the line is 26 characters long; a board line holds at most 25 (spaces at its end do not count)"},
        {"too long further down, counted in characters not bytes",
         kSeven.substr(0, 26 * 3) + "Caf\xC3\xA9 " + repeat("\xC3\xA9", 21) + "\n" +
             kSeven.substr(26 * 4),
         "b.txt:4:26: the line is 26 characters long; a board line holds at most 25 (spaces at its end do not count)"},
        {"a euro sign", "Harbor \xE2\x82\xAC" "ights\n" + kSeven.substr(26),
         "b.txt:1:8: \u20AC (U+20AC) is not in code page 437"},
        {"a character beyond the basic plane", kSeven.substr(0, 26) + "\xF0\x9F\x98\x80\n" + kSeven.substr(52),
         "b.txt:2:1: \U0001F600 (U+1F600) is not in code page 437"},
        {"a tab", "Harbor\tLights\n" + kSeven.substr(26),
         "b.txt:1:7: U+0009 is a control character; a board line holds printable characters "
         "(spaces, not tabs)"},
        {"six lines", six,
         "b.txt:7:1: only 6 lines: a board list has exactly seven (a blank line is a row of spaces)"},
        {"six lines, the last without its end", six.substr(0, six.size() - 1),
         "b.txt:7:1: only 6 lines: a board list has exactly seven (a blank line is a row of spaces)"},
        {"an empty file", "",
         "b.txt:1:1: only 0 lines: a board list has exactly seven (a blank line is a row of spaces)"},
        {"eight lines", kSeven + "Extra Board         (099)\n",
         "b.txt:8:1: an eighth line: a board list has exactly seven (a blank line is a row of spaces)"},
        {"a blank line after the seventh", kSeven + "\n",
         "b.txt:8:1: an eighth line: a board list has exactly seven (a blank line is a row of spaces)"},
        {"a Latin-1 byte", "Caf\xE9 Nocturne\n" + kSeven.substr(26),
         "b.txt:1:4: not UTF-8 (byte 4 of the file); save the file as UTF-8, or read it as code page 437 with --boards-encoding cp437"},
        {"an overlong form", kSeven.substr(0, 26) + "A\xC0\xAF\n" + kSeven.substr(52),
         "b.txt:2:2: not UTF-8 (byte 28 of the file); save the file as UTF-8, or read it as code page 437 with --boards-encoding cp437"},
        {"a sequence cut off at the end", kSeven.substr(0, 26 * 6) + "Iron \xE2\x82",
         "b.txt:7:6: not UTF-8 (byte 162 of the file); save the file as UTF-8, or read it as code page 437 with --boards-encoding cp437"},
        {"a lone carriage return", "Harbor\rLights\n" + kSeven.substr(26),
         "b.txt:1:7: U+000D is a control character; a board line holds printable characters "
         "(spaces, not tabs)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refusal(c.text), c.message) << c.what;
    }
}

TEST(BoardsFile, LinesBecomeRowsOfTwentyFiveCodePage437Characters) {
    // CR LF line ends, a byte order mark, no final line end, a blank line,
    // a short line, a full one and characters outside ASCII.
    const std::string text =
        "\xEF\xBB\xBF" "Caf\xC3\xA9 Nocturne       (021)\r\n"
        "\r\n"
        "Se\xC3\xB1or \xE2\x99\xA6\r\n"
        "M\xC3\xBChle \xE2\x96\x88\xE2\x95\x90\r\n"
        "x\n"
        "abcdefghijklmnopqrstuvwxy\n"
        "\xCE\xB1\xCF\x80 \xE2\x94\x82";
    const maker::BoardRows rows = maker::parse_boards(text, "b.txt");
    EXPECT_EQ(rows[0], "Caf\x82 Nocturne       (021)");
    EXPECT_EQ(rows[1], std::string(25, ' '));
    EXPECT_EQ(rows[2], "Se\xA4or \x04" + std::string(18, ' '));
    EXPECT_EQ(rows[3], "M\x81hle \xDB\xCD" + std::string(17, ' '));
    EXPECT_EQ(rows[4], "x" + std::string(24, ' '));
    EXPECT_EQ(rows[5], "abcdefghijklmnopqrstuvwxy");
    EXPECT_EQ(rows[6], "\xE0\xE3 \xB3" + std::string(21, ' '));

    // Six lines and a blank seventh: its line end makes it a line.
    const std::string six = kSeven.substr(0, kSeven.rfind("Iron"));
    EXPECT_EQ(maker::parse_boards(six + "\n", "b.txt")[6], std::string(25, ' '));
}

// Files that are no board list: each named for what it is, in one line;
// what no boards file needs (far longer than its seven longest lines) is
// refused once read that far, also from a pipe that never ends.
TEST(BoardsFile, WhatIsNoBoardListIsNamedForWhatItIs) {
    fixture::Folder folder;
    // The longest there can be: a byte order mark, and seven lines of 25
    // characters of three bytes each, ended by CR LF.
    const std::string longest = "\xEF\xBB\xBF" + repeat(repeat("\xE2\x95\x94", 25) + "\r\n", 7);
    ASSERT_EQ(longest.size(), 542u);
    std::ofstream(folder.file("longest.txt"), std::ios::binary) << longest;
    EXPECT_EQ(maker::read_boards_file(folder.file("longest.txt"))[6], std::string(25, '\xC9'));
    // Spaces may end a line; within the bound they are read as the line's.
    const std::string padded = "\xEF\xBB\xBF" + repeat(repeat("\xE2\x95\x94", 25) + std::string(500, ' ') + "\r\n", 7);
    ASSERT_EQ(padded.size(), 4042u);
    std::ofstream(folder.file("padded.txt"), std::ios::binary) << padded;
    EXPECT_EQ(maker::read_boards_file(folder.file("padded.txt"))[6], std::string(25, '\xC9'));
    std::ofstream(folder.file("longer.txt"), std::ios::binary) << padded << std::string(55, ' ');
    ASSERT_EQ(mkfifo(folder.file("endless").c_str(), 0600), 0);
    std::filesystem::create_directories(folder.file("a-folder"));
    const std::string not_there = folder.file("not-there.txt");
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {not_there, not_there + ": cannot be read: No such file or directory"},
        {folder.file("a-folder"),
         folder.file("a-folder") + ": is a directory; a board list is a text file of seven lines"},
        {"/dev/zero", "/dev/zero: is a device; a board list is a text file of seven lines"},
        {"/dev/null", "/dev/null: is a device; a board list is a text file of seven lines"},
        {folder.file("longer.txt"), folder.file("longer.txt") +
                                        ": longer than 4096 bytes; seven lines of 25 characters "
                                        "hold far less"},
        {folder.file("endless"), folder.file("endless") +
                                     ": longer than 4096 bytes; seven lines of 25 characters "
                                     "hold far less"},
    };
    for (const auto& c : cases) {
        const fixture::EndlessWriter writer(c.path == folder.file("endless") ? c.path : "");
        try {
            maker::read_boards_file(c.path);
            ADD_FAILURE() << c.path << " accepted";
        } catch (const maker::AdvertFileError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

// The table of code page 437 against glibc's for 20h-FFh (glibc maps 00h-1Fh
// and 7Fh to the control characters, not to the glyphs the font draws), and
// every byte 01h-FFh back from its character.
TEST(BoardsFile, CodePage437AgreesWithTheCLibraryAndRoundTrips) {
    iconv_t cd = iconv_open("UTF-32LE", "IBM437");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (int b = 0x20; b < 0x100; ++b) {
        if (b == 0x7F) {
            continue;
        }
        char in[1] = {static_cast<char>(b)};
        unsigned char out[4] = {};
        char* in_at = in;
        size_t in_left = 1;
        char* out_at = reinterpret_cast<char*>(out);
        size_t out_left = 4;
        ASSERT_NE(iconv(cd, &in_at, &in_left, &out_at, &out_left), static_cast<size_t>(-1)) << b;
        const char32_t expected = out[0] | (out[1] << 8) | (out[2] << 16);
        EXPECT_EQ(text::cp437_to_unicode(static_cast<uint8_t>(b)), expected) << "byte " << b;
    }
    iconv_close(cd);
    for (int b = 1; b < 0x100; ++b) {
        EXPECT_EQ(text::cp437_from_unicode(text::cp437_to_unicode(static_cast<uint8_t>(b))), b);
    }
    EXPECT_EQ(text::cp437_from_unicode(0x2302), 0x7F);  // ⌂, not DEL
    EXPECT_EQ(text::cp437_from_unicode(0x263A), 0x01);  // ☺
    EXPECT_EQ(text::cp437_from_unicode(0x7F), -1);
    EXPECT_EQ(text::cp437_from_unicode(0x0A), -1);
}

}  // namespace

namespace {

// Spaces at a line's end do not count against its 25 characters; a file
// in code page 437 is read a byte a character, a Ctrl-Z at its end dropped.
TEST(BoardsFile, TrailingSpacesAndCodePage437) {
    const std::string full = "Harbor Lights       (012)";
    std::string text;
    for (int k = 0; k < 7; ++k) {
        text += full + (k == 2 ? "      \r\n" : "\n");
    }
    const maker::BoardRows rows = maker::parse_boards(text, "b.txt");
    EXPECT_EQ(rows[2], full);
    // A space past column 25 and then more text is too long.
    EXPECT_THROW(maker::parse_boards(full + "  x\n" + text.substr(full.size() + 1), "b.txt"),
                 maker::AdvertFileError);

    std::string dos;
    for (int k = 0; k < 7; ++k) {
        dos += std::string("Caf\x82 M\x81hle \xCD\xCD\x04") + "\r\n";
    }
    dos += '\x1A';
    const maker::BoardRows read = maker::parse_boards(dos, "b.txt", maker::BoardsEncoding::cp437);
    const std::string line("Caf\x82 M\x81hle \xCD\xCD\x04");
    EXPECT_EQ(read[6], line + std::string(25 - line.size(), ' '));
    // The same bytes are no UTF-8.
    EXPECT_THROW(maker::parse_boards(dos, "b.txt"), maker::AdvertFileError);
    // A control byte is refused in code page 437 too.
    try {
        maker::parse_boards("a\tb\n", "b.txt", maker::BoardsEncoding::cp437);
        FAIL() << "a tab was accepted";
    } catch (const maker::AdvertFileError& error) {
        // ...and, as every fault is named at once, the lines missing.
        EXPECT_STREQ(error.what(),
                     "b.txt:1:2: U+0009 is a control character; a board line holds printable "
                     "characters (spaces, not tabs)\n"
                     "b.txt:2:1: only 1 line: a board list has exactly seven (a blank line is a row of spaces)");
    }
}

}  // namespace

namespace {

// Every faulty line of a boards file is named in one run, a line each (the
// first fault of each line); the good lines between say nothing.
TEST(BoardsFile, EveryFaultyLineIsNamedAtOnce) {
    try {
        maker::parse_boards("a\tb\nfine\nthis line is far too long for a board\nok\n\x01\nsix\nseven\neight\n",
                            "b.txt");
        FAIL() << "a faulty file was accepted";
    } catch (const maker::AdvertFileError& error) {
        EXPECT_STREQ(error.what(),
                     "b.txt:1:2: U+0009 is a control character; a board line holds printable characters "
                     "(spaces, not tabs)\n"
                     "b.txt:3:27: the line is 37 characters long; a board line holds at most 25 (spaces at its "
                     "end do not count)\n"
                     "b.txt:5:1: U+0001 is a control character; a board line holds printable characters "
                     "(spaces, not tabs)\n"
                     "b.txt:8:1: an eighth line: a board list has exactly seven (a blank line is a row of spaces)");
    }
}

// In code page 437, 7Fh is the house (⌂) that the font draws, not DEL.
TEST(BoardsFile, CodePage437Byte7FhIsTheHouseGlyph) {
    std::string text;
    for (int k = 0; k < 7; ++k) {
        text += "Home \x7F sweet\r\n";
    }
    const maker::BoardRows rows = maker::parse_boards(text, "b.txt", maker::BoardsEncoding::cp437);
    EXPECT_EQ(rows[3], std::string("Home \x7F sweet") + std::string(13, ' '));
    // The same character in UTF-8.
    std::string utf8;
    for (int k = 0; k < 7; ++k) {
        utf8 += "Home \u2302 sweet\n";
    }
    EXPECT_EQ(maker::parse_boards(utf8, "b.txt")[3], rows[3]);
}

}  // namespace
