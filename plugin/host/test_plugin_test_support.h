/*
 * Declares a plugin that tests can steer and inspect through public fields while the boundary
 * drives it through PluginCore. Many overrides only call Note and give a fixed answer; the state,
 * parameter, latency and audio calls work on real data. The factory hands out instances as plain
 * PluginCore pointers. Apart from liveCount, which spans all instances, the controls and records
 * belong to a single instance.
 */
#pragma once

// Test support (TESTONLY). A minimal instance and definition behind the boundary: five host parameters named
// as the product names them, their element twins plus one enum without a twin, a state chunk of the parameter
// values, a pass-through that delays the input by the reported latency, and a record of which section each
// call ran under. Never linked into the module.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "plugin/host/instance_factory.h"
#include "plugin/host/instance_services.h"
#include "plugin/host/parameter_records.h"
#include "plugin/host/plugin_core.h"

namespace HostTest {

/// Which sections were held (by anyone) while an operation ran.
struct SectionsHeld {
    bool processing = false;
    bool ui = false;
};

// ParameterTarget is a private base, so outside code cannot use the instance as a target; values
// change through the parameter calls or a state restore.
class TestPlugin final : public Host::PluginCore, private Host::ParameterTarget {
public:
    TestPlugin(const Host::CreationArgs& args);
    ~TestPlugin() override;

    // Test controls.
    static std::atomic<int> liveCount;
    // Atomic, so a test can switch it while another thread is inside a call. While it is off,
    // lastSections keeps its last result.
    std::atomic<bool> recordSections{false};
    // While set, each Reset throws; the flag does not clear itself.
    std::atomic<bool> throwOnReset{false};
    // Replaced by each recorded operation, so read it right after the call of interest. It is a
    // plain struct without a lock and must not be read while another thread runs an operation.
    SectionsHeld lastSections;
    // Starts at 1 after construction, because the constructor runs the setup call; compare
    // differences rather than totals.
    std::atomic<int> calls{0};
    // Filled by the test and handed to TakeAllocationLogInto, which empties it once the entries
    // are copied out, not on a size query.
    Host::AllocationLog allocationLog;

    [[nodiscard]] static const std::vector<Host::PluginParameterInfo>& HostList();
    [[nodiscard]] static const std::vector<Host::PluginParameterInfo>& ElementList();
    // Static, so a test can work out the expected delay without an instance.
    [[nodiscard]] static uint32_t LatencyFor(float sampleRate);

    // ---- PluginCore -----------------------------------------------------------------------------------
    uint32_t GetStateChunkSize() override;
    bool WriteAlternateStateChunk(uint32_t size, void* buffer) override;
    bool WriteStateChunk(uint32_t size, void* buffer) override;
    bool RestoreStateChunk(uint32_t size, const void* buffer, uint32_t argument) override;
    // The return value says whether the comparison ran; the outcome arrives in equal.
    bool CompareStateChunk(uint32_t size, const void* buffer, float tolerance, bool& equal) override;
    // The three edit callbacks leave out Note, so they neither raise calls nor replace
    // lastSections.
    void OnParamEditBegin(uint32_t) override {}
    void OnParamEditEnd(uint32_t) override {}
    void OnParamEditValue(uint32_t, float) override {}
    void OnProcessingStart() override;
    void OnProcessingStop() override { Note(); }
    Host::Status TakeAllocationLog(void* block) override;
    Host::Status GetHostParameterCount(void* block) override;
    Host::Status DescribeHostParameters(uint32_t count, void* records) override;
    Host::Status GetHostParameterValue(Host::Side side, void* block) override;
    Host::Status SetHostParameterValue(Host::Side side, void* block) override;
    Host::Status GetElementParameterCount(void* block) override;
    Host::Status DescribeElementParameters(uint32_t count, void* records) override;
    Host::Status GetElementParameterValue(Host::Side side, void* block) override;
    Host::Status SetElementParameterValue(Host::Side side, void* block) override;
    Host::Status FindHostParameterAtPoint(void* block) override;
    bool SetSampleRateAndChannelLayout(Host::Side side, float sampleRate, int32_t layout) override;
    void Reinitialize(Host::Side) override { Note(); }
    void RunProcessingHook(uint32_t, uint64_t, uint64_t) override { Note(); }
    bool SendTransformCommand(uint32_t, uint64_t) override {
        Note();
        return false;
    }
    uint32_t GetLatency(Host::Side) override;
    // This and GetTailLength forward to GetLatency, which already calls Note; another Note here
    // would count the call twice. The tail equals the latency because the delay lines still hold
    // that many frames once the input ends.
    uint32_t UpdateLatency(Host::Side side) override { return GetLatency(side); }
    uint32_t GetTailLength(Host::Side side) override { return GetLatency(side); }
    void SetHostActiveState(Host::Side, bool, bool) override { Note(); }
    void Reset() override;
    // Being noexcept, it ends the program if anything inside throws. That includes the thread Note
    // starts while recordSections is on.
    void Process(uint32_t frames, float* const* channels, const void* transport, bool, bool, uint32_t,
                 void* const*, const uint32_t*) noexcept override;
    uint32_t QueryTransform(uint32_t) override {
        Note();
        return 0;
    }
    void SetTransformValue(float) override { Note(); }
    void NotifyTransform() override { Note(); }
    bool ExchangeTransformData(uint32_t, uint32_t, uint32_t, uint64_t, void*, uint8_t*, void*) override {
        Note();
        return false;
    }
    void CloseEditor(bool) override { Note(); }
    void OnEditorCommand2() override { Note(); }
    void OnEditorCommand3() override { Note(); }
    void OnEditorCommand4() override { Note(); }
    bool QueryEditorFlag() override {
        Note();
        return true;
    }
    uint64_t GetEditorWindowHandle() override {
        Note();
        return 0;
    }
    void SetEditorOrigin(int32_t, int32_t) override { Note(); }
    void SetEditorSize(int32_t, int32_t) override { Note(); }
    bool HandleEditorWindowMessage(uint32_t, uint32_t, uint32_t) override {
        Note();
        return false;
    }
    bool OnEditorKeyEvent(void* block) override;
    bool OnEditorMouseEvent(void* block) override;
    Host::Status QueryExtension(void*) override {
        Note();
        return Host::Status::Success;
    }
    Host::Status QueryExtension2(void*) override {
        Note();
        return Host::Status::Unsupported;
    }
    // Unlike QueryExtension, the second and third queries are refused, so callers can meet both
    // answers.
    Host::Status QueryExtension3(void*) override {
        Note();
        return Host::Status::Unsupported;
    }
    Host::Status HandleHostMessage(Host::Side side, uint32_t identifier, uint32_t size,
                                   const void* data) override;
    Host::Status HandleElementQuery(void* block) override;
    void SetHostValue(void* block) override;
    bool OpenEditor(uint64_t, int32_t, int32_t, uint32_t, bool, bool) override {
        Note();
        return false;
    }

private:
    // ParameterTarget: per side, so the two sides never share a value.
    Host::ParamValue Read(Host::Side side, uint32_t index) override;
    void Write(Host::Side side, uint32_t index, const Host::ParamValue& value) override;
    /// Element index of a host index and back.
    [[nodiscard]] static uint32_t ElementIndexOfHost(uint32_t hostIndex) { return hostIndex; }

    // Counts the operation and, on request, probes the sections. An override that forwards to
    // another should leave this to the one it calls.
    void Note();
    [[nodiscard]] std::vector<uint8_t> SerializeState() const;

    // Index 0 is the processing side, 1 the UI side. Each vector has one value per ElementList
    // entry, in that order, and Read and Write rely on that length. Restoring a state replaces the
    // UI vector alone.
    std::array<std::vector<Host::ParamValue>, 2> values;  // [side]
    // These two defaults remain in force if the constructor's setup call is refused; GetLatency
    // then reports 441.
    float sampleRate = 44100.0f;
    int32_t channelCount = 2;
    // One line per channel, each LatencyFor(sampleRate) frames long. Empty until a setup call is
    // accepted, in which case Process returns early.
    std::vector<std::vector<float>> delayLines;
    // Shared by all channels, so they advance together. Must stay below the line length; Process
    // wraps it to 0 at the end.
    uint32_t delayPosition = 0;
    uint64_t hostValue = 0;
    bool hostValuePresent = false;
};

// Returns Unsupported instead of an instance for layouts other than 0 and 1. The sample rate is
// not checked at this point.
class TestFactory final : public Host::InstanceFactory {
public:
    const Host::HostDefinition& GetDefinition() const override;
    std::expected<std::unique_ptr<Host::PluginCore>, Host::Status> CreatePlugin(
        const Host::CreationArgs& args) override;
};

/// The section state, probed from another thread (a held section refuses its try-entry).
[[nodiscard]] SectionsHeld ProbeSections(const Host::ThreadController& controller);

}  // namespace HostTest
