// Numbers as the command line and the advert file give them: decimal,
// whatever their leading zeros; no octal, no hexadecimal, no "nan" or
// "inf". A leading '+' is allowed.
#ifndef ADVERT_APP_NUMBERS_H
#define ADVERT_APP_NUMBERS_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// Each returns the value, or nothing when the text is no such number or
// lies outside [low, high].
std::optional<int64_t> decimal_integer(std::string_view text, int64_t low, int64_t high);
std::optional<double> decimal_real(std::string_view text, double low, double high);

// Why the text is not a number from low to high (whole numbers only when
// `whole`), or empty when it is one: "TEXT is out of range; EXPECTED
// expected", where `expected` says what is ("seconds from 0 to 3600 are").
std::string number_refusal(std::string_view text, double low, double high, bool whole,
                           const std::string& expected);

// "from LOW to HIGH".
std::string range_text(int64_t low, int64_t high);

}  // namespace app

#endif
