/*
 * Reads decimal text into a number within given bounds, or words the reason why it cannot.
 * read_decimal does the work for both number types and sorts the text into a Reading;
 * decimal_integer and decimal_real keep the value of an ok one, and number_refusal turns the
 * others into a message. As they share it, a text with an empty refusal is one the matching reader
 * accepts with the same bounds.
 */
#include "app/numbers.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <type_traits>

namespace app {

namespace {

// The text without one leading '+', which std::from_chars does not take.
std::string_view unsigned_part(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return {};  // "+-5" is no number
        }
    }
    return text;
}

bool looks_hexadecimal(std::string_view text) {
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        text.remove_prefix(1);
    }
    return text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// not_digits: a whole number written otherwise than in digits ("1e3").
enum class Reading { ok, out_of_range, not_whole, not_digits, not_decimal, not_a_number };

// value may be written even when the result is not ok (5000 against a high of 3600), so use it on
// ok alone.
template <typename Number>
Reading read_decimal(std::string_view text, Number low, Number high, Number& value) {
    const std::string_view digits = unsigned_part(text);
    const char* const first = digits.data();
    const char* const last = first + digits.size();
    std::from_chars_result result{};
    if constexpr (std::is_integral_v<Number>) {
        result = std::from_chars(first, last, value, 10);
    } else {
        result = std::from_chars(first, last, value, std::chars_format::general);
    }
    // from_chars stops at the first character it cannot use, so "5x" leaves ptr short of last and
    // counts as no number.
    const bool whole_text = !digits.empty() && result.ptr == last;
    // Tested before the rest because from_chars takes the 0 of "0x10" and stops at the x, which
    // would end as not_a_number.
    if (looks_hexadecimal(text)) {
        return Reading::not_decimal;
    }
    if (whole_text && result.ec == std::errc::result_out_of_range) {
        return Reading::out_of_range;
    }
    if (!whole_text || result.ec != std::errc()) {
        if constexpr (std::is_integral_v<Number>) {
            double real = 0;
            // Text that failed as a whole number is read again as a double to tell why: "1.5"
            // gives not_whole, "1e3" not_digits, "abc" stays not_a_number. The double version
            // leaves this block out, so the call goes one level deep.
            if (read_decimal(text, -HUGE_VAL, HUGE_VAL, real) == Reading::ok) {
                return std::floor(real) == real ? Reading::not_digits : Reading::not_whole;
            }
        }
        return Reading::not_a_number;
    }
    if constexpr (!std::is_integral_v<Number>) {
        // from_chars accepts "nan", and both comparisons below are false for it, so it would pass
        // any range.
        if (std::isnan(value)) {
            return Reading::not_a_number;
        }
    }
    return value < low || value > high ? Reading::out_of_range : Reading::ok;
}

}  // namespace

std::optional<int64_t> decimal_integer(std::string_view text, int64_t low, int64_t high) {
    int64_t value = 0;
    return read_decimal(text, low, high, value) == Reading::ok ? std::optional(value)
                                                               : std::nullopt;
}

std::optional<double> decimal_real(std::string_view text, double low, double high) {
    double value = 0;
    return read_decimal(text, low, high, value) == Reading::ok ? std::optional(value)
                                                               : std::nullopt;
}

std::string number_refusal(std::string_view text, double low, double high, bool whole,
                           const std::string& expected) {
    Reading reading = Reading::ok;
    if (whole) {
        int64_t value = 0;
        // The casts cut off a fraction, so the bounds have to be whole numbers in this case.
        reading = read_decimal(text, static_cast<int64_t>(low), static_cast<int64_t>(high), value);
    } else {
        double value = 0;
        reading = read_decimal(text, low, high, value);
    }
    const std::string shown(text);
    switch (reading) {
        case Reading::ok:
            return std::string();
        case Reading::out_of_range:
            return shown + " is out of range; " + expected + " expected";
        case Reading::not_whole:
            return shown + " is not a whole number; " + expected + " expected";
        case Reading::not_digits:
            return shown + " is to be written in decimal digits alone; " + expected + " expected";
        case Reading::not_decimal:
            return shown + " is not a decimal number; " + expected + " expected";
        case Reading::not_a_number:
            break;
    }
    return shown + " is not a number; " + expected + " expected";
}

std::string range_text(int64_t low, int64_t high) {
    return "from " + std::to_string(low) + " to " + std::to_string(high);
}

}  // namespace app
