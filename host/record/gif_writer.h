// The animated GIF of a recording, written with giflib.
//
// Consecutive frames that look the same are one picture. Each picture is
// stored as the rectangle that changed since the one before, composited
// onto it (disposal "do not dispose"), in one of two forms, chosen before
// it is compressed, once: every pixel of the rectangle, or its unchanged
// pixels transparent, whichever makes fewer runs of equal values. Pictures
// use the global colour table unless they show a colour that it lacks; then
// they carry a local table of the colours they show. The animation loops
// forever. Delays follow gif_timing.h.
#ifndef ADVERT_HOST_RECORD_GIF_WRITER_H
#define ADVERT_HOST_RECORD_GIF_WRITER_H

#include <gif_lib.h>

#include <cstdint>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "emu/machine.h"
#include "host/record/colour_plan.h"
#include "host/record/gif_timing.h"

namespace host::record {

class GifWriter {
public:
    // Writes the header, the global colour table and the loop to `file`;
    // `name` names the target in messages. The images are compressed by
    // `workers` threads (automatic_workers() when negative; 0: by the
    // caller's thread); the bytes are the same whatever their number.
    // The GIF is `height` rows of 320: kHeight43 shows the monitor's 4:3
    // in a browser (which ignores a GIF's pixel aspect), each row a whole
    // row of the screen, the nearest to its middle (every sixth row shown
    // twice: no colour that the screen lacks); kScreenHeight, square
    // pixels. Throws std::runtime_error.
    GifWriter(FILE* file, std::string name, const ColourTable& global, int workers = -1,
              int height = kHeight43);
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Frame n of the recording (n counts from 0 without gaps).
    void add(const emu::Screen& screen, uint64_t n);
    // Ends the recording after `frames` frames and writes the trailer.
    void finish(uint64_t frames);

    uint64_t bytes_written() const { return sink_.written; }
    uint64_t images_written() const { return images_; }
    uint64_t local_tables_written() const { return local_tables_; }

    // One fewer than the processor's cores, from 0 to 4.
    static int automatic_workers();

    static constexpr int kWidth = 320;
    static constexpr int kScreenHeight = 200;
    static constexpr int kHeight43 = 240;  // 320 × 240 is 4:3

private:
    struct Picture {
        std::vector<uint8_t> pixels;
        Palette colours{};
        std::vector<Rgb> rgb;
    };
    class Compressor;
    // A picture to compress, and once done its bytes.
    struct Job {
        std::shared_ptr<const Picture> before;  // the canvas it is drawn over (none at first)
        std::shared_ptr<const Picture> picture;
        uint64_t delay = 0;
        std::vector<uint8_t> bytes;
        uint64_t images = 0;
        bool local = false;
        std::string error;
        bool done = false;  // under mutex_
    };
    struct Sink {
        FILE* file = nullptr;
        bool discard = false;
        uint64_t written = 0;
        int error = 0;
    };
    static int write_bytes(GifFileType* gif, const GifByteType* bytes, int count);

    void end_run(uint64_t end, bool last);
    void submit(uint64_t delay);
    void write_done(size_t keep);
    void work();
    void stop_workers();
    void check(int result);

    std::string name_;
    const int height_;
    const size_t pixels_;
    std::vector<int> source_rows_;   // the screen's row each row shows
    std::vector<uint8_t> stretched_;  // the screen at height_ rows
    Sink sink_;
    GifFileType* gif_ = nullptr;
    ColourTable global_;
    std::unordered_map<Rgb, uint8_t> global_slot_;

    Picture incoming_;
    Picture run_;  // the latest frame, which looks like the current run
    std::vector<size_t> changed_blocks_;
    bool has_run_ = false;
    std::shared_ptr<const Picture> decided_;
    bool has_decided_ = false;
    uint64_t decided_delay_ = 0;
    bool skipped_ = false;
    DelayClock clock_;
    std::shared_ptr<const Picture> shown_;  // the last picture handed on

    std::unique_ptr<Compressor> own_;  // without workers
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable work_to_do_;
    std::condition_variable job_done_;
    std::deque<std::shared_ptr<Job>> queue_;    // not yet taken, under mutex_
    std::deque<std::shared_ptr<Job>> pending_;  // not yet written, in order
    bool stopping_ = false;
    uint64_t images_ = 0;
    uint64_t local_tables_ = 0;
};

}  // namespace host::record

#endif
