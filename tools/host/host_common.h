#pragma once

// What the standalone host's commands share: the exit codes, the error line, whole-file reads and atomic
// writes.

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tools/host/atomic_output.h"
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

/// Through "<path>.partial" and a rename, so that a reader never sees half a file and a failed write keeps an
/// older file. Empty on success, else "cannot write <path>: <the system's reason>".
inline std::string WriteFileAtomically(const std::string& path, const std::vector<std::byte>& bytes) {
    AtomicOutput output(path);
    if (output.Open() && output.Write(bytes.data(), bytes.size()) && output.Commit()) return {};
    return output.Error();
}

/// The instance's state written atomically to `path`; empty on success, else why not.
inline std::string SaveStateFile(const ModuleClient& client, const std::string& path) {
    const auto chunk = client.SaveState();
    if (chunk.empty()) return "cannot write the state file " + path + ": the module gave no state";
    return WriteFileAtomically(path, chunk);
}

}  // namespace StandaloneHost
