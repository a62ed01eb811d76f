/*
 * Loads a plugin module and drives one instance of it through a single C entry function. Load
 * resolves that entry; afterwards each request sends an opcode, a side, the instance pointer and,
 * where there is data to pass, a block of bytes. Methods store arguments at fixed offsets in a
 * zero-filled block, then read answers back from it or from memory it points to. Describe needs
 * only a successful Load, while the methods that address the instance also need a successful
 * Create, which sets the shared instance pointer.
 */
#include "tools/host/module_client.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "plugin/host/host_abi.h"

namespace StandaloneHost {

namespace {

constexpr const char* kHostName = "SA";
constexpr int32_t kHostFormat = Host::ToInt(Host::HostFormat::Standalone);
constexpr Host::Side kUISide = Host::Side::UI, kProcessingSide = Host::Side::Processing;

// Handed to the module in the Create block. It ignores its arguments, so whatever the module asks,
// it gets the same 0.
int32_t AnswerNothing(int32_t, uint32_t, uint64_t, uint64_t, void*) {
    return 0;  // the standalone host has no automation, transport or editor to report
}

// Every opcode this host sends answers a status.
Host::Status Send(Host::EntryFunction entry, Host::Opcode opcode, Host::Side side, void* core, void* block) {
    return static_cast<Host::Status>(
        entry(Host::kMagic, Host::ToInt(opcode), Host::ToSelector(side), core, block));
}

// strnlen stops at the first zero byte or at limit, so a field filled to its last byte without a
// terminator still yields exactly limit characters. Callers must keep offset + limit inside bytes.
std::string TextAt(const std::vector<std::byte>& bytes, std::size_t offset, std::size_t limit) {
    const char* text = reinterpret_cast<const char*>(bytes.data() + offset);
    return std::string(text, strnlen(text, limit));
}

}  // namespace

// The instance goes first because Delete runs code inside the library. With RTLD_NODELETE, dlclose
// gives up the handle but leaves the module mapped.
ModuleClient::~ModuleClient() {
    if (core != nullptr) (void)Call(Host::Opcode::Delete, kProcessingSide, nullptr);
    if (library != nullptr) dlclose(library);
}

std::expected<void, LoadError> ModuleClient::Load(const std::string& path) {
    // Never unloaded: an editor starts the GL driver and font libraries inside it, whose process-wide
    // state would be left dangling (and reported as leaked) by an unload before exit.
    library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (library == nullptr) {
        // dlerror may return null, and its text can be overwritten by later dl calls, so it is
        // copied into a string at once.
        const char* message = dlerror();
        loadMessage = message != nullptr ? message : path;
        return std::unexpected(LoadError::Missing);
    }
    entry = reinterpret_cast<Host::EntryFunction>(dlsym(library, "PluginCoreCallback"));
    // The handle stays stored on this path, so the destructor still closes it.
    if (entry == nullptr) {
        loadMessage = path + " does not export PluginCoreCallback";
        return std::unexpected(LoadError::WrongSymbol);
    }
    return {};
}

// The entry is not checked, so Load must have succeeded. The instance pointer is passed as it
// stands, which is null until Create succeeds.
Host::Status ModuleClient::Call(Host::Opcode opcode, Host::Side side, void* block) const {
    return Send(entry, opcode, side, core, block);
}

// Passes a null instance, so it works before Create. If the module refuses, the result has empty
// texts and zero numbers.
Description ModuleClient::Describe() const {
    using namespace Host::DescribeBlock;
    std::vector<std::byte> record(Host::DescriptionRecord::kSize, std::byte{0});
    // The record pointer is the last field stored, and the extra 8 bytes make room for it.
    std::array<std::byte, kRecord + 8> block{};
    // Copies two characters without their terminator; the bytes after them are already zero.
    std::memcpy(block.data() + kHostText, kHostName, std::strlen(kHostName));
    Host::Store<int32_t>(block.data(), kFormatCode, kHostFormat);
    Host::Store<void*>(block.data(), kRecord, record.data());
    Description description;
    if (Send(entry, Host::Opcode::Describe, kProcessingSide, nullptr, block.data()) != Host::Status::Success)
        return description;
    using namespace Host::DescriptionRecord;
    description.maker = TextAt(record, kMakerFullName, kMakerFullNameSize);
    description.product = TextAt(record, kProductName, kProductNameSize);
    description.version = TextAt(record, kVersionText, kVersionTextSize);
    description.versionNumber = Host::Load<uint32_t>(record.data(), kVersionNumber);
    description.buildNumber = Host::Load<uint32_t>(record.data(), kBuildNumber);
    return description;
}

Host::Status ModuleClient::Create(float sampleRate, bool stereo) {
    using namespace Host::CreateBlock;
    std::vector<std::byte> block(kSize, std::byte{0});
    void* created = nullptr;
    Host::Store<Host::HostCallbackFunction>(block.data(), kCallback, &AnswerNothing);
    std::memcpy(block.data() + kHostInfo, kHostName, std::strlen(kHostName));
    Host::Store<int32_t>(block.data(), kFormatCode, kHostFormat);
    // The block carries the address of a local pointer, and the module returns the instance by
    // writing through it. That address is valid only during this call.
    Host::Store<void**>(block.data(), kResult, &created);
    Host::Store<float>(block.data(), kSampleRate, sampleRate);
    Host::Store<int32_t>(block.data(), kLayout, stereo ? 1 : 0);
    const Host::Status status = Send(entry, Host::Opcode::Create, kProcessingSide, nullptr, block.data());
    if (status == Host::Status::Success && created == nullptr) return Host::Status::Unsupported;
    // Set only on success with a real instance, so after a failed first Create the destructor has
    // nothing to delete.
    if (status == Host::Status::Success) core = created;
    return status;
}

// Asks for the count first, then has the module fill that many records in one buffer. A zero count
// and a failure of either call both give an empty list.
std::vector<HostParameter> ModuleClient::Parameters() const {
    uint32_t count = 0;
    if (Call(Host::Opcode::HostParameterCount, kUISide, &count) != Host::Status::Success || count == 0)
        return {};
    using namespace Host::ParameterRecord;
    std::vector<std::byte> records(kHostSize * count, std::byte{0});
    std::array<std::byte, 16> block{};
    Host::Store<uint32_t>(block.data(), Host::DescribeParamsBlock::kCount, count);
    Host::Store<void*>(block.data(), Host::DescribeParamsBlock::kRecords, records.data());
    if (Call(Host::Opcode::DescribeHostParameters, kUISide, block.data()) != Host::Status::Success) return {};
    std::vector<HostParameter> list;
    for (uint32_t i = 0; i < count; ++i) {
        // Records lie back to back: for i = 2 the record starts at 2 * kHostSize.
        const std::size_t base = kHostSize * i;
        HostParameter parameter;
        parameter.index = i;
        parameter.name = TextAt(records, base + kName, kNameSize);
        parameter.unit = TextAt(records, base + kUnitText, kUnitTextSize);
        parameter.kind = Host::Load<int32_t>(records.data(), base + kKind);
        // The range and default sit in a tail part of the record, so their offsets add kHostTail
        // to the record's base.
        parameter.minimum = Host::Load<float>(records.data(), base + kHostTail + kMinimum);
        parameter.maximum = Host::Load<float>(records.data(), base + kHostTail + kMaximum);
        parameter.defaultValue = Host::Load<float>(records.data(), base + kHostTail + kDefault);
        list.push_back(std::move(parameter));
    }
    return list;
}

// Writes the UI side first and stops at the first refusal, so an error from the processing side
// means the UI side has already taken the value.
Host::Status ModuleClient::SetParameter(uint32_t index, float value) const {
    for (const Host::Side side : {kUISide, kProcessingSide}) {
        // Built anew for each side, so nothing the module writes into the first block reaches the
        // second call.
        std::array<std::byte, 8> block{};
        Host::Store<uint32_t>(block.data(), Host::ValueBlock::kIndex, index);
        Host::Store<float>(block.data(), Host::ValueBlock::kValue, value);
        if (const Host::Status status = Call(Host::Opcode::SetHostParameterValue, side, block.data());
            status != Host::Status::Success)
            return status;
    }
    return Host::Status::Success;
}

uint32_t ModuleClient::Latency() const {
    // The status is dropped, so this 0 is the answer when the module writes nothing.
    uint32_t latency = 0;
    (void)Call(Host::Opcode::GetLatency, kUISide, &latency);
    return latency;
}

// Reset comes before ProcessingStart, so processing begins from a reset instance. Both statuses
// are dropped.
void ModuleClient::Start() const {
    (void)Call(Host::Opcode::Reset, kProcessingSide, nullptr);
    (void)Call(Host::Opcode::ProcessingStart, kProcessingSide, nullptr);
}

void ModuleClient::Stop() const {
    (void)Call(Host::Opcode::ProcessingStop, kProcessingSide, nullptr);
}

Host::Status ModuleClient::Process(float* const* channels, uint32_t frames) const {
    using namespace Host::ProcessBlock;
    // Both blocks live on the stack, so this method allocates no heap memory per call.
    std::array<std::byte, kSize> block{};
    std::array<std::byte, kTransportSize> transport{};
    Host::Store<uint32_t>(block.data(), kFrames, frames);
    Host::Store<float* const*>(block.data(), kChannels, channels);
    Host::Store<const void*>(block.data(), kTransport, transport.data());
    return Call(Host::Opcode::Process, kProcessingSide, block.data());
}

bool ModuleClient::RestoreState(const std::vector<std::byte>& chunk) const {
    using namespace Host::StateBlock;
    // The block takes a non-const pointer, so the module gets a copy and the caller's chunk stays
    // untouched.
    std::vector<std::byte> copy = chunk;
    std::array<std::byte, kBlockSize> block{};
    Host::Store<uint32_t>(block.data(), kSub, 3);
    Host::Store<uint32_t>(block.data(), kSize, static_cast<uint32_t>(copy.size()));
    Host::Store<void*>(block.data(), kChunk, copy.data());
    const Host::Status status = Call(Host::Opcode::StateChunk, kUISide, block.data());
    // The failure byte starts at zero, so success needs both a good status and a module that left
    // the byte clear.
    return status == Host::Status::Success && Host::Load<uint8_t>(block.data(), kFailed) == 0;
}

// Works in two calls: sub-command 0 answers the size, then sub-command 2 fills a buffer of that
// size. If the first answers 300, the second gets 300 zeroed bytes to write.
std::vector<std::byte> ModuleClient::SaveState() const {
    using namespace Host::StateBlock;
    std::array<std::byte, kBlockSize> block{};
    Host::Store<uint32_t>(block.data(), kSub, 0);
    if (Call(Host::Opcode::StateChunk, kUISide, block.data()) != Host::Status::Success) return {};
    std::vector<std::byte> chunk(Host::Load<uint32_t>(block.data(), kSize));
    if (chunk.empty()) return {};
    // Clears what the size query left behind, so the second call sees only the fields stored
    // below.
    block = {};
    Host::Store<uint32_t>(block.data(), kSub, 2);
    Host::Store<uint32_t>(block.data(), kSize, static_cast<uint32_t>(chunk.size()));
    Host::Store<void*>(block.data(), kChunk, chunk.data());
    if (Call(Host::Opcode::StateChunk, kUISide, block.data()) != Host::Status::Success ||
        Host::Load<uint8_t>(block.data(), kFailed) != 0)
        return {};
    return chunk;
}

// ---- the editor -----------------------------------------------------------------------------------------

namespace {

using EditorBlockBytes = std::array<std::byte, Host::EditorBlock::kSize>;

// Fields a caller does not store stay zero.
EditorBlockBytes EditorBlockFor(uint32_t sub) {
    EditorBlockBytes block{};
    Host::Store<uint32_t>(block.data(), Host::EditorBlock::kSub, sub);
    return block;
}

}  // namespace

// Width and height are both input and output. If the module leaves them alone, the wanted size
// comes back: 800 by 600 stays 800 by 600, which is why the status can be ignored.
std::pair<int32_t, int32_t> ModuleClient::ConstrainEditorSize(int32_t width, int32_t height) const {
    auto block = EditorBlockFor(10);
    Host::Store<int32_t>(block.data(), Host::EditorBlock::kWidth, width);
    Host::Store<int32_t>(block.data(), Host::EditorBlock::kHeight, height);
    (void)Call(Host::Opcode::EditorCommand, kUISide, block.data());
    return {Host::Load<int32_t>(block.data(), Host::EditorBlock::kWidth),
            Host::Load<int32_t>(block.data(), Host::EditorBlock::kHeight)};
}

Host::Status ModuleClient::OpenEditor(uint64_t parent, int32_t width, int32_t height) const {
    auto block = EditorBlockFor(0);
    Host::Store<uint64_t>(block.data(), Host::EditorBlock::kParent, parent);
    // The opening size goes into kFirst and kSecond, not the kWidth and kHeight fields that
    // sub-command 10 uses.
    Host::Store<int32_t>(block.data(), Host::EditorBlock::kFirst, width);
    Host::Store<int32_t>(block.data(), Host::EditorBlock::kSecond, height);
    return Call(Host::Opcode::EditorCommand, kUISide, block.data());
}

void ModuleClient::CloseEditor() const {
    auto block = EditorBlockFor(1);
    (void)Call(Host::Opcode::EditorCommand, kUISide, block.data());
}

// False covers both a failed call and a pass in which nothing ran.
bool ModuleClient::PumpEditor() const {
    auto block = EditorBlockFor(7);
    Host::Store<uint32_t>(block.data(), Host::EditorBlock::kMessage, 0);
    return Call(Host::Opcode::EditorCommand, kUISide, block.data()) == Host::Status::Success &&
           Host::Load<uint32_t>(block.data(), Host::EditorBlock::kMessageResult) != 0;
}

// The request is nested: the message points to the snapshot block, which points to the caller's
// pixels. The buffer must hold width * height 32-bit words, so 640 by 400 needs 256,000. All three
// must stay alive until the call returns.
Host::Status ModuleClient::EditorSnapshot(float scale, uint32_t width, uint32_t height, uint32_t* pixels) const {
    using namespace Host::EditorSnapshotBlock;
    std::array<std::byte, kSize> snapshot{};
    Host::Store<float>(snapshot.data(), kScale, scale);
    Host::Store<uint32_t>(snapshot.data(), kWidth, width);
    Host::Store<uint32_t>(snapshot.data(), kHeight, height);
    Host::Store<void*>(snapshot.data(), kPixels, pixels);
    std::array<std::byte, 16> message{};
    Host::Store<uint32_t>(message.data(), Host::MessageBlock::kIdentifier, Host::kEditorSnapshot);
    Host::Store<uint32_t>(message.data(), Host::MessageBlock::kSize, static_cast<uint32_t>(snapshot.size()));
    Host::Store<const void*>(message.data(), Host::MessageBlock::kData, snapshot.data());
    return Call(Host::Opcode::HostMessage, kUISide, message.data());
}

}  // namespace StandaloneHost
