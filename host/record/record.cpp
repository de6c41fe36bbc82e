// advert --record FILE: the show, from its switch to mode 13h to its end,
// as an animated GIF or, through ffmpeg, as a video.
#include "host/record/record.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <optional>
#include <stdexcept>

#include "host/atomic_file.h"
#include "host/record/capture.h"
#include "host/record/colour_plan.h"
#include "host/record/gif_writer.h"
#include "host/record/interrupt.h"
#include "host/record/progress.h"
#include "host/record/video_writer.h"

namespace host {

namespace {

enum class Kind { gif, mp4, webm };

std::optional<Kind> kind_of(const std::string& file) {
    const size_t dot = file.find_last_of('.');
    if (dot == std::string::npos || file.find('/', dot) != std::string::npos) {
        return std::nullopt;
    }
    std::string extension = file.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "gif") {
        return Kind::gif;
    }
    if (extension == "mp4") {
        return Kind::mp4;
    }
    if (extension == "webm") {
        return Kind::webm;
    }
    return std::nullopt;
}

void require_frames(const record::Capture& capture) {
    if (capture.frames > 0) {
        return;
    }
    std::string said = capture.printed;
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) {
        said.pop_back();
    }
    std::replace(said.begin(), said.end(), '\n', ' ');
    throw std::runtime_error("nothing to record: the show never switched to graphics mode" +
                             (said.empty() ? std::string() : " (it said: " + said + ")"));
}

int record_gif(const Options& options) {
    const std::string& target = options.record.file;
    AtomicFile file(target);
    const uint64_t expected = record::expected_frames(options);

    // First run: which colours the pictures show, for the global table.
    record::ColourSurvey survey;
    record::Progress progress("scanning ", expected);
    require_frames(record::capture_show(options, [&](const emu::Screen& screen, uint64_t n) {
        survey.add(screen);
        progress.update(n + 1, 0);
    }, false));

    // Second run: the same frames again (the show is deterministic), encoded.
    record::GifWriter writer(file.stream(), target, survey.global_table());
    progress.relabel("recording");
    const record::Capture capture =
        record::capture_show(options, [&](const emu::Screen& screen, uint64_t n) {
            writer.add(screen, n);
            progress.update(n + 1, writer.bytes_written());
        }, true);
    writer.finish(capture.frames);
    file.commit();
    progress.done(capture.frames, writer.bytes_written());
    return capture.status;
}

int record_video(const Options& options, record::VideoFormat format) {
    record::VideoWriter writer(options.record.file, format);
    record::Progress progress("recording", record::expected_frames(options));
    const record::Capture capture =
        record::capture_show(options, [&](const emu::Screen& screen, uint64_t n) {
            writer.add(screen);
            progress.update(n + 1, writer.bytes_written());
        }, true);
    require_frames(capture);
    writer.finish();
    progress.done(capture.frames, writer.bytes_written());
    return capture.status;
}

}  // namespace

int run_record(const Options& options) {
    const std::optional<Kind> kind = kind_of(options.record.file);
    if (!kind) {
        std::cerr << "advert: cannot record " << options.record.file
                  << ": the file name must end in .gif, .mp4 or .webm\n";
        return 1;
    }
    int interrupted = 0;
    {
        record::InterruptScope signals;
        try {
            switch (*kind) {
                case Kind::gif:
                    return record_gif(options);
                case Kind::mp4:
                    return record_video(options, record::VideoFormat::mp4);
                case Kind::webm:
                    return record_video(options, record::VideoFormat::webm);
            }
        } catch (const record::Interrupted& stop) {
            interrupted = stop.signal;
        } catch (const std::runtime_error& error) {
            std::cerr << "advert: " << error.what() << '\n';
            return 1;
        }
    }
    std::cerr << "advert: recording interrupted; " << options.record.file
              << " was not written\n";
    record::die_by(interrupted);
}

}  // namespace host
