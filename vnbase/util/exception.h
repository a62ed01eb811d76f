// Exceptions of chains of work that cannot go on (a stream that cannot read or write, a malformed table, a
// broken connection). Thrown by value, caught by reference and by class; never on the audio thread, and never
// out of an exported function.
#pragma once

#include <cstdint>
#include <source_location>
#include <utility>

#include "platform/kernel/last_error.h"
#include "vnbase/util/string.h"

namespace Exception {

/// The message, the source file and line of the throw and the thread's last error (errno) at that moment.
class Base {
public:
    explicit Base(String message) : message(std::move(message)) {}
    virtual ~Base() = default;

    /// "Base:\n", "\t" message "\n", then "\t<file> (<line>): Thrown, GetLastError(): <error>\n".
    [[nodiscard]] virtual String GetDescription() const;

    void SetThrowSite(String sourceFile, int32_t line, uint32_t lastError);

    [[nodiscard]] const String& GetMessage() const { return message; }

private:
    String message;
    String sourceFile;
    int32_t line = -1;
    uint32_t lastError = 0xFFFFFFFF;
};

/// The library's throw convention: the last error is read first, so building the exception cannot change it,
/// then the throw site is recorded. sourceFile is the thrower's path without extension
/// ("vnbase/util/bytestream").
template <class E>
[[noreturn]] void Throw(String message, const char* sourceFile,
                        int32_t line = static_cast<int32_t>(std::source_location::current().line())) {
    const auto lastError = static_cast<uint32_t>(Kernel::GetLastError());
    E exception(std::move(message));
    exception.SetThrowSite(String(sourceFile), line, lastError);
    throw exception;
}

}  // namespace Exception

namespace Util::Exception {

/// Thrown by the data streams.
class DataStreamIO : public ::Exception::Base {
public:
    using Base::Base;
    [[nodiscard]] String GetDescription() const override;
};

/// Thrown by the tab-delimited values reader.
class TabDelimitedValuesParse : public ::Exception::Base {
public:
    using Base::Base;
    [[nodiscard]] String GetDescription() const override;
};

}  // namespace Util::Exception
