// Benchmark of the recorder for a 20-second GIF (or the seconds given):
// recording speed as a multiple of real time, the GIF's size beside what
// gifsicle -O3 makes of the same frames, and the CPU time beside ffmpeg's
// own GIF encoder fed the same raw frames; then the MP4 and WebM
// recordings of 30 s (or the second number given) beside their encoders fed the same frames from memory,
// and their frames beside the screenshots. Prints its figures; checks none.
#include <fcntl.h>
#include <gif_lib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "emu/dac_colour.h"
#include "emu/machine.h"
#include "emu/vga_timing.h"
#include "host/record/capture.h"
#include "host/headless/headless.h"
#include "host/record/record.h"
#include "host/record/video_encoder.h"
#include "host/record/video_frames.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "tests/start_program.h"

namespace {

namespace fs = std::filesystem;

// User and system time are added, whole seconds and microseconds apart: 1.7 s of user and 0.6 s of
// system time give 1 + 1,300,000 / 1e6 = 2.3 s.
double cpu_seconds(const rusage& usage) {
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The CPU time of this process so far, over all its threads, so it can grow faster than the wall
// clock. Only the difference of two calls means anything here, and child programs are not in it:
// run_program gets theirs from wait4.
double self_cpu() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return cpu_seconds(usage);
}

// What one run of a program cost. The status stays -1 when the program could not be started or was
// ended by a signal, so callers take 0 alone as success before they use the times.
struct Measured {
    int status = -1;
    double cpu = 0;
    double wall = 0;
};

// Runs a program, optionally feeding it through `feed` on its standard
// input; measures its CPU time.
template <typename Feed>
Measured run_program(const std::vector<std::string>& args, Feed feed) {
    // fds[0] becomes the child's standard input, and fds[1] stays here for `feed` to write to.
    int fds[2];
    if (pipe(fds) != 0) {
        return {};
    }
    const auto start = std::chrono::steady_clock::now();
    pid_t child = -1;
    const int spawned =
        test::spawn_program(child, args, {{"", fds[0]}, test::kNowhere, {}, {fds[1]}});
    // The child holds its own copy of the read end. If this one stayed open, the pipe would still
    // have a reader after the child's exit, and a large feed would block for good on a full pipe.
    close(fds[0]);
    Measured measured;
    if (spawned != 0) {
        close(fds[1]);
        return measured;
    }
    feed(fds[1]);
    // Closing the last write end is what tells the child its input has ended. It must come before
    // wait4: a child that reads to the end of its input would otherwise wait for us while we wait
    // for it.
    close(fds[1]);
    int status = 0;
    rusage usage{};
    // wait4 both reaps the child and fills in the usage of that child alone, so the CPU time spent
    // in `feed` is not counted as the program's. The wall time does include feeding.
    wait4(child, &status, 0, &usage);
    measured.wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    measured.cpu = cpu_seconds(usage);
    measured.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return measured;
}

// A write to a pipe may take only part of the data, so the rest is sent again from where it
// stopped. On an error the remainder is dropped without a report; the callers judge a run by the
// child's exit status.
void write_all(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t done = write(fd, data, size);
        if (done <= 0) {
            return;
        }
        data += done;
        size -= static_cast<size_t>(done);
    }
}

// A file that is missing or cannot be read counts as 0 bytes, so that printing a size never
// throws.
uint64_t size_of(const fs::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return error ? 0 : size;
}

// The frames of a GIF, composited, written again as whole frames with
// their colours and delays: the same animation with no optimisation, for
// gifsicle to optimise.
bool write_unoptimised(const fs::path& from, const fs::path& to) {
    int error = 0;
    GifFileType* in = DGifOpenFileName(from.c_str(), &error);
    // DGifSlurp reads the whole GIF into memory, which is why the frames can be reached by index
    // through SavedImages below.
    if (in == nullptr || DGifSlurp(in) != GIF_OK) {
        return false;
    }
    GifFileType* out = EGifOpenFileName(to.c_str(), false, &error);
    if (out == nullptr) {
        return false;
    }
    // The loop and delay blocks need the GIF89a header. The header goes out with the screen
    // descriptor, so the version has to be chosen before that call.
    EGifSetGifVersion(out, true);
    const int width = in->SWidth, height = in->SHeight;
    // There is no global colour table (the null map), since each frame written below brings its
    // own.
    EGifPutScreenDesc(out, width, height, 8, 0, nullptr);
    static const GifByteType kApplication[] = {'N', 'E', 'T', 'S', 'C', 'A',
                                               'P', 'E', '2', '.', '0'};
    // Sub-block 1 with a 16-bit repeat count of 0, which players take as looping without end.
    static const GifByteType kLoop[] = {1, 0, 0};
    EGifPutExtensionLeader(out, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(out, sizeof kApplication, kApplication);
    EGifPutExtensionBlock(out, sizeof kLoop, kLoop);
    EGifPutExtensionTrailer(out);
    // The canvas lives across the frames: a frame may cover only a part of the picture or leave
    // pixels transparent, and those places keep what earlier frames drew. The source's disposal
    // modes are not consulted, so this suits GIFs whose frames are left in place.
    std::vector<uint32_t> canvas(static_cast<size_t>(width) * height, 0);
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    for (int i = 0; i < in->ImageCount; ++i) {
        const SavedImage& image = in->SavedImages[i];
        GraphicsControlBlock control{};
        // Set before the lookup because a frame without a graphics block leaves `control` as it
        // is. The constant is -1, which no pixel index equals, so such a frame is drawn whole.
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(in, i, &control);
        const GifImageDesc& desc = image.ImageDesc;
        // A frame's own colour table takes precedence over the GIF's global one.
        const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : in->SColorMap;
        for (int y = 0; y < desc.Height; ++y) {
            for (int x = 0; x < desc.Width; ++x) {
                // The raster is as wide as the frame, the canvas as wide as the screen. On a
                // 320-wide canvas, pixel (2, 3) of a frame placed at left 10, top 5 lands at (5 +
                // 3) * 320 + 12 = 2572.
                const int index = image.RasterBits[y * desc.Width + x];
                if (index != control.TransparentColor) {
                    const GifColorType c = map->Colors[index];
                    canvas[static_cast<size_t>(desc.Top + y) * width + desc.Left + x] =
                        (uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | c.Blue;
                }
            }
        }
        // The map first collects the canvas's different colours, then numbers them in ascending
        // order: black, blue and red (0x000000, 0x0000FF, 0xFF0000) get slots 0, 1 and 2. A canvas
        // must hold no more than 256 colours, the size of the table filled from it.
        std::map<uint32_t, int> slots;
        for (uint32_t colour : canvas) {
            slots.emplace(colour, 0);
        }
        std::vector<GifColorType> colours(256, GifColorType{0, 0, 0});
        int next = 0;
        for (auto& [colour, slot] : slots) {
            slot = next;
            colours[static_cast<size_t>(next)] = {static_cast<GifByteType>(colour >> 16),
                                                  static_cast<GifByteType>(colour >> 8),
                                                  static_cast<GifByteType>(colour)};
            ++next;
        }
        // giflib wants a power of two for the table's size, so all 256 entries are passed and the
        // unused ones stay black. The map belongs to this loop and is freed after the frame's
        // lines are written.
        ColorMapObject* local = GifMakeMapObject(256, colours.data());
        GraphicsControlBlock plain{};
        // Every frame written is whole and opaque, so nothing needs clearing between frames. Only
        // the delay is taken over from the source, which keeps the animation's timing.
        plain.DisposalMode = DISPOSE_DO_NOT;
        plain.DelayTime = control.DelayTime;
        plain.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType bytes[4];
        const size_t length = EGifGCBToExtension(&plain, bytes);
        EGifPutExtension(out, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), bytes);
        EGifPutImageDesc(out, 0, 0, width, height, false, local);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                line[static_cast<size_t>(x)] = static_cast<GifPixelType>(
                    slots[canvas[static_cast<size_t>(y) * width + x]]);
            }
            EGifPutLine(out, line.data(), width);
        }
        GifFreeMapObject(local);
    }
    DGifCloseFile(in, &error);
    // Closing the output also writes the GIF's end marker, so the file is complete only after this
    // call.
    return EGifCloseFile(out, &error) == GIF_OK;
}


// A frame of the recording (at 3.4 s, the board lines rising; at 26 s, the
// fireworks over the red flash), decoded by ffmpeg to RGB, beside the
// screenshot of the same moment scaled to the video's size (each pixel
// 2 x 2): the PSNR over the three channels.
void print_psnr(const show_pc::Settings& show, const std::string& video, const fs::path& dir,
                double seconds) {
    // This run is made only for the capture's figures, the machine frame where the recording
    // begins and its length in frames; the callback ignores the screens.
    const host::record::Capture capture =
        host::record::capture_show(show, [](const emu::Screen&, uint64_t) {}, false);
    const uint64_t first = capture.first;
    // `wanted` counts frames from the machine's start, `n` from the recording's. With first = 10
    // and wanted = 238, n is 228; if the recording had only 200 frames, it would be the last one,
    // 199. The numbers are unsigned, so the moment asked for must not lie before the recording's
    // first frame.
    const uint64_t wanted = emu::seconds_to_dots(seconds) / emu::kDotsPerFrame;
    const uint64_t n = std::min(wanted - first, capture.frames - 1);
    // Worked back from the frame actually chosen, so that the screenshot is of that frame even
    // where `n` was cut to the last one.
    const double moment = emu::dots_to_seconds((first + n) * emu::kDotsPerFrame);
    const host::Screenshots shots =
        host::take_screenshots(show, {host::ScreenshotRequest{"", moment}}, false);
    const emu::Screen& screen = shots.screens.at(0);

    const fs::path decoded = dir / "frame.rgb";
    // The select filter lets through frame `n` alone. The comma inside eq() is escaped because
    // ffmpeg would otherwise read it as the start of another filter. The empty feed gives the
    // program an input that ends at once.
    const Measured decode = run_program(
        {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i", video, "-vf",
         "select=eq(n\\," + std::to_string(n) + ")", "-frames:v", "1", "-f", "rawvideo",
         "-pix_fmt", "rgb24", decoded.string()},
        [](int) {});
    std::FILE* in = std::fopen(decoded.c_str(), "rb");
    const int width = host::record::kVideoWidth, height = host::record::kVideoHeight;
    std::vector<uint8_t> got(static_cast<size_t>(width) * height * 3);
    // rgb24 has three bytes a pixel and no header, so a decoded frame fills the buffer exactly; a
    // shorter read means there was no full frame, whatever the exit status says.
    const size_t read = in != nullptr ? std::fread(got.data(), 1, got.size(), in) : 0;
    if (in != nullptr) {
        std::fclose(in);
    }
    if (decode.status != 0 || read != got.size()) {
        std::printf("  PSNR:               not measured (ffmpeg could not decode frame %llu)\n",
                    static_cast<unsigned long long>(n));
        return;
    }
    double squares = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Halving both coordinates finds the screen pixel behind a video pixel: (101, 7) comes
            // from (50, 3), index 3 * 320 + 50 = 1010.
            const uint8_t index =
                screen.pixels[static_cast<size_t>(y / 2) * 320 + static_cast<size_t>(x / 2)];
            const uint32_t rgb = emu::dac_rgb(screen.palette[index]);
            for (int c = 0; c < 3; ++c) {
                // The shift is 16, 8 and 0 for c = 0, 1 and 2, which takes red, green and blue in
                // the order of the rgb24 bytes.
                const int want = static_cast<int>((rgb >> (16 - 8 * c)) & 0xFF);
                const int have = got[(static_cast<size_t>(y) * width + x) * 3 + c];
                squares += static_cast<double>((want - have) * (want - have));
            }
        }
    }
    // The mean is over channel values, not pixels. A mean of 6.5025 gives 65025 / 6.5025 = 10,000,
    // that is 40 dB. Identical pictures have a mean of 0, which would divide by zero, so they are
    // printed as 99 dB.
    const double mse = squares / static_cast<double>(got.size());
    std::printf("  PSNR:               %.1f dB, frame %llu (%.3f s) against its screenshot scaled"
                " 2 x 2 (goal: 40 or more)\n",
                mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0,
                static_cast<unsigned long long>(n), moment);
}

// The recording's encoder on frames already made, their packets thrown
// away: 0 when all went through.
int encode_from_memory(host::record::VideoFormat format, const std::vector<uint8_t>& frames,
                       uint64_t count) {
    // Null until opened: when opening throws, the loop is skipped, but the three frees at the end
    // still run, and freeing a null context does nothing.
    AVCodecContext* codec = nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    int result = 0;
    try {
        codec = host::record::open_video_codec(format, true);
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "record_bench: %s\n", error.what());
        result = -1;
    }
    constexpr size_t kLuma = static_cast<size_t>(host::record::kVideoWidth) *
                             host::record::kVideoHeight;
    if (codec != nullptr) {
        frame->format = codec->pix_fmt;
        frame->width = codec->width;
        frame->height = codec->height;
        // The frames in memory are packed without padding, so each line size is the plane's width;
        // the two chroma planes of yuv420p are half as wide and half as high as the luma plane.
        frame->linesize[0] = host::record::kVideoWidth;
        frame->linesize[1] = frame->linesize[2] = host::record::kVideoWidth / 2;
    }
    // One round more than there are frames: with count = 3, rounds 0 to 2 send frames and round 3
    // sends null, which makes the encoder give out the packets it still holds back. Without it the
    // delayed frames would be missing from the time measured.
    for (uint64_t n = 0; result >= 0 && n <= count; ++n) {
        const AVFrame* sent = nullptr;
        if (n < count) {
            // AVFrame's pointers are not const, hence the cast. Frame n starts n * kFrameBytes
            // into the buffer, its luma first, then the two chroma planes of a quarter of the
            // luma's size each. The frame has no buffer reference of its own, so the encoder
            // copies the pixels and the pointers can be moved on in the next round.
            uint8_t* at = const_cast<uint8_t*>(frames.data()) +
                          n * host::record::VideoFrames::kFrameBytes;
            frame->data[0] = at;
            frame->data[1] = at + kLuma;
            frame->data[2] = at + kLuma + kLuma / 4;
            frame->pts = static_cast<int64_t>(n);
            sent = frame;
        }
        result = avcodec_send_frame(codec, sent);
        // Packets are taken until the encoder has no more, so it has room again for the next
        // frame.
        while (result >= 0) {
            result = avcodec_receive_packet(codec, packet);
            av_packet_unref(packet);
        }
        // EAGAIN (more input wanted) and EOF (fully drained) are the normal ends of the loop above
        // and become 0. Any other negative value is a real error: it stays and stops the outer
        // loop.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
            result = 0;
        }
    }
    avcodec_free_context(&codec);
    av_frame_free(&frame);
    av_packet_free(&packet);
    return result < 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const double length = argc > 1 ? std::atof(argv[1]) : 20;
    const double video_length = argc > 2 ? std::atof(argv[2]) : 30;
    // The process number in the name keeps two benchmarks running at once from overwriting each
    // other's files.
    const fs::path dir = fs::temp_directory_path() / ("advert-record-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);

    const show_pc::Settings show;
    // The recorded show, its key press at the recording's length.
    const show_pc::Settings recorded_show{show.machine, host::record::record_key_times({}, length)};
    // run_record is given the plain show and learns the length from these options, while the
    // capture_show calls below need a show whose key press is already set.
    host::RecordOptions options;
    options.length = length;
    options.file = (dir / "show.gif").string();

    // 1. The recording itself (at 4:3: 320 x 240), the least of three runs.
    double wall = 1e9, cpu = 1e9;
    // The statuses of the rounds are combined with OR, so a failure in one round is not hidden by
    // a later success.
    int status = 0;
    for (int round = 0; round < 3; ++round) {
        const double cpu_before = self_cpu();
        const auto start = std::chrono::steady_clock::now();
        status |= host::run_record(show, options, {});
        wall = std::min(wall, std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                            start).count());
        cpu = std::min(cpu, self_cpu() - cpu_before);
    }
    if (status != 0) {
        std::fprintf(stderr, "record_bench: the recording failed (%d)\n", status);
        return 1;
    }
    // Run again outside the timed rounds, just to count the frames. The speed is worked out from
    // this recorded time, not from `length`, which only says when the key is pressed.
    const host::record::Capture capture =
        host::record::capture_show(recorded_show, [](const emu::Screen&, uint64_t) {}, false);
    const double recorded = emu::dots_to_seconds(capture.frames * emu::kDotsPerFrame);
    const uint64_t ours = size_of(options.file);

    std::printf("advert --record show.gif, a %.0f-second show (%.2f s recorded, %llu frames)\n",
                length, recorded, static_cast<unsigned long long>(capture.frames));
    std::printf("  recording:          %.3f s wall, %.3f s CPU: %.0f x real time\n", wall, cpu,
                recorded / wall);
    std::printf("  GIF size:           %llu bytes\n", static_cast<unsigned long long>(ours));

    // 2. gifsicle -O3 of the same frames.
    const fs::path plain = dir / "plain.gif";
    const fs::path optimised = dir / "gifsicle-O3.gif";
    if (write_unoptimised(options.file, plain)) {
        // The ratios printed are ours over theirs, so below 1 means the recording did better:
        // 900,000 bytes against 1,000,000 print as 0.9000. Our times cover the whole of
        // run_record, not the GIF encoding alone.
        const Measured gifsicle = run_program(
            {"gifsicle", "-O3", plain.string(), "-o", optimised.string()}, [](int) {});
        if (gifsicle.status == 0) {
            const uint64_t theirs = size_of(optimised);
            std::printf("  gifsicle -O3:       %llu bytes (ours: %.4f of its size), %.3f s wall,"
                        " %.3f s CPU (ours: %.2f of its wall time, %.2f of its CPU; goal: size"
                        " 1 or less, time 0.5 or less)\n",
                        static_cast<unsigned long long>(theirs),
                        static_cast<double>(ours) / static_cast<double>(theirs), gifsicle.wall,
                        gifsicle.cpu, wall / gifsicle.wall, cpu / gifsicle.cpu);
            std::printf("  (unoptimised frames: %llu bytes)\n",
                        static_cast<unsigned long long>(size_of(plain)));
        } else {
            std::printf("  gifsicle -O3:       not run (is gifsicle installed?)\n");
        }
    }

    // 3. ffmpeg's own GIF encoder, fed the same raw frames.
    const fs::path by_ffmpeg = dir / "ffmpeg.gif";
    double feeding_cpu = 0;
    // The frame rate is passed as a fraction of two whole numbers, so it is not rounded to a
    // decimal. ffmpeg's CPU time comes from wait4 and so leaves out what the feeding callback
    // spends, which is measured apart.
    const Measured ffmpeg = run_program(
        {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "rawvideo",
         "-pixel_format", "rgb24", "-video_size", "320x200", "-framerate",
         std::to_string(emu::kDotsPerSecond) + "/" + std::to_string(emu::kDotsPerFrame), "-i",
         "pipe:0", "-f", "gif", by_ffmpeg.string()},
        [&](int fd) {
            const double before = self_cpu();
            // Raw video has no marks between frames: ffmpeg cuts the stream every 320 * 200 * 3 =
            // 192,000 bytes, so each write must be exactly one full screen in the format and size
            // named in the arguments. The buffer is reused from frame to frame.
            std::vector<uint8_t> rgb(320 * 200 * 3);
            host::record::capture_show(recorded_show, [&](const emu::Screen& screen, uint64_t) {
                uint8_t* out = rgb.data();
                for (uint8_t index : screen.pixels) {
                    for (int c = 0; c < 3; ++c) {
                        *out++ = emu::dac_level_to_8bit(screen.palette[index][c]);
                    }
                }
                write_all(fd, rgb.data(), rgb.size());
            }, false);
            // Time spent blocked on a full pipe while ffmpeg catches up costs no CPU, so this is
            // the emulation, the colour conversion and the copying only.
            feeding_cpu = self_cpu() - before;
        });
    if (ffmpeg.status == 0) {
        std::printf("  ffmpeg -f gif:      %.3f s CPU for its encoder (%.1f x ours), %llu bytes"
                    " (emulating and feeding it: %.3f s CPU more)\n",
                    ffmpeg.cpu, ffmpeg.cpu / cpu,
                    static_cast<unsigned long long>(size_of(by_ffmpeg)), feeding_cpu);
    } else {
        std::printf("  ffmpeg -f gif:      not run (is ffmpeg installed?)\n");
    }
    // 4. Video: the recording beside the same encoder (libx264, libvpx
    // through libavcodec, the recording's own settings) encoding the very
    // same frames from memory, its packets thrown away (the encoder's own
    // time, the floor), and frames of it beside the screenshots of their
    // moments.
    host::record::use_video_encoder(host::record::open_video_encoder);
    const show_pc::Settings video_show{show.machine,
                                       host::record::record_key_times({}, video_length)};
    // All frames end to end with nothing between them, the layout encode_from_memory counts on for
    // its offsets. Memory use grows with the video's length.
    std::vector<uint8_t> all_frames;
    uint64_t video_frames = 0;
    const double making_start = self_cpu();
    {
        host::record::VideoFrames frames;
        host::record::capture_show(video_show, [&](const emu::Screen& screen, uint64_t) {
            // frame() hands back a reference, so the bytes are copied out before the next screen
            // is converted.
            const std::vector<uint8_t>& frame = frames.frame(screen);
            all_frames.insert(all_frames.end(), frame.begin(), frame.end());
            ++video_frames;
        }, false);
    }
    const double making = self_cpu() - making_start;
    std::printf("a %.0f-second show as video (%llu frames, %d x %d yuv420p; emulated, scaled and"
                " kept in memory in %.2f s CPU)\n", video_length,
                static_cast<unsigned long long>(video_frames), host::record::kVideoWidth,
                host::record::kVideoHeight, making);
    for (const auto& [kind, format] : {std::pair{"mp4", host::record::VideoFormat::mp4},
                                       std::pair{"webm", host::record::VideoFormat::webm}}) {
        // A copy, so that the length, file and format set for one kind do not carry over to the
        // next.
        host::RecordOptions video = options;
        video.length = video_length;
        video.file = (dir / (std::string("show.") + kind)).string();
        video.format = format == host::record::VideoFormat::mp4 ? host::RecordFormat::mp4
                                                                : host::RecordFormat::webm;
        // The machine may be busy: each is run three times, taking turns,
        // and the least time of each is kept.
        double video_wall = 1e9, video_cpu = 1e9;
        Measured floor;
        floor.wall = floor.cpu = 1e9;
        int video_status = 0;
        for (int round = 0; round < 3; ++round) {
            double cpu_start = self_cpu();
            auto started = std::chrono::steady_clock::now();
            video_status |= host::run_record(show, video, {});
            video_wall = std::min(video_wall, std::chrono::duration<double>(
                                                  std::chrono::steady_clock::now() - started)
                                                  .count());
            video_cpu = std::min(video_cpu, self_cpu() - cpu_start);
            // Both clocks are read afresh, so that the recording just made is not counted in the
            // encoder's own time.
            cpu_start = self_cpu();
            started = std::chrono::steady_clock::now();
            floor.status = encode_from_memory(format, all_frames, video_frames);
            floor.wall = std::min(floor.wall, std::chrono::duration<double>(
                                                  std::chrono::steady_clock::now() - started)
                                                  .count());
            floor.cpu = std::min(floor.cpu, self_cpu() - cpu_start);
        }
        // A kind that fails is reported and left; the loop still goes on to the next.
        if (video_status != 0 || floor.status != 0) {
            std::printf("  --record show.%-4s  failed\n", kind);
            continue;
        }
        const char* encoder = format == host::record::VideoFormat::mp4 ? "x264" : "libvpx";
        std::printf("  --record show.%-4s  %.2f s wall, %.2f s CPU (the least of 3), %llu bytes\n", kind,
                    video_wall, video_cpu, static_cast<unsigned long long>(size_of(video.file)));
        // The ratio shows what the recording costs beyond its encoder: 11 s against a floor of 10
        // s is 1.10.
        std::printf("  %-6s from memory: %.2f s wall, %.2f s CPU on the same frames (ours: %.2f x"
                    " its wall time, %.2f x its CPU; goal: 1.1 and 1.05 or less)\n",
                    encoder, floor.wall, floor.cpu, video_wall / floor.wall, video_cpu / floor.cpu);
        // A moment at or after the video's end is left out, because print_psnr would otherwise
        // fall back to the last frame: a 20-second video is compared at 3.4 s only, one of 30 s at
        // both moments.
        for (const double seconds : {3.4, 26.0}) {
            if (seconds < video_length) {
                print_psnr(video_show, video.file, dir, seconds);
            }
        }
    }
    fs::remove_all(dir);
    return 0;
}
