// A video of a recording, made by the ffmpeg program: the frames, already
// scaled and in the encoder's own Y'CbCr 4:4:4 (video_frames.h), go down a
// pipe at the display's own rate (25,175,000 / 359,200 = 70.086 frames a
// second) and come out as H.264 in MP4 or VP9 in WebM at 640 × 400, shown
// at 4:3 through the sample aspect ratio. ffmpeg runs no filter: the
// encoder takes the frames as they come.
#ifndef ADVERT_HOST_RECORD_VIDEO_WRITER_H
#define ADVERT_HOST_RECORD_VIDEO_WRITER_H

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "emu/machine.h"
#include "host/record/video_check.h"
#include "host/record/video_frames.h"

namespace host::record {

// The ffmpeg command that encodes the raw frames of VideoFrames read from
// `input` (an ffmpeg name: "pipe:3", a file) into `output`.
std::vector<std::string> ffmpeg_arguments(VideoFormat format, const std::string& input,
                                          const std::string& output);

// ffmpeg is handed the absolute path of its file behind the "file:"
// protocol, so that no name (one with a colon, one that begins with a dash,
// one that begins with "file:") is read as anything else. Its word on the
// result is not taken alone: it can exit with status 0 after a failed
// write, so any message it gives is a failure, and the finished file must
// pass video_file_fault() and reach the disk before it is renamed.
class VideoWriter {
public:
    // Starts ffmpeg writing to a temporary file beside `target` (see
    // create_beside: a link is followed, a replaced file's mode kept; a
    // device such as /dev/null is written in place). Throws
    // std::runtime_error with a one-line reason, also when ffmpeg is not
    // installed.
    VideoWriter(std::string target, VideoFormat format);
    // Without a successful finish: stops ffmpeg and removes what it wrote.
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    void add(const emu::Screen& screen);
    // Ends the stream, waits for ffmpeg, checks its file and renames it
    // onto the target.
    void finish();
    // What ffmpeg has written so far (it holds back its first frames).
    uint64_t bytes_written() const;

private:
    [[noreturn]] void fail_from_ffmpeg(const std::string& fallback);
    std::string ffmpeg_says() const;
    void stop();

    std::string target_;
    VideoFormat format_;
    std::string destination_; // the target with its links followed
    std::string output_;      // where ffmpeg writes
    bool temporary_ = false;  // output_ is ours to rename or remove
    pid_t child_ = -1;
    int pipe_ = -1;
    FILE* log_ = nullptr;    // ffmpeg's messages
    std::unique_ptr<VideoFrames> frames_;
    bool splice_ = true;  // frames go into the pipe by reference (vmsplice)
    uint64_t final_size_ = 0;  // once finished
};

}  // namespace host::record

#endif
