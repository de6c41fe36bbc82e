/*
 * Writes a recording so that a regular target is replaced only by a complete video. The encoder
 * works on a temporary file beside it, which finish checks, syncs and renames; a device or pipe is
 * written directly, its encoder started by the first add or by finish. Errors from the encoder go
 * through fail, which discards the partial output and puts the target's name before the reason.
 */
#include "host/record/video_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include "files/atomic_file.h"
#include "files/interrupt.h"
#include "host/record/reader_wait.h"

namespace host::record {

std::string protocol_name(const std::string& path) {
    if (!path.empty() && path.front() == '/') {
        return "file:" + path;
    }
    std::vector<char> here(4096);
    // ERANGE means the buffer was too short for the directory, so it doubles and tries again;
    // other errors end the attempt.
    while (getcwd(here.data(), here.size()) == nullptr) {
        if (errno != ERANGE) {
            throw std::runtime_error(std::string("cannot find the current directory: ") +
                                     std::strerror(errno));
        }
        here.resize(here.size() * 2);
    }
    std::string directory(here.data());
    // Only the root directory already ends in a slash.
    if (directory.back() != '/') {
        directory += '/';
    }
    return "file:" + directory + path;
}

VideoWriter::VideoWriter(std::string target, VideoFormat format, bool square_pixels,
                         OpenVideoEncoder open)
    : target_(std::move(target)),
      format_(format) {
    const files::Beside beside = files::create_beside(target_);
    destination_ = beside.destination;
    try {
        open_ = open != nullptr ? open : video_encoder_from_module();
    } catch (const std::runtime_error& error) {
        // temporary_ is not set yet, so the stop inside fail would leave the new file behind; it
        // is closed and removed by hand here.
        if (beside.fd >= 0) {
            close(beside.fd);
            std::remove(beside.name.c_str());
        }
        fail(error.what());
    }
    square_pixels_ = square_pixels;
    if (beside.fd < 0) {
        // A device or a pipe, written in place: opened with the first
        // frame, once it has a reader.
        output_ = destination_;
        return;
    }
    close(beside.fd);  // the encoder opens it by name
    output_ = beside.name;
    temporary_ = true;
    start_encoder();
}

void VideoWriter::start_encoder() {
    try {
        std::optional<ReaderWait> reader;
        // Kept in scope until open_ has returned, so the wait object covers the whole opening of a
        // device or pipe.
        if (!temporary_) {
            reader.emplace(destination_);
        }
        encoder_ = open_(protocol_name(output_), format_, square_pixels_);
    } catch (const std::runtime_error& error) {
        const std::string why = error.what();
        // fail puts this same prefix in front when target and destination agree, so a reason that
        // already carries it is cut to avoid saying it twice.
        const std::string named = "cannot write " + destination_ + ": ";
        fail(why.rfind(named, 0) == 0 ? why.substr(named.size()) : why);
    }
}

VideoWriter::~VideoWriter() {
    stop();
}

// The encoder goes before its file is removed. Clearing temporary_ makes a second call harmless,
// as when the destructor follows a fail.
void VideoWriter::stop() {
    encoder_.reset();
    if (temporary_) {
        std::remove(output_.c_str());
        temporary_ = false;
    }
}

void VideoWriter::fail(const std::string& why) {
    stop();
    throw std::runtime_error("cannot write " + target_ + ": " + why);
}

void VideoWriter::add(const emu::Screen& screen) {
    if (!encoder_) {
        start_encoder();
    }
    const std::vector<uint8_t>& frame = frames_.frame(screen);
    try {
        encoder_->add(frame.data());
    } catch (const std::runtime_error& error) {
        fail(error.what());
    }
}

void VideoWriter::finish() {
    // Still empty here when output is written in place and no frame was added; the stream is then
    // opened just to be ended.
    if (!encoder_) {
        start_encoder();
    }
    try {
        encoder_->finish();
    } catch (const std::runtime_error& error) {
        fail(error.what());
    }
    encoder_.reset();
    // A signal while the encoder drained its last frames: nothing is kept.
    files::check_interrupt();
    if (temporary_) {
        const std::string fault = video_file_fault(output_, format_);
        if (!fault.empty()) {
            fail(std::string("the encoder left an incomplete ") +
                 (format_ == VideoFormat::mp4 ? "MP4" : "WebM") + " file (" + fault + ")");
        }
        // The encoder opened the file by name, so a descriptor of our own is needed to sync it.
        // This comes before the rename, lest a crash leave the target's name on data that never
        // reached the disk.
        const int fd = open(output_.c_str(), O_RDONLY | O_CLOEXEC);
        const int synced = fd < 0 ? errno : files::sync_and_close(fd);
        if (synced != 0) {
            fail(std::strerror(synced));
        }
    }
    // Taken before the rename, after which output_ no longer names the file and stat would fail.
    final_size_ = bytes_written();
    if (temporary_) {
        if (std::rename(output_.c_str(), destination_.c_str()) != 0) {
            fail(std::strerror(errno));
        }
        // The file now belongs to the target, so the destructor must not try to remove it.
        temporary_ = false;
    }
}

uint64_t VideoWriter::bytes_written() const {
    // Zero stands for not finished yet. Devices and pipes have no size to report and give 0
    // throughout.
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
