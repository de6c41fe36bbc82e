// advert --record FILE: the show, from its switch to mode 13h to its end,
// as an animated GIF or, through ffmpeg, as a video.
//
// A recording is a show that ends as it should: one that never reaches
// graphics mode, or ends on an out-of-memory message, writes no file and
// ends with status 1, whatever it drew before.
#include "host/record/record.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <stdexcept>

#include "host/atomic_file.h"
#include "host/headless.h"
#include "host/record/capture.h"
#include "host/record/colour_plan.h"
#include "host/record/gif_writer.h"
#include "host/record/interrupt.h"
#include "host/record/progress.h"
#include "host/record/video_writer.h"

namespace host {

namespace {

std::string what_it_said(const record::Capture& capture) {
    std::string said = capture.printed;
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) {
        said.pop_back();
    }
    std::replace(said.begin(), said.end(), '\n', ' ');
    std::replace(said.begin(), said.end(), '\r', ' ');
    return said.empty() ? std::string() : " (it said: " + said + ")";
}

// Throws unless the show was recorded and ended as it should.
void require_a_whole_show(const Options& options, const record::Capture& capture) {
    if (capture.frames == 0) {
        throw std::runtime_error("nothing to record: the show never switched to graphics mode" +
                                 what_it_said(capture));
    }
    if (capture.status != 0) {
        throw std::runtime_error(options.record.file + " was not written: the show ended with "
                                 "status " + std::to_string(capture.status) + what_it_said(capture));
    }
}

int record_gif(const Options& options) {
    const std::string& target = options.record.file;
    AtomicFile file(target);
    const uint64_t expected = record::expected_frames(options);

    // First run: which colours the pictures show, for the global table.
    record::ColourSurvey survey;
    record::Progress progress("scanning ", expected);
    require_a_whole_show(options,
                         record::capture_show(options, [&](const emu::Screen& screen, uint64_t n) {
                             survey.add(screen);
                             progress.update(n + 1, std::nullopt);
                         }, false));

    // Second run: the same frames again (the show is deterministic), encoded.
    record::GifWriter writer(file.stream(), target, survey.global_table());
    progress.relabel("recording");
    const record::Capture capture =
        record::capture_show(options, [&](const emu::Screen& screen, uint64_t n) {
            writer.add(screen, n);
            progress.update(n + 1, writer.bytes_written());
        }, false);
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
            // ffmpeg holds its first frames back: until it writes, no size.
            const uint64_t bytes = writer.bytes_written();
            progress.update(n + 1, bytes > 0 ? std::optional(bytes) : std::nullopt);
        }, false);
    require_a_whole_show(options, capture);
    writer.finish();
    progress.done(capture.frames, writer.bytes_written());
    return capture.status;
}

int record_show(const Options& options, RecordFormat format) {
    switch (format) {
        case RecordFormat::gif:
            return record_gif(options);
        case RecordFormat::mp4:
            return record_video(options, record::VideoFormat::mp4);
        case RecordFormat::webm:
            return record_video(options, record::VideoFormat::webm);
    }
    return 1;
}

}  // namespace

int run_record(const Options& options) {
    const std::optional<RecordFormat> format = record_format_of(options.record.file);
    if (!format) {
        std::cerr << "advert: --record: " << options.record.file
                  << " does not end in .gif, .mp4 or .webm\n";
        return 2;
    }
    int interrupted = 0;
    {
        record::InterruptScope signals;
        try {
            // Screenshots come from a run of the same show (it is
            // deterministic) and are written once the recording is.
            Screenshots shots;
            if (!options.screenshots.empty()) {
                shots = take_screenshots(options, record::record_key_times(options), false);
            }
            const int status = record_show(options, *format);
            write_screenshots(options, shots.screens);
            return status;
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
