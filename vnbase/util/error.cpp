#include "vnbase/util/error.h"

namespace Util {

String Error::GetMessage() const {
    String message = GetFormat();
    for (const String& argument : GetArgs())
        message = message.Arg(argument);
    return message;
}

BasicErrorBase::BasicErrorBase(String domain, int32_t code, const char* format)
    : domain(std::move(domain)), code(code), format(format) {}

std::span<const String> BasicErrorBase::GetArgs() const {
    // An empty vector may still own storage; the contract says an empty list has no first argument.
    if (arguments.empty()) return {};
    return arguments;
}

BasicErrorBase& BasicErrorBase::AddArg(uint32_t value) {
    arguments.push_back(String::FromUInt(value));
    return *this;
}

BasicErrorBase& BasicErrorBase::AddArg(uint64_t value) {
    arguments.push_back(String::FromUInt64(value));
    return *this;
}

}  // namespace Util
