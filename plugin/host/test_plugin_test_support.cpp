/*
 * Implements a small plugin instance that the boundary can drive without a real product. Parameter
 * calls go from a Host or Element method through a shared helper, which gets the matching list and
 * the instance itself as the target, to Read and Write on one value array per side. State chunks
 * are built from and restored to the UI side's values alone. Audio runs through delay lines that
 * SetSampleRateAndChannelLayout sizes, so that call has to succeed before Process delays anything.
 * Operations report to Note, which counts them and can probe the sections held at that moment.
 */
#include "plugin/host/test_plugin_test_support.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "plugin/host/host_abi.h"

namespace HostTest {

using namespace Host;

namespace {

constexpr uint32_t kStateTag = 0x54535443;  // 'TSTC'

PluginParameterInfo FloatParam(const char* key, const char* name, float low, float high, float def,
                               const char* unit, int32_t unitCode) {
    PluginParameterInfo info;
    info.elementName = "Tessaly";
    info.key = key;
    info.name = name;
    info.unitText = unit;
    info.unitCode = unitCode;
    info.details = FloatDetails{def, low, high};
    return info;
}

PluginParameterInfo BoolParam(const char* key, const char* name, bool def) {
    PluginParameterInfo info;
    info.elementName = "Tessaly";
    info.key = key;
    info.name = name;
    info.unitText = "";
    info.details = BoolDetails{def};
    return info;
}

Host::ParamValue DefaultOf(const PluginParameterInfo& info) {
    if (const auto* f = std::get_if<FloatDetails>(&info.details)) return f->defaultValue;
    if (const auto* b = std::get_if<BoolDetails>(&info.details)) return b->defaultValue;
    // What is left must be an enum; std::get throws for any other alternative.
    return std::get<EnumDetails>(info.details).defaultIndex;
}

class TestDefinition final : public HostDefinition {
public:
    TestDefinition() {
        values.productKey = "TESTKEY";
        values.productName = "Test";
        values.editorWidth = values.fixedEditorWidth = 500;
        values.editorHeight = values.fixedEditorHeight = 400;
        // Minimum, maximum and fixed size coincide at 500 by 400, so there is only one editor
        // size.
        values.minEditorWidth = values.maxEditorWidth = 500;
        values.minEditorHeight = values.maxEditorHeight = 400;
    }
    const DefinitionValues& GetValues() const override { return values; }
    DefinitionData GetIndexedData(uint32_t index) const override {
        return {String("data %1").Arg(index), {1, 2, 3}};
    }
    String GetQueryText() const override { return String("query"); }

private:
    DefinitionValues values;
};

}  // namespace

std::atomic<int> TestPlugin::liveCount{0};

const std::vector<PluginParameterInfo>& TestPlugin::HostList() {
    static const std::vector<PluginParameterInfo> list{
        FloatParam("AMOUNT", "Amount", 0.0f, 100.0f, 50.0f, "%", 13),
        FloatParam("WIDTH", "Separation", 0.0f, 100.0f, 100.0f, "%", 13),
        FloatParam("HUMANIZE", "Variation", 0.0f, 100.0f, 30.0f, "%", 30),
        BoolParam("BYPASS", "Bypass", false),
        BoolParam("SOLO", "Effect-Only", false),
    };
    return list;
}

const std::vector<PluginParameterInfo>& TestPlugin::ElementList() {
    static const std::vector<PluginParameterInfo> list = [] {
        // Host entries come first and in the same order, so one index means the same parameter in
        // both lists and one value array serves both. MODE follows as index 5; an entry placed
        // before it in this list alone would shift the two lists apart.
        std::vector<PluginParameterInfo> elements = HostList();
        PluginParameterInfo mode;
        mode.elementName = "Tessaly";
        mode.key = "MODE";
        mode.name = "Mode";
        mode.details = EnumDetails{1, 0, 2, {{0, "A"}, {1, "B"}, {2, "C"}}};
        elements.push_back(mode);
        return elements;
    }();
    return list;
}

// A hundredth of the rate in whole frames, 441 at 44100. A positive rate below 100 gives 0, which
// makes Process leave the audio as it is.
uint32_t TestPlugin::LatencyFor(float rate) {
    return static_cast<uint32_t>(rate * 0.01f);
}

// Both sides start from the ElementList defaults. The result of the setup call is dropped: a
// rejected rate or layout keeps the member defaults and leaves no delay lines. That call also runs
// Note, so a new instance already has calls at 1.
TestPlugin::TestPlugin(const CreationArgs& args)
    : PluginCore(args.callback, args.reference, args.wrapperText, args.hostInfo) {
    for (auto& side : values)
        for (const auto& info : ElementList())
            side.push_back(DefaultOf(info));
    (void)SetSampleRateAndChannelLayout(Side::UI, args.sampleRate, args.layout);
    // Counted last, so an instance whose constructor throws is not included.
    ++liveCount;
}

TestPlugin::~TestPlugin() {
    --liveCount;
}

SectionsHeld ProbeSections(const ThreadController& controller) {
    SectionsHeld held;
    // The probe needs its own thread: where a section lets its owner enter again, trying from the
    // calling thread would report a section held by that thread as free.
    std::thread probe([&] {
        auto probeOne = [](Atomic::CriticalSection& section) {
            // A refused entry means the section is held. A successful one is left at once, so the
            // probe does not keep it.
            if (!section.Section().TryEnter()) return true;
            section.Section().Leave();
            return false;
        };
        held.processing = probeOne(*controller.GetProcessingSection());
        held.ui = probeOne(*controller.GetUISection());
    });
    // Joining guarantees that both results are written before they are returned.
    probe.join();
    return held;
}

// Runs at the start of an operation, so the probe sees the sections as the caller holds them. The
// probe starts a thread, which is why it happens only on request.
void TestPlugin::Note() {
    ++calls;
    if (recordSections) lastSections = ProbeSections(GetThreadController());
}

// Index 1 of the array is the UI side, index 0 the other. The parameter index is not checked here,
// so it must be below the size of ElementList.
ParamValue TestPlugin::Read(Side side, uint32_t index) {
    return values[side == Side::UI ? 1 : 0][index];
}

void TestPlugin::Write(Side side, uint32_t index, const ParamValue& value) {
    values[side == Side::UI ? 1 : 0][index] = value;
}

// The chunk is the tag at 0, the value count at 4, then one float per element from 8 on. Six
// elements give 8 + 4 * 6 = 32 bytes. Bools and enums are stored as their host float, which
// RestoreStateChunk converts back.
std::vector<uint8_t> TestPlugin::SerializeState() const {
    const auto& ui = values[1];
    std::vector<uint8_t> bytes(8 + 4 * ui.size());
    Store<uint32_t>(bytes.data(), 0, kStateTag);
    Store<uint32_t>(bytes.data(), 4, static_cast<uint32_t>(ui.size()));
    for (std::size_t i = 0; i < ui.size(); ++i)
        Store<float>(bytes.data(), 8 + 4 * i, ParameterToHostValue(ui[i]));
    return bytes;
}

uint32_t TestPlugin::GetStateChunkSize() {
    Note();
    // Measures a freshly built chunk, so the size cannot drift from what WriteStateChunk copies.
    return static_cast<uint32_t>(SerializeState().size());
}

bool TestPlugin::WriteAlternateStateChunk(uint32_t size, void* buffer) {
    // Note runs inside WriteStateChunk, so this call is counted once.
    return WriteStateChunk(size, buffer);
}

bool TestPlugin::WriteStateChunk(uint32_t size, void* buffer) {
    Note();
    const auto bytes = SerializeState();
    // Too small a buffer gets nothing; a larger one is accepted and its remaining bytes stay
    // untouched.
    if (size < bytes.size()) return false;
    std::memcpy(buffer, bytes.data(), bytes.size());
    return true;
}

bool TestPlugin::RestoreStateChunk(uint32_t size, const void* buffer, uint32_t) {
    Note();
    const auto& list = ElementList();
    // The order matters: the size test comes first, so the two header words are read only when 8
    // bytes exist. The total must then match exactly, 32 bytes for six elements.
    if (size < 8 || Load<uint32_t>(buffer, 0) != kStateTag || Load<uint32_t>(buffer, 4) != list.size() ||
        size != 8 + 4 * list.size())
        return false;
    // Values are collected aside, so a NaN in the fourth float returns false with the old state
    // still whole. Finite values out of range do not fail, since the conversion clamps them.
    std::vector<ParamValue> restored;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto value = HostValueToParameter(list[i], Load<float>(buffer, 8 + 4 * i));
        if (!value) return false;
        restored.push_back(*value);
    }
    values[1] = restored;
    return true;
}

bool TestPlugin::CompareStateChunk(uint32_t size, const void* buffer, float, bool& equal) {
    Note();
    const auto bytes = SerializeState();
    // Comparing sizes first keeps memcmp within both buffers. The match is byte for byte and the
    // tolerance is ignored; the true returned below only says that the comparison ran, the verdict
    // is in equal.
    equal = size == bytes.size() && std::memcmp(buffer, bytes.data(), size) == 0;
    return true;
}

void TestPlugin::OnProcessingStart() {
    Note();
    (void)QueryStartAnswer();
}

Status TestPlugin::TakeAllocationLog(void* block) {
    Note();
    return TakeAllocationLogInto(allocationLog, block);
}

Status TestPlugin::GetHostParameterCount(void* block) {
    Note();
    Store<uint32_t>(block, 0, static_cast<uint32_t>(HostList().size()));
    return Status::Success;
}

Status TestPlugin::DescribeHostParameters(uint32_t count, void* records) {
    Note();
    return DescribeHostList(HostList(), count, records, nullptr);
}

Status TestPlugin::GetHostParameterValue(Side side, void* block) {
    Note();
    // Passes itself as the ParameterTarget, a conversion the private base allows only inside the
    // class. Host indexes fit the element-sized value array because the host entries lead it.
    return ReadValueByIndex(HostList(), *this, side, block);
}

Status TestPlugin::SetHostParameterValue(Side side, void* block) {
    Note();
    return ApplyValueByIndex(HostList(), *this, side, block).status;
}

Status TestPlugin::GetElementParameterCount(void* block) {
    Note();
    Store<uint32_t>(block, 0, static_cast<uint32_t>(ElementList().size()));
    return Status::Success;
}

Status TestPlugin::DescribeElementParameters(uint32_t count, void* records) {
    Note();
    return DescribeElementList(ElementList(), HostList(), count, records, nullptr);
}

Status TestPlugin::GetElementParameterValue(Side side, void* block) {
    Note();
    return ReadValueByIndex(ElementList(), *this, side, block);
}

Status TestPlugin::SetElementParameterValue(Side side, void* block) {
    Note();
    return ApplyValueByIndex(ElementList(), *this, side, block).status;
}

Status TestPlugin::FindHostParameterAtPoint(void* block) {
    Note();
    Store<uint32_t>(block, 12, 0);
    return Status::Success;
}

bool TestPlugin::SetSampleRateAndChannelLayout(Side, float rate, int32_t layout) {
    Note();
    // Everything is checked before a member changes, so a refused call keeps the previous setup.
    // NaN and infinity fail the first test.
    if (!std::isfinite(rate) || rate <= 0.0f || (layout != 0 && layout != 1)) return false;
    sampleRate = rate;
    channelCount = layout == 0 ? 1 : 2;
    delayLines.assign(static_cast<std::size_t>(channelCount), std::vector<float>(LatencyFor(rate), 0.0f));
    // The old position could lie beyond the end of a shorter new line, so it restarts with the
    // fresh, zeroed lines.
    delayPosition = 0;
    return true;
}

uint32_t TestPlugin::GetLatency(Side) {
    Note();
    return LatencyFor(sampleRate);
}

void TestPlugin::Reset() {
    Note();
    // Thrown before the lines are touched, so a failed reset keeps their contents.
    if (throwOnReset) throw std::runtime_error("reset failed");
    // The position can stay where it is: with each line all zeros, any starting point plays the
    // same silence.
    for (auto& line : delayLines)
        std::fill(line.begin(), line.end(), 0.0f);
}

// Delays each channel in place with a ring buffer as long as the latency. With 441 slots, the
// sample stored in slot 0 comes out when the position returns there 441 frames later. The position
// is saved between calls, so the block size does not affect the result. The caller must supply a
// channel pointer for each delay line.
void TestPlugin::Process(uint32_t frames, float* const* channels, const void*, bool, bool, uint32_t,
                         void* const*, const uint32_t*) noexcept {
    Note();
    const auto length = static_cast<uint32_t>(delayLines.empty() ? 0 : delayLines[0].size());
    // Zero latency leaves the audio untouched and avoids indexing an empty line.
    if (length == 0) return;
    uint32_t position = delayPosition;
    for (uint32_t i = 0; i < frames; ++i) {
        for (std::size_t c = 0; c < delayLines.size(); ++c) {
            // The old sample must be read before the new one takes its slot, or the input would
            // come straight back out.
            const float delayed = delayLines[c][position];
            delayLines[c][position] = channels[c][i];
            channels[c][i] = delayed;
        }
        position = position + 1 == length ? 0 : position + 1;
    }
    delayPosition = position;
}

bool TestPlugin::OnEditorKeyEvent(void* block) {
    Note();
    Store<uint32_t>(block, 20, 0);
    return false;
}

bool TestPlugin::OnEditorMouseEvent(void* block) {
    Note();
    Store<uint32_t>(block, 28, 0);
    return false;
}

Status TestPlugin::HandleHostMessage(Side, uint32_t identifier, uint32_t, const void*) {
    Note();
    if (identifier == kIgnoredMessage) return Status::Success;
    if (identifier == kConsoleText) return Status::NoEditor;
    return Status::Unsupported;
}

Status TestPlugin::HandleElementQuery(void* block) {
    Note();
    using namespace ElementQueryBlock;
    constexpr uint32_t kElementCount = 1;
    switch (Load<uint32_t>(block, kSub)) {
        case 0:
            Store<uint32_t>(block, kCount, kElementCount);
            return Status::Success;
        case 1:
            // The caller has to repeat the count from query 0: only count 1 with index 0 is
            // accepted.
            if (Load<uint32_t>(block, kCount) != kElementCount ||
                Load<uint32_t>(block, kIndex) >= kElementCount)
                return Status::Unsupported;
            // Eight bytes are the seven letters plus the terminator.
            std::memcpy(static_cast<char*>(block) + kName, "Tessaly", 8);
            Store<uint64_t>(block, kHandle, 1);  // an index token, never a pointer into the instance
            return Status::Success;
        case 2:
        case 3:
        case 4:
        case 5:
            return Status::Success;
        default:
            return Status::Unsupported;
    }
}

void TestPlugin::SetHostValue(void* block) {
    Note();
    hostValue = Load<uint32_t>(block, 0);
    hostValuePresent = true;
}

const HostDefinition& TestFactory::GetDefinition() const {
    // A function-local static, so the returned reference stays valid after the factory call and is
    // shared by all callers.
    static const TestDefinition definition;
    return definition;
}

std::expected<std::unique_ptr<PluginCore>, Status> TestFactory::CreatePlugin(const CreationArgs& args) {
    // Refused here because the constructor drops the result of its setup call and would still
    // produce an instance.
    if (args.layout != 0 && args.layout != 1) return std::unexpected(Status::Unsupported);
    return std::make_unique<TestPlugin>(args);
}

}  // namespace HostTest

namespace Host {

// Defines the accessor that callers link against, so a program with this code gets TestPlugin
// instances from it. The factory is created on first use.
InstanceFactory& GetInstanceFactory() {
    static HostTest::TestFactory factory;
    return factory;
}

}  // namespace Host
