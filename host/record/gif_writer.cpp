#include "host/record/gif_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace host::record {

namespace {

// Pixels are compared in blocks of this many (a row is whole blocks).
constexpr size_t kBlock = 64;
static_assert(GifWriter::kWidth % kBlock == 0);
// No colour a picture can show: the canvas before the first picture.
constexpr Rgb kNoColour = 0xFF000000u;
// Pictures handed to the compressors and not yet written, at most, for
// each compressor.
constexpr size_t kPendingPerWorker = 4;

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

// giflib's writer: into the vector its user data points to.
int into_buffer(GifFileType* gif, const GifByteType* bytes, int count) {
    auto* buffer = static_cast<std::vector<uint8_t>*>(gif->UserData);
    buffer->insert(buffer->end(), bytes, bytes + count);
    return count;
}

std::string gif_error(int code) {
    const char* why = GifErrorString(code);
    return why != nullptr ? why : "GIF error";
}

}  // namespace

// Turns pictures into the bytes of their images (a graphics control
// extension and an image, and the still images of a long delay), on a
// giflib handle of its own that has the global colour table: each image is
// compressed on its own, so any compressor gives the same bytes.
class GifWriter::Compressor {
public:
    Compressor(const ColourTable& global, const std::unordered_map<Rgb, uint8_t>& global_slot,
               int height)
        : global_slot_(global_slot), global_size_(static_cast<int>(global.size())),
          height_(height),
          nothing_(static_cast<size_t>(kWidth) * static_cast<size_t>(height), kNoColour) {
        int error = 0;
        gif_ = EGifOpen(&scratch_, &into_buffer, &error);
        if (gif_ == nullptr) {
            throw std::runtime_error(gif_error(error));
        }
        EGifSetGifVersion(gif_, true);
        MapHolder table{make_map(global)};
        check(EGifPutScreenDesc(gif_, kWidth, height_, 8, 0, table.map));
    }
    ~Compressor() {
        gif_->UserData = &scratch_;  // (its trailer goes nowhere)
        EGifCloseFile(gif_, nullptr);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    // The bytes of a picture shown for `delay` over the canvas `before`.
    void compress(const Picture* before, const Picture& picture, uint64_t delay, Job& job) {
        job.bytes.clear();
        job.images = 0;
        const uint64_t first = std::min<uint64_t>(delay, kMaximumDelay);
        try {
            job.local = put_picture(job.bytes, before, picture, first);
            ++job.images;
            for (delay -= first; delay > 0;) {
                const uint64_t part = std::min<uint64_t>(delay, kMaximumDelay);
                put_still(job.bytes, part);
                ++job.images;
                delay -= part;
            }
        } catch (...) {
            gif_->UserData = &scratch_;
            throw;
        }
        gif_->UserData = &scratch_;  // nothing more goes into the job
    }

private:
    void check(int result) {
        if (result != GIF_OK) {
            throw std::runtime_error(gif_error(gif_->Error));
        }
    }

    void put_control(std::vector<uint8_t>& out, uint64_t delay, int transparent) {
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.UserInputFlag = false;
        control.DelayTime = static_cast<int>(delay);
        control.TransparentColor = transparent;
        GifByteType bytes[4];
        const size_t length = EGifGCBToExtension(&control, bytes);
        gif_->UserData = &out;
        check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), bytes));
    }

    // One image (descriptor, local table, LZW data). The LZW code size of
    // an image needs only cover the values it uses, not the whole colour
    // table: giflib takes it from the table in effect when the image
    // starts, so an image on the global table starts with that table's
    // size set to the image's own.
    void put_image(std::vector<uint8_t>& out, int left, int top, int width, int height,
                   const uint8_t* pixels, const ColorMapObject* local) {
        gif_->UserData = &out;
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
    }

    // A frame that changes nothing: one transparent pixel, to hold the
    // picture longer than one GIF delay can.
    void put_still(std::vector<uint8_t>& out, uint64_t delay) {
        put_control(out, delay, 0);
        const uint8_t pixel = 0;
        put_image(out, 0, 0, 1, 1, &pixel, nullptr);
    }

    struct Rectangle {
        int left = 0, top = 0, width = 0, height = 0;
    };

    // The rectangle in which the picture differs from the canvas (width 0
    // when nowhere).
    Rectangle changed(const Rgb* canvas, const Picture& picture) const {
        int left = kWidth, right = -1, top = height_, bottom = -1;
        for (int y = 0; y < height_; ++y) {
            const Rgb* now = &picture.rgb[static_cast<size_t>(y) * kWidth];
            const Rgb* before = &canvas[static_cast<size_t>(y) * kWidth];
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
            return {};
        }
        return {left, top, right - left + 1, bottom - top + 1};
    }

    // Each index to the global slot showing its colour (slot). When a
    // colour of the rectangle has none, the rectangle gets a local table of
    // its own colours (local_colours, and slot into it): then true.
    bool choose_slots(const Picture& picture, const Rectangle& area, int (&slot)[256],
                      ColourTable& local_colours) const {
        bool has_slot[256] = {};
        for (int k = 0; k < 256; ++k) {
            const auto found = global_slot_.find(picture.colours[k]);
            if (found != global_slot_.end()) {
                slot[k] = found->second;
                has_slot[k] = true;
            }
        }
        bool used[256] = {};
        bool local = false;
        for (int y = area.top; y < area.top + area.height; ++y) {
            const uint8_t* row = &picture.pixels[static_cast<size_t>(y) * kWidth];
            for (int x = area.left; x < area.left + area.width; ++x) {
                used[row[x]] = true;
                local |= !has_slot[row[x]];
            }
        }
        if (!local) {
            return false;
        }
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
        return true;
    }

    // Appends the picture's image to `out`; true when it has a local table.
    bool put_picture(std::vector<uint8_t>& out, const Picture* shown, const Picture& picture,
                     uint64_t delay) {
        const Rgb* canvas = shown != nullptr ? shown->rgb.data() : nothing_.data();
        const Rectangle rectangle = changed(canvas, picture);
        if (rectangle.width == 0) {
            put_still(out, delay);  // nothing changed (cannot happen after merging)
            return false;
        }
        const int left = rectangle.left, top = rectangle.top;
        const int width = rectangle.width, height = rectangle.height;
        int slot[256] = {};
        ColourTable local_colours;
        const bool local = choose_slots(picture, rectangle, slot, local_colours);
        const int table_entries = static_cast<int>(local ? local_colours.size() : global_size_);

        const size_t area = static_cast<size_t>(width) * height;
        opaque_.resize(area);
        see_through_.resize(area);
        bool taken[256] = {};
        bool any_unchanged = false;
        // Runs of equal values in the opaque form, counted as it is made.
        size_t opaque_runs = 0;
        int last = -1;
        for (int y = 0; y < height; ++y) {
            const size_t row = static_cast<size_t>(y + top) * kWidth + left;
            const uint8_t* indices = &picture.pixels[row];
            const Rgb* now = &picture.rgb[row];
            const Rgb* before = &canvas[row];
            uint8_t* opaque = &opaque_[static_cast<size_t>(y) * width];
            uint8_t* unchanged = &see_through_[static_cast<size_t>(y) * width];
            for (int x = 0; x < width; ++x) {
                const auto value = static_cast<uint8_t>(slot[indices[x]]);
                opaque[x] = value;
                opaque_runs += value != last ? 1 : 0;
                last = value;
                const bool same = now[x] == before[x];
                unchanged[x] = same ? 1 : 0;  // for now: which pixels are unchanged
                taken[value] = taken[value] || !same;
                any_unchanged = any_unchanged || same;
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
        // The form is chosen before anything is compressed, once: every
        // pixel of the rectangle, or its unchanged pixels transparent,
        // whichever makes fewer runs of equal values (the LZW coder's
        // strings grow along runs; measured over whole shows, this picks
        // the smaller of the two for nearly every image).
        bool see_through = false;
        if (transparent >= 0) {
            size_t runs = 0;
            last = -1;
            for (size_t at = 0; at < area; ++at) {
                const uint8_t value =
                    see_through_[at] != 0 ? static_cast<uint8_t>(transparent) : opaque_[at];
                see_through_[at] = value;
                runs += value != last ? 1 : 0;
                last = value;
            }
            see_through = runs <= opaque_runs;
        }

        ColorMapObject* table = local ? make_map(local_colours) : nullptr;
        MapHolder holder{table};
        put_control(out, delay, see_through ? transparent : NO_TRANSPARENT_COLOR);
        put_image(out, left, top, width, height,
                  see_through ? see_through_.data() : opaque_.data(), table);
        return local;
    }

    const std::unordered_map<Rgb, uint8_t>& global_slot_;
    const int global_size_;
    const int height_;
    GifFileType* gif_ = nullptr;
    std::vector<uint8_t> scratch_;  // the header giflib writes first, unused
    std::vector<uint8_t> opaque_;
    std::vector<uint8_t> see_through_;
    const std::vector<Rgb> nothing_;
};

int GifWriter::write_bytes(GifFileType* gif, const GifByteType* bytes, int count) {
    Sink& sink = *static_cast<Sink*>(gif->UserData);
    if (sink.discard) {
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

int GifWriter::automatic_workers() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores <= 1 ? 0 : static_cast<int>(std::min(cores - 1, 4u));
}

GifWriter::GifWriter(FILE* file, std::string name, const ColourTable& global, int workers,
                     int height)
    : name_(std::move(name)),
      height_(height),
      pixels_(static_cast<size_t>(kWidth) * static_cast<size_t>(height)),
      global_(global) {
    if (height < kScreenHeight) {
        throw std::logic_error("a GIF recording has at least the screen's 200 rows");
    }
    // Row y shows the screen's row nearest its middle: every row a whole
    // row of the screen, some of them twice.
    for (int y = 0; y < height_; ++y) {
        source_rows_.push_back((2 * y + 1) * kScreenHeight / (2 * height_));
    }
    sink_.file = file;
    for (size_t k = global_.size(); k-- > 0;) {
        global_slot_[global_[k]] = static_cast<uint8_t>(k);  // the lowest slot wins
    }
    int error = 0;
    gif_ = EGifOpen(&sink_, &GifWriter::write_bytes, &error);
    if (gif_ == nullptr) {
        throw std::runtime_error("cannot write " + name_ + ": " + gif_error(error));
    }
    EGifSetGifVersion(gif_, true);
    {
        MapHolder table{make_map(global_)};
        check(EGifPutScreenDesc(gif_, kWidth, height_, 8, 0, table.map));
    }
    // Loop forever: the application extension NETSCAPE2.0, loop count 0.
    static const GifByteType kApplication[] = {'N', 'E', 'T', 'S', 'C', 'A',
                                               'P', 'E', '2', '.', '0'};
    static const GifByteType kLoop[] = {1, 0, 0};
    check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE));
    check(EGifPutExtensionBlock(gif_, sizeof kApplication, kApplication));
    check(EGifPutExtensionBlock(gif_, sizeof kLoop, kLoop));
    check(EGifPutExtensionTrailer(gif_));

    const int count = workers < 0 ? automatic_workers() : workers;
    if (count == 0) {
        own_ = std::make_unique<Compressor>(global_, global_slot_, height_);
    }
    try {
        for (int k = 0; k < count; ++k) {
            workers_.emplace_back([this] { work(); });
        }
    } catch (...) {
        stop_workers();
        throw;
    }
}

GifWriter::~GifWriter() {
    stop_workers();
    if (gif_ != nullptr) {
        sink_.discard = true;  // an unfinished file gets no trailer
        EGifCloseFile(gif_, nullptr);
    }
}

void GifWriter::stop_workers() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_to_do_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
    workers_.clear();
}

// A compressor's thread: takes the oldest picture not yet taken.
void GifWriter::work() {
    std::unique_ptr<Compressor> compressor;
    std::string failure;
    try {
        compressor = std::make_unique<Compressor>(global_, global_slot_, height_);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    std::unique_lock lock(mutex_);
    for (;;) {
        work_to_do_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) {
            return;
        }
        const std::shared_ptr<Job> job = queue_.front();
        queue_.pop_front();
        lock.unlock();
        std::string error = failure;
        if (error.empty()) {
            try {
                compressor->compress(job->before.get(), *job->picture, job->delay, *job);
            } catch (const std::exception& thrown) {
                error = thrown.what();
            }
        }
        lock.lock();
        job->error = error;
        job->done = true;
        job_done_.notify_all();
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
    if (screen.width != kWidth || screen.height != kScreenHeight) {
        throw std::logic_error("a GIF recording takes 320 x 200 frames");
    }
    const std::vector<uint8_t>* shown = &screen.pixels;
    if (height_ != kScreenHeight) {
        stretched_.resize(pixels_);
        for (int y = 0; y < height_; ++y) {
            std::memcpy(&stretched_[static_cast<size_t>(y) * kWidth],
                        &screen.pixels[static_cast<size_t>(source_rows_[static_cast<size_t>(y)]) *
                                       kWidth],
                        kWidth);
        }
        shown = &stretched_;
    }
    const std::vector<uint8_t>& pixels = *shown;
    const Palette colours = expand_palette(screen.palette);
    if (!has_run_ || colours != run_.colours) {
        // New colours: the whole picture is looked at again.
        Picture& next = incoming_;
        next.pixels = pixels;
        next.colours = colours;
        next.rgb.resize(pixels_);
        for (size_t k = 0; k < pixels_; ++k) {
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
    changed_blocks_.clear();
    bool same_look = true;
    for (size_t start = 0; start < pixels_; start += kBlock) {
        if (std::memcmp(&pixels[start], &run_.pixels[start], kBlock) == 0) {
            continue;
        }
        changed_blocks_.push_back(start);
        for (size_t k = start; k < start + kBlock && same_look; ++k) {
            same_look = colours[pixels[k]] == run_.rgb[k];
        }
    }
    if (!same_look) {
        end_run(n, false);
    }
    for (size_t start : changed_blocks_) {
        for (size_t k = start; k < start + kBlock; ++k) {
            run_.pixels[k] = pixels[k];
            run_.rgb[k] = colours[pixels[k]];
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
    if (has_decided_ && skipped_ && run_.rgb == decided_->rgb) {
        decided_delay_ += delay;  // what was left out came back to what is shown
    } else {
        if (has_decided_) {
            submit(decided_delay_);
        }
        // A copy: the run's picture goes on being updated.
        decided_ = std::make_shared<const Picture>(run_);
        decided_delay_ = delay;
        has_decided_ = true;
    }
    skipped_ = false;
}

// The decided picture is shown for `delay` over the one before it: its
// image is compressed, by a compressor's thread when there are any, and the
// images are written in their order.
void GifWriter::submit(uint64_t delay) {
    auto job = std::make_shared<Job>();
    job->before = shown_;
    job->picture = decided_;
    job->delay = delay;
    shown_ = decided_;
    if (own_) {
        try {
            own_->compress(job->before.get(), *job->picture, job->delay, *job);
        } catch (const std::exception& error) {
            job->error = error.what();
        }
        job->done = true;
        pending_.push_back(job);
        write_done(0);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(job);
    }
    work_to_do_.notify_one();
    pending_.push_back(job);
    write_done(kPendingPerWorker * workers_.size());
}

// Writes the finished images at the head of the order, waiting until no
// more than `keep` are pending.
void GifWriter::write_done(size_t keep) {
    while (!pending_.empty()) {
        const std::shared_ptr<Job> job = pending_.front();
        {
            std::unique_lock lock(mutex_);
            if (pending_.size() > keep) {
                job_done_.wait(lock, [&] { return job->done; });
            } else if (!job->done) {
                return;
            }
        }
        pending_.pop_front();
        if (!job->error.empty()) {
            throw std::runtime_error("cannot write " + name_ + ": " + job->error);
        }
        check(write_bytes(gif_, job->bytes.data(), static_cast<int>(job->bytes.size())) ==
                      static_cast<int>(job->bytes.size())
                  ? GIF_OK
                  : GIF_ERROR);
        images_ += job->images;
        local_tables_ += job->local ? 1 : 0;
    }
}

void GifWriter::finish(uint64_t frames) {
    if (has_run_) {
        end_run(frames, true);
        has_run_ = false;
    }
    if (has_decided_) {
        submit(decided_delay_);
        has_decided_ = false;
    }
    write_done(0);
    stop_workers();
    GifFileType* gif = gif_;
    gif_ = nullptr;
    int error = 0;
    if (EGifCloseFile(gif, &error) != GIF_OK) {
        const char* why = sink_.error != 0 ? std::strerror(sink_.error) : GifErrorString(error);
        throw std::runtime_error("cannot write " + name_ + ": " +
                                 (why != nullptr ? why : "GIF error"));
    }
}

}  // namespace host::record
