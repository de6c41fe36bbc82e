// The video encoder from its module (advert-video.so), loaded the first
// time a video is recorded, unless one linked in was given.
#include <stdexcept>

#include "files/module.h"
#include "host/record/video_encoder.h"

namespace host::record {

namespace {
OpenVideoEncoder g_open = nullptr;
}  // namespace

void use_video_encoder(OpenVideoEncoder open) { g_open = open; }

OpenVideoEncoder video_encoder_from_module() {
    if (g_open == nullptr) {
        using Entry = OpenVideoEncoder (*)();
        g_open = reinterpret_cast<Entry>(
            files::module_entry("advert-video.so", "advert_video_encoder"))();
    }
    return g_open;
}

}  // namespace host::record
