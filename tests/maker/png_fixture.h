// Small PNG files for the logo tests, written with libpng.
#ifndef ADVERT_TESTS_CUSTOM_PNG_FIXTURE_H
#define ADVERT_TESTS_CUSTOM_PNG_FIXTURE_H

#include <fcntl.h>
#include <png.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fixture {

// A fresh temporary folder, removed with the object.
struct Folder {
    std::filesystem::path path;
    Folder() {
        static int count = 0;
        path = std::filesystem::temp_directory_path() /
               ("advert-custom-" + std::to_string(getpid()) + "-" + std::to_string(count++));
        std::filesystem::create_directories(path);
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
};

// Writes to a pipe without end, from a thread of its own, until its reader
// closes it (the pipe's name empty: nothing). SIGPIPE is ignored meanwhile.
class EndlessWriter {
public:
    explicit EndlessWriter(const std::string& pipe) {
        if (pipe.empty()) {
            return;
        }
        previous_ = std::signal(SIGPIPE, SIG_IGN);
        thread_ = std::thread([this, pipe] {
            // Until a reader opens it (or nobody does and the test is over).
            int fd = -1;
            while (!stop_ && (fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (fd < 0) {
                return;
            }
            fcntl(fd, F_SETFL, 0);
            const std::vector<char> chunk(4096, 'x');
            while (write(fd, chunk.data(), chunk.size()) > 0) {
            }
            close(fd);
        });
    }
    ~EndlessWriter() {
        if (thread_.joinable()) {
            stop_ = true;
            thread_.join();
            std::signal(SIGPIPE, previous_);
        }
    }
    EndlessWriter(const EndlessWriter&) = delete;
    EndlessWriter& operator=(const EndlessWriter&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
    void (*previous_)(int) = SIG_DFL;
};

// Writes a PNG of the colour type with `channels` bytes a pixel (1 for
// palette or grey, 2 grey + alpha, 3 RGB, 4 RGBA), 8 bits deep unless
// `depth` says less (palette and grey only: pixels are then packed).
inline void write_png(const std::string& path, int width, int height, int colour_type,
                      const std::vector<unsigned char>& pixels, int depth = 8) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        throw std::runtime_error("cannot write " + path);
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        throw std::runtime_error("libpng failed on " + path);
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                 depth, colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (colour_type == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[256];
        for (int k = 0; k < 256; ++k) {
            // Not the display palette: the indices are what count.
            palette[k].red = static_cast<png_byte>(255 - k);
            palette[k].green = static_cast<png_byte>(k);
            palette[k].blue = 0;
        }
        png_set_PLTE(png, info, palette, 1 << depth);
    }
    png_write_info(png, info);
    if (depth < 8) {
        png_set_packing(png);
    }
    const size_t channels = pixels.size() / (static_cast<size_t>(width) * height);
    std::vector<unsigned char> copy = pixels;
    for (int y = 0; y < height; ++y) {
        png_write_row(png, copy.data() + static_cast<size_t>(y) * width * channels);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

}  // namespace fixture

#endif
