// A look at a finished video file's outer structure: whether the container
// was written to its end, whatever the encoder reported: a file that
// passes this check holds all its top-level parts, each as long as it
// says, and nothing after them.
#ifndef ADVERT_HOST_RECORD_VIDEO_CHECK_H
#define ADVERT_HOST_RECORD_VIDEO_CHECK_H

#include <cstdint>
#include <string>
#include <vector>

namespace host::record {

enum class VideoFormat { mp4, webm };

// Empty when the bytes are a whole file of the format, else what is wrong.
// MP4: boxes of known length from the file's first byte to its last,
// "ftyp" first, with a "moov" and an "mdat". WebM: an EBML header and one Segment of known size
// that ends where the file ends, its elements filling it exactly, among
// them Info, Tracks, a Cluster and the Cues that are written last.
std::string container_fault(const std::vector<uint8_t>& bytes, VideoFormat format);

// The same for a file; a file that cannot be read is a fault too.
std::string video_file_fault(const std::string& path, VideoFormat format);

}  // namespace host::record

#endif
