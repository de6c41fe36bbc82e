// The video encoder as a module that the program loads with dlopen: its
// one entry, with C linkage.
#include "host/record/video_encoder.h"

extern "C" __attribute__((visibility("default"))) host::record::OpenVideoEncoder
advert_video_encoder() {
    return host::record::open_video_encoder;
}
