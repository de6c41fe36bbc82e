/*
 * Tests whether an MP4 or WebM is structurally complete by walking its length-prefixed parts, and
 * returns the first fault as a phrase, or an empty string when it finds none. Both entry points
 * wrap their data in a Source, so the same walkers serve memory and files. The walkers read
 * headers and step over contents by their stated lengths. They compare offsets with the size
 * before each read, because the Source does no bounds check of its own.
 */
#include "host/record/video_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <set>

namespace host::record {

namespace {

// The file's bytes as the check reads them: only the headers, a few at a
// time, so that a long video is not read whole.
struct Source {
    uint64_t size = 0;
    // Fills `out` with `count` bytes from `at` (all inside the file).
    std::function<bool(uint64_t at, uint8_t* out, size_t count)> read;
};

// The first byte is the most significant: 00 00 01 10 gives 272. A count above 8 would shift the
// leading bytes out.
uint64_t big_endian(const uint8_t* bytes, size_t count) {
    uint64_t value = 0;
    for (size_t k = 0; k < count; ++k) {
        value = (value << 8) | bytes[k];
    }
    return value;
}

// Walks the top-level boxes from offset 0, each beginning where the last one ended, so the final
// box must end exactly at the file's size. Boxes nested inside them are not visited.
std::string mp4_fault(const Source& bytes) {
    std::set<std::string> seen;
    const uint64_t size = bytes.size;
    uint64_t at = 0;
    while (at < size) {
        uint8_t head[16];
        if (size - at < 8 || !bytes.read(at, head, 8)) {
            return "it ends inside a box header";
        }
        uint64_t length = big_endian(head, 4);
        const std::string type(reinterpret_cast<const char*>(head + 4), 4);
        uint64_t header = 8;
        // A 32-bit length of 1 means that the real length follows the type as 64 bits, which makes
        // the header 16 bytes long.
        if (length == 1) {
            if (size - at < 16 || !bytes.read(at + 8, head + 8, 8)) {
                return "it ends inside a box header";
            }
            length = big_endian(head + 8, 8);
            header = 16;
        } else if (length == 0) {
            // "To the end of the file": what the muxer writes before it
            // knows the length, and replaces when it finishes.
            return "box '" + type + "' was never given its length";
        }
        // The length counts the header too. This test also keeps the loop moving: a 64-bit length
        // of 0 would otherwise leave `at` where it is forever.
        if (length < header) {
            return "box '" + type + "' has an impossible length";
        }
        if (at == 0 && type != "ftyp") {
            return "it does not begin with an 'ftyp' box";
        }
        // Compared with the bytes that remain, since at + length could overflow for a huge 64-bit
        // length.
        if (length > size - at) {
            return "box '" + type + "' is cut short";
        }
        seen.insert(type);
        at += length;
    }
    // An empty file never enters the loop; without this test it would be reported as lacking
    // 'moov'.
    if (size == 0) {
        return "it is empty";
    }
    for (const char* needed : {"moov", "mdat"}) {
        if (seen.count(needed) == 0) {
            return std::string("it has no '") + needed + "' box";
        }
    }
    return std::string();
}

// An EBML variable-length number at bytes[at]: its value and its length;
// `marker` keeps the length bits (element IDs keep them, sizes do not).
// Returns false when it runs past `end` or is no number.
bool ebml_number(const Source& bytes, uint64_t at, uint64_t end, bool marker,
                 uint64_t& value, uint64_t& length, bool& unknown) {
    uint8_t number[8];
    if (at >= end || !bytes.read(at, number, 1)) {
        return false;
    }
    length = 1;
    // The position of the first set bit gives the length in bytes. For 40 02 the length is 2, and
    // the value is 0x4002 with the marker or 2 without it. A first byte of 0 takes the length to
    // 9, which is refused below.
    while (length <= 8 && (number[0] & (0x80u >> (length - 1))) == 0) {
        ++length;
    }
    if (length > 8 || length > end - at || !bytes.read(at, number, length)) {
        return false;
    }
    const uint64_t data_bits = 7 * length;
    value = big_endian(number, length);
    if (!marker) {
        value &= (uint64_t{1} << data_bits) - 1;
    }
    // A size whose data bits are all ones is EBML's way of saying "unknown": the single byte FF
    // leaves 127, which equals 2^7 - 1.
    unknown = !marker && value == (uint64_t{1} << data_bits) - 1;
    return true;
}

struct Element {
    uint64_t id = 0;
    uint64_t data = 0;  // where its content begins
    uint64_t end = 0;   // where it ends
    bool unknown_size = false;
};

// Reads an ID and then a size, and checks that the content fits before `end`, the limit of the
// enclosing element. `out` is meaningful only when this returns true.
bool ebml_element(const Source& bytes, uint64_t at, uint64_t end, Element& out) {
    uint64_t id_length = 0;
    uint64_t size_length = 0;
    uint64_t size = 0;
    bool unknown = false;
    if (!ebml_number(bytes, at, end, true, out.id, id_length, unknown) ||
        !ebml_number(bytes, at + id_length, end, false, size, size_length, out.unknown_size)) {
        return false;
    }
    out.data = at + id_length + size_length;
    out.end = out.unknown_size ? end : out.data + size;
    // Judged by the size and not by out.end, which may have wrapped round for a huge size. The
    // subtraction cannot underflow, because both numbers were found to lie before `end`.
    return out.unknown_size || size <= end - out.data;
}

// These IDs include their length bits, as ebml_number() returns them with `marker` set: 0x1A
// begins with binary 0001, hence four bytes.
constexpr uint64_t kEbmlHeader = 0x1A45DFA3;
constexpr uint64_t kSegment = 0x18538067;
constexpr uint64_t kInfo = 0x1549A966;
constexpr uint64_t kTracks = 0x1654AE6B;
constexpr uint64_t kCluster = 0x1F43B675;
constexpr uint64_t kCues = 0x1C53BB6B;

std::string webm_fault(const Source& bytes) {
    const uint64_t size = bytes.size;
    Element header;
    if (!ebml_element(bytes, 0, size, header) || header.id != kEbmlHeader ||
        header.unknown_size) {
        return "it does not begin with an EBML header";
    }
    Element segment;
    if (!ebml_element(bytes, header.end, size, segment) || segment.id != kSegment) {
        return "its Segment is missing or cut short";
    }
    if (segment.unknown_size) {
        return "its Segment was never closed";
    }
    if (segment.end != size) {
        return "it goes on after its Segment";
    }
    std::set<uint64_t> seen;
    // Visits the Segment's direct children only. Each takes at least two bytes, one for its ID and
    // one for its size, so `at` always advances.
    for (uint64_t at = segment.data; at < segment.end;) {
        Element part;
        if (!ebml_element(bytes, at, segment.end, part) || part.unknown_size) {
            return "an element of its Segment is cut short";
        }
        seen.insert(part.id);
        at = part.end;
    }
    const struct {
        uint64_t id;
        const char* name;
    } needed[] = {{kInfo, "Info"}, {kTracks, "Tracks"}, {kCluster, "Cluster"}, {kCues, "Cues"}};
    for (const auto& part : needed) {
        if (seen.count(part.id) == 0) {
            return std::string("it has no ") + part.name;
        }
    }
    return std::string();
}

std::string fault_of(const Source& bytes, VideoFormat format) {
    return format == VideoFormat::mp4 ? mp4_fault(bytes) : webm_fault(bytes);
}

}  // namespace

std::string container_fault(const std::vector<uint8_t>& bytes, VideoFormat format) {
    Source source;
    source.size = bytes.size();
    // Borrows the vector, so the Source must not outlive this call.
    source.read = [&bytes](uint64_t at, uint8_t* out, size_t count) {
        std::memcpy(out, bytes.data() + at, count);
        return true;
    };
    return fault_of(source, format);
}

std::string video_file_fault(const std::string& path, VideoFormat format) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) {
        // Taken before close(), which may change errno.
        const std::string why = std::strerror(errno);
        if (fd >= 0) {
            close(fd);
        }
        return "it cannot be read back: " + why;
    }
    Source source;
    source.size = static_cast<uint64_t>(info.st_size);
    source.read = [fd](uint64_t at, uint8_t* out, size_t count) {
        // A short read counts as a failure, so a file that shrinks during the check is reported as
        // faulty. pread() takes its own offset, so reads need no seeking.
        return pread(fd, out, count, static_cast<off_t>(at)) == static_cast<ssize_t>(count);
    };
    std::string fault = fault_of(source, format);
    close(fd);
    return fault;
}

}  // namespace host::record
