// Error values of operations that fail in ordinary use (file access, directory creation, argument parsing).
// They travel in std::expected<T, E> with E the concrete error class; any thread may build and read them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "vnbase/util/string.h"

namespace Util {

/// A domain, a code within it, a message template with "%1", "%2", ... placeholders and its arguments.
class Error {
public:
    virtual ~Error() = default;

    [[nodiscard]] virtual String GetDomain() const = 0;
    [[nodiscard]] virtual int32_t GetCode() const = 0;
    [[nodiscard]] virtual String GetFormat() const = 0;
    /// The arguments in placeholder order; an empty view has a null data pointer. Valid while the error
    /// lives.
    [[nodiscard]] virtual std::span<const String> GetArgs() const = 0;
    /// GetFormat with each argument of GetArgs filled in by String::Arg: the lowest placeholder left takes
    /// the next argument, and surplus arguments are appended. Both are reached virtually, so overriding them
    /// changes the message too.
    [[nodiscard]] virtual String GetMessage() const;

protected:
    Error() = default;
    Error(const Error&) = default;
    Error& operator=(const Error&) = default;
};

/// The fields behind every concrete error; a plain value, copied whole.
class BasicErrorBase : public Error {
public:
    [[nodiscard]] String GetDomain() const override { return domain; }
    [[nodiscard]] int32_t GetCode() const override { return code; }
    [[nodiscard]] String GetFormat() const override { return format; }
    [[nodiscard]] std::span<const String> GetArgs() const override;

    /// Appends the value as decimal text.
    BasicErrorBase& AddArg(uint32_t value);
    BasicErrorBase& AddArg(uint64_t value);

protected:
    BasicErrorBase(String domain, int32_t code, const char* format);

private:
    String domain;
    int32_t code = 0;
    String format;
    std::vector<String> arguments;
};

/// Between the base and a concrete error T, which names its domain as `static constexpr const char* kDomain`.
/// AddArg returns T, so a failure site builds the error and its arguments in one expression.
template <class T>
class BasicError : public BasicErrorBase {
public:
    T& AddArg(uint32_t value) {
        BasicErrorBase::AddArg(value);
        return static_cast<T&>(*this);
    }
    T& AddArg(uint64_t value) {
        BasicErrorBase::AddArg(value);
        return static_cast<T&>(*this);
    }

protected:
    BasicError(int32_t code, const char* format) : BasicErrorBase(String(T::kDomain), code, format) {}
};

/// One error out of a fixed list of error classes that share no base but Error; every query is answered by
/// the error held.
template <class... Errors>
class ErrorVariant : public Error {
public:
    template <class E>
    ErrorVariant(E error) : held(std::move(error)) {}

    [[nodiscard]] String GetDomain() const override {
        return std::visit([](const auto& e) { return e.GetDomain(); }, held);
    }
    [[nodiscard]] int32_t GetCode() const override {
        return std::visit([](const auto& e) { return e.GetCode(); }, held);
    }
    [[nodiscard]] String GetFormat() const override {
        return std::visit([](const auto& e) { return e.GetFormat(); }, held);
    }
    [[nodiscard]] std::span<const String> GetArgs() const override {
        return std::visit([](const auto& e) { return e.GetArgs(); }, held);
    }
    [[nodiscard]] String GetMessage() const override {
        return std::visit([](const auto& e) { return e.GetMessage(); }, held);
    }

    [[nodiscard]] const std::variant<Errors...>& Get() const { return held; }

private:
    std::variant<Errors...> held;
};

}  // namespace Util
