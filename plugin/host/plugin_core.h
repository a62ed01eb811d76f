#pragma once

// The host-boundary base of every plug-in instance. It keeps what the boundary needs and nothing of the
// product: the wrapper's host callback and reference value, the host-information text with its format code
// and language, the definition, the host-mute and state-is-host-default flags, the host information the
// wrapper can be asked for, and the ThreadController whose sections the entry point holds around each call.
// Its virtual operations, in table order (slots 0 to 55), are everything the entry point forwards; the
// product's Plugin implements them. OpenEditor, which editor sub-command 0 reaches, follows the table.
//
// Names: where two descriptions name one operation twice, the host boundary's names hold here:
// OnProcessingStart/Stop (elsewhere OnHostStart/Stop), WriteAlternateStateChunk (WriteHistoryStateChunk),
// QueryTransform (TransformQuery), SetHostActiveState (SetActive), SetHostValue (StoreHostValue),
// RunProcessingHook (RunHostRender), HandleElementQuery (HandleGlobalQuery), GetEditorWindowHandle
// (GetNativeWindow), HandleEditorWindowMessage (ForwardEditorMessage), QueryEditorFlag (IsEditorReady),
// QueryExtension (GetHostOption); SendHostSignal and SendHostByte are host callbacks 3 and 17.
//
// Threads: the entry point calls each operation under the section its selector names (see entry_point.h).
// The host-callback senders run on the caller's thread; they never throw for a missing callback.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "plugin/host/host_abi.h"
#include "plugin/host/host_definition.h"
#include "plugin/host/thread_controller.h"
#include "vnbase/util/signal.h"
#include "vnbase/util/string.h"

namespace Host {

class PluginCore;

/// The host callback as the core stores it: the core's pre-call hook, the wrapper's function, the post-call
/// hook, in that order, around every call.
class HookCallWrapper {
public:
    HookCallWrapper(PluginCore& core, HostCallbackFunction function) noexcept
        : core(core), function(function) {}
    int32_t operator()(int32_t magic, uint32_t opcode, uint64_t selector, uint64_t reference,
                       void* block) const;

private:
    PluginCore& core;
    HostCallbackFunction function;
};

/// One editor length (width or height) clamped to the definition's optional bounds, in single precision as
/// the host's constraint query has it; the maximum wins when the bounds cross, and the result saturates.
[[nodiscard]] int32_t ConstrainEditorLength(int32_t value, std::optional<int32_t> low,
                                            std::optional<int32_t> high) noexcept;

/// The 1028 bytes the creation and description blocks carry: host-information text plus format code.
struct HostInfoBlock {
    std::array<char, 1024> text{};
    int32_t formatCode = 0;
};

/// What host callback 18 answered: kept only on status 0 (kind 1 means true).
struct StartAnswer {
    bool flag = false;
    int32_t first = 0;
    int32_t second = 0;
};

/// The wrapper's answer to a host callback (its own number, 0 when it took the call); nothing when the
/// wrapper gave no callback to send it to.
using HostAnswer = std::optional<int32_t>;

/// The name of a host-format code: 0 "SA" ... 11 "VST3", anything else "?".
[[nodiscard]] String GetHostFormatName(int32_t code);

/// The user-interface language named by the first "Lang:" item (any letter case) of a "|"-separated text.
struct HostLanguage {
    int32_t code = 0;
    bool found = false;
};
[[nodiscard]] HostLanguage FindHostLanguage(const String& hostInfoText);

/// The 160-byte gesture record of host callback 15 for a frame mouse event (kinds 0, 1, 3, 4, 6 and
/// modifier flags of the mouse block); nothing when the event makes no gesture or no index is given. More
/// than 32 indices are cut to the first 32.
[[nodiscard]] std::optional<std::array<std::byte, GestureRecord::kSize>> MakeGestureRecord(
    uint32_t mouseKind, uint32_t modifiers, std::span<const uint32_t> hostIndices);

class PluginCore {
public:
    /// hostInfo: the 1028-byte host-information block, read within its fields. A null callback leaves the
    /// host callback empty. Fetches the definition from the process's factory.
    PluginCore(HostCallbackFunction callback, uint64_t reference, const String& wrapperText,
               const HostInfoBlock& hostInfo);
    PluginCore(const PluginCore&) = delete;
    PluginCore& operator=(const PluginCore&) = delete;

    // ---- the virtual operations, in table order ----------------------------------------------------------
    [[nodiscard]] virtual uint32_t GetStateChunkSize() = 0;                                // 0
    [[nodiscard]] virtual bool WriteAlternateStateChunk(uint32_t size, void* buffer) = 0;  // 1
    [[nodiscard]] virtual bool WriteStateChunk(uint32_t size, void* buffer) = 0;           // 2
    [[nodiscard]] virtual bool RestoreStateChunk(uint32_t size, const void* buffer,
                                                 uint32_t argument) = 0;  // 3
    /// Base: writes false to equal and answers true.
    [[nodiscard]] virtual bool CompareStateChunk(uint32_t size, const void* buffer, float tolerance,
                                                 bool& equal);                        // 4
    virtual void OnParamEditBegin(uint32_t hostIndex) = 0;                            // 5
    virtual void OnParamEditEnd(uint32_t hostIndex) = 0;                              // 6
    virtual void OnParamEditValue(uint32_t hostIndex, float value) = 0;               // 7
    virtual ~PluginCore();                                                            // 8
    virtual void OnHostCallBegin(int32_t magic, uint32_t opcode, uint64_t selector);  // 9
    virtual void OnHostCallEnd();                                                     // 10
    virtual void OnProcessingStart() = 0;                                             // 11
    virtual void OnProcessingStop() = 0;                                              // 12
    /// The status of the allocation-log block (see TakeAllocationLogInto).
    [[nodiscard]] virtual Status TakeAllocationLog(void* block) = 0;                            // 13
    [[nodiscard]] virtual Status GetHostParameterCount(void* block) = 0;                        // 14
    [[nodiscard]] virtual Status DescribeHostParameters(uint32_t count, void* records) = 0;     // 15
    [[nodiscard]] virtual Status GetHostParameterValue(Side side, void* block) = 0;             // 16
    [[nodiscard]] virtual Status SetHostParameterValue(Side side, void* block) = 0;             // 17
    [[nodiscard]] virtual Status GetElementParameterCount(void* block) = 0;                     // 18
    [[nodiscard]] virtual Status DescribeElementParameters(uint32_t count, void* records) = 0;  // 19
    [[nodiscard]] virtual Status GetElementParameterValue(Side side, void* block) = 0;          // 20
    [[nodiscard]] virtual Status SetElementParameterValue(Side side, void* block) = 0;          // 21
    [[nodiscard]] virtual Status FindHostParameterAtPoint(void* block) = 0;                     // 22
    /// False refuses an unknown layout or a rate that is not finite and positive (status 6).
    [[nodiscard]] virtual bool SetSampleRateAndChannelLayout(Side side, float sampleRate,
                                                             int32_t layout) = 0;  // 23
    /// Rebuilds the processing chain at the current rate and layout.
    virtual void Reinitialize(Side side) = 0;                                  // 24
    [[nodiscard]] virtual uint32_t GetLatency(Side side) = 0;                  // 25
    [[nodiscard]] virtual uint32_t UpdateLatency(Side side) = 0;               // 26
    [[nodiscard]] virtual uint32_t GetTailLength(Side side) = 0;               // 27
    virtual void SetHostActiveState(Side side, bool active, bool second) = 0;  // 28
    virtual void Reset() = 0;                                                  // 29
    /// Audio thread, under the processing section. channels and transport are non-null; the transport
    /// record (136 bytes) must be copied, never kept.
    virtual void Process(uint32_t frames, float* const* channels, const void* transport, bool firstFlag,
                         bool secondFlag, uint32_t auxCount, void* const* auxPointers,
                         const uint32_t* auxValues) noexcept = 0;                     // 30
    virtual void PreProcess(uint32_t count, const uint64_t* entries) noexcept;        // 31
    virtual void PostProcess() noexcept;                                              // 32
    virtual void RunProcessingHook(uint32_t count, uint64_t first, uint64_t second);  // 33
    [[nodiscard]] virtual uint32_t QueryTransform(uint32_t value) = 0;                // 34
    virtual void SetTransformValue(float value) = 0;                                  // 35
    virtual void NotifyTransform() = 0;                                               // 36
    [[nodiscard]] virtual bool ExchangeTransformData(uint32_t a, uint32_t b, uint32_t c, uint64_t d,
                                                     void* inOut1, uint8_t* flag, void* inOut2) = 0;  // 37
    virtual void CloseEditor(bool flag) = 0;                                                          // 38
    /// Editor sub-commands 2, 3 and 4: no block fields, no answer.
    virtual void OnEditorCommand2() = 0;                            // 39
    virtual void OnEditorCommand3() = 0;                            // 40
    virtual void OnEditorCommand4() = 0;                            // 41
    [[nodiscard]] virtual bool QueryEditorFlag() = 0;               // 42
    [[nodiscard]] virtual uint64_t GetEditorWindowHandle() = 0;     // 43
    virtual void SetEditorOrigin(int32_t x, int32_t y) = 0;         // 44
    virtual void SetEditorSize(int32_t width, int32_t height) = 0;  // 45
    [[nodiscard]] virtual bool HandleEditorWindowMessage(uint32_t message, uint32_t first,
                                                         uint32_t second) = 0;  // 46
    [[nodiscard]] virtual bool OnEditorKeyEvent(void* block) = 0;               // 47
    [[nodiscard]] virtual bool OnEditorMouseEvent(void* block) = 0;             // 48
    [[nodiscard]] virtual Status QueryExtension(void* block) = 0;               // 49
    [[nodiscard]] virtual Status QueryExtension2(void* block) = 0;              // 50
    [[nodiscard]] virtual Status QueryExtension3(void* block) = 0;              // 51
    /// data is non-null whenever size > 0.
    [[nodiscard]] virtual Status HandleHostMessage(Side side, uint32_t identifier, uint32_t size,
                                                   const void* data) = 0;  // 52
    /// Base: false.
    [[nodiscard]] virtual bool SendTransformCommand(uint32_t command, uint64_t value);  // 53
    [[nodiscard]] virtual Status HandleElementQuery(void* block) = 0;                   // 54
    virtual void SetHostValue(void* block) = 0;                                         // 55
    /// Editor sub-command 0: true when the editor opened.
    [[nodiscard]] virtual bool OpenEditor(uint64_t parent, int32_t first, int32_t second, uint32_t value,
                                          bool flag, bool flag2) = 0;

    // ---- served by the base for the entry point -----------------------------------------------------------
    /// Opcode 29 (UI section held).
    [[nodiscard]] Status HandleEditorCommand(void* block);
    /// Opcode 34.
    [[nodiscard]] Status HandleDefinitionQuery(void* block);

    // ---- host callbacks (the caller's thread) -------------------------------------------------------------
    /// Callback 1 on the UI selector; kind 0 begin, 1 value, 2 end.
    void NotifyParameterEdit(int32_t kind, int32_t hostIndex, float value);
    /// Callback 2 on the side of the latency concerned; the wrapper's answer.
    HostAnswer NotifyLatencyChanged(Side side, uint32_t latency);
    /// Callback 10: whether the host can resize the editor.
    [[nodiscard]] bool IsHostFlagSet();
    /// Clamps to the definition's limits (the minimum wins over the maximum) and sends callback 11.
    void RequestEditorResize(int32_t width, int32_t height);
    /// Callback 13: on answer 0 keeps the text and, when non-zero (NaN included), the value.
    void QueryHostInfo();
    /// Callback 18 on the processing selector (16-byte block, zeroed first).
    [[nodiscard]] StartAnswer QueryStartAnswer();
    /// Callback 15; true when the wrapper answered 0 and set the accepted field.
    [[nodiscard]] bool SendGesture(const std::array<std::byte, GestureRecord::kSize>& record);
    /// Callback 3 on the UI selector, no block.
    HostAnswer SendHostSignal();
    /// Callback 17 on the given side; one byte.
    HostAnswer SendHostByte(Side side, uint8_t value);
    /// Callback 21: the re-instantiation request (0x800523BB, size 0, no data).
    HostAnswer RequestReinstantiation();
    /// Callbacks 5 and 4 that bracket UI code run outside a host call.
    HostAnswer NotifyUICodeBegin();
    HostAnswer NotifyUICodeEnd();
    /// Any callback.
    HostAnswer CallHost(uint32_t opcode, Side side, void* block);

    // ---- state the entry point and the instance read ------------------------------------------------------
    [[nodiscard]] ThreadController& GetThreadController() const noexcept { return *threadController; }
    [[nodiscard]] const HostDefinition& GetDefinition() const noexcept { return definition; }
    [[nodiscard]] Signal<>& GetCoreSignal() noexcept { return coreSignal; }
    [[nodiscard]] String GetHostInfoText() const;  // the creation copy, read within its 1024 bytes
    [[nodiscard]] String GetHostFormatName() const { return Host::GetHostFormatName(formatCode); }
    [[nodiscard]] int32_t GetHostFormatCode() const noexcept { return formatCode; }
    [[nodiscard]] HostLanguage GetLanguage() const noexcept { return language; }
    [[nodiscard]] const String& GetWrapperText() const noexcept { return wrapperText; }
    [[nodiscard]] const String& GetHostInformationText() const noexcept { return hostInformationText; }
    [[nodiscard]] std::optional<float> GetHostInformationValue() const noexcept {
        return hostInformationValue;
    }
    /// QueryHostInfo has asked the host (whatever it answered).
    [[nodiscard]] bool IsHostInfoFetched() const noexcept { return hostInfoFetched; }
    [[nodiscard]] bool IsHostMuted() const noexcept { return hostMute.load(std::memory_order_relaxed); }
    void SetHostMute(bool mute) noexcept { hostMute.store(mute, std::memory_order_relaxed); }
    [[nodiscard]] bool IsStateHostDefault() const noexcept {
        return stateIsHostDefault.load(std::memory_order_relaxed);
    }
    void ClearStateHostDefault() noexcept { stateIsHostDefault.store(false, std::memory_order_relaxed); }

private:
    Signal<> coreSignal;
    HostInfoBlock hostInfo;
    HostLanguage language;
    const HostDefinition& definition;
    std::atomic<bool> hostMute{false};
    std::atomic<bool> stateIsHostDefault{true};
    std::optional<HookCallWrapper> hostCallback;
    uint64_t reference = 0;
    String wrapperText;
    int32_t formatCode = 0;
    String hostInformationText;  // from callback 13; null until answered
    std::optional<float> hostInformationValue;
    bool hostInfoFetched = false;
    std::unique_ptr<ThreadController> threadController;
};

}  // namespace Host
