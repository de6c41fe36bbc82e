#include "maker/web_writer.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <stdexcept>
#include <system_error>

#include "files/atomic_file.h"
#include "maker/embedded.h"

namespace maker {

namespace {
void write_file(const std::filesystem::path& path, const unsigned char* bytes, size_t size) {
    files::AtomicFile file(path.string());
    if (std::fwrite(bytes, 1, size, file.stream()) != size) {
        file.fail("cannot be written");
    }
    file.commit();
}
}  // namespace

void write_web_site(const std::string& folder, const std::vector<uint8_t>& block,
                    std::optional<uint32_t> memory) {
    if (embedded::web_site_count == 0) {
        throw std::runtime_error(
            "this advert was built without emscripten and carries no web page "
            "(scripts/setup installs it)");
    }
    const std::filesystem::path dir(folder);
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        throw std::runtime_error("cannot make the folder " + folder + ": " + error.message());
    }
    for (size_t k = 0; k < embedded::web_site_count; ++k) {
        const embedded::EmbeddedFile& file = embedded::web_site[k];
        if (std::string(file.name) != "advert.html") {
            write_file(dir / file.name, file.bytes, file.size);
            continue;
        }
        // The page's script tag names the data block.
        std::string html(reinterpret_cast<const char*>(file.bytes), file.size);
        const std::string tag = "<script src=\"advert.js\">";
        const size_t at = html.find(tag);
        if (at == std::string::npos) {
            throw std::logic_error("the embedded advert.html has no script tag for advert.js");
        }
        std::string attributes = " data-advert=\"" + std::string(kWebDataFile) + "\"";
        if (memory) {
            attributes += " data-memory=\"" + std::to_string(*memory) + "\"";
        }
        html.replace(at, tag.size(), "<script src=\"advert.js\"" + attributes + ">");
        write_file(dir / file.name, reinterpret_cast<const unsigned char*>(html.data()), html.size());
    }
    write_file(dir / kWebDataFile, block.data(), block.size());
}

}  // namespace maker
