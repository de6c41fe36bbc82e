/*
 * Both functions pass their text through files::printable on its way to standard error; say_lines
 * splits at the line breaks first, so that those still end lines.
 */
#include "app/say.h"

#include <iostream>

#include "files/printable.h"

namespace app {

void say(const std::string& text) {
    std::cerr << "advert: " << files::printable(text) << '\n';
}

void say_lines(const std::string& text) {
    size_t start = 0;
    // With <= an empty text still gives one empty line, and a text that ends in a line break gives
    // an empty last one.
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        std::cerr << files::printable(text.substr(start, end - start)) << '\n';
        start = end + 1;
    }
}

}  // namespace app
