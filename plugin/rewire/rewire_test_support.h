#pragma once

// Test support: the definition the device exports read (GetInstanceFactory is defined here), a manual tick
// clock, the stand-in engine copied into a private folder, and the stand-in's panel-side controls.

#include <dlfcn.h>
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "plugin/host/host_definition.h"
#include "plugin/rewire/records.h"
#include "plugin/rewire/standin_engine/standin_control.h"

namespace RewireTest {

/// The definition values the exports read; tests may change them.
[[nodiscard]] Host::DefinitionValues& Values();

/// A manual millisecond clock for devices created after SetTickSource(ManualTicks).
[[nodiscard]] uint32_t ManualTicks() noexcept;
void SetManualTicks(uint32_t ticks) noexcept;

/// A fresh private folder (mode 0755) that engine libraries are copied into; removed with everything in it.
class EngineFolder {
public:
    EngineFolder();
    ~EngineFolder();
    EngineFolder(const EngineFolder&) = delete;
    EngineFolder& operator=(const EngineFolder&) = delete;

    /// Copies a built library into the folder under name, with the given mode.
    void Add(const char* source, const char* name, mode_t mode = 0755) const;
    [[nodiscard]] const std::filesystem::path& Path() const { return path; }

private:
    std::filesystem::path path;
};

/// The stand-in's controls, resolved in the library already loaded from file.
struct StandIn {
    explicit StandIn(const std::filesystem::path& file);
    ~StandIn();
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    [[nodiscard]] bool Loaded() const { return handle != nullptr; }
    void SendPanelMessage(const ReWire::ChannelMessage& message) const;
    /// Every message the device sent, oldest first.
    [[nodiscard]] std::vector<ReWire::ChannelMessage> ReceiveAll() const;
    [[nodiscard]] int32_t Counter(ReWire::StandIn::Count count) const {
        return counter(static_cast<int32_t>(count));
    }
    void SetAnswer(ReWire::StandIn::Answer answer, int32_t value) const {
        setAnswer(static_cast<int32_t>(answer), value);
    }

    void* handle = nullptr;
    ReWire::StandIn::SetConnectedFn setConnected = nullptr;
    ReWire::StandIn::SetAnswerFn setAnswer = nullptr;
    ReWire::StandIn::PanelSendFn panelSend = nullptr;
    ReWire::StandIn::PanelReceiveFn panelReceive = nullptr;
    ReWire::StandIn::CounterFn counter = nullptr;
    ReWire::StandIn::LastChannelFn lastChannel = nullptr;
};

/// A drive-audio record pair: the input with transport values and events, the output with room for events.
struct DriveRecords {
    DriveRecords();
    void SetTransport(int32_t positionTicks, uint32_t tempo);
    [[nodiscard]] std::vector<ReWire::MixerEvent> OutputEvents() const;
    void ClearOutput();

    alignas(8) std::array<std::byte, 2160> in{};
    alignas(8) std::array<std::byte, 32> out{};
    alignas(8) std::array<std::byte, 24 * 16> outEvents{};
};

}  // namespace RewireTest
