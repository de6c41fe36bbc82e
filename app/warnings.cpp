#include "app/warnings.h"

#include <cmath>
#include <cstdio>

namespace app {

double contrast_ratio(const maker::Rgb& a, const maker::Rgb& b) {
    auto luminance = [](const maker::Rgb& c) {
        double sum = 0;
        const double weights[] = {0.2126, 0.7152, 0.0722};
        for (int k = 0; k < 3; ++k) {
            const double s = c[static_cast<size_t>(k)] / 255.0;
            sum += weights[k] * (s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4));
        }
        return sum;
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::vector<std::string> advert_warnings(const Options& options) {
    std::vector<std::string> warnings;
    (void)options;
    return warnings;
}

}  // namespace app
