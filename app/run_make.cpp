// advert make [FILE]: every output of the advert file's [make], written
// together or not at all.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "app/option_rows.h"
#include "app/options.h"
#include "app/say.h"
#include "app/writers.h"
#include "files/interrupt.h"
#include "files/png_file.h"

namespace app {

namespace {

namespace fs = std::filesystem;

// A folder of the recordings until they are written together with the
// rest; removed whatever happens.
struct Scratch {
    fs::path path;
    Scratch() {
        // The name goes to mkdtemp as writable data because the call replaces the six X's in
        // place; path is taken from it afterwards, so it holds the folder that was really made.
        std::string name = (fs::temp_directory_path() / "advert-make-XXXXXX").string();
        if (mkdtemp(name.data()) == nullptr) {
            throw std::runtime_error("cannot make a folder for the recordings: " +
                                     std::string(std::strerror(errno)));
        }
        path = name;
    }
    ~Scratch() {
        // The error_code overload reports a failed removal here instead of throwing. The
        // destructor also runs while Interrupted or another exception unwinds, and a second
        // exception then would end the program.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    // One object owns one folder: a copy would remove it while the other still reads recordings
    // from it.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
};

// Records one file, as `format`, in a child process (the recorder ends a
// process by a signal it gets, once its own files are gone), so that a
// signal here can remove the recordings made before it. Returns the
// recorder's status, or throws Interrupted.
int record_one(const Options& options, const std::string& file, host::RecordFormat format) {
    host::RecordOptions record = options.record;
    record.file = file;
    record.format = format;
    // Text still buffered at the fork would exist in both processes and could be printed twice.
    std::cout.flush();
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error(std::string("cannot start the recorder: ") + std::strerror(errno));
    }
    if (child == 0) {
        // _exit leaves without unwinding the stack, so the child's copy of Scratch does not remove
        // the folder that the parent is about to read.
        _exit(host::run_record(options.show, record, {}));
    }
    int status = 0;
    // waitpid fails with EINTR when a signal handler ran. The pending signal is then passed on to
    // the child and the wait goes on, so that the recorder has ended before the scratch folder is
    // removed. Any other error means that the child can't be waited for.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            throw std::runtime_error(std::string("the recorder was lost: ") + std::strerror(errno));
        }
        if (const int signal = files::pending_signal(); signal != 0) {
            kill(child, signal);
        }
    }
    // An interrupt noted during the wait comes before the child's own result, even when the
    // recorder still managed to finish.
    files::check_interrupt();
    // A recorder ended by a signal stops the whole make, also when this process got no signal
    // itself: run_make then dies by the same number.
    if (WIFSIGNALED(status)) {
        throw files::Interrupted{WTERMSIG(status)};
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

std::vector<uint8_t> bytes_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The screenshots of one show, as --screenshot takes them.
void add_screenshots(const Options& options, Outputs& outputs) {
    const std::vector<host::ScreenshotRequest>& shots = options.make.screenshots;
    if (shots.empty()) {
        return;
    }
    show_pc::Settings run = options.show;
    // Without an end key in the data block, the key times have to end the show, so they are worked
    // out from the given ones and the moments of the shots. With one, the settings stay as they
    // are.
    if (!show_pc::end_key_moment(run.machine.data)) {
        run.key_times = host::effective_key_times(run.key_times, shots);
    }
    const host::Screenshots taken = host::take_screenshots(run, shots, false);
    for (size_t k = 0; k < shots.size(); ++k) {
        outputs.files.push_back({shots[k].file, files::screen_png(taken.screens[k])});
    }
}

// The order keeps the targets untouched until the end. All names are gathered and compared before
// the slow work, screenshots stay in memory and recordings go to the scratch folder;
// write_together comes last, so a return or exception before it leaves no half-made set.
int make_all(const Options& options, Outputs& outputs) {
    if (const int status = add_writers(options, outputs); status != 0) {
        return status;
    }
    for (const std::string& file : options.make.recordings) {
        outputs.named.push_back({"[make] record", file, true});
    }
    for (const host::ScreenshotRequest& shot : options.make.screenshots) {
        outputs.named.push_back({"[make] screenshots", shot.file, true});
    }
    if (const std::string why = files::file_clash(outputs.named, "advert"); !why.empty()) {
        say(why);
        return 2;
    }
    add_screenshots(options, outputs);
    Scratch scratch;
    for (size_t k = 0; k < options.make.recordings.size(); ++k) {
        const std::string& target = options.make.recordings[k];
        // The index keeps apart recordings whose targets share a file name in different folders:
        // for index 1, b/show.ext is made as 1.ext. The extension is carried over, while the
        // format is taken from the target itself.
        const fs::path made = scratch.path / (std::to_string(k) + fs::path(target).extension().string());
        if (const int status = record_one(options, made.string(), *record_format_of(target)); status != 0) {
            return status;
        }
        outputs.files.push_back({target, bytes_of(made)});
    }
    files::write_together(outputs.files, outputs.folders);
    return 0;
}

}  // namespace

int run_make(Options& options) {
    const AdvertOptions& advert = options.advert;
    if (advert.write_dos.empty() && advert.write_web.empty() && advert.write_ansi.empty() &&
        options.make.recordings.empty() && options.make.screenshots.empty()) {
        say("make: " + options.advert_file + " names no output; [make] has dos, web, ansi, record and screenshots");
        return 2;
    }
    Outputs outputs;
    add_inputs(options, outputs);
    // The signal number is carried out of the block so that the scratch folder and the
    // InterruptScope are both gone before die_by ends the process.
    int interrupted = 0;
    {
        files::InterruptScope signals;
        try {
            if (const int status = make_all(options, outputs); status != 0) {
                return status;
            }
        } catch (const files::Interrupted& stop) {
            interrupted = stop.signal;
        } catch (const std::runtime_error& error) {
            say(error.what());
            return 1;
        }
    }
    if (interrupted != 0) {
        std::cerr << "advert: make interrupted; nothing was written\n";
        files::die_by(interrupted);
    }
    print_notices(options);
    for (const files::FileBytes& file : outputs.files) {
        // Files directly in the web folder are left out here and covered by the one line after the
        // loop. With write_web as site, site/page has the parent site and is skipped; a file
        // elsewhere is listed.
        if (advert.write_web.empty() || fs::path(file.target).parent_path() != fs::path(advert.write_web)) {
            std::cout << "wrote " << file.target << '\n';
        }
    }
    if (!advert.write_web.empty()) {
        std::cout << "wrote " << advert.write_web << "/ (the web page)\n";
    }
    return 0;
}

}  // namespace app
