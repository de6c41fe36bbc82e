#include "host/record/video_writer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "emu/vga_timing.h"
#include "files/atomic_file.h"
#include "files/interrupt.h"

extern char** environ;

namespace host::record {

namespace {

constexpr int kPipeFd = 3;  // where ffmpeg reads the frames

std::string rate() {
    return std::to_string(emu::kDotsPerSecond) + "/" + std::to_string(emu::kDotsPerFrame);
}

// The name ffmpeg is given for a path: absolute, behind its file protocol.
std::string ffmpeg_name(const std::string& path) {
    if (!path.empty() && path.front() == '/') {
        return "file:" + path;
    }
    std::vector<char> here(4096);
    while (getcwd(here.data(), here.size()) == nullptr) {
        if (errno != ERANGE) {
            throw std::runtime_error(std::string("cannot find the current directory: ") +
                                     std::strerror(errno));
        }
        here.resize(here.size() * 2);
    }
    std::string directory(here.data());
    if (directory.back() != '/') {
        directory += '/';
    }
    return "file:" + directory + path;
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) {
        return;
    }
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

int descriptor_above(int fd, int minimum) {
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, minimum);
    const int error = errno;
    close(fd);
    errno = error;
    return moved;
}

}  // namespace

std::vector<std::string> ffmpeg_arguments(VideoFormat format, const std::string& input,
                                          const std::string& output) {
    std::vector<std::string> args = {
        "ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y",
        "-f", "rawvideo", "-pixel_format", "yuv444p",
        "-video_size", std::to_string(kVideoWidth) + "x" + std::to_string(kVideoHeight),
        "-framerate", rate(), "-i", input,
        // What the frames are: BT.601 coefficients in limited range, the
        // primaries and transfer of sRGB (a VGA monitor's), and samples 5:6
        // as wide as tall, so that players show 4:3.
        "-color_range", "tv", "-colorspace", "smpte170m", "-color_primaries", "bt709",
        "-color_trc", "iec61966-2-1",
        "-aspect", std::to_string(kVideoWidth * kSampleAspectWidth) + ":" +
                       std::to_string(kVideoHeight * kSampleAspectHeight)};
    if (format == VideoFormat::mp4) {
        args.insert(args.end(), {"-c:v", "libx264", "-preset", "medium", "-crf", "18",
                                 "-movflags", "+faststart", "-f", "mp4"});
    } else {
        // VP9's "good" deadline runs below real time here; "realtime" at
        // speed 5 keeps a recording several times faster than the show.
        args.insert(args.end(), {"-c:v", "libvpx-vp9", "-crf", "30", "-b:v", "0",
                                 "-deadline", "realtime", "-cpu-used", "5", "-row-mt", "1",
                                 "-tile-columns", "2", "-f", "webm"});
    }
    args.push_back(output);
    return args;
}

VideoWriter::VideoWriter(std::string target, VideoFormat format)
    : target_(std::move(target)),
      format_(format) {
    auto fail = [&](const std::string& why) {
        throw std::runtime_error("cannot write " + target_ + ": " + why);
    };
    const files::Beside beside = files::create_beside(target_);
    destination_ = beside.destination;
    if (beside.fd < 0) {
        output_ = destination_;  // a device: written in place
    } else {
        close(beside.fd);  // ffmpeg opens it by name
        output_ = beside.name;
        temporary_ = true;
    }

    int fds[2];
    log_ = std::tmpfile();
    if (log_ == nullptr || pipe(fds) != 0) {
        const int error = errno;
        stop();
        fail(std::strerror(error));
    }
    // Above the descriptors that the child sets up, so that dup2 moves them.
    const int reading = descriptor_above(fds[0], 10);
    pipe_ = descriptor_above(fds[1], 10);
    if (reading < 0 || pipe_ < 0) {
        const int error = errno;
        if (reading >= 0) {
            close(reading);
        }
        stop();
        fail(std::strerror(error));
    }

    // Room for a few frames in the pipe, so that the show and ffmpeg do
    // not hand over to each other several times a frame (a failure leaves
    // the system's size). The frames go in by reference, not copied
    // (vmsplice): a frame's pages stay in the pipe until ffmpeg has read
    // them, so each frame that changed is made in the next buffer of a ring
    // larger than the pipe holds, and no buffer is written again before
    // the pipe has let go of it.
    fcntl(pipe_, F_SETPIPE_SZ, static_cast<int>(4 * VideoFrames::kFrameBytes));
    const long pipe_bytes = fcntl(pipe_, F_GETPIPE_SZ);
    const long page = sysconf(_SC_PAGESIZE);
    // Each frame takes its pages and one more, where it starts mid-page.
    const size_t frame_slots = VideoFrames::kFrameBytes / static_cast<size_t>(page) + 2;
    const size_t pipe_slots = pipe_bytes > 0 ? static_cast<size_t>(pipe_bytes / page) : 16;
    frames_ = std::make_unique<VideoFrames>(pipe_slots / frame_slots + 3);

    std::string name;
    try {
        name = ffmpeg_name(output_);
    } catch (const std::runtime_error& error) {
        close(reading);
        stop();
        fail(error.what());
    }
    const std::vector<std::string> args =
        ffmpeg_arguments(format, "pipe:" + std::to_string(kPipeFd), name);
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fileno(log_), 1);
    posix_spawn_file_actions_adddup2(&actions, fileno(log_), 2);
    posix_spawn_file_actions_adddup2(&actions, reading, kPipeFd);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGHUP);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Its own process group: a Ctrl-C reaches the recorder, which stops it.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    const int spawned = posix_spawnp(&child_, "ffmpeg", &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(reading);
    if (spawned != 0) {
        child_ = -1;
        stop();
        if (spawned == ENOENT) {
            fail("the ffmpeg program is not installed (Debian package ffmpeg)");
        }
        fail(std::string("cannot start ffmpeg: ") + std::strerror(spawned));
    }
}

VideoWriter::~VideoWriter() {
    stop();
}

void VideoWriter::stop() {
    if (pipe_ >= 0) {
        close(pipe_);
        pipe_ = -1;
    }
    if (child_ > 0) {
        kill(child_, SIGTERM);
        int status = 0;
        while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
        }
        child_ = -1;
    }
    if (temporary_) {
        std::remove(output_.c_str());
        temporary_ = false;
    }
    if (log_ != nullptr) {
        std::fclose(log_);
        log_ = nullptr;
    }
}

std::string VideoWriter::ffmpeg_says() const {
    if (log_ == nullptr) {
        return std::string();
    }
    std::fflush(log_);
    std::rewind(log_);
    std::string first;
    char line[1024];
    while (first.empty() && std::fgets(line, sizeof line, log_) != nullptr) {
        first = line;
        while (!first.empty() &&
               (first.back() == '\n' || first.back() == '\r' || first.back() == ' ')) {
            first.pop_back();
        }
    }
    // Its first message is the cause; it names the file as it was given.
    std::string output = output_;
    try {
        output = ffmpeg_name(output_);
    } catch (const std::runtime_error&) {
    }
    replace_all(first, output, target_);
    replace_all(first, output_, target_);
    return first;
}

void VideoWriter::fail_from_ffmpeg(const std::string& fallback) {
    const std::string says = ffmpeg_says();
    stop();
    throw std::runtime_error("cannot write " + target_ + ": ffmpeg: " +
                             (says.empty() ? fallback : says));
}

void VideoWriter::add(const emu::Screen& screen) {
    const std::vector<uint8_t>& frame = frames_->frame(screen);
    size_t done = 0;
    while (done < frame.size()) {
        ssize_t wrote = -1;
        if (splice_) {
            iovec part{const_cast<uint8_t*>(frame.data() + done), frame.size() - done};
            wrote = vmsplice(pipe_, &part, 1, 0);
            if (wrote < 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                splice_ = false;  // not here: copied instead
                continue;
            }
        } else {
            wrote = write(pipe_, frame.data() + done, frame.size() - done);
        }
        if (wrote < 0) {
            if (errno == EINTR) {
                files::check_interrupt();
                continue;
            }
            if (errno == EPIPE) {
                // ffmpeg has stopped reading: it failed; its status tells.
                close(pipe_);
                pipe_ = -1;
                int status = 0;
                while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
                }
                child_ = -1;
                fail_from_ffmpeg("it stopped reading frames");
            }
            fail_from_ffmpeg(std::strerror(errno));
        }
        done += static_cast<size_t>(wrote);
    }
}

void VideoWriter::finish() {
    close(pipe_);
    pipe_ = -1;
    int status = 0;
    while (waitpid(child_, &status, 0) < 0) {
        if (errno != EINTR) {
            fail_from_ffmpeg(std::strerror(errno));
        }
        files::check_interrupt();
    }
    child_ = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fail_from_ffmpeg(WIFEXITED(status)
                             ? "it failed with status " + std::to_string(WEXITSTATUS(status))
                             : std::string("it was stopped by signal ") +
                                   std::to_string(WTERMSIG(status)) + " (" +
                                   strsignal(WTERMSIG(status)) + ")");
    }
    // ffmpeg exits with 0 after some failed writes (the trailer on a full
    // disk): anything it says is a failure.
    if (!ffmpeg_says().empty()) {
        fail_from_ffmpeg(std::string());
    }
    if (temporary_) {
        const std::string fault = video_file_fault(output_, format_);
        if (!fault.empty()) {
            stop();
            throw std::runtime_error("cannot write " + target_ + ": ffmpeg left an incomplete " +
                                     (format_ == VideoFormat::mp4 ? "MP4" : "WebM") + " file (" +
                                     fault + ")");
        }
        const int fd = open(output_.c_str(), O_RDONLY | O_CLOEXEC);
        const int synced = fd < 0 ? errno : files::sync_and_close(fd);
        if (synced != 0) {
            stop();
            throw std::runtime_error("cannot write " + target_ + ": " + std::strerror(synced));
        }
    }
    final_size_ = bytes_written();
    if (temporary_) {
        if (std::rename(output_.c_str(), destination_.c_str()) != 0) {
            const int error = errno;
            stop();
            throw std::runtime_error("cannot write " + target_ + ": " + std::strerror(error));
        }
        temporary_ = false;
    }
    stop();
}

uint64_t VideoWriter::bytes_written() const {
    if (final_size_ > 0) {
        return final_size_;
    }
    struct stat info {};
    if (stat(output_.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return 0;
    }
    return static_cast<uint64_t>(info.st_size);
}

}  // namespace host::record
