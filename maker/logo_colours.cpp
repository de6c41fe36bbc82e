// A logo's colours: a picture scaled down to the largest logo (OpenCV's
// area resampling) and reduced to the logo's palette entries (k-means in
// CIE Lab with OpenCV, colours and their distances through LittleCMS).
// Both libraries are large; the program loads this code as a module
// (advert-logo.so) only for a logo of its own.
#include <lcms2.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <stdexcept>

#include "emu/dac_colour.h"
#include "maker/logo_colours.h"

namespace maker {

namespace {

// Alpha 127 counts as transparent and 128 as opaque. The steps below share this limit and must
// agree on it, since only opaque pixels get a Lab colour and an entry.
constexpr uint8_t kHalfOpaque = 128;

// k-means: the generator's seed (so that the same picture always gives the
// same colours), the rounds and the tries.
constexpr uint64_t kClusterSeed = 0x5EED;
constexpr int kClusterRounds = 30;
constexpr int kClusterTries = 3;

// The dithering: an error is carried only to a neighbour whose colour lies
// within kEdge (a distance in CIE Lab) of the pixel's own, so that edges
// and text stay sharp, and at most kMostError of it, so that no pixel moves
// far from its colour.
constexpr double kEdge = 8.0;
constexpr double kMostError = 6.0;

// sRGB (8 bits a channel) to CIE Lab and back, through LittleCMS.
class Lab {
public:
    // The profiles are needed only to build the transforms and are closed at once; the transforms
    // live as long as the object.
    Lab() {
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        to_lab_ = cmsCreateTransform(srgb, TYPE_RGB_8, lab, TYPE_Lab_DBL,
                                     INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
        from_lab_ = cmsCreateTransform(lab, TYPE_Lab_DBL, srgb, TYPE_RGB_8,
                                       INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
        cmsCloseProfile(srgb);
        cmsCloseProfile(lab);
        if (to_lab_ == nullptr || from_lab_ == nullptr) {
            throw std::runtime_error("LittleCMS cannot convert between sRGB and CIE Lab");
        }
    }
    ~Lab() {
        cmsDeleteTransform(to_lab_);
        cmsDeleteTransform(from_lab_);
    }
    // A copy would share the two handles, and both destructors would delete them.
    Lab(const Lab&) = delete;
    Lab& operator=(const Lab&) = delete;

    cmsCIELab of(const uint8_t* rgb) const {
        cmsCIELab out;
        cmsDoTransform(to_lab_, rgb, &out, 1);
        return out;
    }
    std::array<uint8_t, 3> rgb(const cmsCIELab& lab) const {
        std::array<uint8_t, 3> out{};
        cmsDoTransform(from_lab_, &lab, out.data(), 1);
        return out;
    }

private:
    cmsHTRANSFORM to_lab_ = nullptr;
    cmsHTRANSFORM from_lab_ = nullptr;
};

// The 8-bit colour that the 6-bit levels give on the screen; errors are measured against this, not
// against the colour asked for.
std::array<uint8_t, 3> shown(const Levels& levels) {
    return {emu::dac_level_to_8bit(levels[0]), emu::dac_level_to_8bit(levels[1]),
            emu::dac_level_to_8bit(levels[2])};
}

Levels levels_of(const uint8_t* rgb) {
    return {nearest_dac_level(rgb[0]), nearest_dac_level(rgb[1]), nearest_dac_level(rgb[2])};
}

// Plain Euclidean distance, used only to find edges between neighbours; the choice of an entry
// uses CIEDE2000 instead.
double distance(const cmsCIELab& a, const cmsCIELab& b) {
    return std::sqrt((a.L - b.L) * (a.L - b.L) + (a.a - b.a) * (a.a - b.a) +
                     (a.b - b.b) * (a.b - b.b));
}

// The picture's colour over black, where it is at least half opaque.
std::vector<uint8_t> over_black(const Picture& picture) {
    const size_t count = static_cast<size_t>(picture.width) * picture.height;
    std::vector<uint8_t> rgb(3 * count, 0);
    for (size_t k = 0; k < count; ++k) {
        const uint8_t alpha = picture.rgba[4 * k + 3];
        if (alpha < kHalfOpaque) {
            continue;
        }
        for (size_t c = 0; c < 3; ++c) {
            // Adding 127 rounds to the nearest: 201 at alpha 128 is 25728 / 255 = 100.9, and
            // (25728 + 127) / 255 gives 101.
            rgb[3 * k + c] = static_cast<uint8_t>((picture.rgba[4 * k + c] * alpha + 127) / 255);
        }
    }
    return rgb;
}

}  // namespace

// Returns the picture unchanged when it already has the size that largest_logo_size gives;
// otherwise it is premultiplied in floating point, resampled and divided by its alpha again.
Picture fit_picture(const Picture& picture) {
    const Size size = largest_logo_size(picture.width, picture.height);
    if (size.width == picture.width && size.height == picture.height) {
        return picture;
    }
    // Premultiplied: a transparent pixel's colour lends nothing to its
    // neighbours.
    cv::Mat source(static_cast<int>(picture.height), static_cast<int>(picture.width), CV_32FC4);
    for (uint32_t y = 0; y < picture.height; ++y) {
        for (uint32_t x = 0; x < picture.width; ++x) {
            const uint8_t* p = &picture.rgba[4 * (static_cast<size_t>(y) * picture.width + x)];
            const float alpha = p[3] / 255.0f;
            // The colours are scaled by alpha as a fraction while alpha itself stays 0 to 255,
            // which is why 255 comes back in when the colour is restored below.
            source.at<cv::Vec4f>(static_cast<int>(y), static_cast<int>(x)) =
                cv::Vec4f(p[0] * alpha, p[1] * alpha, p[2] * alpha, p[3]);
        }
    }
    cv::Mat scaled;
    cv::resize(source, scaled, cv::Size(static_cast<int>(size.width), static_cast<int>(size.height)),
               0, 0, cv::INTER_AREA);
    Picture out;
    out.width = size.width;
    out.height = size.height;
    out.rgba.resize(4 * static_cast<size_t>(size.width) * size.height);
    for (uint32_t y = 0; y < size.height; ++y) {
        for (uint32_t x = 0; x < size.width; ++x) {
            const cv::Vec4f v = scaled.at<cv::Vec4f>(static_cast<int>(y), static_cast<int>(x));
            uint8_t* p = &out.rgba[4 * (static_cast<size_t>(y) * size.width + x)];
            const float alpha = std::clamp(v[3], 0.0f, 255.0f);
            for (int c = 0; c < 3; ++c) {
                // White beside a fully transparent pixel averages to 127.5 in all four channels,
                // and 127.5 * 255 / 127.5 restores 255, so the edge stays white. At alpha 0 there
                // is no colour to restore, and the test avoids dividing by zero.
                const float colour = alpha > 0 ? v[c] * 255.0f / alpha : 0.0f;
                p[c] = static_cast<uint8_t>(std::lround(std::clamp(colour, 0.0f, 255.0f)));
            }
            p[3] = static_cast<uint8_t>(std::lround(alpha));
        }
    }
    return out;
}

namespace {

// Too many colours for the entries: 74 clusters in CIE Lab, each entry a
// cluster's centre at 6-bit levels (once each) into logo.colours; their
// colours as shown, in CIE Lab.
std::vector<cmsCIELab> cluster_entries(const Lab& lab, const std::vector<cmsCIELab>& source,
                                       const std::vector<size_t>& opaque, Logo& logo) {
    cv::Mat samples(static_cast<int>(opaque.size()), 3, CV_32F);
    for (size_t i = 0; i < opaque.size(); ++i) {
        const cmsCIELab& c = source[opaque[i]];
        samples.at<float>(static_cast<int>(i), 0) = static_cast<float>(c.L);
        samples.at<float>(static_cast<int>(i), 1) = static_cast<float>(c.a);
        samples.at<float>(static_cast<int>(i), 2) = static_cast<float>(c.b);
    }
    cv::setNumThreads(0);
    cv::theRNG().state = kClusterSeed;
    cv::Mat labels;
    cv::Mat centres;
    cv::kmeans(samples, static_cast<int>(kLogoEntryCount), labels,
               cv::TermCriteria(cv::TermCriteria::EPS + cv::TermCriteria::COUNT, kClusterRounds,
                                0.01),
               kClusterTries, cv::KMEANS_PP_CENTERS, centres);
    std::vector<cmsCIELab> entry_lab;
    for (int c = 0; c < centres.rows; ++c) {
        const cmsCIELab centre{centres.at<float>(c, 0), centres.at<float>(c, 1),
                               centres.at<float>(c, 2)};
        const std::array<uint8_t, 3> in_srgb = lab.rgb(centre);
        const Levels levels = levels_of(in_srgb.data());
        if (std::find(logo.colours.begin(), logo.colours.end(), levels) == logo.colours.end()) {
            logo.colours.push_back(levels);
            entry_lab.push_back(lab.of(shown(levels).data()));
        }
    }
    return entry_lab;
}

// Row by row, each pixel takes the entry nearest (CIEDE2000) to its
// colour and the error carried to it.
void dither(const Picture& picture, const std::vector<cmsCIELab>& source,
            const std::vector<cmsCIELab>& entry_lab, Logo& logo) {
    const size_t count = static_cast<size_t>(picture.width) * picture.height;
    std::vector<cmsCIELab> carried(count, cmsCIELab{0, 0, 0});
    for (uint32_t y = 0; y < picture.height; ++y) {
        for (uint32_t x = 0; x < picture.width; ++x) {
            const size_t k = static_cast<size_t>(y) * picture.width + x;
            if (picture.rgba[4 * k + 3] < kHalfOpaque) {
                continue;
            }
            const cmsCIELab want{source[k].L + carried[k].L, source[k].a + carried[k].a,
                                 source[k].b + carried[k].b};
            size_t best = 0;
            double best_error = HUGE_VAL;
            for (size_t e = 0; e < entry_lab.size(); ++e) {
                const double error = cmsCIE2000DeltaE(&want, &entry_lab[e], 1, 1, 1);
                if (error < best_error) {
                    best = e;
                    best_error = error;
                }
            }
            logo.pixels[k] = kLogoEntries[best];
            cmsCIELab error{want.L - entry_lab[best].L, want.a - entry_lab[best].a,
                            want.b - entry_lab[best].b};
            const double size = std::sqrt(error.L * error.L + error.a * error.a + error.b * error.b);
            if (size > kMostError) {
                error = {error.L * kMostError / size, error.a * kMostError / size,
                         error.b * kMostError / size};
            }
            auto carry = [&](int dx, int dy, double share) {
                const int nx = static_cast<int>(x) + dx;
                const int ny = static_cast<int>(y) + dy;
                if (nx < 0 || nx >= static_cast<int>(picture.width) ||
                    ny >= static_cast<int>(picture.height)) {
                    return;
                }
                const size_t n = static_cast<size_t>(ny) * picture.width + static_cast<size_t>(nx);
                if (picture.rgba[4 * n + 3] < kHalfOpaque || distance(source[n], source[k]) > kEdge) {
                    return;
                }
                carried[n].L += error.L * share;
                carried[n].a += error.a * share;
                carried[n].b += error.b * share;
            };
            carry(1, 0, 7.0 / 16);
            carry(-1, 1, 3.0 / 16);
            carry(0, 1, 5.0 / 16);
            carry(1, 1, 1.0 / 16);
        }
    }
}

// How far each opaque pixel moved: the mean, the 95th percentile and the
// most, in CIEDE2000.
void measure_error(const Lab& lab, const std::vector<cmsCIELab>& source,
                   const std::vector<size_t>& opaque, Logo& logo) {
    std::vector<double> errors;
    errors.reserve(opaque.size());
    std::map<uint8_t, cmsCIELab> shown_lab;
    for (size_t e = 0; e < logo.colours.size(); ++e) {
        shown_lab[kLogoEntries[e]] = lab.of(shown(logo.colours[e]).data());
    }
    for (size_t k : opaque) {
        errors.push_back(cmsCIE2000DeltaE(&source[k], &shown_lab.at(logo.pixels[k]), 1, 1, 1));
    }
    if (!errors.empty()) {
        std::sort(errors.begin(), errors.end());
        double sum = 0;
        for (double e : errors) {
            sum += e;
        }
        logo.error.mean = sum / static_cast<double>(errors.size());
        logo.error.p95 = errors[static_cast<size_t>(std::ceil(0.95 * static_cast<double>(errors.size()))) - 1];
        logo.error.max = errors.back();
    }
}

}  // namespace

Logo logo_from_picture(const Picture& picture) {
    const Lab lab;
    Logo logo;
    logo.width = static_cast<uint16_t>(picture.width);
    logo.height = static_cast<uint16_t>(picture.height);
    const size_t count = static_cast<size_t>(picture.width) * picture.height;
    logo.pixels.assign(count, 0);
    const std::vector<uint8_t> rgb = over_black(picture);
    std::vector<size_t> opaque;
    for (size_t k = 0; k < count; ++k) {
        if (picture.rgba[4 * k + 3] >= kHalfOpaque) {
            opaque.push_back(k);
        }
    }

    // Each colour at 6-bit levels, in the order the picture first shows it.
    std::map<Levels, uint8_t> entry_of;
    std::vector<Levels> colours;
    for (size_t k : opaque) {
        const Levels levels = levels_of(&rgb[3 * k]);
        if (entry_of.count(levels) == 0 && colours.size() <= kLogoEntryCount) {
            entry_of[levels] = static_cast<uint8_t>(colours.size());
            colours.push_back(levels);
        }
    }

    std::vector<cmsCIELab> source(count);
    for (size_t k : opaque) {
        source[k] = lab.of(&rgb[3 * k]);
    }
    if (colours.size() <= kLogoEntryCount) {
        logo.colours = colours;
        for (size_t k : opaque) {
            logo.pixels[k] = kLogoEntries[entry_of.at(levels_of(&rgb[3 * k]))];
        }
    } else {
        // Too many colours for the entries: 74 clusters in CIE Lab.
        logo.quantised = true;
        const std::vector<cmsCIELab> entry_lab = cluster_entries(lab, source, opaque, logo);
        dither(picture, source, entry_lab, logo);
    }

    measure_error(lab, source, opaque, logo);
    return logo;
}

}  // namespace maker
