// The animated GIF of a recording, written with giflib.
//
// Consecutive frames that look the same are one picture. Each picture is
// stored as the rectangle that changed since the one before, composited
// onto it (disposal "do not dispose"), in whichever of three forms encodes
// smallest: every pixel of the rectangle; its unchanged pixels transparent;
// or each unchanged pixel transparent or not, so as to make long runs. Pictures use the global colour table unless they show a colour
// that it lacks; then they carry a local table of the colours they show. The animation
// loops forever. Delays follow gif_timing.h.
#ifndef ADVERT_HOST_RECORD_GIF_WRITER_H
#define ADVERT_HOST_RECORD_GIF_WRITER_H

#include <gif_lib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "emu/machine.h"
#include "host/record/colour_plan.h"
#include "host/record/gif_timing.h"

namespace host::record {

class GifWriter {
public:
    // Writes the header, the global colour table and the loop to `file`;
    // `name` names the target in messages. Throws std::runtime_error.
    GifWriter(FILE* file, std::string name, const ColourTable& global);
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

    static constexpr int kWidth = 320;
    static constexpr int kHeight = 200;

private:
    struct Picture {
        std::vector<uint8_t> pixels;
        Palette colours{};
        std::vector<Rgb> rgb;
    };
    struct Sink {
        FILE* file = nullptr;
        std::vector<uint8_t>* buffer = nullptr;  // when set, bytes go here
        bool discard = false;
        uint64_t written = 0;
        int error = 0;
    };
    static int write_bytes(GifFileType* gif, const GifByteType* bytes, int count);

    void end_run(uint64_t end, bool last);
    void encode(const Picture& picture, uint64_t delay);
    void encode_image(const Picture& picture, uint64_t delay);
    void encode_still(uint64_t delay);
    void put_control(uint64_t delay, int transparent);
    void put_image(std::vector<uint8_t>& into, int left, int top, int width, int height,
                   const uint8_t* pixels, const ColorMapObject* local);
    void check(int result);

    std::string name_;
    Sink sink_;
    GifFileType* gif_ = nullptr;
    ColourTable global_;
    std::unordered_map<Rgb, uint8_t> global_slot_;

    Picture incoming_;
    Picture run_;  // the latest frame, which looks like the current run
    std::vector<size_t> changed_blocks_;
    bool has_run_ = false;
    Picture decided_;
    bool has_decided_ = false;
    uint64_t decided_delay_ = 0;
    bool skipped_ = false;
    DelayClock clock_;

    std::vector<Rgb> canvas_;
    std::vector<uint8_t> opaque_;
    std::vector<uint8_t> see_through_;
    std::vector<uint8_t> encoded_a_;
    std::vector<uint8_t> encoded_b_;
    std::vector<uint8_t> encoded_c_;
    std::vector<uint8_t> runs_;
    uint64_t images_ = 0;
    uint64_t local_tables_ = 0;
};

}  // namespace host::record

#endif
