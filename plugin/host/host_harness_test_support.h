/*
 * Turns typed C++ calls into the entry point's raw calls and hands back what the entry wrote into
 * the blocks. A test gets a core pointer from Create, passes it to the other helpers and finally
 * to Delete; the Harness itself remembers only the entry function. Each helper builds its block on
 * the stack, mostly zeroed, sets the fields its opcode needs and goes through Call. Helpers judge
 * nothing: they return the status, offer it through an optional pointer, or drop it.
 */
#pragma once

// Test support (TESTONLY). Plays the host-format wrapper: plain byte blocks laid out as the wrapper sees
// them, each offset checked here independently of the boundary's own constants, and one call helper per
// opcode family. It speaks through an entry function only, so the same helpers drive the module loaded with
// dlopen and the boundary linked into a test.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace HostTest {

using Entry = int32_t (*)(int32_t, uint32_t, uint64_t, void*, void*);
using Callback = int32_t (*)(int32_t, uint32_t, uint64_t, uint64_t, void*);

// Stated separately from Host::kMagic, so the two have to be changed together.
inline constexpr int32_t kMagic = 1086;

// The four pad bytes after formatCode bring the pointer to 1032, a multiple of 8. The record it
// points to needs room for 9592 bytes.
struct DescribeBlock {
    char hostText[1024];
    int32_t formatCode;
    uint32_t pad;
    void* record;
};
static_assert(offsetof(DescribeBlock, formatCode) == 1024 && offsetof(DescribeBlock, record) == 1032);

struct CreateBlock {
    Callback callback;
    uint64_t reference;
    char wrapperText[2048];
    char hostText[1024];
    int32_t formatCode;
    uint32_t pad;
    // Address of the caller's core pointer, through which the entry hands out the new instance.
    void** result;
    float sampleRate;
    int32_t layout;
    uint32_t factoryFlag;
    uint32_t allocationLogging;
};
static_assert(offsetof(CreateBlock, wrapperText) == 16 && offsetof(CreateBlock, hostText) == 2064);
static_assert(offsetof(CreateBlock, formatCode) == 3088 && offsetof(CreateBlock, result) == 3096);
static_assert(offsetof(CreateBlock, sampleRate) == 3104 && offsetof(CreateBlock, layout) == 3108);
static_assert(offsetof(CreateBlock, allocationLogging) == 3116 && sizeof(CreateBlock) == 3120);

// The four pointers name places the caller owns; the two caller values are held in the block
// itself. No Harness helper fills this block, so a test has to pass it through Call with opcode 2.
struct AllocationLogBlock {
    uint32_t* counter;
    uint32_t* constant;
    uint32_t* entryCount;
    uint64_t* entries;
    uint64_t creationCaller;
    uint64_t editorCaller;
};
static_assert(offsetof(AllocationLogBlock, entries) == 24 &&
              offsetof(AllocationLogBlock, editorCaller) == 40);

// Serves reading and writing alike: value is the answer for opcodes 10 and 14 and the input for 11
// and 15.
struct ValueBlock {
    uint32_t index;
    float value;
};
static_assert(offsetof(ValueBlock, value) == 4);

struct DescribeParamsBlock {
    uint32_t count;
    uint32_t pad;
    void* records;
};
static_assert(offsetof(DescribeParamsBlock, records) == 8);

struct FormatBlock {
    float sampleRate;
    int32_t layout;
};
static_assert(offsetof(FormatBlock, layout) == 4);

// The arrays have a fixed 16 slots, and auxCount and preCount say how many are in use. There is no
// channel count, so the length of the channels array has to be agreed outside the block.
struct ProcessBlock {
    uint32_t frames;
    uint32_t pad;
    float** channels;
    const void* transport;
    uint32_t auxCount;
    uint32_t preCount;
    uint64_t pre[16];
    void* aux[16];
    uint32_t auxValues[16];
    uint32_t firstFlag;
    uint32_t secondFlag;
};
static_assert(offsetof(ProcessBlock, channels) == 8 && offsetof(ProcessBlock, transport) == 16);
static_assert(offsetof(ProcessBlock, auxCount) == 24 && offsetof(ProcessBlock, preCount) == 28);
static_assert(offsetof(ProcessBlock, pre) == 32 && offsetof(ProcessBlock, aux) == 160);
static_assert(offsetof(ProcessBlock, auxValues) == 288 && offsetof(ProcessBlock, firstFlag) == 352);
static_assert(offsetof(ProcessBlock, secondFlag) == 356 && sizeof(ProcessBlock) == 360);

// One block serves all editor commands; sub selects the command and with it the fields that
// matter.
struct EditorBlock {
    uint32_t sub;
    uint32_t pad;
    uint64_t parent;
    int32_t first, second, width, height;
    uint32_t cleared, openValue, openFlag, message, param1, param2, messageResult, flagResult;
    uint64_t windowHandle;
    uint32_t openFlag2;
    uint32_t pad2;
};
static_assert(offsetof(EditorBlock, first) == 16 && offsetof(EditorBlock, width) == 24);
static_assert(offsetof(EditorBlock, cleared) == 32 && offsetof(EditorBlock, message) == 44);
static_assert(offsetof(EditorBlock, messageResult) == 56 && offsetof(EditorBlock, flagResult) == 60);
static_assert(offsetof(EditorBlock, windowHandle) == 64 && offsetof(EditorBlock, openFlag2) == 72);

struct StateBlock {
    uint32_t sub;
    // A single byte, separate from the call's status; the padding after it keeps size at offset 8.
    uint8_t failed;
    uint8_t pad[3];
    uint32_t size;
    uint32_t pad2;
    void* chunk;
    float tolerance;
    uint32_t argument;
    uint32_t equal;
    uint32_t pad3;
};
static_assert(offsetof(StateBlock, failed) == 4 && offsetof(StateBlock, size) == 8);
static_assert(offsetof(StateBlock, chunk) == 16 && offsetof(StateBlock, tolerance) == 24);
static_assert(offsetof(StateBlock, argument) == 28 && offsetof(StateBlock, equal) == 32);

struct DefinitionBlock {
    uint32_t sub;
    uint32_t pad;
    uint32_t firstNumber;
    uint32_t index;
    uint32_t result;
    uint32_t pad2;
    char* text;
    uint8_t* bytes;
};
static_assert(offsetof(DefinitionBlock, firstNumber) == 8 && offsetof(DefinitionBlock, index) == 12);
static_assert(offsetof(DefinitionBlock, result) == 16 && offsetof(DefinitionBlock, text) == 24);
static_assert(offsetof(DefinitionBlock, bytes) == 32);

// The name ends at 12 + 256 = 268, so four pad bytes are needed to put the 64-bit handle at 272.
// The padding after the two one-byte flags likewise fixes the offsets of the fields that follow.
struct ElementQueryBlock {
    uint32_t sub;
    uint32_t count;
    uint32_t index;
    char name[256];
    uint8_t pad[4];
    uint64_t handle;
    uint64_t transformFirst;
    uint64_t transformSecond;
    uint8_t transformFlag;
    uint8_t pad2[3];
    uint32_t visualizerMode;
    uint8_t drawingFlag;
    uint8_t pad3[7];
    void* presentCallback;
    uint64_t presentUser;
};
static_assert(offsetof(ElementQueryBlock, name) == 12 && offsetof(ElementQueryBlock, handle) == 272);
static_assert(offsetof(ElementQueryBlock, transformFlag) == 296 &&
              offsetof(ElementQueryBlock, visualizerMode) == 300);
static_assert(offsetof(ElementQueryBlock, drawingFlag) == 304 &&
              offsetof(ElementQueryBlock, presentCallback) == 312);
static_assert(offsetof(ElementQueryBlock, presentUser) == 320);

struct MessageBlock {
    uint32_t identifier;
    uint32_t size;
    const void* data;
};
static_assert(offsetof(MessageBlock, data) == 8);

/// Host parameter record offsets (4392 bytes) and element record offsets (4396 bytes).
namespace Record {
inline constexpr std::size_t kName = 256, kUnitText = 1280, kValueNames = 2304, kKind = 4352,
                             kIdentifier = 4356;
// These are also the strides of a record array: the minimum of host record 2 lies at 2 × 4392 +
// 4372 = 13156.
inline constexpr std::size_t kHostSize = 4392, kElementSize = 4396;
inline constexpr std::size_t kHostMin = 4372, kHostMax = 4376, kHostDefault = 4380, kHostFlag = 4384,
                             kHostUnit = 4388;
// An element record holds its link index at 4372, where a host record has its minimum, so each
// field from the minimum on sits four bytes later than its host counterpart.
inline constexpr std::size_t kLink1 = 4360, kLink2 = 4364, kLinkIndex = 4372, kElementMin = 4376,
                             kElementMax = 4380, kElementDefault = 4384, kElementFlag = 4388,
                             kElementUnit = 4392;
}  // namespace Record

// Copies the bytes, so the offset need not be aligned for T. T has to be trivially copyable, and
// offset + sizeof(T) must not pass the end of the vector, which is not checked.
template <typename T>
T Read(const std::vector<std::byte>& bytes, std::size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}
// Reads up to the first NUL, which has to lie inside the vector; neither the field's size nor the
// vector's end stops it.
inline std::string ReadText(const std::vector<std::byte>& bytes, std::size_t offset) {
    return std::string(reinterpret_cast<const char*>(bytes.data() + offset));
}

/// One wrapper speaking to one entry function.
class Harness {
public:
    explicit Harness(Entry entry) : entry(entry) {}

    // Every helper passes through here with the right magic, so a test of a wrong magic has to
    // call the entry function itself. The helpers are const and share no block, so several threads
    // may use one Harness; it adds no locking around the entry.
    int32_t Call(uint32_t opcode, uint64_t selector, void* core, void* block) const {
        return entry(kMagic, opcode, selector, core, block);
    }

    // The core stays null unless the entry stored one, so check status before using it.
    struct Created {
        int32_t status;
        void* core;
    };
    Created Create(float rate, int32_t layout, const char* hostText = "", Callback callback = nullptr,
                   uint64_t reference = 0, int32_t formatCode = 0) const {
        CreateBlock block{};
        void* core = nullptr;
        block.callback = callback;
        block.reference = reference;
        // Copies at most 1023 characters into the zeroed array, so a longer host text is cut but
        // still ends in NUL.
        std::strncpy(block.hostText, hostText, sizeof(block.hostText) - 1);
        block.formatCode = formatCode;
        block.result = &core;
        block.sampleRate = rate;
        block.layout = layout;
        // There is no instance yet, hence the null core; the new one arrives through block.result.
        const int32_t status = Call(1, 0, nullptr, &block);
        return {status, core};
    }
    // Calls on this core from other threads have to be finished first, and the pointer must not be
    // used again after a successful delete.
    int32_t Delete(void* core) const { return Call(7, 0, core, nullptr); }

    /// The editor opcode's open (into a parent window, 0: headless), close and idle calls.
    int32_t OpenEditor(void* core, uint64_t parent, int32_t width, int32_t height) const {
        EditorBlock block{};
        block.sub = 0;
        block.parent = parent;
        // An open carries the wanted size in first and second; the block's own width and height
        // fields stay 0.
        block.first = width;
        block.second = height;
        return Call(29, 1, core, &block);
    }
    int32_t CloseEditor(void* core) const {
        EditorBlock block{};
        block.sub = 1;
        return Call(29, 1, core, &block);
    }
    int32_t EditorIdle(void* core) const {
        EditorBlock block{};
        block.sub = 7;
        return Call(29, 1, core, &block);
    }

    // The record is filled with a known byte first, so bytes the entry leaves alone can be told
    // from zeros it wrote. The vector comes back even when the call is refused, so pass status to
    // tell the cases apart.
    std::vector<std::byte> Describe(int32_t formatCode = 0, std::byte fill = std::byte{0xCC},
                                    int32_t* status = nullptr) const {
        std::vector<std::byte> record(9592, fill);
        DescribeBlock block{};
        block.formatCode = formatCode;
        block.record = record.data();
        const int32_t result = Call(0, 0, nullptr, &block);
        if (status != nullptr) *status = result;
        return record;
    }

    // For opcodes whose block is a bare 32-bit number, such as 8 and 12. The status is dropped, so
    // 0 can mean either no parameters or a refused call.
    uint32_t Count(void* core, uint32_t opcode, uint64_t selector = 1) const {
        uint32_t count = 0;
        (void)Call(opcode, selector, core, &count);
        return count;
    }
    // The caller supplies the count, normally from Count with opcode 8 for host or 12 for element
    // parameters. Three host records make a buffer of 3 × 4392 = 13176 bytes.
    std::vector<std::byte> DescribeParams(void* core, bool host, uint32_t count,
                                          int32_t* status = nullptr) const {
        const std::size_t size = host ? Record::kHostSize : Record::kElementSize;
        std::vector<std::byte> records(size * count, std::byte{0});
        DescribeParamsBlock block{count, 0, records.data()};
        const int32_t result = Call(host ? 9 : 13, 1, core, &block);
        if (status != nullptr) *status = result;
        return records;
    }
    // The host flag picks the parameter list and the selector picks the calling side, 0 for
    // processing and 1 for UI; the two are independent.
    int32_t SetValue(void* core, bool host, uint64_t selector, uint32_t index, float value) const {
        ValueBlock block{index, value};
        return Call(host ? 11 : 15, selector, core, &block);
    }
    float GetValue(void* core, bool host, uint64_t selector, uint32_t index,
                   int32_t* status = nullptr) const {
        // If the entry writes nothing, this marker comes back, which a default of 0 could not
        // show.
        ValueBlock block{index, -12345.0f};
        const int32_t result = Call(host ? 10 : 14, selector, core, &block);
        if (status != nullptr) *status = result;
        return block.value;
    }
    int32_t SetFormat(void* core, float rate, int32_t layout, uint64_t selector = 1) const {
        FormatBlock block{rate, layout};
        return Call(17, selector, core, &block);
    }
    // Returns 0 for a refused call as well as for no latency, since the status is dropped.
    uint32_t Latency(void* core, uint64_t selector = 1) const {
        uint32_t latency = 0;
        (void)Call(18, selector, core, &latency);
        return latency;
    }
    // The pointers lead straight into the caller's vectors, so whatever the entry writes lands
    // there. Every channel needs at least offset + frames samples: offset 64 with 128 frames
    // covers samples 64 to 191.
    int32_t Process(void* core, std::vector<std::vector<float>>& channels, uint32_t offset,
                    uint32_t frames) const {
        std::vector<float*> pointers;
        for (auto& channel : channels)
            pointers.push_back(channel.data() + offset);
        // A zeroed transport record of the full 136 bytes; it has to stay alive until the call
        // returns.
        std::array<std::byte, 136> transport{};
        ProcessBlock block{};
        block.frames = frames;
        block.channels = pointers.data();
        block.transport = transport.data();
        return Call(23, 0, core, &block);
    }

    struct StateAnswer {
        int32_t status;
        bool failed;
        uint32_t value;  // size for sub 0, equal flag for sub 4
    };
    // The answer's value is the size field for sub 0 and the equal field for every other sub,
    // though it carries a comparison only for sub 4.
    StateAnswer State(void* core, uint32_t sub, std::vector<std::byte>* chunk, uint32_t size = 0) const {
        StateBlock block{};
        block.sub = sub;
        // Size 0 stands for the chunk's own length: a 200-byte chunk is announced as 200, or as 50
        // when size is 50. A non-empty chunk therefore cannot be announced as empty through this
        // helper.
        block.size = chunk != nullptr && size == 0 ? static_cast<uint32_t>(chunk->size()) : size;
        block.chunk = chunk != nullptr ? chunk->data() : nullptr;
        const int32_t status = Call(32, 1, core, &block);
        return {status, block.failed != 0, sub == 0 ? block.size : block.equal};
    }
    // Asks for the size with sub 0, then has the state written into a buffer of that size with sub
    // 2. An empty result means the write reported failure or the size was 0.
    std::vector<std::byte> WriteState(void* core) const {
        const uint32_t size = State(core, 0, nullptr).value;
        std::vector<std::byte> chunk(size);
        if (State(core, 2, &chunk).failed) chunk.clear();
        return chunk;
    }

private:
    // Not owned: if it comes from a module loaded with dlopen, that module has to stay loaded
    // while the Harness is in use.
    Entry entry;
};

}  // namespace HostTest
