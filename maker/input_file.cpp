/*
 * Reads one of the user's files up to a size limit and turns the reader's faults into
 * AdvertFileError messages that start with the path. The caller supplies the wording for a wrong
 * kind of file and for one that is too long.
 */
#include "maker/input_file.h"

#include "files/bounded_file.h"
#include "maker/boards_file.h"

namespace maker {

std::string read_input_file(const std::string& path, size_t most, const std::string& kind,
                            const std::string& too_long) {
    using Fault = files::BoundedFileError::Fault;
    try {
        return files::read_bounded_file(path, most, false);
    } catch (const files::BoundedFileError& error) {
        switch (error.fault) {
            case Fault::folder:
                throw AdvertFileError(path + ": is a directory; " + kind);
            case Fault::device:
            case Fault::not_a_file:
                throw AdvertFileError(path + ": is a device; " + kind);
            case Fault::too_long:
                throw AdvertFileError(path + ": longer than " + std::to_string(most) + " bytes; " +
                                      too_long);
            case Fault::cannot_read:
                // Leaves the switch for the throw below, the one message that includes the
                // reader's own reason.
                break;
        }
        throw AdvertFileError(path + ": cannot be read: " + error.what());
    }
}

}  // namespace maker
