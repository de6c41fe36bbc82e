/*
 * Turns each given name into its one_name, then compares the entries pair by pair and words the
 * first pair that leads to one file with at least one writer.
 */
#include "files/clash.h"

#include "files/atomic_file.h"

namespace files {

std::string file_clash(const std::vector<NamedFile>& named, const std::string& program) {
    std::vector<std::string> names;
    names.reserve(named.size());
    for (const NamedFile& file : named) {
        names.push_back(one_name(file.file));
    }
    for (size_t k = 0; k < named.size(); ++k) {
        // Only earlier entries are compared, so `first` below is the one given earlier. An empty
        // name skips the loop, which lets two outputs both go to /dev/stdout.
        for (size_t j = 0; j < k && !names[k].empty(); ++j) {
            if ((!named[k].written && !named[j].written) || names[j] != names[k]) {
                continue;
            }
            const NamedFile& first = named[j];
            const NamedFile& second = named[k];
            if (first.written && second.written) {
                if (second.in_folder || first.in_folder) {
                    const NamedFile& lone = second.in_folder ? first : second;
                    const NamedFile& folder = second.in_folder ? second : first;
                    return lone.by + ": " + lone.file + " is one of " + folder.by +
                           "'s files too, and one would replace the other";
                }
                return second.by + ": " + second.file + " is named twice (by " + first.by +
                       " too), and the second file would replace the first";
            }
            // Exactly one of the two is written here: pairs of readers were skipped and pairs of
            // writers have returned.
            const NamedFile& read = first.written ? second : first;
            const NamedFile& written = first.written ? first : second;
            return written.by + ": " + written.file + " is the " + read.by + " file; " + program +
                   " never writes over what it reads";
        }
    }
    return std::string();
}

}  // namespace files
