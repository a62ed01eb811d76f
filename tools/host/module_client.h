#pragma once

// The standalone host's side of the host boundary: loads a module with dlopen, resolves only
// PluginCoreCallback, and speaks to one instance through plain byte blocks at the boundary's offsets (host
// format "SA", code 0).

#include <cstdint>
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "plugin/host/host_abi.h"

namespace StandaloneHost {

/// Why a module could not be loaded.
enum class LoadError { Missing, WrongSymbol };

struct HostParameter {
    uint32_t index = 0;
    std::string name;
    std::string unit;
    int32_t kind = 0;  // 0 float, 1 bool, 2 enum
    float minimum = 0.0f, maximum = 1.0f, defaultValue = 0.0f;
};

struct Description {
    std::string maker, product, version;
    uint32_t versionNumber = 0, buildNumber = 0;
};

class ModuleClient {
public:
    ModuleClient() = default;
    ~ModuleClient();
    ModuleClient(const ModuleClient&) = delete;
    ModuleClient& operator=(const ModuleClient&) = delete;

    [[nodiscard]] std::expected<void, LoadError> Load(const std::string& path);
    [[nodiscard]] std::string LoadMessage() const { return loadMessage; }

    [[nodiscard]] Description Describe() const;
    /// Creates the one instance; answers the module's status (Unsupported when it gave no instance).
    [[nodiscard]] Host::Status Create(float sampleRate, bool stereo);
    [[nodiscard]] std::vector<HostParameter> Parameters() const;
    /// Writes a value to both sides of the instance; answers the module's status.
    [[nodiscard]] Host::Status SetParameter(uint32_t index, float value) const;
    [[nodiscard]] uint32_t Latency() const;
    void Start() const;
    void Stop() const;
    /// Processes in place; channels holds one pointer per instance channel.
    [[nodiscard]] Host::Status Process(float* const* channels, uint32_t frames) const;
    [[nodiscard]] bool RestoreState(const std::vector<std::byte>& chunk) const;
    /// The current state chunk; empty when the instance could not write it.
    [[nodiscard]] std::vector<std::byte> SaveState() const;

    // ---- the editor (editor opcode) ----
    /// The size the editor takes for a wanted one (sub-command 10).
    [[nodiscard]] std::pair<int32_t, int32_t> ConstrainEditorSize(int32_t width, int32_t height) const;
    /// Opens the editor in an X11 window (parent 0: headless, in memory); the module's status.
    [[nodiscard]] Host::Status OpenEditor(uint64_t parent, int32_t width, int32_t height) const;
    void CloseEditor() const;
    /// Runs what is due in the editor's run loop (the forwarded idle message); true when something ran.
    bool PumpEditor() const;
    /// The headless editor's picture at the display scale into width × height words; the module's status.
    [[nodiscard]] Host::Status EditorSnapshot(float scale, uint32_t width, uint32_t height, uint32_t* pixels) const;

private:
    Host::Status Call(Host::Opcode opcode, Host::Side side, void* block) const;

    void* library = nullptr;
    Host::EntryFunction entry = nullptr;
    void* core = nullptr;
    std::string loadMessage;
};

}  // namespace StandaloneHost
