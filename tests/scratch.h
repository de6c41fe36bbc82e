// A test's own scratch folder: made before it, removed after it.
#ifndef ADVERT_TESTS_SCRATCH_H
#define ADVERT_TESTS_SCRATCH_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace test {

// Gives a GoogleTest fixture a folder named from the process id and the test's name, so that test
// processes running side by side keep apart.
class Scratch : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("advert-test-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder already there under this name is no error, and its files stay.
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string at(const std::string& name) const { return (dir / name).string(); }
    std::filesystem::path dir;
};

}  // namespace test

#endif
