// The README's table of where each option acts is the options' rows'
// (app/option_rows.cpp), cell for cell, and names every option, those that
// make a run of their own too.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "app/option_rows.h"

namespace {

// Checks the documentation against the program in both directions: table lines are split into
// cells, each option named in a first cell is looked up and its run bits compared, and the names
// gathered on the way then show whether a row went unmentioned. The splitter starts past the
// leading bar and drops what follows the last one, so "| a | b |" gives "a" and "b"; an escaped
// bar stays in its cell.
std::vector<std::string> cells_of(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    for (size_t k = 1; k < line.size(); ++k) {
        if (line[k] == '|' && line[k - 1] != '\\') {
            // A cell needs a character other than a space: with none, substr gets npos and throws.
            cells.push_back(cell.substr(cell.find_first_not_of(' ')));
            cells.back().erase(cells.back().find_last_not_of(' ') + 1);
            cell.clear();
        } else {
            cell += line[k];
        }
    }
    return cells;
}

TEST(OptionTable, TheReadmesTableIsTheRows) {
    std::ifstream in(ADVERT_SOURCE_DIR "/README.md");
    ASSERT_TRUE(in);
    const std::string header = "| option | window | `--headless` | `--screenshot` | `--record` | `--terminal` | the writers |";
    // In the header's order, since cell c + 1 is checked against columns[c].
    const unsigned columns[] = {app::kWindow, app::kHeadless, app::kScreenshots, app::kRecord, app::kTerminal,
                                app::kWrite};
    std::string line;
    while (std::getline(in, line) && line != header) {
    }
    ASSERT_EQ(line, header) << "the README has no table of where options act";
    std::getline(in, line);  // |---|
    std::set<std::string> named;
    const std::regex option("`(--[a-z0-9-]+)`");
    while (std::getline(in, line) && line.rfind("|", 0) == 0) {
        const std::vector<std::string> cells = cells_of(line);
        ASSERT_EQ(cells.size(), 7u) << line;
        // One cell may name several options, which then share the line's other cells.
        for (std::sregex_iterator it(cells[0].begin(), cells[0].end(), option), end; it != end; ++it) {
            const std::string name = (*it)[1];
            named.insert(name);
            const app::OptionRow* row = app::row_named(name);
            ASSERT_NE(row, nullptr) << name << " is in the README's table but no option";
            for (size_t c = 0; c < 6; ++c) {
                const std::string& cell = cells[c + 1];
                if (cell.rfind("(", 0) == 0) {
                    continue;  // the option makes the run another
                }
                // Any wording but exactly "refused" counts as acting.
                const bool acts = cell != "refused";
                EXPECT_EQ((row->runs & columns[c]) != 0, acts) << name << " in the column " << c + 1 << ": " << cell;
            }
        }
    }
    for (const app::OptionRow& row : app::option_rows()) {
        EXPECT_EQ(named.count(row.name), 1u) << row.name << " is missing from the README's table";
    }
}

}  // namespace
