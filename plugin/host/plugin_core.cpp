/*
 * Carries traffic between a plug-in instance and the wrapper that hosts it, in both directions.
 * Outgoing requests are packed into short-lived local blocks and leave through CallHost, which
 * answers nothing when no callback was given and otherwise runs the stored wrapper, so the two
 * host-call hooks bracket the call. Incoming editor and definition commands are dispatched on a
 * sub-command number read from the caller's block, and their answers are written into that same
 * block. The free functions need no instance: they turn host text, format codes, mouse events and
 * editor lengths into checked values.
 */
#include "plugin/host/plugin_core.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "plugin/host/instance_factory.h"
#include "vnbase/util/translations.h"

namespace Host {

namespace {

/// The longest host-information text taken from the host.
constexpr uint32_t kMaxHostText = 64 * 1024;

// The position in this array is the format code, so an entry inserted anywhere but at the end
// would rename the codes after it.
constexpr const char* kFormatNames[] = {"SA",     "DX",     "VST",    "DPM-RT", "DPM-AS", "TDM",
                                        "AAX-RT", "AAX-AS", "AAX-TI", "AU",     "MAS",    "VST3"};

// The full array size is passed as the bound, because a text that fills all 1024 characters leaves
// no room for a terminator.
String TextOf(const std::array<char, 1024>& text) {
    return String::FromChars(text.data(), 1024);
}

}  // namespace

// The array size is cast to a signed type so that -1 is compared as a negative number; codes 0 to
// 11 index the table and 12 already gives "?".
String GetHostFormatName(int32_t code) {
    if (code < 0 || code >= static_cast<int32_t>(std::size(kFormatNames))) return String("?");
    return String(kFormatNames[code]);
}

// Splits the text at "|" and decides on the first item with the prefix. For "x|LANG:de|Lang:fr"
// the item "x" is skipped, "LANG:de" matches despite its capitals, and "Lang:fr" is not looked at.
HostLanguage FindHostLanguage(const String& hostInfoText) {
    std::vector<String> items;
    hostInfoText.Split('|', items);
    for (const String& item : items) {
        // The prefix is five characters long, which is the offset used below to reach the language
        // code; a change to one needs the other.
        if (!item.StartsWith(String("Lang:"), false)) continue;
        // Only the first "Lang:" item counts, known language or not.
        const auto language = Util::LanguageFromCode(String(std::string_view(item.CStr() + 5)));
        if (language == Util::Language::Unrecognised) return {};
        return {static_cast<int32_t>(language), true};
    }
    // A text without a language item gives the same answer as an unrecognised code, so callers
    // cannot tell the two apart.
    return {};
}

// Reduces a mouse event to a gesture kind (0 press, 1 drag, 2 release) and a right-button flag,
// then lays them out with the modifiers and parameter indices. Mouse kind 4, for example, becomes
// kind 2 with right 1.
std::optional<std::array<std::byte, GestureRecord::kSize>> MakeGestureRecord(
    uint32_t mouseKind, uint32_t modifiers, std::span<const uint32_t> hostIndices) {
    constexpr uint32_t kLeftHeld = 0x01, kRightHeld = 0x04;
    uint32_t kind = 0;
    uint32_t right = 0;
    switch (mouseKind) {
        case 0:
            kind = 0;
            right = 0;
            break;
        case 3:
            kind = 0;
            right = 1;
            break;
        case 1:
            kind = 2;
            right = 0;
            break;
        case 4:
            kind = 2;
            right = 1;
            break;
        case 6:
            // A move says nothing about buttons by itself, so the held-button bits decide; with
            // neither held it is no drag and makes no record.
            if ((modifiers & (kLeftHeld | kRightHeld)) == 0) return std::nullopt;
            kind = 1;
            // The left button wins when both are held: modifiers 0x05 give right 0, while 0x04
            // alone gives 1.
            right = (modifiers & kLeftHeld) == 0 ? 1 : 0;
            break;
        default:
            return std::nullopt;
    }
    if (hostIndices.empty()) return std::nullopt;
    // Zeroed first, so index slots beyond the count hold 0 and not stack contents.
    std::array<std::byte, GestureRecord::kSize> record{};
    Store<uint32_t>(record.data(), GestureRecord::kKind, kind);
    Store<uint32_t>(record.data(), GestureRecord::kRight, right);
    // The masked bit is stored as it is, not reduced to 1: a set shift bit is written as 0x10.
    // Readers of these four fields have to test for non-zero.
    Store<uint32_t>(record.data(), GestureRecord::kShift, modifiers & 0x10);
    Store<uint32_t>(record.data(), GestureRecord::kControl, modifiers & 0x08);
    Store<uint32_t>(record.data(), GestureRecord::kAlt, modifiers & 0x40);
    Store<uint32_t>(record.data(), GestureRecord::kBit20, modifiers & 0x20);
    // The cap keeps the loop below inside the record's index area; 40 indices are stored as the
    // first 32 with a count of 32.
    const auto count = static_cast<uint32_t>(std::min(hostIndices.size(), GestureRecord::kMaxIndices));
    for (uint32_t i = 0; i < count; ++i)
        Store<uint32_t>(record.data(), GestureRecord::kIndices + 4 * i, hostIndices[i]);
    Store<uint32_t>(record.data(), GestureRecord::kCount, count);
    return record;
}

// The result is held in a local so that the closing hook runs after the wrapper's function but
// before the caller sees the answer.
int32_t HookCallWrapper::operator()(int32_t magic, uint32_t opcode, uint64_t selector, uint64_t reference,
                                    void* block) const {
    core.OnHostCallBegin(magic, opcode, selector);
    const int32_t result = function(magic, opcode, selector, reference, block);
    core.OnHostCallEnd();
    return result;
}

// In the initialiser list and body the plain name hostInfo means the parameter, hence
// this->hostInfo for the stored copy. The definition is kept by reference, so the factory's object
// has to outlive the instance.
PluginCore::PluginCore(HostCallbackFunction callback, uint64_t reference, const String& wrapperText,
                       const HostInfoBlock& hostInfo)
    : hostInfo(hostInfo),
      definition(GetInstanceFactory().GetDefinition()),
      reference(reference),
      wrapperText(wrapperText),
      formatCode(hostInfo.formatCode),
      threadController(std::make_unique<ThreadController>(String("PluginCore"))) {
    // The wrapper keeps a reference to this core, which stays valid because the core cannot be
    // copied and owns the wrapper. A null function leaves the optional empty, the state CallHost
    // tests for.
    if (callback != nullptr) hostCallback.emplace(*this, callback);
    language = FindHostLanguage(TextOf(this->hostInfo.text));
}

PluginCore::~PluginCore() = default;

bool PluginCore::CompareStateChunk(uint32_t, const void*, float, bool& equal) {
    equal = false;
    return true;
}
// These bases do nothing, so a derived class overrides just the hooks it needs.
void PluginCore::OnHostCallBegin(int32_t, uint32_t, uint64_t) {}
void PluginCore::OnHostCallEnd() {}
void PluginCore::PreProcess(uint32_t, const uint64_t*) noexcept {}
void PluginCore::PostProcess() noexcept {}
void PluginCore::RunProcessingHook(uint32_t, uint64_t, uint64_t) {}
bool PluginCore::SendTransformCommand(uint32_t, uint64_t) {
    return false;
}

String PluginCore::GetHostInfoText() const {
    return TextOf(hostInfo.text);
}

// The other senders here go through this function. An empty answer compares unequal to 0, so
// callers that test for status 0 treat a missing callback like a refusal without a separate check.
HostAnswer PluginCore::CallHost(uint32_t opcode, Side side, void* block) {
    if (!hostCallback) return std::nullopt;
    return (*hostCallback)(kMagic, opcode, ToSelector(side), reference, block);
}

void PluginCore::NotifyParameterEdit(int32_t kind, int32_t hostIndex, float value) {
    // The block is built by byte offset: kind at 0, index at 4, value at 8.
    std::array<std::byte, 12> block{};
    Store<int32_t>(block.data(), 0, kind);
    Store<int32_t>(block.data(), 4, hostIndex);
    Store<float>(block.data(), 8, value);
    (void)CallHost(HostOpcode::kParameterEdit, Side::UI, block.data());
}

HostAnswer PluginCore::NotifyLatencyChanged(Side side, uint32_t latency) {
    // The block is a local of this call, so the pointer is good only until the callback returns.
    uint32_t block = latency;
    return CallHost(HostOpcode::kLatencyChanged, side, &block);
}

bool PluginCore::IsHostFlagSet() {
    // Starts at 0, so a missing callback or one that writes nothing reads as false; the status
    // itself is ignored.
    uint8_t answer = 0;
    (void)CallHost(HostOpcode::kHostFlag, Side::UI, &answer);
    return answer != 0;
}

// Only sends the request; no size is stored here. With a minimum of 600 and a maximum of 500, a
// width of 300 goes out as 600, whereas ConstrainEditorLength would give 500.
void PluginCore::RequestEditorResize(int32_t width, int32_t height) {
    const DefinitionValues& values = definition.GetValues();
    // Maximum first, then minimum: the minimum wins when the two cross.
    if (values.maxEditorWidth) width = std::min(width, *values.maxEditorWidth);
    if (values.maxEditorHeight) height = std::min(height, *values.maxEditorHeight);
    if (values.minEditorWidth) width = std::max(width, *values.minEditorWidth);
    if (values.minEditorHeight) height = std::max(height, *values.minEditorHeight);
    std::array<int32_t, 2> block{width, height};
    (void)CallHost(HostOpcode::kResize, Side::UI, block.data());
}

void PluginCore::QueryHostInfo() {
    // Set before the call, so a refusal or a missing callback also counts as having asked.
    hostInfoFetched = true;
    std::array<std::byte, HostInfoAnswerBlock::kSize> block{};
    // On refusal the text and value from an earlier answer stay as they were.
    if (CallHost(HostOpcode::kHostInfo, Side::UI, block.data()) != 0) return;
    const auto length = Load<uint32_t>(block.data(), HostInfoAnswerBlock::kLength);
    const auto* text = static_cast<const char*>(LoadPointer(block.data(), HostInfoAnswerBlock::kText));
    const auto value = Load<float>(block.data(), HostInfoAnswerBlock::kValue);
    // An answer of 0 does not clear a value kept from an earlier query.
    if (value != 0.0f || std::isnan(value)) hostInformationValue = value;
    // Up to `length` bytes, but never past a NUL nor past 64 KiB: a host's length field is not trusted to
    // match its buffer. A null text with a length is no text at all.
    if (text != nullptr) {
        // The bytes are copied here, so the host's buffer need not outlive this call. A length of
        // 0xFFFFFFFF is first cut to 65536, then strnlen stops at an earlier NUL.
        hostInformationText =
            String(std::string(text, strnlen(text, std::min<uint32_t>(length, kMaxHostText))));
    } else if (length == 0) {
        // A null pointer counts as an empty text only when the length is 0 too; with any other
        // length the previous text stays.
        hostInformationText = String("");
    }
}

// Only a kind of exactly 1 sets the flag. The two numbers are passed on whatever the kind, so a
// caller has to look at the flag before using them.
StartAnswer PluginCore::QueryStartAnswer() {
    std::array<std::byte, StartAnswerBlock::kSize> block{};
    if (CallHost(HostOpcode::kStartAnswer, Side::Processing, block.data()) != 0) return {};
    return {Load<int32_t>(block.data(), StartAnswerBlock::kKind) == 1,
            Load<int32_t>(block.data(), StartAnswerBlock::kFirst),
            Load<int32_t>(block.data(), StartAnswerBlock::kSecond)};
}

bool PluginCore::SendGesture(const std::array<std::byte, GestureRecord::kSize>& record) {
    // The wrapper writes its acceptance into the block, so it works on a copy and the caller's
    // record stays unchanged.
    auto block = record;
    // Cleared so that a value already in the record cannot be taken for the wrapper's acceptance.
    Store<uint32_t>(block.data(), GestureRecord::kAccepted, 0);
    const HostAnswer result = CallHost(HostOpcode::kGesture, Side::UI, block.data());
    return result == 0 && Load<uint32_t>(block.data(), GestureRecord::kAccepted) != 0;
}

HostAnswer PluginCore::SendHostSignal() {
    return CallHost(HostOpcode::kSignal, Side::UI, nullptr);
}

HostAnswer PluginCore::SendHostByte(Side side, uint8_t value) {
    return CallHost(HostOpcode::kByte, side, &value);
}

HostAnswer PluginCore::RequestReinstantiation() {
    std::array<std::byte, HostMessageBlock::kBlockSize> block{};
    Store<uint32_t>(block.data(), HostMessageBlock::kIdentifier, kReinstantiateRequest);
    return CallHost(HostOpcode::kMessage, Side::UI, block.data());
}

// Nothing here pairs the two notifications; the caller has to send the end for each begin.
HostAnswer PluginCore::NotifyUICodeBegin() {
    return CallHost(HostOpcode::kUICodeBegin, Side::UI, nullptr);
}
HostAnswer PluginCore::NotifyUICodeEnd() {
    return CallHost(HostOpcode::kUICodeEnd, Side::UI, nullptr);
}

// Applies the lower bound, then the upper: 300 with bounds 600 and 500 rises to 600 and ends at
// 500. Single precision holds whole numbers exactly only up to 2^24, so 16777217 comes back as
// 16777216.
int32_t ConstrainEditorLength(int32_t value, std::optional<int32_t> low,
                              std::optional<int32_t> high) noexcept {
    float size = static_cast<float>(value);
    if (low) size = std::max(size, static_cast<float>(*low));
    if (high) size = std::min(size, static_cast<float>(*high));
    // INT32_MAX rounds up to 2^31 in single precision, which no int32_t holds.
    return size >= 2147483648.0f ? INT32_MAX : static_cast<int32_t>(size);
}

// The sub-command decides which block fields carry meaning; opening and setting the origin read
// the same first and second fields for different purposes.
Status PluginCore::HandleEditorCommand(void* block) {
    using namespace EditorBlock;
    switch (Load<uint32_t>(block, kSub)) {
        case 0:
            return OpenEditor(Load<uint64_t>(block, kParent), Load<int32_t>(block, kFirst),
                              Load<int32_t>(block, kSecond), Load<uint32_t>(block, kOpenValue),
                              Load<uint32_t>(block, kOpenFlag) != 0, Load<uint32_t>(block, kOpenFlag2) != 0)
                       ? Status::Success
                       : Status::NoEditor;
        case 1:
            CloseEditor(true);
            return Status::Success;
        case 2:
            OnEditorCommand2();
            return Status::Success;
        case 3:
            OnEditorCommand3();
            return Status::Success;
        case 4:
            OnEditorCommand4();
            return Status::Success;
        case 5:
            // The status says only that the query was served; the yes or no travels in the block.
            Store<uint32_t>(block, kFlagResult, QueryEditorFlag() ? 1 : 0);
            return Status::Success;
        case 6:
            Store<uint64_t>(block, kWindowHandle, GetEditorWindowHandle());
            return Status::Success;
        case 7:
            Store<uint32_t>(
                block, kMessageResult,
                HandleEditorWindowMessage(Load<uint32_t>(block, kMessage), Load<uint32_t>(block, kParam1),
                                          Load<uint32_t>(block, kParam2))
                    ? 1
                    : 0);
            return Status::Success;
        case 8:
            SetEditorOrigin(Load<int32_t>(block, kFirst), Load<int32_t>(block, kSecond));
            return Status::Success;
        case 9:
            SetEditorSize(Load<int32_t>(block, kWidth), Load<int32_t>(block, kHeight));
            return Status::Success;
        // Rewrites the proposed size in the block and leaves the editor itself alone, so 800 with
        // both bounds at 500 is answered as 500.
        case 10: {
            // Minimum first, then maximum: here the maximum wins when the two cross.
            const DefinitionValues& values = definition.GetValues();
            const auto constrain = ConstrainEditorLength;
            Store<int32_t>(
                block, kWidth,
                constrain(Load<int32_t>(block, kWidth), values.minEditorWidth, values.maxEditorWidth));
            Store<int32_t>(
                block, kHeight,
                constrain(Load<int32_t>(block, kHeight), values.minEditorHeight, values.maxEditorHeight));
            return Status::Success;
        }
        // Answered with fixed values, without asking the derived class.
        case 11:
            Store<uint32_t>(block, kCleared, 0);
            Store<uint32_t>(block, kFlagResult, 1);
            return Status::Success;
        default:
            return Status::Unsupported;
    }
}

// Answers questions about the definition by number, text or bytes. The index is read up front for
// all sub-commands, though only 1, 2 and 3 use it.
Status PluginCore::HandleDefinitionQuery(void* block) {
    using namespace DefinitionBlock;
    const uint32_t index = Load<uint32_t>(block, kIndex);
    // The texts and bytes go into buffers of unstated size: copy exactly what the definition gives.
    auto copyText = [](void* buffer, const String& text) {
        // The extra byte carries the terminator, so a three-byte text writes four bytes and the
        // receiving buffer must have room for them.
        std::memcpy(buffer, text.CStr(), text.Length() + 1);
    };
    switch (Load<uint32_t>(block, kSub)) {
        case 0:
            Store<uint32_t>(block, kFirstNumber, definition.GetQueryNumber());
            return Status::Success;
        case 1:
            Store<uint32_t>(block, kResult, definition.GetIndexedQuery1(index));
            return Status::Success;
        case 2:
            Store<uint32_t>(block, kResult, definition.GetIndexedQuery2(index));
            return Status::Success;
        case 3: {
            void* text = LoadPointer(block, kText);
            void* bytes = LoadPointer(block, kBytes);
            // Both pointers are checked before either copy, so a refusal writes nothing.
            if (text == nullptr || bytes == nullptr) return Status::NoBlock;
            // Held in a local so that the text and bytes stay alive through both copies.
            const DefinitionData data = definition.GetIndexedData(index);
            copyText(text, data.text);
            // An empty container may give a null data pointer, which memcpy must not receive even
            // for zero bytes.
            if (!data.bytes.empty()) std::memcpy(bytes, data.bytes.data(), data.bytes.size());
            return Status::Success;
        }
        case 4:
            Store<uint32_t>(block, kResult, definition.GetSecondQueryNumber());
            return Status::Success;
        case 5: {
            void* text = LoadPointer(block, kText);
            if (text == nullptr) return Status::NoBlock;
            copyText(text, definition.GetQueryText());
            return Status::Success;
        }
        default:
            return Status::Unsupported;
    }
}

}  // namespace Host
