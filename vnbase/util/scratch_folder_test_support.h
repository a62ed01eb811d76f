// Test support: a fresh folder under the system's temporary folder for one test, removed with the object.
// Named after the process and the running test, so test processes running side by side never share one.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "vnbase/util/file_path.h"

class ScratchFolder {
public:
    ScratchFolder()
        : root(std::filesystem::temp_directory_path() /
               ("vn_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& Root() const { return root; }
    [[nodiscard]] FilePath PathOf(const std::string& relative) const {
        return FilePath((root / relative).string());
    }

    /// Writes the bytes to the relative path, making its folders.
    void Put(const std::string& relative, const std::string& bytes) const {
        std::filesystem::create_directories((root / relative).parent_path());
        std::ofstream(root / relative, std::ios::binary | std::ios::trunc) << bytes;
    }
    [[nodiscard]] std::string Contents(const std::string& relative) const {
        std::ifstream in(root / relative, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

private:
    std::filesystem::path root;
};
