// The program's modules: parts that bring large libraries with them (SDL
// for the window, OpenCV and LittleCMS for a logo's colours), kept out of
// the program and loaded with dlopen only when they are wanted, so that
// every other run starts without them. A module takes what else it needs
// from the program, which exports its symbols.
#ifndef ADVERT_FILES_MODULE_H
#define ADVERT_FILES_MODULE_H

#include <string>

namespace files {

// Where the module of this name is: beside the program (the build folder),
// or in the installed tree at the place the build was told of, relative to
// the program's folder.
std::string module_path(const std::string& name);

// The module's entry of this name, the module loaded (and kept loaded to
// the end). Throws std::runtime_error with a one-line reason when the
// module or its entry cannot be had.
void* module_entry(const std::string& name, const char* entry);

}  // namespace files

#endif
