// The check of a finished video's container: whole files pass; files cut
// short anywhere (as a full disk leaves them), with parts missing or with
// bytes after their end fail.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/record/video_check.h"

namespace {

using host::record::container_fault;
using host::record::VideoFormat;
using Bytes = std::vector<uint8_t>;

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The default value is not zero, so padding is not mistaken for a zero length field; the case that
// needs zero bytes asks for them.
Bytes filler(size_t count, uint8_t value = 0x5A) {
    return Bytes(count, value);
}

// Drops bytes from the end. The drop must not exceed the size: the subtraction is unsigned and
// would wrap to a huge length.
Bytes cut(Bytes bytes, size_t drop) {
    bytes.resize(bytes.size() - drop);
    return bytes;
}

// Most significant byte first: big_endian(308, 4) gives 00 00 01 34. Bits above the lowest `count`
// bytes are lost, and count may be at most 8.
Bytes big_endian(uint64_t value, int count) {
    Bytes out;
    for (int k = count - 1; k >= 0; --k) {
        out.push_back(static_cast<uint8_t>(value >> (8 * k)));
    }
    return out;
}

// An MP4 box: 32-bit size (or 1 and a 64-bit size), type, content.
Bytes box(const char* type, const Bytes& content, bool large = false) {
    const Bytes name(type, type + 4);
    if (large) {
        // The length counts the header too: 4 bytes holding 1, 4 of type and 8 of length make 16,
        // so 300 bytes of content give 316.
        return big_endian(1, 4) + name + big_endian(16 + content.size(), 8) + content;
    }
    return big_endian(8 + content.size(), 4) + name + content;
}

// An EBML element: its ID, its size in `size_bytes` bytes (all ones: unknown
// size), its content.
Bytes element(uint32_t id, const Bytes& content, int size_bytes = 1, bool unknown = false) {
    Bytes out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        // Skips leading zero bytes only, so an ID takes as many bytes as it needs; a zero byte
        // further in is kept, since the shifted value is then not zero.
        if ((id >> shift) != 0) {
            out.push_back(static_cast<uint8_t>(id >> shift));
        }
    }
    // Each size byte gives 7 bits to the number, and the bit above them tells how many bytes there
    // are. With 3 bytes the marker is 0x200000, and 300 bytes of content are written as 20 01 2C.
    const uint64_t marker = uint64_t{1} << (7 * size_bytes);
    // A known size must stay below marker - 1, which is the unknown one: one byte holds at most
    // 126.
    const uint64_t size = unknown ? marker - 1 : content.size();
    return out + big_endian(marker | size, size_bytes) + content;
}

// The sizes are 16, 48 and 308 bytes; with the empty 8-byte box kMp4 has 380. Its mdat starts at
// 72, so a cut of 150 ends inside it.
const Bytes kFtyp = box("ftyp", filler(8));
const Bytes kMoov = box("moov", filler(40));
const Bytes kMdat = box("mdat", filler(300));
const Bytes kMp4 = kFtyp + kMoov + box("free", {}) + kMdat;

const Bytes kHeader = element(0x1A45DFA3, filler(20));
const Bytes kInfo = element(0x1549A966, filler(10));
const Bytes kTracks = element(0x1654AE6B, filler(30));
// 300 does not fit in the 7 bits of a one-byte size, hence three bytes.
const Bytes kCluster = element(0x1F43B675, filler(300), 3);
const Bytes kCues = element(0x1C53BB6B, filler(12));
Bytes segment(const Bytes& content, bool unknown = false) {
    return element(0x18538067, content, 8, unknown);
}
// 718 bytes: 25 of header, 12 of segment ID and size, 681 of content. The second cluster spans 394
// to 701, so a cut of 200 ends inside it.
const Bytes kWebm = kHeader + segment(kInfo + kTracks + kCluster + kCluster + kCues);

struct ContainerCase {
    const char* name;
    VideoFormat format;
    Bytes bytes;
    bool whole;
};

// GoogleTest finds this by argument lookup and prints the name instead of dumping the bytes of the
// case.
void PrintTo(const ContainerCase& c, std::ostream* out) {
    *out << c.name;
}

class ContainerCheck : public testing::TestWithParam<ContainerCase> {};

TEST_P(ContainerCheck, PassesOnlyWholeFiles) {
    const ContainerCase& c = GetParam();
    // An empty string means no fault; the wording of a fault is not checked, only that there is
    // one.
    const std::string fault = container_fault(c.bytes, c.format);
    if (c.whole) {
        EXPECT_EQ(fault, "");
    } else {
        EXPECT_NE(fault, "") << "taken for a whole file";
    }
}

// Most failing cases break one thing in a good file. In webm_element_past_the_segment the cues
// claim 12 bytes but the segment holds 10 of them; two more bytes follow it, so the element fits
// in the file and only the segment's end gives it away.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContainerCheck,
    testing::Values(
        ContainerCase{"mp4_whole", VideoFormat::mp4, kMp4, true},
        ContainerCase{"mp4_moov_last", VideoFormat::mp4, kFtyp + kMdat + kMoov, true},
        ContainerCase{"mp4_64_bit_size", VideoFormat::mp4,
                      kFtyp + kMoov + box("mdat", filler(300), true), true},
        // Length 0, "to the end": an mdat whose length was never filled in.
        ContainerCase{"mp4_mdat_never_finished", VideoFormat::mp4,
                      kFtyp + kMoov + big_endian(0, 4) + Bytes{'m', 'd', 'a', 't'} + filler(50),
                      false},
        ContainerCase{"mp4_empty", VideoFormat::mp4, {}, false},
        ContainerCase{"mp4_last_byte_missing", VideoFormat::mp4, cut(kMp4, 1), false},
        ContainerCase{"mp4_cut_in_the_middle", VideoFormat::mp4, cut(kMp4, 150), false},
        ContainerCase{"mp4_cut_inside_a_header", VideoFormat::mp4, kFtyp + kMoov + filler(5),
                      false},
        ContainerCase{"mp4_64_bit_size_cut", VideoFormat::mp4,
                      kFtyp + kMoov + cut(box("mdat", filler(300), true), 1), false},
        ContainerCase{"mp4_no_moov", VideoFormat::mp4, kFtyp + kMdat, false},
        ContainerCase{"mp4_no_mdat", VideoFormat::mp4, kFtyp + kMoov, false},
        ContainerCase{"mp4_not_ftyp_first", VideoFormat::mp4, kMoov + kFtyp + kMdat, false},
        ContainerCase{"mp4_impossible_length", VideoFormat::mp4,
                      kFtyp + kMoov + big_endian(4, 4) + Bytes{'m', 'd', 'a', 't'}, false},
        ContainerCase{"mp4_zeros_after_the_end", VideoFormat::mp4, kMp4 + filler(8, 0), false},
        ContainerCase{"webm_whole", VideoFormat::webm, kWebm, true},
        ContainerCase{"webm_empty", VideoFormat::webm, {}, false},
        ContainerCase{"webm_last_byte_missing", VideoFormat::webm, cut(kWebm, 1), false},
        ContainerCase{"webm_cut_in_a_cluster", VideoFormat::webm, cut(kWebm, 200), false},
        ContainerCase{"webm_segment_never_closed", VideoFormat::webm,
                      kHeader + segment(kInfo + kTracks + kCluster + kCues, true), false},
        ContainerCase{"webm_without_cues", VideoFormat::webm,
                      kHeader + segment(kInfo + kTracks + kCluster), false},
        ContainerCase{"webm_without_a_cluster", VideoFormat::webm,
                      kHeader + segment(kInfo + kTracks + kCues), false},
        ContainerCase{"webm_bytes_after_the_segment", VideoFormat::webm, kWebm + filler(3),
                      false},
        ContainerCase{"webm_element_past_the_segment", VideoFormat::webm,
                      kHeader + segment(kInfo + kTracks + kCluster + cut(kCues, 2)) + filler(2),
                      false},
        ContainerCase{"webm_no_header", VideoFormat::webm,
                      segment(kInfo + kTracks + kCluster + kCues), false},
        ContainerCase{"mp4_is_no_webm", VideoFormat::webm, kMp4, false},
        ContainerCase{"webm_is_no_mp4", VideoFormat::mp4, kWebm, false}),
    [](const testing::TestParamInfo<ContainerCase>& param) {
        return std::string(param.param.name);
    });

}  // namespace
