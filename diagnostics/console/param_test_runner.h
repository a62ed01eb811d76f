#pragma once

// The console's parameter tests ("scramble", "default", "comptodefault", "comptoseed", "snapshot"): their
// argument words and the argument error. The runner itself is a member of the console manager.

#include <cstdint>
#include <expected>

#include "vnbase/util/error.h"
#include "vnbase/util/string.h"

namespace ConsoleCommand {

enum class ParamTestMode : int { Scramble = 0, Default = 1, CompToDefault = 2, CompToSeed = 3, Snapshot = 4 };
enum class ParamTestFilter : int { Session = 0, Config = 1, All = 2 };

struct ParamTestArgs {
    ParamTestMode mode = ParamTestMode::Snapshot;
    ParamTestFilter filter = ParamTestFilter::Session;
    bool set = false;
    bool nondefault = false;
    uint32_t repetitions = 1;  // not bounded: a large count runs that many times
    uint32_t seed = 0;
    bool seedGiven = false;
};

class ParseCommandParamArgsError : public Util::BasicError<ParseCommandParamArgsError> {
public:
    static constexpr const char* kDomain = "ConsoleCommand::ParseCommandParamArgsError";
    ParseCommandParamArgsError(const char* message, int32_t code) : BasicError(code, message) {}
};

/// The mode the line's start names, ignoring ASCII case; Snapshot for any other start.
[[nodiscard]] ParamTestMode ParseParamTestMode(const String& line);
/// The words after the command: code 1 for comptoseed without a seed, code 2 for repetitions with a seed.
[[nodiscard]] std::expected<ParamTestArgs, Util::ErrorVariant<ParseCommandParamArgsError>> ParseParamTestArgs(
    const String& line);

}  // namespace ConsoleCommand
