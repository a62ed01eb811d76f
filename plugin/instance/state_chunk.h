#pragma once

// The instance's saved state as the host stores it: a 4-byte little-endian length of the state text,
// then one zlib stream of that text. The text is the typed-value JSON of the state tree:
// "DSP State" (the element records under "DSP Elements"), "Context State", "Major Version" 1,
// "Minor Version" 1, and "PT Default State" only in the host that asks for it. Legacy chunks carry
// "DSP Elements" at the top level and no "Major Version".
//
// Reading is defensive: a chunk shorter than its prefix, a declared length over kMaxStateTextBytes (checked
// before anything is reserved), a stream that is damaged or inflates past its prefix, and text that is no
// state all fail with an error and change nothing. Pure functions; UI thread in practice, any thread safe.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "controller/typed_value.h"
#include "dsp/framework/params/element_param_data.h"
#include "dsp/framework/sets/dsp_set_base.h"
#include "vnbase/util/error.h"

namespace Instance {

/// No state text this product writes comes near this; a larger declared length is a corrupt chunk.
inline constexpr uint32_t kMaxStateTextBytes = 64u << 20;
inline constexpr uint32_t kStateMajorVersion = 1;
inline constexpr uint32_t kStateMinorVersion = 1;

class StateChunkError : public Util::BasicError<StateChunkError> {
public:
    static constexpr const char* kDomain = "StateChunk";
    enum Code : int32_t {
        kTooShort = 1,
        kTooLong,
        kCorruptStream,
        kLongerThanPrefix,
        kShorterThanPrefix,
        kNotAState,
        kNoCompression,
        kWriteFailed
    };

    StateChunkError(Code code, const char* format) : BasicError(code, format) {}
};

/// What BuildStateTree writes.
struct StateTreeParts {
    Util::TypedValueDictionary dspState;      // WriteElementStates of the set
    Util::TypedValueDictionary contextState;  // empty for this product's context
    std::optional<bool> hostDefaultState;     // only in the host that wants "PT Default State"
};

[[nodiscard]] Util::TypedValueDictionary BuildStateTree(StateTreeParts parts);

/// The zlib stream of the text (default level, window 15, memory level 8), or an error.
[[nodiscard]] std::expected<std::vector<std::byte>, StateChunkError> CompressStateText(std::string_view text);
/// Length prefix plus stream. Fails when the text is longer than a chunk may declare or compression fails.
[[nodiscard]] std::expected<std::vector<std::byte>, StateChunkError> EncodeStateChunk(std::string_view text);
/// Copies the chunk into the host's buffer only when `size` is exactly its size; otherwise writes nothing.
[[nodiscard]] bool WriteChunkInto(std::span<const std::byte> chunk, uint32_t size, void* buffer) noexcept;

/// The state text of a chunk.
[[nodiscard]] std::expected<std::string, StateChunkError> DecodeStateChunk(std::span<const std::byte> chunk);

/// How a state text restores.
enum class StateKind {
    kLegacy,          // no "Major Version": "DSP Elements" at the top level
    kVersion1,        // "Major Version" 1: records under "DSP State"
    kUnknownVersion,  // a newer writer's chunk: ignored, reported as restored
};

struct ParsedState {
    StateKind kind = StateKind::kLegacy;
    std::vector<DSP::ElementParamData> records;
    std::optional<Util::TypedValueDictionary> contextState;
    bool hostDefaultState = false;  // "PT Default State" present and true
};

/// Reads a state text; an error when it is no typed-value JSON object.
[[nodiscard]] std::expected<ParsedState, StateChunkError> ParseStateText(std::string_view text);

/// The element records a state holds: under "DSP State" for version-1 states, at the top level for legacy
/// ones, none for an unknown version.
[[nodiscard]] Util::TypedValueDictionary ElementRecordsOf(const Util::TypedValueDictionary& tree);

struct StateComparisonResult {
    bool answered = false;  // false: the chunk could not be compared
    bool equal = false;
};

/// The chunk of the set's current state (GUI-side values), with "PT Default State" when given. A failure
/// (an element whose state cannot be written, no compression) is an error, never a partial chunk.
[[nodiscard]] std::expected<std::vector<std::byte>, StateChunkError> EncodeSetState(
    const DSP::DSPSetBase& set, std::optional<bool> hostDefaultState);

/// What a chunk holds, read whole before anything is applied; an error for any chunk RestoreSetState refuses.
[[nodiscard]] std::expected<ParsedState, StateChunkError> ReadStateChunk(std::span<const std::byte> chunk);
/// Applies the element records of a read chunk to the set (none for an unknown version).
void ApplySetState(const DSP::DSPSetBase& set, const ParsedState& state);

/// Restores the element records of a chunk into the set and answers what the chunk held (its context
/// state for the caller to hand on). Nothing changes on an error; an unknown version changes nothing and
/// is no error.
[[nodiscard]] std::expected<ParsedState, StateChunkError> RestoreSetState(const DSP::DSPSetBase& set,
                                                                          std::span<const std::byte> chunk);

/// Compares a chunk's element records with the set's elements within `tolerance`. A chunk that does not
/// inflate answers {false, true}, one that does not parse {false, false}, as the host expects.
[[nodiscard]] StateComparisonResult CompareStateChunk(const DSP::DSPSetBase& set,
                                                      std::span<const std::byte> chunk, float tolerance);

}  // namespace Instance
