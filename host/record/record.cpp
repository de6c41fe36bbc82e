// advert --record FILE: the show, from its switch to mode 13h to its end,
// as an animated GIF or as a video.
//
// A recording is a show that ends as it should: one that never reaches
// graphics mode, or ends on an out-of-memory message, writes no file and
// ends with status 1, whatever it drew before.
#include "host/record/record.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <stdexcept>

#include "files/atomic_file.h"
#include "host/headless/headless.h"
#include "host/record/capture.h"
#include "host/record/colour_plan.h"
#include "host/record/gif_writer.h"
#include "files/interrupt.h"
#include "host/record/progress.h"
#include "host/record/reader_wait.h"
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
void require_a_whole_show(const RecordOptions& options, const record::Capture& capture) {
    if (capture.frames == 0) {
        throw std::runtime_error("nothing to record: the show never switched to graphics mode" +
                                 what_it_said(capture));
    }
    if (capture.status != 0) {
        throw std::runtime_error(options.file + " was not written: the show ended with "
                                 "status " + std::to_string(capture.status) + what_it_said(capture));
    }
}

int record_gif(const show_pc::Settings& show, const RecordOptions& options) {
    const std::string& target = options.file;
    // A pipe or a device is opened once the first run is done (it may wait
    // for a reader); a file at once, so that a bad place fails first.
    const bool in_place = record::written_in_place(target);
    std::optional<files::AtomicFile> file;
    if (!in_place) {
        file.emplace(target);
    }
    const uint64_t expected = record::expected_frames(show);

    // First run: which colours the pictures show, for the global table.
    record::ColourSurvey survey;
    record::Progress progress("scanning ", expected);
    require_a_whole_show(options,
                         record::capture_show(show, [&](const emu::Screen& screen, uint64_t n) {
                             survey.add(screen);
                             progress.update(n + 1, std::nullopt);
                         }, false));

    if (in_place) {
        const record::ReaderWait reader(target);
        file.emplace(target);
    }
    // Second run: the same frames again (the show is deterministic), encoded.
    record::GifWriter writer(file->stream(), target, survey.global_table(), -1,
                             options.square_pixels ? record::GifWriter::kScreenHeight
                                                   : record::GifWriter::kHeight43);
    progress.relabel("recording");
    const record::Capture capture =
        record::capture_show(show, [&](const emu::Screen& screen, uint64_t n) {
            writer.add(screen, n);
            progress.update(n + 1, writer.bytes_written());
        }, false);
    writer.finish(capture.frames);
    file->commit();
    progress.done(capture.frames, writer.bytes_written());
    return capture.status;
}

int record_video(const show_pc::Settings& show, const RecordOptions& options,
                 record::VideoFormat format) {
    record::VideoWriter writer(options.file, format, options.square_pixels);
    record::Progress progress("recording", record::expected_frames(show));
    const record::Capture capture =
        record::capture_show(show, [&](const emu::Screen& screen, uint64_t n) {
            writer.add(screen);
            // The encoder holds its first frames back: until it writes, no size.
            const uint64_t bytes = writer.bytes_written();
            progress.update(n + 1, bytes > 0 ? std::optional(bytes) : std::nullopt);
        }, false);
    require_a_whole_show(options, capture);
    writer.finish();
    progress.done(capture.frames, writer.bytes_written());
    return capture.status;
}

int record_show(const show_pc::Settings& show, const RecordOptions& options,
                RecordFormat format) {
    switch (format) {
        case RecordFormat::gif:
            return record_gif(show, options);
        case RecordFormat::mp4:
            return record_video(show, options, record::VideoFormat::mp4);
        case RecordFormat::webm:
            return record_video(show, options, record::VideoFormat::webm);
    }
    return 1;
}

}  // namespace

int run_record(const show_pc::Settings& settings, const RecordOptions& options,
               const std::vector<ScreenshotRequest>& screenshots) {
    int interrupted = 0;
    {
        files::InterruptScope signals;
        try {
            // Screenshots come from a run of the same show (it is
            // deterministic) and are written once the recording is.
            show_pc::Settings show = settings;
            const bool ends_itself =
                show_pc::end_key_moment(settings.machine.data).has_value() && !options.length_given;
            if (!ends_itself) {
                show.key_times = record::record_key_times(settings.key_times, options.length);
            }
            Screenshots shots;
            if (!screenshots.empty()) {
                shots = take_screenshots(show, screenshots, false);
            }
            const int status = record_show(show, options, options.format);
            write_screenshots(screenshots, shots.screens);
            return status;
        } catch (const files::Interrupted& stop) {
            interrupted = stop.signal;
        } catch (const std::runtime_error& error) {
            // A write that a signal broke off is the signal's doing.
            interrupted = files::pending_signal();
            if (interrupted == 0) {
                std::cerr << "advert: " << error.what() << '\n';
                return 1;
            }
        }
    }
    std::cerr << "advert: recording interrupted; " << options.file
              << " was not written\n";
    files::die_by(interrupted);
}

}  // namespace host
