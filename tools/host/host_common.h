#pragma once

// What the standalone host's commands share: the exit codes, the error line and whole-file reads and
// atomic writes.

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tools/host/module_client.h"

namespace StandaloneHost {

/// Exit codes, one per failure a user can act on.
enum Exit : int {
    kOk = 0,
    kUsage = 1,
    kBadInput = 2,
    kUnknownParameter = 3,
    kValueOutOfRange = 4,
    kRefusedFormat = 5,
    kCorruptState = 6,
    kModuleMissing = 7,
    kWrongSymbol = 8,
    kWriteFailed = 9,
    kNoDisplay = 10,
    kNoEditor = 11,
};

inline int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "tessaly: %s\n", message.c_str());
    return code;
}

inline std::optional<std::vector<std::byte>> ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::byte> out(bytes.size());
    std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
}

inline int LoadModule(ModuleClient& client, const std::string& path) {
    const auto loaded = client.Load(path);
    if (loaded) return kOk;
    if (loaded.error() == LoadError::Missing)
        return Fail(kModuleMissing, "cannot load the module: " + client.LoadMessage());
    return Fail(kWrongSymbol, client.LoadMessage());
}

/// Through "<path>.partial" and a rename, so that a reader never sees half a file.
inline bool WriteFileAtomically(const std::string& path, const std::vector<std::byte>& bytes) {
    const std::string temporary = path + ".partial";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!file) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) std::filesystem::remove(temporary, error);
    return !error;
}

}  // namespace StandaloneHost
