#include "plugin/rewire/rewire_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "plugin/host/host_abi.h"
#include "plugin/host/instance_factory.h"

namespace RewireTest {

namespace {

// Atomic so that a test may set the time while another thread reads it; relaxed order is enough
// because no other data depends on it.
std::atomic<uint32_t> manualTicks{0};

class Definition final : public Host::HostDefinition {
public:
    // Returns the shared object itself, so a test's change shows at the next read.
    const Host::DefinitionValues& GetValues() const override { return Values(); }
};

class Factory final : public Host::InstanceFactory {
public:
    const Host::HostDefinition& GetDefinition() const override { return definition; }
    std::expected<std::unique_ptr<Host::PluginCore>, Host::Status> CreatePlugin(
        const Host::CreationArgs&) override {
        // The exports ask the factory only for its definition, so creating a plugin is refused.
        return std::unexpected(Host::Status::Unsupported);
    }

private:
    Definition definition;
};

template <typename Function>
void Resolve(void* handle, const char* name, Function& function) {
    // The field passed in fixes the type of the cast, so its declared signature must match the
    // library's function.
    function = reinterpret_cast<Function>(dlsym(handle, name));
    EXPECT_NE(function, nullptr) << name;
}

}  // namespace

Host::DefinitionValues& Values() {
    static Host::DefinitionValues values;
    return values;
}

uint32_t ManualTicks() noexcept {
    return manualTicks.load(std::memory_order_relaxed);
}

void SetManualTicks(uint32_t ticks) noexcept {
    manualTicks.store(ticks, std::memory_order_relaxed);
}

EngineFolder::EngineFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rewire-XXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    // mkdtemp replaces the XXXXXX inside the string, which now holds the real path.
    path = pattern;
    // mkdtemp creates the folder with mode 0700.
    chmod(path.c_str(), 0755);
}

EngineFolder::~EngineFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

void EngineFolder::Add(const char* source, const char* name, mode_t mode) const {
    const auto target = path / name;
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
    // An explicit chmod is not subject to the umask, so the file gets exactly the requested mode.
    chmod(target.c_str(), mode);
}

// RTLD_NOLOAD yields a handle only if the library is already in the process, so the controls act
// on the copy the device uses. The handle also holds a reference, which keeps the library loaded
// until the destructor releases it.
StandIn::StandIn(const std::filesystem::path& file) : handle(dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
    // Leaves the function pointers null; callers check Loaded() before using them.
    if (handle == nullptr) return;
    Resolve(handle, "StandInSetConnected", setConnected);
    Resolve(handle, "StandInSetAnswer", setAnswer);
    Resolve(handle, "StandInPanelSend", panelSend);
    Resolve(handle, "StandInPanelReceive", panelReceive);
    Resolve(handle, "StandInCounter", counter);
    Resolve(handle, "StandInLastChannel", lastChannel);
}

StandIn::~StandIn() {
    if (handle != nullptr) dlclose(handle);
}

void StandIn::SendPanelMessage(const ReWire::ChannelMessage& message) const {
    alignas(8) std::array<std::byte, 24> bytes{};
    ReWire::EncodeMessage(message, bytes.data());
    panelSend(bytes.data(), 24);
}

std::vector<ReWire::ChannelMessage> StandIn::ReceiveAll() const {
    std::vector<ReWire::ChannelMessage> messages;
    alignas(8) std::array<std::byte, 24> bytes{};
    // Any result other than a full 24-byte message ends the loop.
    while (panelReceive(bytes.data()) == 24)
        messages.push_back(ReWire::DecodeMessage(bytes.data()));
    return messages;
}

DriveRecords::DriveRecords() {
    ClearOutput();
}

void DriveRecords::SetTransport(int32_t positionTicks, uint32_t tempo) {
    Host::Store<int32_t>(in.data(), ReWire::DriveAudio::kSongPosition, positionTicks);
    Host::Store<uint32_t>(in.data(), ReWire::DriveAudio::kTempo, tempo);
}

std::vector<ReWire::MixerEvent> DriveRecords::OutputEvents() const {
    std::vector<ReWire::MixerEvent> events;
    const uint32_t count = Host::Load<uint32_t>(out.data(), ReWire::DriveAudio::kEventCount);
    // Reads no more than the 16 events the buffer holds, whatever the count says; event 2 starts
    // at byte 48.
    for (uint32_t i = 0; i < count && i < 16; ++i)
        events.push_back(ReWire::DecodeEvent(outEvents.data() + 24 * i));
    return events;
}

void DriveRecords::ClearOutput() {
    out = {};
    outEvents = {};
    // Zeroing the record also wiped its event pointer, so it is stored again. It points into this
    // object, so a copy of the struct would still refer to the original's buffer.
    Host::Store<void*>(out.data(), ReWire::DriveAudio::kEvents, outEvents.data());
}

}  // namespace RewireTest

namespace Host {

InstanceFactory& GetInstanceFactory() {
    static RewireTest::Factory factory;
    return factory;
}

}  // namespace Host
