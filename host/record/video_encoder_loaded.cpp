// The video encoder from its module (advert-video.so), loaded the first
// time a video is recorded.
#include <stdexcept>

#include "files/module.h"
#include "host/record/video_encoder.h"

namespace host::record {

OpenVideoEncoder video_encoder_from_module() {
    static OpenVideoEncoder open = nullptr;
    if (open == nullptr) {
        using Entry = OpenVideoEncoder (*)();
        open = reinterpret_cast<Entry>(
            files::module_entry("advert-video.so", "advert_video_encoder"))();
    }
    return open;
}

}  // namespace host::record
