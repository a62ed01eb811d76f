/*
 * Turns the state of an element set into a length-prefixed zlib chunk and back. Writing goes from
 * the set's records through a tree and JSON text to the compressed chunk. Reading takes the same
 * stages in reverse, and the set is touched only after the whole chunk has been decoded and
 * parsed. The major version in the tree decides where the records lie and whether they are used.
 * Failures travel as StateChunkError values, and the comparison shares the decoding stage.
 */
#include "plugin/instance/state_chunk.h"

#include <zlib.h>

#include <cstring>
#include <exception>

#include "controller/typed_value_json.h"
#include "dsp/framework/records/element_param_records.h"

namespace Instance {

namespace {

using Util::TypedValue;
using Util::TypedValueDictionary;

constexpr size_t kPrefixBytes = 4;

// Builds the value from single bytes, low byte first, so the result does not depend on the
// machine's byte order: 2C 01 00 00 gives 0x12C, which is 300. The caller must have checked that
// four bytes are there.
uint32_t ReadPrefix(std::span<const std::byte> chunk) {
    uint32_t value = 0;
    for (size_t i = 0; i < kPrefixBytes; ++i)
        value |= static_cast<uint32_t>(chunk[i]) << (8 * i);
    return value;
}

// Null when the key is missing. Callers handle a null from Get in the same way, so they need only
// one test.
const TypedValueDictionary* FindDictionary(const TypedValueDictionary& tree, const char* key) {
    const auto found = tree.find(String(key));
    return found == tree.end() ? nullptr : found->second.Get<TypedValueDictionary>();
}

template <class T>
const T* FindValue(const TypedValueDictionary& tree, const char* key) {
    const auto found = tree.find(String(key));
    return found == tree.end() ? nullptr : found->second.Get<T>();
}

}  // namespace

TypedValueDictionary BuildStateTree(StateTreeParts parts) {
    TypedValueDictionary tree;
    tree.insert_or_assign(String("DSP State"), TypedValue(std::move(parts.dspState)));
    tree.insert_or_assign(String("Context State"), TypedValue(std::move(parts.contextState)));
    // The explicit uint32_t matters because the readers ask for the version with Get<uint32_t>.
    tree.insert_or_assign(String("Major Version"),
                          TypedValue(std::in_place_type<uint32_t>, kStateMajorVersion));
    tree.insert_or_assign(String("Minor Version"),
                          TypedValue(std::in_place_type<uint32_t>, kStateMinorVersion));
    // An unset option leaves the key out, while an option holding false still writes the key with
    // the value false.
    if (parts.hostDefaultState)
        tree.insert_or_assign(String("PT Default State"),
                              TypedValue(std::in_place_type<bool>, *parts.hostDefaultState));
    return tree;
}

// Compresses in a single deflate call, which works because the output buffer is sized for the
// worst case beforehand. The text size must fit zlib's 32-bit counters; EncodeStateChunk ensures
// that through its length limit.
std::expected<std::vector<std::byte>, StateChunkError> CompressStateText(std::string_view text) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::unexpected(
            StateChunkError(StateChunkError::kNoCompression, "The compressor did not start"));
    // deflateBound depends on the stream's settings, so it has to come after deflateInit2. With
    // this much room, Z_FINISH can complete in one call and anything but Z_STREAM_END is a
    // failure.
    std::vector<std::byte> out(deflateBound(&stream, static_cast<uLong>(text.size())));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    const size_t written = stream.total_out;
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        return std::unexpected(
            StateChunkError(StateChunkError::kNoCompression, "The state did not compress"));
    // The bound is usually larger than the stream, so the unused tail is cut off.
    out.resize(written);
    return out;
}

// Applies the same length limit as DecodeStateChunk, so a chunk written here is not refused there
// for its size. The prefix counts the uncompressed text: 300 bytes of text give the prefix 2C 01
// 00 00, however short the stream is.
std::expected<std::vector<std::byte>, StateChunkError> EncodeStateChunk(std::string_view text) {
    if (text.size() > kMaxStateTextBytes)
        return std::unexpected(StateChunkError(StateChunkError::kTooLong, "The state text is too long"));
    auto stream = CompressStateText(text);
    if (!stream) return std::unexpected(stream.error());
    std::vector<std::byte> chunk(kPrefixBytes + stream->size());
    const auto length = static_cast<uint32_t>(text.size());
    for (size_t i = 0; i < kPrefixBytes; ++i)
        chunk[i] = static_cast<std::byte>((length >> (8 * i)) & 0xFFu);
    std::memcpy(chunk.data() + kPrefixBytes, stream->data(), stream->size());
    return chunk;
}

bool WriteChunkInto(std::span<const std::byte> chunk, uint32_t size, void* buffer) noexcept {
    // The copy below takes its length from the chunk, so a smaller buffer would be overrun without
    // this test.
    if (buffer == nullptr || size != chunk.size()) return false;
    std::memcpy(buffer, chunk.data(), chunk.size());
    return true;
}

// Inflates straight into a string of exactly the declared length, then tells apart streams that
// end early, run on or are damaged.
std::expected<std::string, StateChunkError> DecodeStateChunk(std::span<const std::byte> chunk) {
    if (chunk.size() < kPrefixBytes)
        return std::unexpected(StateChunkError(StateChunkError::kTooShort, "The chunk has no length"));
    const uint32_t declared = ReadPrefix(chunk);
    // Checked before reserving: a damaged prefix must not make us reserve gigabytes.
    if (declared > kMaxStateTextBytes)
        return std::unexpected(
            StateChunkError(StateChunkError::kTooLong, "The chunk declares %1 bytes of state")
                .AddArg(declared));
    std::string text(declared, '\0');
    const auto streamBytes = chunk.subspan(kPrefixBytes);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return std::unexpected(
            StateChunkError(StateChunkError::kCorruptStream, "The decompressor did not start"));
    char spare = 0;  // room for one byte past the prefix, to tell "longer than declared" from "damaged"
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(streamBytes.data()));
    stream.avail_in = static_cast<uInt>(streamBytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(text.data());
    stream.avail_out = declared;
    int result = inflate(&stream, Z_FINISH);
    // The text buffer is full but the stream has not ended: either more text follows or the end of
    // the stream is missing. One more byte of room decides it. With 300 bytes of text and a prefix
    // of 299, the second call fills the spare byte and the chunk is too long; if only the checksum
    // is cut off, the spare byte stays unused and the result reports damage.
    if (result != Z_STREAM_END && stream.avail_out == 0 && result != Z_DATA_ERROR) {
        stream.next_out = reinterpret_cast<Bytef*>(&spare);
        stream.avail_out = 1;
        result = inflate(&stream, Z_FINISH);
        if (stream.avail_out == 0) {
            inflateEnd(&stream);
            return std::unexpected(
                StateChunkError(StateChunkError::kLongerThanPrefix, "The state is longer than its %1 bytes")
                    .AddArg(declared));
        }
    }
    // An overrun has already returned, so a successful stream can only match the declared length
    // or fall short of it.
    const size_t produced = stream.total_out;
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        return std::unexpected(
            StateChunkError(StateChunkError::kCorruptStream, "The state stream is damaged"));
    // The prefix states the text's exact length; any other length means a damaged chunk.
    if (produced != declared)
        return std::unexpected(
            StateChunkError(StateChunkError::kShorterThanPrefix, "The state is shorter than its %1 bytes")
                .AddArg(declared));
    return text;
}

// Settles the version first, because it decides whether the other keys may be interpreted at all.
std::expected<ParsedState, StateChunkError> ParseStateText(std::string_view text) {
    auto tree = Util::TypedValueJson::FromJsonText(text.data(), text.size());
    if (!tree || text.empty())
        return std::unexpected(StateChunkError(StateChunkError::kNotAState, "The state text is no state"));
    ParsedState parsed;
    const auto majorEntry = tree->find(String("Major Version"));
    if (majorEntry == tree->end()) {
        parsed.kind = StateKind::kLegacy;
    } else if (const auto* major = majorEntry->second.Get<uint32_t>();
               major && *major == kStateMajorVersion) {
        parsed.kind = StateKind::kVersion1;
    } else {
        // Also reached when the key exists but holds no uint32_t, so such a state does not pass
        // for a legacy one. Records and context state stay empty.
        parsed.kind = StateKind::kUnknownVersion;
        return parsed;
    }
    parsed.records = DSP::ReadElementStates(ElementRecordsOf(*tree));
    // A legacy state keeps the defaults: no context state, and false for the host's flag.
    if (parsed.kind == StateKind::kVersion1) {
        if (const auto* context = FindDictionary(*tree, "Context State")) parsed.contextState = *context;
        const auto* hostDefault = FindValue<bool>(*tree, "PT Default State");
        parsed.hostDefaultState = hostDefault != nullptr && *hostDefault;
    }
    return parsed;
}

// Tests the version itself because CompareStateChunk calls it without going through
// ParseStateText. A version-1 tree without "DSP State" gives an empty dictionary, not an error.
TypedValueDictionary ElementRecordsOf(const TypedValueDictionary& tree) {
    const auto majorEntry = tree.find(String("Major Version"));
    if (majorEntry == tree.end()) return tree;
    const auto* major = majorEntry->second.Get<uint32_t>();
    if (major == nullptr || *major != kStateMajorVersion) return {};
    const auto* dspState = FindDictionary(tree, "DSP State");
    return dspState ? *dspState : TypedValueDictionary{};
}

std::expected<std::vector<std::byte>, StateChunkError> EncodeSetState(const DSP::DSPSetBase& set,
                                                                      std::optional<bool> hostDefaultState) {
    std::string text;
    // Covers both collecting the records and writing the JSON, so a standard exception from either
    // becomes an error value for the caller.
    try {
        text = Util::TypedValueJson::ToJsonText(
            BuildStateTree({DSP::WriteElementStates(set), TypedValueDictionary{}, hostDefaultState}));
    } catch (const std::exception&) {
        return std::unexpected(
            StateChunkError(StateChunkError::kWriteFailed, "An element's state was not written"));
    }
    return EncodeStateChunk(text);
}

std::expected<ParsedState, StateChunkError> ReadStateChunk(std::span<const std::byte> chunk) {
    auto text = DecodeStateChunk(chunk);
    if (!text) return std::unexpected(text.error());
    return ParseStateText(*text);
}

void ApplySetState(const DSP::DSPSetBase& set, const ParsedState& state) {
    if (state.kind != StateKind::kUnknownVersion) DSP::ApplyElementStates(set, state.records);
}

std::expected<ParsedState, StateChunkError> RestoreSetState(const DSP::DSPSetBase& set,
                                                            std::span<const std::byte> chunk) {
    // Decoding and parsing are complete before anything is applied, which is what keeps the set
    // unchanged on an error.
    auto parsed = ReadStateChunk(chunk);
    if (parsed) ApplySetState(set, *parsed);
    return parsed;
}

StateComparisonResult CompareStateChunk(const DSP::DSPSetBase& set, std::span<const std::byte> chunk,
                                        float tolerance) {
    const auto text = DecodeStateChunk(chunk);
    if (!text) return {false, true};
    // Parses the text directly, since the comparison takes the record dictionary and not the
    // ElementParamData list that ParseStateText produces.
    const auto tree = Util::TypedValueJson::FromJsonText(text->data(), text->size());
    if (!tree || text->empty()) return {false, false};
    const DSP::StateComparison comparison =
        DSP::CompareElementStates(set, ElementRecordsOf(*tree), tolerance);
    // When no comparison took place, its equal field is not passed on.
    if (!comparison.compared) return {false, false};
    return {true, comparison.equal};
}

}  // namespace Instance
