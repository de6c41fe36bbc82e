// The web page's whole static folder with the user's advert: the page's
// files that the build embedded and advert.dat, the data block that the
// page plays.
#ifndef ADVERT_MAKER_WEB_WRITER_H
#define ADVERT_MAKER_WEB_WRITER_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files/atomic_file.h"

namespace maker {

constexpr const char* kWebDataFile = "advert.dat";

// The files of the folder: advert.html (its script tag naming advert.dat,
// and the heap when one is given: data-memory), advert.js, advert.wasm and
// advert.dat, for files::write_together to write all at once, the folder
// made when it is missing. Throws std::runtime_error with one line when this
// program was built without the page.
std::vector<files::FileBytes> web_site_files(const std::string& folder,
                                             const std::vector<uint8_t>& block,
                                             std::optional<uint32_t> memory = std::nullopt);

}  // namespace maker

#endif
