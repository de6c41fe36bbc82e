/*
 * Builds the web page's folder in memory as a list of paths and bytes, writing nothing itself. The
 * embedded files are copied as they are, except that the page's script tag gains the attributes
 * that point it at the user's data block, which joins the list last.
 */
#include "maker/web_writer.h"

#include <filesystem>
#include <string>
#include <stdexcept>

#include "files/atomic_file.h"
#include "maker/embedded.h"

namespace maker {

std::vector<files::FileBytes> web_site_files(const std::string& folder,
                                             const std::vector<uint8_t>& block,
                                             std::optional<uint32_t> memory) {
    if (embedded::web_site_count == 0) {
        throw std::runtime_error(
            "this advert was built without emscripten and carries no web page "
            "(scripts/setup installs it)");
    }
    const std::filesystem::path dir(folder);
    std::vector<files::FileBytes> site;
    for (size_t k = 0; k < embedded::web_site_count; ++k) {
        const embedded::EmbeddedFile& file = embedded::web_site[k];
        files::FileBytes bytes{(dir / file.name).string(),
                               std::vector<uint8_t>(file.bytes, file.bytes + file.size)};
        if (std::string(file.name) == "advert.html") {
            // The page's script tag names the data block.
            std::string html(bytes.bytes.begin(), bytes.bytes.end());
            // Matched to the letter, so the embedded page must keep this tag exactly, with no
            // other attributes.
            const std::string tag = "<script src=\"advert.js\">";
            const size_t at = html.find(tag);
            if (at == std::string::npos) {
                // A logic_error, since only the build's own page can cause it, not the user's
                // input.
                throw std::logic_error("the embedded advert.html has no script tag for advert.js");
            }
            std::string attributes = " data-advert=\"" + std::string(kWebDataFile) + "\"";
            if (memory) {
                // Left out when no heap is given; with 65536 the tag gains data-memory="65536"
                // after data-advert.
                attributes += " data-memory=\"" + std::to_string(*memory) + "\"";
            }
            html.replace(at, tag.size(), "<script src=\"advert.js\"" + attributes + ">");
            bytes.bytes.assign(html.begin(), html.end());
        }
        site.push_back(std::move(bytes));
    }
    site.push_back({(dir / kWebDataFile).string(), block});
    return site;
}

}  // namespace maker
