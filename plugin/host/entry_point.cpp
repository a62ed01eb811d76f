/*
 * Receives the wrapper's calls and routes each opcode to the plugin core under the right lock.
 * Dispatch checks the magic and the range, looks the opcode up in kRules, runs the guards listed
 * before the bar, enters the sections, runs the guards after it and hands over to Act. Describe,
 * Create and Delete branch off before any section is taken. Arguments and answers travel in a raw
 * block, read and written at fixed offsets. Where both sections are needed, processing is entered
 * before UI. Exceptions stop at PluginCoreCallback.
 */
#include "plugin/host/entry_point.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

#include "plugin/host/describe_plugin.h"
#include "plugin/host/instance_factory.h"
#include "plugin/host/plugin_core.h"

namespace Host {

namespace {

// Guards in their order: 'C' core, 'A' block, 'S' selector; '|' marks where the section is entered.
struct OpcodeRule {
    SectionRule rule;
    // Read from left to right, so the order picks the status when several guards fail: with "CAS"
    // and both pointers null the caller gets NoInstance, not NoBlock.
    const char* checks;
};

// Indexed by opcode, so a row put in the middle shifts the rules of all later opcodes. Raising
// kLastOpcode needs a new row too: an absent one would leave checks null, and RunGuards reads
// through it. With A after the bar, a null block is reported only once the section has been
// entered.
constexpr std::array<OpcodeRule, kLastOpcode + 1> kRules{{
    {SectionRule::None, "A"},               // 0 describe
    {SectionRule::None, "A"},               // 1 create
    {SectionRule::Either, "CS|A"},          // 2 allocation log
    {SectionRule::Either, "CS"},            // 3 host mute on
    {SectionRule::Either, "CS"},            // 4 host mute off
    {SectionRule::Either, "CS"},            // 5 processing starts
    {SectionRule::Either, "CS"},            // 6 processing stops
    {SectionRule::None, "C"},               // 7 delete
    {SectionRule::Either, "CAS"},           // 8
    {SectionRule::Either, "CAS"},           // 9
    {SectionRule::Either, "CAS"},           // 10
    {SectionRule::Either, "CAS"},           // 11
    {SectionRule::Either, "CAS"},           // 12
    {SectionRule::Either, "CAS"},           // 13
    {SectionRule::Either, "CAS"},           // 14
    {SectionRule::Either, "CAS"},           // 15
    {SectionRule::Either, "CAS"},           // 16
    {SectionRule::Either, "CAS"},           // 17
    {SectionRule::Either, "CAS"},           // 18
    {SectionRule::Either, "CAS"},           // 19
    {SectionRule::Either, "CAS"},           // 20
    {SectionRule::Either, "CAS"},           // 21
    {SectionRule::ProcessingOnly, "CS"},    // 22 reset
    {SectionRule::ProcessingOnly, "CS|A"},  // 23 process
    {SectionRule::ProcessingOnly, "CS|A"},  // 24 processing hook
    {SectionRule::Any, "C|A"},              // 25
    {SectionRule::Any, "C|A"},              // 26
    {SectionRule::Any, "C"},                // 27
    {SectionRule::Any, "C|A"},              // 28
    {SectionRule::UIOnly, "CAS"},           // 29
    {SectionRule::UIOnly, "CAS"},           // 30
    {SectionRule::UIOnly, "CAS"},           // 31
    {SectionRule::UIOnly, "CAS"},           // 32
    {SectionRule::UIOnly, "CAS"},           // 33
    {SectionRule::Either, "CAS"},           // 34
    {SectionRule::Either, "CAS"},           // 35
    {SectionRule::Either, "CAS"},           // 36
    {SectionRule::Either, "CAS"},           // 37
    {SectionRule::Unlocked, "CAS"},         // 38
    {SectionRule::Unlocked, "CAS"},         // 39
    {SectionRule::None, "C"},               // 40 core signal
    {SectionRule::Either, "CAS"},           // 41
}};

// The answer matters only for rows whose checks contain S. Those refuse selector 2 under each of
// their rules; Either and Unlocked take 0 and 1, ProcessingOnly just 0 and UIOnly just 1.
bool SelectorAccepted(SectionRule rule, uint32_t selector) {
    switch (rule) {
        case SectionRule::None:
        case SectionRule::Any:
            return true;
        case SectionRule::Either:
        case SectionRule::Unlocked:
            return selector <= 1;
        case SectionRule::ProcessingOnly:
            return selector == 0;
        case SectionRule::UIOnly:
            return selector == 1;
    }
    return false;
}

/// The side an accepted selector names: 1 the UI side, 0 (and under the any rule every other value)
/// processing.
Side SideOf(uint32_t selector) noexcept {
    return selector == 1 ? Side::UI : Side::Processing;
}

/// The section a rule holds for the side; null for none.
Atomic::CriticalSection* SectionFor(SectionRule rule, Side side, PluginCore& core) {
    const ThreadController& controller = core.GetThreadController();
    switch (rule) {
        case SectionRule::None:
        case SectionRule::Unlocked:
            return nullptr;
        case SectionRule::Either:
        case SectionRule::Any:
            // Under Any, a selector such as 7 was turned into the processing side by SideOf, so it
            // enters the processing section.
            return side == Side::UI ? controller.GetUISection().get()
                                    : controller.GetProcessingSection().get();
        case SectionRule::ProcessingOnly:
            return controller.GetProcessingSection().get();
        case SectionRule::UIOnly:
            return controller.GetUISection().get();
    }
    return nullptr;
}

/// UI-side work that also needs the processing section: the format rebuild (17), the pending-command
/// drain of a latency update (20) and the reset of an activation (21). The entry takes the processing
/// section before the UI section for them, so that no path holds UI while waiting for processing.
bool TakesProcessingFirst(uint32_t opcode, Side side) noexcept {
    const auto op = static_cast<Opcode>(opcode);
    // On the processing side SectionFor already yields the processing section, so there is no
    // second lock to put in order.
    return side == Side::UI &&
           (op == Opcode::SetFormat || op == Opcode::UpdateLatency || op == Opcode::SetActiveState);
}

/// The first failing guard of a run of checks, or nothing.
std::optional<Status> RunGuards(const char* checks, bool coreNull, bool blockNull, bool selectorOk) {
    // Stops at the bar: the first run on "CS|A" tests C and S, and the A waits for the second run,
    // which gets its text from AfterLock.
    for (const char* c = checks; *c != '\0' && *c != '|'; ++c) {
        if (*c == 'C' && coreNull) return Status::NoInstance;
        if (*c == 'A' && blockNull) return Status::NoBlock;
        if (*c == 'S' && !selectorOk) return Status::SelectorRefused;
    }
    return std::nullopt;
}

// Gives the checks to run once the section is held: "A" for "CS|A", and an empty text for "CAS",
// with which the second run passes at once.
const char* AfterLock(const char* checks) {
    const char* bar = std::strchr(checks, '|');
    return bar == nullptr ? "" : bar + 1;
}

// Builds an instance from the creation block and hands it over through the result slot. The slot
// is cleared early, so a refused rate or a failed creation leaves null there. On success release
// gives up ownership: the wrapper holds the instance, passes it as the core in later calls and
// ends it with Delete.
Status Create(void* block) {
    using namespace CreateBlock;
    auto** result = static_cast<void**>(LoadPointer(block, kResult));
    if (result == nullptr) return Status::NoBlock;
    *result = nullptr;
    const auto* bytes = static_cast<const char*>(block);
    CreationArgs args;
    args.callback = Load<HostCallbackFunction>(block, kCallback);
    args.reference = Load<uint64_t>(block, kReference);
    args.wrapperText = String::FromChars(bytes + kWrapperText, kWrapperTextSize);
    std::memcpy(args.hostInfo.text.data(), bytes + kHostInfo, kHostInfoTextSize);
    args.hostInfo.formatCode = Load<int32_t>(block, kFormatCode);
    args.sampleRate = Load<float>(block, kSampleRate);
    args.layout = Load<int32_t>(block, kLayout);
    args.factoryFlag = Load<uint32_t>(block, kFactoryFlag) != 0;
    args.allocationLogging = Load<uint32_t>(block, kAllocationLogging) != 0;
    if (!IsSupportedSampleRate(args.sampleRate)) return Status::Unsupported;
    auto created = GetInstanceFactory().CreatePlugin(args);
    if (!created) return created.error();
    *result = created->release();
    return Status::Success;
}

Status ProcessBlockCall(PluginCore& core, void* block) {
    using namespace ProcessBlock;
    const auto frames = Load<uint32_t>(block, kFrames);
    // An empty block succeeds before its pointers are looked at, so null channels or transport are
    // accepted with 0 frames, and none of the core's steps runs.
    if (frames == 0) return Status::Success;
    auto* const* channels = static_cast<float* const*>(LoadPointer(block, kChannels));
    const void* transport = LoadPointer(block, kTransport);
    if (channels == nullptr || transport == nullptr) return Status::NoBlock;
    // Counts index fixed tables of 16: a larger count from the wrapper is cut, never followed.
    const auto preCount = std::min<uint32_t>(Load<uint32_t>(block, kPreCount), kMaxEntries);
    const auto auxCount = std::min<uint32_t>(Load<uint32_t>(block, kAuxCount), kMaxEntries);
    // The tables are copied whole, 16 entries each, whatever the counts say, so the block must
    // hold them in full. A count of 20 becomes 16; with a count of 3 the other 13 entries are
    // copied but not counted.
    std::array<uint64_t, kMaxEntries> pre{};
    std::array<void*, kMaxEntries> aux{};
    std::array<uint32_t, kMaxEntries> auxValues{};
    std::memcpy(pre.data(), static_cast<const std::byte*>(block) + kPreEntries, sizeof(pre));
    std::memcpy(aux.data(), static_cast<const std::byte*>(block) + kAuxPointers, sizeof(aux));
    std::memcpy(auxValues.data(), static_cast<const std::byte*>(block) + kAuxValues, sizeof(auxValues));
    core.PreProcess(preCount, pre.data());
    core.Process(frames, channels, transport, Load<uint32_t>(block, kFirstFlag) != 0,
                 Load<uint32_t>(block, kSecondFlag) != 0, auxCount, aux.data(), auxValues.data());
    core.PostProcess();
    return Status::Success;
}

// Serves the state sub-commands: 0 asks for the size, 1 and 2 write a chunk, 3 restores one and 4
// compares one with the state. A sub-command that ran but failed still returns Success and shows
// the failure in the kFailed byte. That byte is set here but not cleared, so the caller has to
// zero it beforehand.
Status StateChunk(PluginCore& core, void* block) {
    using namespace StateBlock;
    const auto sub = Load<uint32_t>(block, kSub);
    if (sub > 4) return Status::Unsupported;
    // Answered before the chunk pointer is read, so a caller can learn the size before it has a
    // buffer.
    if (sub == 0) {
        Store<uint32_t>(block, kSize, core.GetStateChunkSize());
        return Status::Success;
    }
    const auto size = Load<uint32_t>(block, kSize);
    void* chunk = LoadPointer(block, kChunk);
    if (chunk == nullptr) return Status::NoBlock;
    bool ok = false;
    switch (sub) {
        case 1:
            ok = core.WriteAlternateStateChunk(size, chunk);
            break;
        case 2:
            ok = core.WriteStateChunk(size, chunk);
            core.ClearStateHostDefault();
            break;
        case 3:
            // A refused chunk leaves the state as it was, and so whether it is the host's default.
            ok = core.RestoreStateChunk(size, chunk, Load<uint32_t>(block, kArgument));
            if (ok) core.ClearStateHostDefault();
            break;
        case 4: {
            bool equal = false;
            // Two answers come back: ok tells whether the comparison could be made, equal what it
            // found. A readable chunk that differs from the state gives ok true and equal 0.
            ok = core.CompareStateChunk(size, chunk, Load<float>(block, kTolerance), equal);
            // Written on failure too: 1 after a chunk that does not inflate, 0 after text that does not
            // parse.
            Store<uint32_t>(block, kEqual, equal ? 1 : 0);
            break;
        }
        default:
            break;
    }
    if (!ok) Store<uint8_t>(block, kFailed, 1);
    return Status::Success;
}

// Hands two areas of the block to the core by address, so what it writes there needs no copying
// back. The flag travels through a local byte and does need it.
Status Exchange(PluginCore& core, void* block) {
    using namespace ExchangeBlock;
    auto* bytes = static_cast<std::byte*>(block);
    // Compared with 0 instead of narrowed: a word of 256 gives 1 here, where a plain cast to 8
    // bits would give 0.
    uint8_t flag = Load<uint32_t>(block, kFlag) != 0 ? 1 : 0;
    const bool result =
        core.ExchangeTransformData(Load<uint32_t>(block, kFirstWord), Load<uint32_t>(block, kSecondWord),
                                   Load<uint32_t>(block, kThirdWord), Load<uint64_t>(block, kWideValue),
                                   bytes + kInOut1, &flag, bytes + kInOut2);
    Store<uint32_t>(block, kFlag, flag != 0 ? 1 : 0);
    Store<uint32_t>(block, kResult, result ? 1 : 0);
    return Status::Success;
}

/// The action of an opcode whose guards passed, with its section held: the host's number, a status for
/// every opcode but the editor key and mouse events, which answer whether the editor took them.
int32_t Act(uint32_t opcode, Side side, PluginCore& core, void* block) {
    auto boolStatus = [](bool ok) { return ToInt(ok ? Status::Success : Status::Unsupported); };
    constexpr int32_t kDone = ToInt(Status::Success);
    switch (static_cast<Opcode>(opcode)) {
        case Opcode::AllocationLog:
            return ToInt(core.TakeAllocationLog(block));
        case Opcode::HostMuteOn:
            core.SetHostMute(true);
            return kDone;
        case Opcode::HostMuteOff:
            core.SetHostMute(false);
            return kDone;
        case Opcode::ProcessingStart:
            core.OnProcessingStart();
            return kDone;
        case Opcode::ProcessingStop:
            core.OnProcessingStop();
            return kDone;
        case Opcode::HostParameterCount:
            return ToInt(core.GetHostParameterCount(block));
        case Opcode::DescribeHostParameters:
        case Opcode::DescribeElementParameters: {
            // Both opcodes use the same block layout, so the pointer is checked once and the
            // opcode picks the method afterwards.
            const auto count = Load<uint32_t>(block, DescribeParamsBlock::kCount);
            void* records = LoadPointer(block, DescribeParamsBlock::kRecords);
            if (records == nullptr) return ToInt(Status::NoBlock);
            return ToInt(opcode == ToInt(Opcode::DescribeHostParameters)
                             ? core.DescribeHostParameters(count, records)
                             : core.DescribeElementParameters(count, records));
        }
        case Opcode::GetHostParameterValue:
            return ToInt(core.GetHostParameterValue(side, block));
        case Opcode::SetHostParameterValue:
        case Opcode::SetElementParameterValue:
            // Non-finite values never reach a parameter.
            if (!std::isfinite(Load<float>(block, ValueBlock::kValue))) return ToInt(Status::Unsupported);
            return ToInt(opcode == ToInt(Opcode::SetHostParameterValue)
                             ? core.SetHostParameterValue(side, block)
                             : core.SetElementParameterValue(side, block));
        case Opcode::ElementParameterCount:
            return ToInt(core.GetElementParameterCount(block));
        case Opcode::GetElementParameterValue:
            return ToInt(core.GetElementParameterValue(side, block));
        case Opcode::FindHostParameterAtPoint:
            return ToInt(core.FindHostParameterAtPoint(block));
        case Opcode::SetFormat: {
            const auto rate = Load<float>(block, FormatBlock::kSampleRate);
            // Refused before the core is called, so the present rate and layout stay as they are.
            if (!IsSupportedSampleRate(rate)) return ToInt(Status::Unsupported);
            return boolStatus(
                core.SetSampleRateAndChannelLayout(side, rate, Load<int32_t>(block, FormatBlock::kLayout)));
        }
        case Opcode::GetLatency:
            // The block is just a result word here, with the answer at offset 0; the tail length
            // and the latency update do the same.
            Store<uint32_t>(block, 0, core.GetLatency(side));
            return kDone;
        case Opcode::GetTailLength:
            Store<uint32_t>(block, 0, core.GetTailLength(side));
            return kDone;
        case Opcode::UpdateLatency:
            Store<uint32_t>(block, 0, core.UpdateLatency(side));
            return kDone;
        case Opcode::SetActiveState:
            // Two separate words, at offsets 0 and 4; a value other than 0 counts as true.
            core.SetHostActiveState(side, Load<int32_t>(block, 0) != 0, Load<int32_t>(block, 4) != 0);
            return kDone;
        case Opcode::Reset:
            core.Reset();
            return kDone;
        case Opcode::Process:
            return ToInt(ProcessBlockCall(core, block));
        case Opcode::ProcessingHook: {
            const auto count = Load<uint32_t>(block, HookBlock::kCount);
            if (count != 0)
                core.RunProcessingHook(count, Load<uint64_t>(block, HookBlock::kFirst),
                                       Load<uint64_t>(block, HookBlock::kSecond));
            return kDone;
        }
        case Opcode::QueryTransform:
            // Offset 0 holds the argument and then the answer: the load comes before the call, and
            // the store replaces what was read.
            Store<uint32_t>(block, 0, core.QueryTransform(Load<uint32_t>(block, 0)));
            return kDone;
        case Opcode::SetTransformValue:
            core.SetTransformValue(Load<float>(block, 0));
            return kDone;
        case Opcode::NotifyTransform:
            core.NotifyTransform();
            return kDone;
        case Opcode::ExchangeTransformData:
            return ToInt(Exchange(core, block));
        case Opcode::EditorCommand:
            return ToInt(core.HandleEditorCommand(block));
        case Opcode::EditorKey:
            // The host gets 1 or 0 here, which must not be read as a Status.
            return core.OnEditorKeyEvent(block) ? 1 : 0;
        case Opcode::EditorMouse:
            return core.OnEditorMouseEvent(block) ? 1 : 0;
        case Opcode::StateChunk:
            return ToInt(StateChunk(core, block));
        case Opcode::TransformCommand:
            // A refused command shows only in the kFailed byte, as with state chunks; the returned
            // status stays Success.
            if (!core.SendTransformCommand(Load<uint32_t>(block, TransformCommandBlock::kCommand),
                                           Load<uint64_t>(block, TransformCommandBlock::kValue)))
                Store<uint8_t>(block, TransformCommandBlock::kFailed, 1);
            return kDone;
        case Opcode::DefinitionQuery:
            return ToInt(core.HandleDefinitionQuery(block));
        case Opcode::QueryExtension:
            // Clears the answer word first, so it reads 0 unless QueryExtension writes it. For the
            // same reason that word cannot carry an argument.
            Store<uint32_t>(block, 0, 0);
            return ToInt(core.QueryExtension(block));
        case Opcode::QueryExtension2:
            return ToInt(core.QueryExtension2(block));
        case Opcode::QueryExtension3:
            return ToInt(core.QueryExtension3(block));
        case Opcode::ElementQuery:
            return ToInt(core.HandleElementQuery(block));
        case Opcode::SetHostValue:
            core.SetHostValue(block);
            return kDone;
        case Opcode::CoreSignal:
            // Runs with no section held, as the rule for this opcode is None.
            core.GetCoreSignal().Emit();
            return kDone;
        case Opcode::HostMessage: {
            const auto size = Load<uint32_t>(block, MessageBlock::kSize);
            const void* data = LoadPointer(block, MessageBlock::kData);
            // A message without data may come with a null pointer; only a size above 0 demands
            // one.
            if (data == nullptr && size > 0) return ToInt(Status::NoBlock);
            return ToInt(
                core.HandleHostMessage(side, Load<uint32_t>(block, MessageBlock::kIdentifier), size, data));
        }
        default:
            // Describe, Create and Delete have no case above because Dispatch answers them before
            // it calls Act.
            return ToInt(Status::OpcodeOutOfRange);
    }
}

/// Opcode 38's section: what its sub-command touches, not the caller's side.
Atomic::CriticalSection* ElementQuerySection(PluginCore& core, const void* block) {
    // Reads the block before a section is held, which works because this opcode's row checks A
    // ahead of the lock. Moving the A behind a bar would let a null block through to this line.
    switch (Load<uint32_t>(block, ElementQueryBlock::kSub)) {
        case 0:
        case 1:
            return core.GetThreadController().GetUISection().get();
        default:
            // 2 publishes the reset bracket without a lock: a host may call it from inside a callback that
            // holds the UI section, and taking the processing section there would invert the lock order.
            return nullptr;
    }
}

int32_t Dispatch(int32_t magic, uint32_t opcode, uint64_t selectorSlot, void* corePointer, void* block) {
    if (magic != kMagic) return ToInt(Status::WrongMagic);
    // Must precede the table lookup, since the opcode indexes kRules directly.
    if (opcode > kLastOpcode) return ToInt(Status::OpcodeOutOfRange);
    // Only the low 32 bits of the slot count: 0x100000001 selects 1, the UI side.
    const auto selector = static_cast<uint32_t>(selectorSlot);
    const OpcodeRule& rule = kRules[opcode];
    const bool selectorOk = SelectorAccepted(rule.rule, selector);
    if (auto failed = RunGuards(rule.checks, corePointer == nullptr, block == nullptr, selectorOk))
        return ToInt(*failed);
    const Side side = SideOf(selector);
    const auto op = static_cast<Opcode>(opcode);
    // Describe and Create run without a core: their rows have no C, so the pointer may be null and
    // must not be dereferenced yet.
    if (op == Opcode::Describe) return ToInt(DescribePlugin(block));
    if (op == Opcode::Create) return ToInt(Create(block));
    auto& core = *static_cast<PluginCore*>(corePointer);
    // Takes no section, since the sections are reached through the core and a lock would have to
    // be left after it is gone. The caller must make sure that no other call is using the core.
    if (op == Opcode::Delete) {
        delete &core;
        return ToInt(Status::Success);
    }
    // An element query chooses by sub-command, so sub-command 1 holds the UI section even with
    // selector 0.
    Atomic::CriticalSection* section =
        op == Opcode::ElementQuery ? ElementQuerySection(core, block) : SectionFor(rule.rule, side, core);
    // Declared first, left last: the lock order is processing, then UI.
    std::optional<Atomic::ScopedLock> processingFirst;
    // Opcode 17 with selector 1 enters processing here and UI below; with selector 0 it skips this
    // and enters processing once, below.
    if (TakesProcessingFirst(opcode, side))
        processingFirst.emplace(*core.GetThreadController().GetProcessingSection());
    std::optional<Atomic::ScopedLock> lock;
    if (section != nullptr) lock.emplace(*section);
    // The core was checked in the first run, before it was dereferenced, hence the false.
    if (auto failed = RunGuards(AfterLock(rule.checks), false, block == nullptr, selectorOk))
        return ToInt(*failed);
    return Act(opcode, side, core, block);
}

}  // namespace

// None has two meanings for the caller: a known opcode that takes no section, or an opcode out of
// range.
SectionRule SectionRuleOf(uint32_t opcode) noexcept {
    return opcode <= kLastOpcode ? kRules[opcode].rule : SectionRule::None;
}

// The boundary to the host. As it is noexcept, an exception that got out would end the process, so
// whatever Dispatch throws becomes Unsupported. The locks are scoped objects, and unwinding leaves
// them in reverse order, UI before processing.
int32_t PluginCoreCallback(int32_t magic, uint32_t opcode, uint64_t selector, void* core,
                           void* args) noexcept {
    try {
        return Dispatch(magic, opcode, selector, core, args);
    } catch (...) {
        // The section, if one was held, was released while the exception left Dispatch.
        return ToInt(Status::Unsupported);
    }
}

}  // namespace Host
