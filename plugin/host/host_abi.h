#pragma once

// What crosses the host boundary: the call shapes of the entry point and of the host callback, the status
// codes, and the byte offsets of every argument block. Blocks are plain little-endian records owned by the
// caller with natural alignment; they are read and written only through Load and Store (memcpy), so a block
// need not be aligned for any C++ type.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Host {

inline constexpr int32_t kMagic = 1086;

/// The entry point's opcodes.
enum class Opcode : uint32_t {
    Describe = 0,
    Create = 1,
    AllocationLog = 2,
    HostMuteOn = 3,
    HostMuteOff = 4,
    ProcessingStart = 5,
    ProcessingStop = 6,
    Delete = 7,
    HostParameterCount = 8,
    DescribeHostParameters = 9,
    GetHostParameterValue = 10,
    SetHostParameterValue = 11,
    ElementParameterCount = 12,
    DescribeElementParameters = 13,
    GetElementParameterValue = 14,
    SetElementParameterValue = 15,
    FindHostParameterAtPoint = 16,
    SetFormat = 17,
    GetLatency = 18,
    GetTailLength = 19,
    UpdateLatency = 20,
    SetActiveState = 21,
    Reset = 22,
    Process = 23,
    ProcessingHook = 24,
    QueryTransform = 25,
    SetTransformValue = 26,
    NotifyTransform = 27,
    ExchangeTransformData = 28,
    EditorCommand = 29,
    EditorKey = 30,
    EditorMouse = 31,
    StateChunk = 32,
    TransformCommand = 33,
    DefinitionQuery = 34,
    QueryExtension = 35,
    QueryExtension2 = 36,
    QueryExtension3 = 37,
    ElementQuery = 38,
    SetHostValue = 39,
    CoreSignal = 40,
    HostMessage = 41,
};
inline constexpr uint32_t kLastOpcode = static_cast<uint32_t>(Opcode::HostMessage);

[[nodiscard]] constexpr uint32_t ToInt(Opcode opcode) noexcept {
    return static_cast<uint32_t>(opcode);
}

/// The host-format codes of the host-information block; GetHostFormatName gives their names.
enum class HostFormat : int32_t {
    Standalone = 0,
    DX = 1,
    VST = 2,
    DpmRealTime = 3,
    DpmAudioSuite = 4,
    TDM = 5,
    AaxRealTime = 6,
    AaxAudioSuite = 7,
    AaxTI = 8,
    AU = 9,
    MAS = 10,
    VST3 = 11,
};

[[nodiscard]] constexpr int32_t ToInt(HostFormat format) noexcept {
    return static_cast<int32_t>(format);
}

/// The sample rates an instance is built for (Hz); creation and a format change refuse any other, NaN
/// included, so that no element sizes itself for a rate it cannot run at.
inline constexpr float kMinSampleRate = 8000.0f;
inline constexpr float kMaxSampleRate = 768000.0f;

[[nodiscard]] constexpr bool IsSupportedSampleRate(float rate) noexcept {
    return rate >= kMinSampleRate && rate <= kMaxSampleRate;
}

/// The entry point's shape. The selector is a 64-bit slot of which only the low 32 bits are examined.
using EntryFunction = int32_t (*)(int32_t magic, uint32_t opcode, uint64_t selector, void* core, void* args);
/// The host callback's shape: the wrapper's reference value stands where the core pointer is.
using HostCallbackFunction = int32_t (*)(int32_t magic, uint32_t opcode, uint64_t selector,
                                         uint64_t reference, void* block);

/// Every status the entry point itself answers.
enum class Status : int32_t {
    Success = 0,
    WrongMagic = 1,
    SelectorRefused = 2,
    OpcodeOutOfRange = 3,
    NoInstance = 4,
    NoBlock = 5,      // a null block, or a null buffer or answer pointer inside one
    Unsupported = 6,  // bad sub-command, index, count or size; refused value; failure inside the instance
    NoEditor = 7,
};

[[nodiscard]] constexpr int32_t ToInt(Status status) noexcept {
    return static_cast<int32_t>(status);
}

/// The side a call comes from: the selector of an entry call once its guard passed, and of a host callback.
enum class Side : uint32_t { Processing = 0, UI = 1 };

[[nodiscard]] constexpr uint64_t ToSelector(Side side) noexcept {
    return static_cast<uint64_t>(side);
}

template <typename T>
[[nodiscard]] inline T Load(const void* block, std::size_t offset) noexcept {
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    std::memcpy(&value, static_cast<const std::byte*>(block) + offset, sizeof(T));
    return value;
}

template <typename T>
inline void Store(void* block, std::size_t offset, T value) noexcept {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(static_cast<std::byte*>(block) + offset, &value, sizeof(T));
}

[[nodiscard]] inline void* LoadPointer(const void* block, std::size_t offset) noexcept {
    return Load<void*>(block, offset);
}

// ---- argument blocks (byte offsets) -------------------------------------------------------------------

namespace DescribeBlock {  // opcode 0
inline constexpr std::size_t kHostText = 0, kHostTextSize = 1024, kFormatCode = 1024, kRecord = 1032;
inline constexpr std::size_t kHostInfoSize = 1028;  // text plus format code
}  // namespace DescribeBlock

namespace CreateBlock {  // opcode 1
inline constexpr std::size_t kCallback = 0, kReference = 8, kWrapperText = 16, kWrapperTextSize = 2048;
inline constexpr std::size_t kHostInfo = 2064, kHostInfoTextSize = 1024, kFormatCode = 3088, kResult = 3096;
inline constexpr std::size_t kSampleRate = 3104, kLayout = 3108, kFactoryFlag = 3112,
                             kAllocationLogging = 3116;
inline constexpr std::size_t kSize = 3120;
}  // namespace CreateBlock

namespace AllocationLogBlock {  // opcode 2: six 8-byte fields
inline constexpr std::size_t kCounter = 0, kConstant = 8, kEntryCount = 16, kEntries = 24,
                             kCreationCaller = 32;
inline constexpr std::size_t kEditorCaller = 40, kSize = 48;
inline constexpr uint32_t kConstantValue = 200;
}  // namespace AllocationLogBlock

namespace ValueBlock {  // opcodes 10, 11, 14, 15
inline constexpr std::size_t kIndex = 0, kValue = 4;
}

namespace DescribeParamsBlock {  // opcodes 9 and 13
inline constexpr std::size_t kCount = 0, kRecords = 8;
}

namespace PointBlock {  // opcode 16
inline constexpr std::size_t kX = 0, kY = 4, kIndex = 8, kFound = 12;
}

namespace FormatBlock {  // opcode 17
inline constexpr std::size_t kSampleRate = 0, kLayout = 4;
}

namespace ProcessBlock {  // opcode 23
inline constexpr std::size_t kFrames = 0, kChannels = 8, kTransport = 16, kAuxCount = 24, kPreCount = 28;
inline constexpr std::size_t kPreEntries = 32, kAuxPointers = 160, kAuxValues = 288, kFirstFlag = 352;
inline constexpr std::size_t kSecondFlag = 356, kSize = 360;
inline constexpr std::size_t kTransportSize = 136, kMaxEntries = 16;
}  // namespace ProcessBlock

namespace HookBlock {  // opcode 24
inline constexpr std::size_t kCount = 0, kFirst = 8, kSecond = 16;
}

namespace ExchangeBlock {  // opcode 28: three words and a wide value passed through to the transform
inline constexpr std::size_t kFirstWord = 0, kSecondWord = 4, kThirdWord = 8, kWideValue = 16, kInOut1 = 24,
                             kFlag = 28, kResult = 32;
inline constexpr std::size_t kInOut2 = 36, kSize = 40;
}  // namespace ExchangeBlock

namespace EditorBlock {  // opcode 29
inline constexpr std::size_t kSub = 0, kParent = 8, kFirst = 16, kSecond = 20, kWidth = 24, kHeight = 28;
inline constexpr std::size_t kCleared = 32, kOpenValue = 36, kOpenFlag = 40, kMessage = 44, kParam1 = 48;
inline constexpr std::size_t kParam2 = 52, kMessageResult = 56, kFlagResult = 60, kWindowHandle = 64;
inline constexpr std::size_t kOpenFlag2 = 72, kSize = 80;
}  // namespace EditorBlock

namespace StateBlock {  // opcode 32
inline constexpr std::size_t kSub = 0, kFailed = 4, kSize = 8, kChunk = 16, kTolerance = 24, kArgument = 28;
inline constexpr std::size_t kEqual = 32, kBlockSize = 40;
}  // namespace StateBlock

namespace TransformCommandBlock {  // opcode 33
inline constexpr std::size_t kFailed = 0, kCommand = 4, kValue = 8;
}

namespace DefinitionBlock {  // opcode 34
inline constexpr std::size_t kSub = 0, kFirstNumber = 8, kIndex = 12, kResult = 16, kText = 24, kBytes = 32;
inline constexpr std::size_t kSize = 40;
}  // namespace DefinitionBlock

namespace ElementQueryBlock {  // opcode 38
inline constexpr std::size_t kSub = 0, kCount = 4, kIndex = 8, kName = 12, kNameSize = 256, kHandle = 272;
inline constexpr std::size_t kTransformFirst = 280, kTransformSecond = 288, kTransformFlag = 296;
inline constexpr std::size_t kVisualizerMode = 300, kDrawingFlag = 304, kPresentCallback = 312;
inline constexpr std::size_t kPresentUser = 320, kSize = 328;
}  // namespace ElementQueryBlock

namespace EditorSnapshotBlock {  // opcode 41's data for kEditorSnapshot
/// Scale (float, 1 to 4); the picture's width and height in pixels, which must be the editor's size times the
/// scale; the host's buffer of width × height 0xAARRGGBB words, rows from the top.
inline constexpr std::size_t kScale = 0, kWidth = 4, kHeight = 8, kPixels = 16, kSize = 24;
}  // namespace EditorSnapshotBlock

namespace MessageBlock {  // opcode 41
inline constexpr std::size_t kIdentifier = 0, kSize = 4, kData = 8;
}

namespace DescriptionRecord {  // opcode 0: the product's description, 9592 bytes; texts are NUL-terminated
inline constexpr std::size_t kMakerShortName = 0, kMakerShortNameSize = 64, kMakerFullName = 64,
                             kMakerFullNameSize = 256, kBundleIdentifier = 320, kBundleIdentifierSize = 256;
inline constexpr std::size_t kProductKey = 576, kProductKeySize = 64, kProductName = 640,
                             kProductNameSize = 64, kProductLongName = 704, kProductLongNameSize = 256;
inline constexpr std::size_t kAdditionalText1 = 960, kAdditionalText2 = 1216, kWebAddress = 1472,
                             kShortTextSize = 256;
inline constexpr std::size_t kFlag1728 = 1728, kVersionText = 1732, kVersionTextSize = 64,
                             kVersionNumber = 1796, kBuildNumber = 1800, kNumber1804 = 1804,
                             kNumber1808 = 1808;
inline constexpr std::size_t kFlags1812 = 1812, kNumbers1828 = 1828, kFlags1840 = 1840, kFlags1852 = 1852;
inline constexpr std::size_t kFlag1908 = 1908, kResizableEditor = 1912, kFlag1920 = 1920, kNumber1928 = 1928,
                             kFlag1932 = 1932, kByte1936 = 1936, kEditorWidth = 1940, kEditorHeight = 1944;
inline constexpr std::size_t kText1948 = 1948, kLongTextSize = 1024, kNumber2972 = 2972, kText2976 = 2976,
                             kText2976Size = 64, kRegistryRoot = 3040;
inline constexpr std::size_t kSubtypeCode = 4116, kNumber4120 = 4120, kMakerAliases = 4124,
                             kManufacturerCode = 5148, kProductAliases = 5152, kText6176 = 6176;
inline constexpr std::size_t kSecondSubtypeCode = 8224, kNumber8228 = 8228, kFlag8232 = 8232,
                             kFlag8236 = 8236, kFlag8240 = 8240, kFlags8244 = 8244, kFlags8264 = 8264,
                             kNumbers8276 = 8276, kNumbers8316 = 8316, kFlag8348 = 8348;
inline constexpr std::size_t kText8352 = 8352, kText8352Size = 64, kSecondProductName = 8416,
                             kAudioUnitTypeCode = 8480, kSecondManufacturerCode = 8484,
                             kThirdSubtypeCode = 8488, kThirdProductName = 8492;
inline constexpr std::size_t kThirdManufacturerCode = 8556, kFourthSubtypeCode = 8560, kNumber8564 = 8564,
                             kText8568 = 8568;
inline constexpr std::size_t kSize = 9592;
}  // namespace DescriptionRecord

namespace ParameterRecord {  // opcodes 9 and 13: one record per parameter
// Fields the host and element records share; their numeric tails differ by one word.
inline constexpr std::size_t kName = 256, kNameSize = 1024, kUnitText = 1280, kUnitTextSize = 1024;
inline constexpr std::size_t kValueNames = 2304, kValueNamesSize = 2048, kKind = 4352, kIdentifier = 4356;
inline constexpr std::size_t kLinked = 4360, kLinked2 = 4364, kReserved = 4368;
inline constexpr std::size_t kHostSize = 4392, kElementSize = 4396;
/// The host record's tail starts at 4372; the element record's at 4376, after the index of its host twin.
inline constexpr std::size_t kHostTail = 4372, kElementTail = 4376, kHostTwinIndex = 4372;
/// Within a tail.
inline constexpr std::size_t kMinimum = 0, kMaximum = 4, kDefault = 8, kFlag = 12, kUnitCode = 16;
}  // namespace ParameterRecord

// ---- host-callback blocks -------------------------------------------------------------------------------

namespace HostOpcode {
inline constexpr uint32_t kParameterEdit = 1, kLatencyChanged = 2, kSignal = 3, kUICodeEnd = 4;
inline constexpr uint32_t kUICodeBegin = 5, kHostFlag = 10, kResize = 11, kHostInfo = 13, kGesture = 15;
inline constexpr uint32_t kByte = 17, kStartAnswer = 18, kMessage = 21;
}  // namespace HostOpcode

namespace HostInfoAnswerBlock {  // host-callback 13
inline constexpr std::size_t kLength = 0, kText = 8, kValue = 16, kSize = 24;
}

namespace StartAnswerBlock {  // host-callback 18: 16 bytes, the last 4 stay zero
inline constexpr std::size_t kKind = 0, kFirst = 4, kSecond = 8, kSize = 16;
}

namespace GestureRecord {  // host-callback 15
inline constexpr std::size_t kKind = 0, kRight = 4, kShift = 8, kControl = 12, kAlt = 16, kBit20 = 20;
inline constexpr std::size_t kIndices = 24, kMaxIndices = 32, kCount = 152, kAccepted = 156, kSize = 160;
}  // namespace GestureRecord

namespace HostMessageBlock {  // host-callback 21
inline constexpr std::size_t kIdentifier = 0, kSize = 4, kData = 8, kBlockSize = 16;
}

/// Message identifiers of opcode 41 and host-callback 21.
inline constexpr uint32_t kReinstantiateRequest = 0x800523BBu;
inline constexpr uint32_t kConsoleText = 0x800523BCu;
/// This platform's addition: the picture of an editor opened without a parent (headless), at a display scale.
inline constexpr uint32_t kEditorSnapshot = 0x800523BDu;
inline constexpr uint32_t kIgnoredMessage = 0x8070A002u;

}  // namespace Host
