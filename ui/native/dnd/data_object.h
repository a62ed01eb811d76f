#pragma once

// A drag's data in process: entries of {format entry, medium}, where a medium is a shared memory block
// (the only kind this layer makes), a stream or a storage object. Readers get a copy of a block, never the
// object's own. The format enumerator walks copies of the entries' format entries. Lifetimes are shared
// pointers; UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "ui/native/dnd/payloads.h"
#include "ui/native/dnd/result_codes.h"

namespace UI::Native {

inline constexpr uint32_t kAspectContent = 1;
inline constexpr uint32_t kMediumMemory = 1;
inline constexpr uint32_t kMediumStream = 4;
inline constexpr uint32_t kMediumStorage = 8;
inline constexpr uint32_t kDirectionGet = 1;

struct FormatEntry {
    uint32_t format = 0;
    std::vector<uint8_t> targetDevice;  ///< empty: none; copied whole with the entry
    uint32_t aspect = kAspectContent;
    int32_t index = -1;
    uint32_t media = kMediumMemory;  ///< medium kinds, as bits
    bool operator==(const FormatEntry&) const = default;
};

/// The format entry every entry the program builds uses: content aspect, index -1, a memory block.
[[nodiscard]] inline FormatEntry EntryForFormat(uint32_t format) { return FormatEntry{format, {}, kAspectContent, -1, kMediumMemory}; }

struct Medium {
    uint32_t kind = kMediumMemory;
    std::shared_ptr<const Block> block;    ///< kMediumMemory
    std::shared_ptr<const void> object;    ///< stream or storage: shared, not copied
    std::shared_ptr<const void> releaser;  ///< the release object, copied along
};

class FormatEnumerator {
public:
    explicit FormatEnumerator(std::vector<FormatEntry> entries, int32_t position = 0)
        : entries(std::move(entries)), position(position) {}
    /// Appends up to `count` entries from the position to `out`; kOk when `count` were copied, else kFalse.
    ResultCode Next(uint32_t count, std::vector<FormatEntry>& out, uint32_t* fetched);
    /// kFalse when the position is now past the end.
    ResultCode Skip(uint32_t count);
    void Reset() { position = 0; }
    /// A new enumerator over the same entries at the same position.
    ResultCode Clone(std::shared_ptr<FormatEnumerator>* out) const;

private:
    std::vector<FormatEntry> entries;
    int32_t position = 0;
};

class DataObject : public std::enable_shared_from_this<DataObject> {
public:
    /// The first entry of that format and aspect whose medium kinds share a bit with the request. A memory
    /// block comes as a copy; streams and storages as the same object. None: kBadFormat.
    ResultCode GetData(const FormatEntry& format, Medium& medium) const;
    ResultCode GetDataHere(const FormatEntry&, Medium&) const { return kBadFormat; }
    ResultCode QueryGetData(const FormatEntry& format) const;
    ResultCode GetCanonicalFormat(const FormatEntry&, FormatEntry& out) const {
        out.targetDevice.clear();
        return kNotImplemented;
    }
    /// `release` false: kNotImplemented (the object never borrows a medium). Replaces the medium of a
    /// matching entry or appends one.
    ResultCode SetData(const FormatEntry& format, Medium medium, bool release);
    /// Only kDirectionGet; a null out: kInvalidArg.
    ResultCode EnumFormats(uint32_t direction, std::shared_ptr<FormatEnumerator>* out) const;
    ResultCode Advise() const { return kAdviseNotSupported; }

    /// Stores a memory block under the format's entry.
    void Put(uint32_t format, Block block);

private:
    struct Entry {
        FormatEntry format;
        Medium medium;
    };
    [[nodiscard]] const Entry* Find(const FormatEntry& format) const;
    std::vector<Entry> entries;
};

/// The block of the format, copied, when the object offers it as a memory block.
[[nodiscard]] std::optional<Block> ReadBlock(const DataObject& data, uint32_t format, ResultCode* failure = nullptr);

}  // namespace UI::Native
