#include "maker/logo_png.h"

#include <lcms2.h>
#include <png.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "assets/advert_data.h"
#include "effects/fireworks.h"
#include "emu/dac_colour.h"
#include "emu/machine.h"
#include "maker/boards_file.h"
#include "maker/dos_writer.h"

namespace maker {

namespace {

constexpr uint8_t kRocketColour = 15;
constexpr uint8_t kHalfOpaque = 128;

// The seven text lines of 25 characters, 8 × 16 pixels each: what the
// emulated runtime's heap holds beside the two picture buffers.
constexpr uint32_t kTextLinesBytes = 7 * 25 * 8 * 16;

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

struct Reader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::string reason;
    ~Reader() { png_destroy_read_struct(&png, &info, nullptr); }
};

void on_error(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// sRGB (8 bits a channel) to CIE Lab and back, through LittleCMS.
class Lab {
public:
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

std::array<uint8_t, 3> shown(const Levels& levels) {
    return {emu::dac_level_to_8bit(levels[0]), emu::dac_level_to_8bit(levels[1]),
            emu::dac_level_to_8bit(levels[2])};
}

Levels levels_of(const uint8_t* rgb) {
    return {nearest_dac_level(rgb[0]), nearest_dac_level(rgb[1]), nearest_dac_level(rgb[2])};
}

double distance(const cmsCIELab& a, const cmsCIELab& b) {
    return std::sqrt((a.L - b.L) * (a.L - b.L) + (a.a - b.a) * (a.a - b.a) +
                     (a.b - b.b) * (a.b - b.b));
}

std::string thousands(uint32_t n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (size_t k = 0; k < digits.size(); ++k) {
        if (k > 0 && (digits.size() - k) % 3 == 0) {
            out.push_back(',');
        }
        out.push_back(digits[k]);
    }
    return out;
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
            rgb[3 * k + c] = static_cast<uint8_t>((picture.rgba[4 * k + c] * alpha + 127) / 255);
        }
    }
    return rgb;
}

}  // namespace

const std::array<uint8_t, kLogoEntryCount> kLogoEntries = [] {
    std::array<uint8_t, kLogoEntryCount> entries{};
    size_t n = 0;
    for (const auto& [first, last] : {std::pair{1, 14}, std::pair{16, 49}, std::pair{88, 95},
                                      std::pair{112, 114}, std::pair{147, 161}}) {
        for (int k = first; k <= last; ++k) {
            entries[n++] = static_cast<uint8_t>(k);
        }
    }
    return entries;
}();

bool fireworks_colour(uint8_t colour) {
    if (colour == kRocketColour) {
        return true;
    }
    for (int16_t base : advert::burst_colours) {
        if (colour >= base && colour < base + advert::kBurstSteps) {
            return true;
        }
    }
    return false;
}

uint8_t nearest_dac_level(uint8_t value) {
    uint8_t best = 0;
    int best_distance = 256;
    for (uint8_t level = 0; level < 64; ++level) {
        const int d = std::abs(emu::dac_level_to_8bit(level) - value);
        if (d < best_distance) {
            best = level;
            best_distance = d;
        }
    }
    return best;
}

Picture read_png_picture(const std::string& path) {
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        throw AdvertFileError(path + ": cannot be read: " + std::strerror(errno));
    }
    unsigned char signature[8] = {};
    if (std::fread(signature, 1, sizeof signature, file.get()) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0) {
        throw AdvertFileError(path + ": not a PNG file");
    }

    Reader r;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r.reason, on_error, on_warning);
    r.info = r.png ? png_create_info_struct(r.png) : nullptr;
    if (r.png == nullptr || r.info == nullptr) {
        throw AdvertFileError(path + ": out of memory");
    }
    Picture picture;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(r.png))) {
        throw AdvertFileError(path + ": a broken PNG file (" + r.reason + ")");
    }
    png_init_io(r.png, file.get());
    png_set_sig_bytes(r.png, sizeof signature);
    // A picture far larger than any logo is not read into memory at all.
    png_set_user_limits(r.png, 16384, 16384);
    png_read_info(r.png, r.info);
    picture.width = png_get_image_width(r.png, r.info);
    picture.height = png_get_image_height(r.png, r.info);
    png_set_expand(r.png);  // the PLTE's colours, grey below 8 bits, tRNS to alpha
    png_set_strip_16(r.png);
    png_set_gray_to_rgb(r.png);
    png_set_add_alpha(r.png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    picture.rgba.resize(4 * static_cast<size_t>(picture.width) * picture.height);
    rows.resize(picture.height);
    for (png_uint_32 y = 0; y < picture.height; ++y) {
        rows[y] = picture.rgba.data() + 4 * static_cast<size_t>(y) * picture.width;
    }
    png_read_image(r.png, rows.data());
    png_read_end(r.png, nullptr);
    return picture;
}

uint32_t largest_logo_pixels() {
    const uint32_t heap = emu::MachineConfig().heap_capacity;
    uint32_t pixels = static_cast<uint32_t>(advert::kLogoMaxWidth) * advert::kLogoMaxHeight;
    while (pixels > 0 &&
           (2 * pixels + kTextLinesBytes > heap ||
            dos_heap_needed(pixels, 1) > dos_heap_capacity(advert::block_size_for(pixels, 1)))) {
        --pixels;
    }
    return pixels;
}

Size largest_logo_size(uint32_t width, uint32_t height) {
    const uint32_t most = largest_logo_pixels();
    if (width <= advert::kLogoMaxWidth && height <= advert::kLogoMaxHeight &&
        static_cast<uint64_t>(width) * height <= most) {
        return {width, height};
    }
    // The largest scale that keeps both sides within their bounds, then a
    // pixel less where the rounding still leaves too many.
    double scale = std::min({static_cast<double>(advert::kLogoMaxWidth) / width,
                             static_cast<double>(advert::kLogoMaxHeight) / height,
                             std::sqrt(static_cast<double>(most) / (static_cast<double>(width) * height))});
    Size size{std::max<uint32_t>(1, static_cast<uint32_t>(std::floor(width * scale))),
              std::max<uint32_t>(1, static_cast<uint32_t>(std::floor(height * scale)))};
    while (static_cast<uint64_t>(size.width) * size.height > most) {
        if (size.width * height >= size.height * width && size.width > 1) {
            --size.width;
        } else {
            --size.height;
        }
    }
    return size;
}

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
                const float colour = alpha > 0 ? v[c] * 255.0f / alpha : 0.0f;
                p[c] = static_cast<uint8_t>(std::lround(std::clamp(colour, 0.0f, 255.0f)));
            }
            p[3] = static_cast<uint8_t>(std::lround(alpha));
        }
    }
    return out;
}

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
        // Row by row, each pixel takes the entry nearest (CIEDE2000) to its
        // colour and the error carried to it.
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

    // How far each opaque pixel moved.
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
    return logo;
}

Logo read_logo_png(const std::string& path, bool fit) {
    Picture picture = read_png_picture(path);
    const Size largest = largest_logo_size(picture.width, picture.height);
    if (largest.width != picture.width || largest.height != picture.height) {
        if (!fit) {
            const std::string why =
                picture.width > advert::kLogoMaxWidth || picture.height > advert::kLogoMaxHeight
                    ? "it may be at most 320 wide and 74 high (the board lines begin at row 75) "
                      "and " + thousands(largest_logo_pixels()) + " pixels in all"
                    : "it may have at most " + thousands(largest_logo_pixels()) +
                          " pixels to play on every target";
            throw AdvertFileError(path + ": the logo is " + std::to_string(picture.width) + " x " +
                                  std::to_string(picture.height) + " pixels; " + why +
                                  ": at its shape " + std::to_string(largest.width) + " x " +
                                  std::to_string(largest.height) +
                                  " (--fit-logo scales it down to that)");
        }
        picture = fit_picture(picture);
    }
    return logo_from_picture(picture);
}

std::string colour_notice(const std::string& path, const Logo& logo) {
    if (logo.error.mean <= kNoticeableMean && logo.error.p95 <= kNoticeableP95) {
        return "";
    }
    char figures[160];
    std::snprintf(figures, sizeof figures,
                  "mean CIEDE2000 %.1f, 95th percentile %.1f; said above %.0f or %.0f", logo.error.mean,
                  logo.error.p95, kNoticeableMean, kNoticeableP95);
    return "advert: " + path + ": the logo's colours moved noticeably to fit the " +
           std::to_string(kLogoEntryCount) + " colours a logo has (" + figures + ")";
}

}  // namespace maker
