// A small tmpfs of its own, for a full disk without a size limit: mounted
// where this process may mount one (as root); mounted() is false elsewhere,
// and the tests that need it skip.
#ifndef ADVERT_TESTS_SMALL_DISK_H
#define ADVERT_TESTS_SMALL_DISK_H

#include <sys/mount.h>

#include <filesystem>
#include <string>

namespace test {

class SmallDisk {
public:
    SmallDisk(const std::filesystem::path& where, const std::string& size) : where_(where) {
        std::filesystem::create_directories(where_);
        const std::string options = "size=" + size;
        mounted_ = mount("tmpfs", where_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) {
            umount(where_.c_str());
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }

private:
    std::filesystem::path where_;
    bool mounted_ = false;
};

}  // namespace test

#endif
