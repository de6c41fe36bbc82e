// A video of a recording: the frames, already scaled and in Y'CbCr 4:2:0
// (video_frames.h), handed to the encoder in the program's own process
// (video_encoder.h: FFmpeg's libraries, in a module loaded only for a
// video), which writes H.264 in MP4 or VP9 in WebM at 640 × 400, shown at
// 4:3 through the sample aspect ratio.
#ifndef ADVERT_HOST_RECORD_VIDEO_WRITER_H
#define ADVERT_HOST_RECORD_VIDEO_WRITER_H

#include <cstdint>
#include <memory>
#include <string>

#include "emu/machine.h"
#include "host/record/video_check.h"
#include "host/record/video_encoder.h"
#include "host/record/video_frames.h"

namespace host::record {

// The libraries are handed the absolute path of the file behind the
// "file:" protocol, so that no name (one with a colon, one that begins with
// "file:", one with a "%") is read as anything else. The finished file
// must pass video_file_fault() and reach the disk before it is renamed.
class VideoWriter {
public:
    // Opens the encoder on a temporary file beside `target` (see
    // create_beside: a link is followed, a replaced file's mode kept; a
    // device such as /dev/null is written in place, a pipe once it has a
    // reader). The encoder is `open`'s, or else the module's. Throws
    // std::runtime_error with a one-line reason, also when the module
    // cannot be loaded.
    VideoWriter(std::string target, VideoFormat format, bool square_pixels = false,
                OpenVideoEncoder open = nullptr);
    // Without a successful finish: removes what was written.
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    void add(const emu::Screen& screen);
    // Ends the stream, checks the file and renames it onto the target.
    void finish();
    // What has reached the file so far (the encoder holds back its first
    // frames).
    uint64_t bytes_written() const;

private:
    [[noreturn]] void fail(const std::string& why);
    void start_encoder();
    void stop();

    std::string target_;
    VideoFormat format_;
    std::string destination_;  // the target with its links followed
    std::string output_;       // where the encoder writes
    bool temporary_ = false;   // output_ is ours to rename or remove
    OpenVideoEncoder open_ = nullptr;
    bool square_pixels_ = false;
    std::unique_ptr<VideoEncoder> encoder_;
    VideoFrames frames_;
    uint64_t final_size_ = 0;  // once finished
};

// The name the libraries are given for a path: absolute, behind the file
// protocol.
std::string protocol_name(const std::string& path);

}  // namespace host::record

#endif
