#pragma once

// The process's one ReWire engine library: where it may come from, loading it with dlopen, resolving its
// eleven entry points and counting its users. The engine folder is a setting; with none configured there
// is no engine and every open fails with kNotFound. A library is loaded only from the configured folder,
// only when neither the folder nor the file is writable by others, and release builds come before beta and
// debug builds. Open and close run on the mixer's calling thread while no audio is driven; not guarded.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "plugin/rewire/engine_abi.h"

namespace ReWire {

/// Outcomes of opening the engine besides the engine's own open result.
inline constexpr int32_t kEngineAlreadyResolved = 6;
inline constexpr int32_t kEngineNotFound = 100;
inline constexpr int32_t kEngineWrongVersion = 101;

/// The environment variable that names the engine folder when no folder was set in the process.
inline constexpr const char* kEngineFolderVariable = "VN_REWIRE_ENGINE_FOLDER";

/// Sets (or, with nullopt, clears) the engine folder, overriding the environment. Not while a device is open.
void SetEngineFolder(std::optional<std::filesystem::path> folder);
/// The configured folder: the one set, else the environment's, else none.
[[nodiscard]] std::optional<std::filesystem::path> ConfiguredEngineFolder();

/// The file names tried in the folder, best first.
inline constexpr const char* kEngineFileNames[] = {"ReWire.so", "ReWireBeta.so", "ReWireDebug.so"};

/// Opens the engine: 1 when it opened, kEngineAlreadyResolved when its entry points were already resolved
/// (the engine is still open), kEngineNotFound, kEngineWrongVersion (version below 1.8 or an entry point
/// missing), or the engine's own refusal. Every failure leaves no user behind.
[[nodiscard]] int32_t OpenEngine();

/// The resolved entry points, or null while the engine is not open.
[[nodiscard]] const EntryPoints* Engine() noexcept;

/// Asks the engine to close; when it agrees ("RWDCloseImp" answers 1), releases one user and unloads the
/// library when none is left.
void CloseEngine();

}  // namespace ReWire
