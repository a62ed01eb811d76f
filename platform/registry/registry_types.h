#pragma once
// Vocabulary of the registry stand-in: hives, value types with the Windows numeric codes, stored values and
// the error every operation may return.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace Platform::Registry {

/// The two trees a settings store reads: the user's own (read-write) and the machine-wide one (read-only).
enum class Hive { CurrentUser, LocalMachine };

/// Registry value types, numbered as Windows numbers them so that stored data keeps its meaning. Other codes
/// may be stored too; the store keeps whatever code it is given.
enum class ValueType : uint32_t {
    None = 0,
    Sz = 1,
    ExpandSz = 2,
    Binary = 3,
    Dword = 4,
    DwordBigEndian = 5,
    Link = 6,
    MultiSz = 7,
    Qword = 11,
};

/// A stored value: its type and its bytes exactly as written.
struct Value {
    ValueType type = ValueType::None;
    std::vector<uint8_t> data;

    friend bool operator==(const Value&, const Value&) = default;
};

enum class ErrorCode {
    NotFound,         // the key or value does not exist (a missing database is an empty hive)
    AccessDenied,     // a write through a read-only key, or to the machine hive
    InvalidArgument,  // a key path the store cannot address, or a value too large for it
    HasSubKeys,       // a single-key delete of a key that still has sub-keys
    StoreFailure,     // the database cannot be opened, is corrupt, or the write could not be committed
};

struct Error {
    ErrorCode code;
    std::string message;
};

template <class T>
using Result = std::expected<T, Error>;

}  // namespace Platform::Registry
