// The encoder in the program's own process: libavcodec's H.264 (x264) or
// VP9 (libvpx) and libavformat's MP4 or WebM muxer, fed the frames of
// VideoFrames as they are (4:2:0 already: no scaler, no filter).
#include "host/record/video_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "emu/vga_timing.h"
#include "host/record/video_frames.h"

namespace host::record {

namespace {

// The libraries' first error message since the last look, as
// "component: message" (their log is otherwise silent).
std::mutex g_log_mutex;
std::string g_first_error;

// Lower levels are graver in libav, so warnings and chatter above AV_LOG_ERROR are dropped. The
// libraries may log from their own encoding threads, hence the lock around the shared string; the
// text is built before the lock is taken.
void note_log(void* object, int level, const char* format, va_list args) {
    if (level > AV_LOG_ERROR) {
        return;
    }
    // A message longer than 511 characters is cut, not overrun.
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    std::string line(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) {
        line.pop_back();
    }
    for (char& c : line) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    // By libav's convention a logging object begins with a pointer to its AVClass, so the first
    // pointer in it is read to find the component's name. The object may be null, and the line
    // then goes without a prefix.
    const AVClass* kind = object != nullptr ? *static_cast<const AVClass* const*>(object) : nullptr;
    if (kind != nullptr && kind->item_name != nullptr) {
        line = std::string(kind->item_name(object)) + ": " + line;
    }
    const std::lock_guard<std::mutex> lock(g_log_mutex);
    // The first error is usually the cause and later ones its consequences, so nothing replaces it
    // until take_logged() empties the string.
    if (g_first_error.empty() && !line.empty()) {
        g_first_error = line;
    }
}

std::string take_logged() {
    const std::lock_guard<std::mutex> lock(g_log_mutex);
    std::string said;
    said.swap(g_first_error);
    return said;
}

std::string error_text(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// A failure of the system (a full disk, a size limit) is said as the
// system says it; any other with the libraries' own message, if any.
[[noreturn]] void fail(const std::string& doing, int code) {
    // Taken even when the system's text wins below, so that the message cannot turn up in a later,
    // unrelated failure.
    const std::string logged = take_logged();
    // AVERROR() negates an errno value: a full disk on Linux is -28, which gives 28 and counts as
    // the system's. The libraries' own codes, such as AVERROR_EOF, are negated four-byte tags, far
    // above 200 once turned positive.
    const bool system = code < 0 && AVUNERROR(code) > 0 && AVUNERROR(code) < 200;
    if (system || logged.empty()) {
        throw std::runtime_error(doing.empty() ? error_text(code)
                                               : doing + ": " + error_text(code));
    }
    throw std::runtime_error(logged);
}

// An unknown option or a refused value throws, so a setting never falls back silently to the
// encoder's default.
void set(void* object, const char* name, const char* value) {
    const int set = av_opt_set(object, name, value, AV_OPT_SEARCH_CHILDREN);
    if (set < 0) {
        fail(std::string("cannot set ") + name, set);
    }
}

// One instance writes one file: the constructor opens everything and writes the header, add()
// takes the frames in order, and finish() must come last, once. Destroying it without finish()
// releases everything but writes no trailer.
class LibavEncoder final : public VideoEncoder {
public:
    LibavEncoder(const std::string& path, VideoFormat format, bool square_pixels);
    ~LibavEncoder() override;
    void add(const uint8_t* frame) override;
    void finish() override;

private:
    void send(const AVFrame* frame);
    void close_all();

    AVFormatContext* muxer_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    // Owned by muxer_ and freed with it, so close_all() doesn't free it.
    AVStream* stream_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    // The next frame's timestamp, in codec ticks of one frame each.
    int64_t next_ = 0;
    bool opened_ = false;  // the file
};

LibavEncoder::LibavEncoder(const std::string& path, VideoFormat format, bool square_pixels) {
    // Drops an error left over from earlier use of the libraries, which fail() would otherwise
    // report as this file's.
    take_logged();
    const char* container = format == VideoFormat::mp4 ? "mp4" : "webm";
    int result = avformat_alloc_output_context2(&muxer_, nullptr, container, path.c_str());
    if (result < 0) {
        fail("cannot make the muxer", result);
    }
    // The destructor doesn't run for an object whose constructor throws, so the members made so
    // far are released in the handler.
    try {
        codec_ = open_video_codec(format, (muxer_->oformat->flags & AVFMT_GLOBALHEADER) != 0,
                                  square_pixels);
        stream_ = avformat_new_stream(muxer_, nullptr);
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (stream_ == nullptr || frame_ == nullptr || packet_ == nullptr) {
            fail(std::string(), AVERROR(ENOMEM));
        }
        result = avcodec_parameters_from_context(stream_->codecpar, codec_);
        if (result < 0) {
            fail(std::string(), result);
        }
        // Only a request: writing the header may settle on another time base, which is why send()
        // rescales each packet.
        stream_->time_base = codec_->time_base;
        stream_->avg_frame_rate = codec_->framerate;
        stream_->r_frame_rate = codec_->framerate;
        stream_->sample_aspect_ratio = codec_->sample_aspect_ratio;
        result = avio_open(&muxer_->pb, path.c_str(), AVIO_FLAG_WRITE);
        if (result < 0) {
            fail(std::string(), result);
        }
        opened_ = true;
        AVDictionary* options = nullptr;
        if (format == VideoFormat::mp4) {
            // The index first, so that a player starts before the end has
            // come.
            av_dict_set(&options, "movflags", "+faststart", 0);
        }
        result = avformat_write_header(muxer_, &options);
        // Freed before the result is looked at, so that a failure doesn't leak the entries the
        // muxer left.
        av_dict_free(&options);
        if (result < 0) {
            fail(std::string(), result);
        }
        // The description is the same for all frames and is set once; add() changes only the
        // planes and the timestamp.
        frame_->format = codec_->pix_fmt;
        frame_->width = codec_->width;
        frame_->height = codec_->height;
        frame_->sample_aspect_ratio = codec_->sample_aspect_ratio;
        frame_->color_range = codec_->color_range;
        frame_->colorspace = codec_->colorspace;
        frame_->color_primaries = codec_->color_primaries;
        frame_->color_trc = codec_->color_trc;
    } catch (...) {
        close_all();
        throw;
    }
}

LibavEncoder::~LibavEncoder() { close_all(); }

void LibavEncoder::close_all() {
    // Freeing the muxer's context doesn't close its file, so that comes first, while pb can still
    // be reached. After finish() the flag is false and this is skipped.
    if (opened_) {
        avio_closep(&muxer_->pb);
        opened_ = false;
    }
    avformat_free_context(muxer_);
    muxer_ = nullptr;
    avcodec_free_context(&codec_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
}

// Hands over one frame, or null to drain the encoder, then writes whatever packets are ready. One
// frame may yield none or several, as the encoder holds frames back.
void LibavEncoder::send(const AVFrame* frame) {
    int result = avcodec_send_frame(codec_, frame);
    if (result < 0) {
        fail(std::string(), result);
    }
    for (;;) {
        result = avcodec_receive_packet(codec_, packet_);
        // EAGAIN means that the encoder wants another frame first; EOF, that a drain has given up
        // its last packet.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
            return;
        }
        if (result < 0) {
            fail(std::string(), result);
        }
        // With codec ticks of 1/50 s and stream ticks of 1/1000 s, for example, timestamp 5
        // becomes 100.
        av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        // The muxer takes over the packet's data and leaves packet_ blank, ready for the next
        // round.
        result = av_interleaved_write_frame(muxer_, packet_);
        if (result < 0) {
            fail(std::string(), result);
        }
        // Output is buffered, so a failed write may show here rather than in the call's result.
        if (muxer_->pb->error < 0) {
            fail(std::string(), muxer_->pb->error);
        }
    }
}

void LibavEncoder::add(const uint8_t* frame) {
    // The planes as they are: the encoder copies what it keeps.
    constexpr size_t kLuma = static_cast<size_t>(kVideoWidth) * kVideoHeight;
    // The three planes lie one after another, each chroma plane a quarter of the luma: for 8 × 4
    // pixels, luma at 0, then chroma at 32 and 40, 48 bytes in all. The casts only satisfy
    // AVFrame's field types.
    frame_->data[0] = const_cast<uint8_t*>(frame);
    frame_->data[1] = const_cast<uint8_t*>(frame + kLuma);
    frame_->data[2] = const_cast<uint8_t*>(frame + kLuma + kLuma / 4);
    frame_->linesize[0] = kVideoWidth;
    frame_->linesize[1] = kVideoWidth / 2;
    frame_->linesize[2] = kVideoWidth / 2;
    frame_->pts = next_++;
    send(frame_);
}

void LibavEncoder::finish() {
    // The held-back packets must be in the file before the trailer, which indexes them. A drained
    // encoder takes no more frames.
    send(nullptr);
    int result = av_write_trailer(muxer_);
    if (result >= 0 && muxer_->pb->error < 0) {
        result = muxer_->pb->error;
    }
    if (result < 0) {
        fail(std::string(), result);
    }
    // Closing flushes the last buffered bytes, so it can fail too. The flag is cleared before the
    // check, so that close_all() doesn't close again after a throw.
    result = avio_closep(&muxer_->pb);
    opened_ = false;
    if (result < 0) {
        fail(std::string(), result);
    }
}

}  // namespace

// The caller owns the returned context and frees it with avcodec_free_context(). The settings are
// made before avcodec_open2(), which fixes them.
AVCodecContext* open_video_codec(VideoFormat format, bool global_header, bool square_pixels) {
    av_log_set_callback(note_log);
    const char* name = format == VideoFormat::mp4 ? "libx264" : "libvpx-vp9";
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (codec == nullptr) {
        throw std::runtime_error(std::string("this FFmpeg has no ") + name + " encoder");
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (context == nullptr) {
        fail(std::string(), AVERROR(ENOMEM));
    }
    try {
        context->width = kVideoWidth;
        context->height = kVideoHeight;
        context->pix_fmt = AV_PIX_FMT_YUV420P;
        // The frame rate is dots per second over dots per frame, kept as a fraction so that no
        // rounding drifts over a long recording. Its inverse as time base makes one tick one
        // frame.
        av_reduce(&context->framerate.num, &context->framerate.den, emu::kDotsPerSecond,
                  emu::kDotsPerFrame, 1 << 30);
        context->time_base = av_inv_q(context->framerate);
        context->sample_aspect_ratio = square_pixels
                                           ? AVRational{1, 1}
                                           : AVRational{kSampleAspectWidth, kSampleAspectHeight};
        // These four describe the samples to the player; nothing here converts a pixel to match
        // them.
        context->color_range = AVCOL_RANGE_MPEG;
        context->colorspace = AVCOL_SPC_SMPTE170M;
        context->color_primaries = AVCOL_PRI_BT709;
        context->color_trc = AVCOL_TRC_IEC61966_2_1;
        context->thread_count = 0;  // the encoder's own choice
        // Such a container keeps the codec's headers once, in the stream's parameters, instead of
        // in the packets.
        if (global_header) {
            context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        // For VP9, a bit rate of 0 makes crf a constant-quality target rather than a limit on
        // quality under a bit rate.
        if (format == VideoFormat::mp4) {
            set(context->priv_data, "preset", "medium");
            set(context->priv_data, "profile", "high");
            set(context->priv_data, "crf", "18");
        } else {
            // VP9's "good" deadline runs below real time here; "realtime"
            // at speed 5 keeps a recording several times faster than the
            // show.
            context->bit_rate = 0;
            set(context->priv_data, "crf", "30");
            set(context->priv_data, "deadline", "realtime");
            set(context->priv_data, "cpu-used", "5");
            set(context->priv_data, "row-mt", "1");
            set(context->priv_data, "tile-columns", "2");
        }
        const int opened = avcodec_open2(context, codec, nullptr);
        if (opened < 0) {
            fail(std::string("cannot start ") + name, opened);
        }
    } catch (...) {
        avcodec_free_context(&context);
        throw;
    }
    return context;
}

std::unique_ptr<VideoEncoder> open_video_encoder(const std::string& path, VideoFormat format,
                                                 bool square_pixels) {
    return std::make_unique<LibavEncoder>(path, format, square_pixels);
}

}  // namespace host::record
