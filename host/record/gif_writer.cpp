#include "host/record/gif_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace host::record {

namespace {

constexpr size_t kPixels = static_cast<size_t>(GifWriter::kWidth) * GifWriter::kHeight;
static_assert(kPixels % 64 == 0, "pixels are compared in blocks of 64");
// No colour a picture can show: the canvas before the first picture.
constexpr Rgb kNoColour = 0xFF000000u;

ColorMapObject* make_map(const ColourTable& colours) {
    GifColorType entries[256];
    const int count = static_cast<int>(colours.size());
    for (int k = 0; k < count; ++k) {
        entries[k].Red = static_cast<GifByteType>(colours[k] >> 16);
        entries[k].Green = static_cast<GifByteType>(colours[k] >> 8);
        entries[k].Blue = static_cast<GifByteType>(colours[k]);
    }
    ColorMapObject* map = GifMakeMapObject(count, entries);
    if (map == nullptr) {
        throw std::bad_alloc();
    }
    return map;
}

// The LZW code size that covers the values 0 to largest_value.
int code_bits(int largest_value) {
    int bits = 2;  // GIF's smallest LZW code size
    while ((1 << bits) <= largest_value) {
        ++bits;
    }
    return bits;
}

struct MapHolder {
    ColorMapObject* map;
    ~MapHolder() {
        if (map != nullptr) {
            GifFreeMapObject(map);
        }
    }
};

}  // namespace

int GifWriter::write_bytes(GifFileType* gif, const GifByteType* bytes, int count) {
    Sink& sink = *static_cast<Sink*>(gif->UserData);
    if (sink.discard) {
        return count;
    }
    if (sink.buffer != nullptr) {
        sink.buffer->insert(sink.buffer->end(), bytes, bytes + count);
        return count;
    }
    const size_t done = std::fwrite(bytes, 1, static_cast<size_t>(count), sink.file);
    sink.written += done;
    if (done != static_cast<size_t>(count)) {
        sink.error = errno != 0 ? errno : EIO;
        return static_cast<int>(done);
    }
    return count;
}

GifWriter::GifWriter(FILE* file, std::string name, const ColourTable& global)
    : name_(std::move(name)), global_(global), canvas_(kPixels, kNoColour) {
    sink_.file = file;
    for (size_t k = global_.size(); k-- > 0;) {
        global_slot_[global_[k]] = static_cast<uint8_t>(k);  // the lowest slot wins
    }
    int error = 0;
    gif_ = EGifOpen(&sink_, &GifWriter::write_bytes, &error);
    if (gif_ == nullptr) {
        throw std::runtime_error("cannot write " + name_ + ": " + GifErrorString(error));
    }
    EGifSetGifVersion(gif_, true);
    {
        MapHolder table{make_map(global_)};
        check(EGifPutScreenDesc(gif_, kWidth, kHeight, 8, 0, table.map));
    }
    // Loop forever: the application extension NETSCAPE2.0, loop count 0.
    static const GifByteType kApplication[] = {'N', 'E', 'T', 'S', 'C', 'A',
                                               'P', 'E', '2', '.', '0'};
    static const GifByteType kLoop[] = {1, 0, 0};
    check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE));
    check(EGifPutExtensionBlock(gif_, sizeof kApplication, kApplication));
    check(EGifPutExtensionBlock(gif_, sizeof kLoop, kLoop));
    check(EGifPutExtensionTrailer(gif_));
}

GifWriter::~GifWriter() {
    if (gif_ != nullptr) {
        sink_.discard = true;  // an unfinished file gets no trailer
        EGifCloseFile(gif_, nullptr);
    }
}

void GifWriter::check(int result) {
    if (result == GIF_OK) {
        return;
    }
    const char* why = sink_.error != 0 ? std::strerror(sink_.error) : GifErrorString(gif_->Error);
    throw std::runtime_error("cannot write " + name_ + ": " + (why != nullptr ? why : "GIF error"));
}

void GifWriter::add(const emu::Screen& screen, uint64_t n) {
    if (screen.width != kWidth || screen.height != kHeight) {
        throw std::logic_error("a GIF recording takes 320 x 200 frames");
    }
    const Palette colours = expand_palette(screen.palette);
    if (!has_run_ || colours != run_.colours) {
        // New colours: the whole picture is looked at again.
        Picture& next = incoming_;
        next.pixels = screen.pixels;
        next.colours = colours;
        next.rgb.resize(kPixels);
        for (size_t k = 0; k < kPixels; ++k) {
            next.rgb[k] = colours[next.pixels[k]];
        }
        const bool same_look = has_run_ && next.rgb == run_.rgb;
        if (has_run_ && !same_look) {
            end_run(n, false);
        }
        std::swap(run_, incoming_);
        has_run_ = true;
        return;
    }
    // The same colours: only the blocks of pixels that changed are looked at.
    constexpr size_t kBlock = 64;
    changed_blocks_.clear();
    bool same_look = true;
    for (size_t start = 0; start < kPixels; start += kBlock) {
        if (std::memcmp(&screen.pixels[start], &run_.pixels[start], kBlock) == 0) {
            continue;
        }
        changed_blocks_.push_back(start);
        for (size_t k = start; k < start + kBlock && same_look; ++k) {
            same_look = colours[screen.pixels[k]] == run_.rgb[k];
        }
    }
    if (!same_look) {
        end_run(n, false);
    }
    for (size_t start : changed_blocks_) {
        for (size_t k = start; k < start + kBlock; ++k) {
            run_.pixels[k] = screen.pixels[k];
            run_.rgb[k] = colours[screen.pixels[k]];
        }
    }
}

// The current run of frames ends at frame boundary `end`.
void GifWriter::end_run(uint64_t end, bool last) {
    uint64_t delay = clock_.delay_until(end);
    if (delay == 0) {
        if (!last) {
            skipped_ = true;  // too short: the next picture takes its place
            return;
        }
        // Too short at the very end: the picture before stays on instead.
        delay = clock_.remainder_until(end);
        if (has_decided_) {
            decided_delay_ += delay;
            clock_.give(delay);
            return;
        }
        delay = std::max<uint64_t>(delay, kMinimumDelay);
    }
    clock_.give(delay);
    if (has_decided_ && skipped_ && run_.rgb == decided_.rgb) {
        decided_delay_ += delay;  // what was left out came back to what is shown
    } else {
        if (has_decided_) {
            encode(decided_, decided_delay_);
        }
        decided_ = run_;  // the run's picture goes on being updated
        decided_delay_ = delay;
        has_decided_ = true;
    }
    skipped_ = false;
}

void GifWriter::finish(uint64_t frames) {
    if (has_run_) {
        end_run(frames, true);
        has_run_ = false;
    }
    if (has_decided_) {
        encode(decided_, decided_delay_);
        has_decided_ = false;
    }
    GifFileType* gif = gif_;
    gif_ = nullptr;
    int error = 0;
    if (EGifCloseFile(gif, &error) != GIF_OK) {
        const char* why = sink_.error != 0 ? std::strerror(sink_.error) : GifErrorString(error);
        throw std::runtime_error("cannot write " + name_ + ": " +
                                 (why != nullptr ? why : "GIF error"));
    }
}

void GifWriter::encode(const Picture& picture, uint64_t delay) {
    const uint64_t first = std::min<uint64_t>(delay, kMaximumDelay);
    encode_image(picture, first);
    for (delay -= first; delay > 0;) {
        const uint64_t part = std::min<uint64_t>(delay, kMaximumDelay);
        encode_still(part);
        delay -= part;
    }
}

void GifWriter::put_control(uint64_t delay, int transparent) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = static_cast<int>(delay);
    control.TransparentColor = transparent;
    GifByteType bytes[4];
    const size_t length = EGifGCBToExtension(&control, bytes);
    check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), bytes));
}

// Encodes one image (descriptor, local table, LZW data) into `into`.
// The LZW code size of an image needs only cover the values it uses, not
// the whole colour table: giflib takes it from the table in effect when
// the image starts, so an image on the global table starts with that
// table's size set to the image's own.
void GifWriter::put_image(std::vector<uint8_t>& into, int left, int top, int width, int height,
                          const uint8_t* pixels, const ColorMapObject* local) {
    into.clear();
    sink_.buffer = &into;
    try {
        ColorMapObject& global = *gif_->SColorMap;
        const int table_bits = global.BitsPerPixel;
        if (local == nullptr) {
            const size_t area = static_cast<size_t>(width) * height;
            const int bits = code_bits(*std::max_element(pixels, pixels + area));
            global.BitsPerPixel = std::min(bits, table_bits);
        }
        const int started = EGifPutImageDesc(gif_, left, top, width, height, false, local);
        global.BitsPerPixel = table_bits;
        check(started);
        for (int y = 0; y < height; ++y) {
            check(EGifPutLine(gif_, const_cast<uint8_t*>(pixels + static_cast<size_t>(y) * width),
                              width));
        }
    } catch (...) {
        sink_.buffer = nullptr;
        throw;
    }
    sink_.buffer = nullptr;
}

// A frame that changes nothing: one transparent pixel, to hold the picture
// longer than one GIF delay can.
void GifWriter::encode_still(uint64_t delay) {
    put_control(delay, 0);
    const uint8_t pixel = 0;
    put_image(encoded_a_, 0, 0, 1, 1, &pixel, nullptr);
    check(write_bytes(gif_, encoded_a_.data(), static_cast<int>(encoded_a_.size())) ==
                  static_cast<int>(encoded_a_.size())
              ? GIF_OK
              : GIF_ERROR);
    ++images_;
}

void GifWriter::encode_image(const Picture& picture, uint64_t delay) {
    // The rectangle that changed.
    int left = kWidth, right = -1, top = kHeight, bottom = -1;
    for (int y = 0; y < kHeight; ++y) {
        const Rgb* now = &picture.rgb[static_cast<size_t>(y) * kWidth];
        const Rgb* before = &canvas_[static_cast<size_t>(y) * kWidth];
        if (std::memcmp(now, before, kWidth * sizeof(Rgb)) == 0) {
            continue;
        }
        int x0 = 0;
        while (now[x0] == before[x0]) {
            ++x0;
        }
        int x1 = kWidth - 1;
        while (now[x1] == before[x1]) {
            --x1;
        }
        left = std::min(left, x0);
        right = std::max(right, x1);
        top = std::min(top, y);
        bottom = y;
    }
    if (right < 0) {
        encode_still(delay);  // nothing changed (cannot happen after merging)
        return;
    }
    const int width = right - left + 1;
    const int height = bottom - top + 1;

    // Which indices the rectangle uses, and which its changed pixels use.
    bool used[256] = {};
    for (int y = top; y <= bottom; ++y) {
        const uint8_t* row = &picture.pixels[static_cast<size_t>(y) * kWidth];
        for (int x = left; x <= right; ++x) {
            used[row[x]] = true;
        }
    }
    // Each index to the global slot showing its colour; a local table of
    // the rectangle's colours when some colour has no slot.
    int slot[256] = {};
    bool local = false;
    for (int k = 0; k < 256; ++k) {
        if (!used[k]) {
            continue;
        }
        const auto found = global_slot_.find(picture.colours[k]);
        if (found == global_slot_.end()) {
            local = true;
            break;
        }
        slot[k] = found->second;
    }
    ColourTable local_colours;
    if (local) {
        std::unordered_map<Rgb, uint8_t> local_slot;
        for (int k = 0; k < 256; ++k) {
            if (!used[k]) {
                continue;
            }
            const auto [it, added] = local_slot.emplace(
                picture.colours[k], static_cast<uint8_t>(local_colours.size()));
            if (added) {
                local_colours.push_back(picture.colours[k]);
            }
            slot[k] = it->second;
        }
        // One entry more than the colours, when it fits, for transparency.
        local_colours.resize(table_size(local_colours.size() + 1), 0);
    }
    const int table_entries = static_cast<int>(local ? local_colours.size() : global_.size());

    const size_t area = static_cast<size_t>(width) * height;
    opaque_.resize(area);
    see_through_.resize(area);
    bool taken[256] = {};
    bool any_unchanged = false;
    for (int y = 0; y < height; ++y) {
        const size_t row = static_cast<size_t>(y + top) * kWidth + left;
        for (int x = 0; x < width; ++x) {
            const uint8_t value = static_cast<uint8_t>(slot[picture.pixels[row + x]]);
            opaque_[static_cast<size_t>(y) * width + x] = value;
            if (picture.rgb[row + x] != canvas_[row + x]) {
                taken[value] = true;
            } else {
                any_unchanged = true;
            }
        }
    }
    // The transparent index: the lowest one no changed pixel needs (low
    // values keep the LZW codes short).
    int transparent = -1;
    if (any_unchanged) {
        for (int k = 0; k < table_entries; ++k) {
            if (!taken[k]) {
                transparent = k;
                break;
            }
        }
    }

    ColorMapObject* table = local ? make_map(local_colours) : nullptr;
    MapHolder holder{table};
    // The forms of the rectangle, each encoded; the smallest is kept.
    std::vector<uint8_t>* best = &encoded_a_;
    bool best_transparent = false;
    auto consider = [&](std::vector<uint8_t>& into, const uint8_t* pixels, bool see_through) {
        put_image(into, left, top, width, height, pixels, table);
        if (&into != best && into.size() < best->size()) {
            best = &into;
            best_transparent = see_through;
        }
    };
    // A rectangle of more than a quarter of the screen is the flash
    // recolouring the background: there the plain transparent form is the
    // smallest (measured over whole shows), and the others are not tried.
    const bool large = area > kPixels / 4 && transparent >= 0;
    if (!large) {
        consider(encoded_a_, opaque_.data(), false);
    }
    if (transparent >= 0) {
        for (int y = 0; y < height; ++y) {
            const size_t row = static_cast<size_t>(y + top) * kWidth + left;
            for (int x = 0; x < width; ++x) {
                const size_t at = static_cast<size_t>(y) * width + x;
                see_through_[at] = picture.rgb[row + x] != canvas_[row + x]
                                       ? opaque_[at]
                                       : static_cast<uint8_t>(transparent);
            }
        }
        if (large) {
            put_image(encoded_b_, left, top, width, height, see_through_.data(), table);
            best = &encoded_b_;
            best_transparent = true;
        } else {
            consider(encoded_b_, see_through_.data(), true);
        }
    }
    if (transparent >= 0 && !large) {
        // Runs: an unchanged pixel may be transparent or keep its colour;
        // each run takes the value that carries it furthest, which makes
        // fewer and longer runs for the LZW coder.
        const auto allows = [&](size_t at, uint8_t value) {
            return see_through_[at] == value || (opaque_[at] == value &&
                                                 see_through_[at] == transparent);
        };
        runs_.resize(area);
        for (size_t at = 0; at < area;) {
            const uint8_t own = opaque_[at];
            const uint8_t other = see_through_[at];
            size_t end_own = at + 1;
            while (end_own < area && allows(end_own, own)) {
                ++end_own;
            }
            size_t end_other = at + 1;
            if (other != own) {
                while (end_other < area && allows(end_other, other)) {
                    ++end_other;
                }
            }
            const bool take_other = other != own && end_other > end_own;
            const size_t end = take_other ? end_other : end_own;
            std::fill(runs_.begin() + static_cast<std::ptrdiff_t>(at),
                      runs_.begin() + static_cast<std::ptrdiff_t>(end), take_other ? other : own);
            at = end;
        }
        consider(encoded_c_, runs_.data(), true);
    }
    const std::vector<uint8_t>& chosen = *best;
    put_control(delay, best_transparent ? transparent : NO_TRANSPARENT_COLOR);
    check(write_bytes(gif_, chosen.data(), static_cast<int>(chosen.size())) ==
                  static_cast<int>(chosen.size())
              ? GIF_OK
              : GIF_ERROR);
    ++images_;
    if (local) {
        ++local_tables_;
    }
    for (int y = top; y <= bottom; ++y) {
        const size_t row = static_cast<size_t>(y) * kWidth;
        std::copy(picture.rgb.begin() + static_cast<std::ptrdiff_t>(row + left),
                  picture.rgb.begin() + static_cast<std::ptrdiff_t>(row + right + 1),
                  canvas_.begin() + static_cast<std::ptrdiff_t>(row + left));
    }
}

}  // namespace host::record
