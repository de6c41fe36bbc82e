// The encoder of a video recording: FFmpeg's libraries (libavcodec,
// libavformat, libavutil) in the program's own process, in the module
// advert-video.so, which the program loads only for a video recording, so
// that headless runs, screenshots and GIFs never load them.
//
// MP4: H.264 High profile (x264 "medium", CRF 18, its own choice of
// threads), +faststart; WebM: VP9 profile 0 (realtime deadline, speed 5).
// Both 4:2:0 (yuv420p) at 640 × 400, each VGA pixel 2 × 2 luma samples and
// one chroma sample of each kind, shown at 4:3 through the sample aspect
// ratio 5:6, at the display's own rate (25,175,000 / 359,200 frames a
// second), BT.601 coefficients in limited range with sRGB's primaries and
// transfer (a VGA monitor's).
#ifndef ADVERT_HOST_RECORD_VIDEO_ENCODER_H
#define ADVERT_HOST_RECORD_VIDEO_ENCODER_H

#include <cstdint>
#include <memory>
#include <string>

#include "host/record/video_check.h"

struct AVCodecContext;

namespace host::record {

class VideoEncoder {
public:
    virtual ~VideoEncoder() = default;
    // One frame of VideoFrames (video_frames.h): the Y', Cb and Cr planes.
    virtual void add(const uint8_t* frame) = 0;
    // Drains the encoder, writes the container's end and closes the file.
    virtual void finish() = 0;
};

// Each call throws std::runtime_error with a one-line reason (the
// libraries' own message where they give one); the path is not named in it.
// With square_pixels, the samples are square (no 5:6 aspect: players show
// 8:5).
using OpenVideoEncoder = std::unique_ptr<VideoEncoder> (*)(const std::string& path,
                                                           VideoFormat format, bool square_pixels);

// The encoder writing `path` (the file protocol's name: "file:" and the
// path), linked in (the module's code, for the bench) ...
std::unique_ptr<VideoEncoder> open_video_encoder(const std::string& path, VideoFormat format,
                                                 bool square_pixels);

// ... or from the module, loaded the first time (throws std::runtime_error
// when it cannot be), unless use_video_encoder gave one.
OpenVideoEncoder video_encoder_from_module();
void use_video_encoder(OpenVideoEncoder open);

// The codec of the format with the recording's settings, open (for the
// muxer's file, with its headers apart when global_header). Throws
// std::runtime_error. For the bench's own encoding of the same frames;
// free it with avcodec_free_context.
AVCodecContext* open_video_codec(VideoFormat format, bool global_header,
                                 bool square_pixels = false);

}  // namespace host::record

#endif
