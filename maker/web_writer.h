// The web page's whole static folder with the user's advert: the page's
// files that the build embedded and advert.dat, the data block that the
// page plays.
#ifndef ADVERT_MAKER_WEB_WRITER_H
#define ADVERT_MAKER_WEB_WRITER_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace maker {

constexpr const char* kWebDataFile = "advert.dat";

// Makes the folder when it is missing and writes advert.html (its script
// tag naming advert.dat, and the heap when one is given: data-memory),
// advert.js, advert.wasm and advert.dat into it, each beside its target
// and renamed when complete. Throws std::runtime_error with one line when
// a file cannot be written or when this program was built without the
// page.
void write_web_site(const std::string& folder, const std::vector<uint8_t>& block,
                    std::optional<uint32_t> memory = std::nullopt);

}  // namespace maker

#endif
