/*
 * Keeps a drag's data as a list of format entries with their mediums and hands it out by format.
 * SetData and Put fill the list, Find is the lookup behind GetData and QueryGetData, and ReadBlock
 * goes through those two to fetch a block. EnumFormats copies the format entries into an
 * enumerator, so a later SetData does not change a walk already begun.
 */
#include "ui/native/dnd/data_object.h"

namespace UI::Native {

// Entries are added to `out` without clearing it, and a short read keeps what it got: with 3
// entries at position 2, a count of 5 appends one, sets `fetched` to 1 and returns kFalse.
ResultCode FormatEnumerator::Next(uint32_t count, std::vector<FormatEntry>& out, uint32_t* fetched) {
    uint32_t copied = 0;
    while (copied < count && position >= 0 && static_cast<size_t>(position) < entries.size()) {
        out.push_back(entries[static_cast<size_t>(position)]);
        ++position;
        ++copied;
    }
    if (fetched != nullptr) *fetched = copied;
    return copied == count ? kOk : kFalse;
}

ResultCode FormatEnumerator::Skip(uint32_t count) {
    // Summed in 64 bits because position plus an unsigned count can exceed int32_t; the result is
    // capped at INT32_MAX.
    const int64_t moved = static_cast<int64_t>(position) + count;
    position = moved > INT32_MAX ? INT32_MAX : static_cast<int32_t>(moved);
    // Landing exactly on the end still succeeds: with 3 entries, Skip(3) from 0 gives kOk and
    // Skip(4) gives kFalse. The position is not pulled back, so Next then copies nothing until
    // Reset.
    return static_cast<size_t>(position) > entries.size() ? kFalse : kOk;
}

ResultCode FormatEnumerator::Clone(std::shared_ptr<FormatEnumerator>* out) const {
    if (out == nullptr) return kInvalidArg;
    *out = std::make_shared<FormatEnumerator>(entries, position);
    return kOk;
}

// Index and target device take no part in the match. The pointer leads into the vector, so it must
// not be held across a SetData that appends.
const DataObject::Entry* DataObject::Find(const FormatEntry& format) const {
    for (const Entry& entry : entries)
        if (entry.format.format == format.format && entry.format.aspect == format.aspect &&
            (entry.format.media & format.media) != 0)
            return &entry;
    return nullptr;
}

ResultCode DataObject::GetData(const FormatEntry& format, Medium& medium) const {
    const Entry* entry = Find(format);
    if (entry == nullptr) return kBadFormat;
    switch (entry->medium.kind) {
        case kMediumMemory:
            if (!entry->medium.block) return kBadFormat;
            medium = {kMediumMemory, std::make_shared<const Block>(*entry->medium.block), nullptr, entry->medium.releaser};
            return kOk;
        case kMediumStream:
        case kMediumStorage: medium = entry->medium; return kOk;
        default: return kBadFormat;
    }
}

ResultCode DataObject::QueryGetData(const FormatEntry& format) const { return Find(format) != nullptr ? kOk : kBadFormat; }

ResultCode DataObject::SetData(const FormatEntry& format, Medium medium, bool release) {
    if (!release) return kNotImplemented;
    // A release object that is this very object would keep it alive forever: drop that reference now.
    if (medium.releaser.get() == static_cast<const void*>(this)) medium.releaser.reset();
    for (Entry& entry : entries)
        if (entry.format.format == format.format && entry.format.aspect == format.aspect &&
            (entry.format.media & format.media) != 0) {
            entry.medium = std::move(medium);
            // The entry now offers just the kind it holds: a request with media 5 whose stream
            // replaces a memory block turns the entry's media from 1 to 4.
            entry.format.media = entry.medium.kind;
            return kOk;
        }
    FormatEntry stored = format;
    stored.media = medium.kind;
    entries.push_back({std::move(stored), std::move(medium)});
    return kOk;
}

ResultCode DataObject::EnumFormats(uint32_t direction, std::shared_ptr<FormatEnumerator>* out) const {
    if (direction != kDirectionGet) return kNotImplemented;
    if (out == nullptr) return kInvalidArg;
    std::vector<FormatEntry> formats;
    for (const Entry& entry : entries) formats.push_back(entry.format);
    *out = std::make_shared<FormatEnumerator>(std::move(formats));
    return kOk;
}

void DataObject::Put(uint32_t format, Block block) {
    (void)SetData(EntryForFormat(format), Medium{kMediumMemory, std::make_shared<const Block>(std::move(block)), nullptr, nullptr}, true);
}

std::optional<Block> ReadBlock(const DataObject& data, uint32_t format, ResultCode* failure) {
    const FormatEntry entry = EntryForFormat(format);
    ResultCode result = data.QueryGetData(entry);
    Medium medium;
    if (result == kOk) result = data.GetData(entry, medium);
    if (result == kOk && (medium.kind != kMediumMemory || !medium.block)) result = kBadFormat;
    // Written on success too, as kOk.
    if (failure != nullptr) *failure = result;
    if (result != kOk) return std::nullopt;
    return *medium.block;
}

}  // namespace UI::Native
