// Files that a run reads and writes, checked before anything is written:
// one file written twice (the second would replace the first), or a file
// written over one that is read.
#ifndef ADVERT_FILES_CLASH_H
#define ADVERT_FILES_CLASH_H

#include <string>
#include <vector>

namespace files {

struct NamedFile {
    std::string by;    // what names it ("--logo", "[make] dos")
    std::string file;  // as it was given
    bool written = false;
    // One of the files of a folder that is written (a web page's).
    bool in_folder = false;
};

// The first clash as one line, "BY: FILE is named twice (by OTHER too), and
// the second file would replace the first", "BY: FILE is one of OTHER's
// files too, and one would replace the other" or "BY: FILE is the OTHER
// file; PROGRAM never writes over what it reads"; empty when there is none.
// Two names of one file (a link, "./") are one file (one_name); a device or
// a pipe clashes with nothing.
std::string file_clash(const std::vector<NamedFile>& named, const std::string& program);

}  // namespace files

#endif
