/*
 * Translates between an instance's typed parameters and the flat records and float values the host
 * works with. The describe functions check the host's count and then fill an array of records,
 * host and element records sharing one filler for their common fields. The read and apply
 * functions take an index from the value block, check it against the description list and go
 * through the ParameterTarget, so list and target must use the same index order. Nothing is kept
 * between calls.
 */
#include "plugin/host/parameter_records.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/kernel/denormals.h"
#include "plugin/host/describe_plugin.h"
#include "plugin/host/host_abi.h"

namespace Host {

namespace {

using namespace ParameterRecord;

String Translated(const String& text, const Util::Translations* translator) {
    return translator != nullptr ? translator->Translate(text) : text;
}

/// tail: where the record's numeric tail starts (kHostTail or kElementTail).
void FillCommon(const PluginParameterInfo& info, std::byte* record, const String& displayName,
                const Util::Translations* translator, std::size_t tail) {
    CopyTextField(record + kName, kNameSize, Translated(displayName, translator));
    CopyTextField(record + kUnitText, kUnitTextSize, info.unitText);
    const EnumDetails* enumDetails = std::get_if<EnumDetails>(&info.details);
    // The field is written for the other kinds too, as an empty text.
    CopyTextField(record + kValueNames, kValueNamesSize,
                  enumDetails != nullptr ? EnumNameList(*enumDetails, translator) : String(""));
    Store<int32_t>(record, kKind, static_cast<int32_t>(info.Kind()));
    Store<uint32_t>(record, kIdentifier, info.identifier);
    // These starting values already are the bool range, so the bool branch sets only the default.
    float minimum = 0.0f, maximum = 1.0f, defaultValue = 0.0f;
    if (const auto* f = std::get_if<FloatDetails>(&info.details)) {
        minimum = f->minimum;
        maximum = f->maximum;
        defaultValue = f->defaultValue;
    } else if (const auto* b = std::get_if<BoolDetails>(&info.details)) {
        defaultValue = b->defaultValue ? 1.0f : 0.0f;
    } else if (enumDetails != nullptr) {
        minimum = static_cast<float>(enumDetails->minimum);
        maximum = static_cast<float>(enumDetails->maximum);
        defaultValue = static_cast<float>(enumDetails->defaultIndex);
    }
    // The numeric fields have the same offsets in both record types, counted from a different tail
    // start.
    Store<float>(record, tail + kMinimum, minimum);
    Store<float>(record, tail + kMaximum, maximum);
    Store<float>(record, tail + kDefault, defaultValue);
    Store<uint32_t>(record, tail + kFlag, info.flag ? 1 : 0);
    // Codes outside 0 to 24 are reported as 25, so -1 and 30 both read as no unit.
    Store<int32_t>(record, tail + kUnitCode,
                   info.unitCode >= 0 && info.unitCode < kNoUnit ? info.unitCode : kNoUnit);
}

}  // namespace

std::optional<ParamValue> HostValueToParameter(const PluginParameterInfo& info, float hostValue) {
    // This must come first: a NaN would pass through the clamp, and converting it to an integer is
    // undefined.
    if (!std::isfinite(hostValue)) return std::nullopt;
    // std::clamp needs its bounds in order, so a description with minimum 10 and maximum 0 is
    // treated as the range 0 to 10.
    if (const auto* f = std::get_if<FloatDetails>(&info.details))
        return ParamValue(
            std::clamp(hostValue, std::min(f->minimum, f->maximum), std::max(f->minimum, f->maximum)));
    if (std::holds_alternative<BoolDetails>(info.details)) return ParamValue(hostValue >= 0.5f);
    const auto& e = std::get<EnumDetails>(info.details);
    // Round half away from zero, then keep the index inside the range (a negative index is never passed on).
    const double rounded = std::trunc(hostValue >= 0.0f ? hostValue + 0.5 : hostValue - 0.5);
    // For a range of 0 to 3, 2.5 becomes 3 and -0.7 rounds to -1 and is raised to 0. If maximum
    // lies below minimum, both bounds are minimum, which keeps the clamp valid.
    const double low = e.minimum, high = std::max(e.minimum, e.maximum);
    return ParamValue(static_cast<uint32_t>(std::clamp(rounded, low, high)));
}

float ParameterToHostValue(const ParamValue& value) {
    if (const auto* f = std::get_if<float>(&value)) return *f;
    if (const auto* b = std::get_if<bool>(&value)) return *b ? 1.0f : 0.0f;
    return static_cast<float>(std::get<uint32_t>(value));
}

bool SameValue(const ParamValue& a, const ParamValue& b) {
    // Values of different types are never the same, and the std::get below relies on both sides
    // holding the same one.
    if (a.index() != b.index()) return false;
    if (const auto* f = std::get_if<float>(&a)) return *f == std::get<float>(b);  // NaN is never equal
    return a == b;
}

String EnumNameList(const EnumDetails& details, const Util::Translations* translator) {
    // Minimum 1 and maximum 3 expect 3 names. A reversed range is caught first because the
    // unsigned subtraction would wrap round.
    const std::size_t expected = details.maximum < details.minimum
                                     ? 0
                                     : static_cast<std::size_t>(details.maximum - details.minimum) + 1;
    // The host gets names by position alone, so a list with gaps would put names on the wrong
    // values; no names are given instead.
    if (details.valueNames.size() != expected) return String("");
    // An empty name keeps its TAB, so that every later name stays at its value's position.
    std::string joined;
    bool first = true;
    // The map iterates in ascending key order, which puts the names in value order.
    for (const auto& [value, name] : details.valueNames) {
        if (!first) joined += '\t';
        joined += Translated(name, translator).Utf8();
        first = false;
    }
    return String(std::move(joined));
}

void FillHostRecord(const PluginParameterInfo& info, void* record, const Util::Translations* translator) {
    auto* r = static_cast<std::byte*>(record);
    FillCommon(info, r, info.name, translator, kHostTail);
    // A host record is marked as linked in both fields without a search, unlike an element record.
    Store<uint32_t>(r, kLinked, 1);
    Store<uint32_t>(r, kLinked2, 1);
    Store<uint32_t>(r, kReserved, 0);
}

void FillElementRecord(const PluginParameterInfo& info, void* record, const Util::Translations* translator,
                       std::span<const PluginParameterInfo> hostList) {
    auto* r = static_cast<std::byte*>(record);
    const String displayName = String("%1 %2").Arg(info.elementName).Arg(info.key);
    FillCommon(info, r, displayName, translator, kElementTail);
    // The first match wins, and its position in hostList is the index stored below, so hostList
    // must be in the order the host knows.
    const auto twin = std::find_if(hostList.begin(), hostList.end(),
                                   [&](const PluginParameterInfo& host) { return host.SameParameter(info); });
    const bool linked = twin != hostList.end();
    Store<uint32_t>(r, kLinked, linked ? 1 : 0);
    Store<uint32_t>(r, kLinked2, linked ? 1 : 0);
    Store<uint32_t>(r, kReserved, 0);
    if (linked) Store<uint32_t>(r, kHostTwinIndex, static_cast<uint32_t>(twin - hostList.begin()));
}

Status ReadValueByIndex(std::span<const PluginParameterInfo> list, ParameterTarget& target, Side side,
                        void* block) {
    const auto index = Load<uint32_t>(block, ValueBlock::kIndex);
    // The check comes before the target is touched, so Read is never called with an index beyond
    // the list.
    if (index >= list.size()) return Status::Unsupported;
    Store<float>(block, ValueBlock::kValue, ParameterToHostValue(target.Read(side, index)));
    return Status::Success;
}

ApplyResult ApplyValueByIndex(std::span<const PluginParameterInfo> list, ParameterTarget& target, Side side,
                              const void* block) {
    const auto index = Load<uint32_t>(block, ValueBlock::kIndex);
    if (index >= list.size()) return {Status::Unsupported, false};
    // Stays in force until the function returns, so it covers the conversion, the comparison and
    // the target's Write.
    const Kernel::ScopedDenormalsOff denormalsOff;
    const auto value = HostValueToParameter(list[index], Load<float>(block, ValueBlock::kValue));
    if (!value) return {Status::Unsupported, false};
    // The comparison uses the converted value: with a range of 0 to 1 and 1 already set, a host
    // value of 1.5 is clamped to 1 and writes nothing. A stored NaN equals nothing and is
    // therefore replaced.
    if (SameValue(target.Read(side, index), *value)) return {Status::Success, false};
    target.Write(side, index, *value);
    return {Status::Success, true};
}

Status DescribeHostList(std::span<const PluginParameterInfo> list, uint32_t count, void* records,
                        const Util::Translations* translator) {
    // The host's count must match exactly, since the loop writes list.size() records into its
    // buffer. A mismatch leaves the buffer untouched.
    if (count != list.size()) return Status::Unsupported;
    for (std::size_t i = 0; i < list.size(); ++i)
        FillHostRecord(list[i], static_cast<std::byte*>(records) + i * kHostRecordSize, translator);
    return Status::Success;
}

Status DescribeElementList(std::span<const PluginParameterInfo> list,
                           std::span<const PluginParameterInfo> hostList, uint32_t count, void* records,
                           const Util::Translations* translator) {
    // The count refers to the element list; hostList serves only to find twins and may have
    // another length. Records lie 4396 bytes apart here, so the third starts at 8792.
    if (count != list.size()) return Status::Unsupported;
    for (std::size_t i = 0; i < list.size(); ++i)
        FillElementRecord(list[i], static_cast<std::byte*>(records) + i * kElementRecordSize, translator,
                          hostList);
    return Status::Success;
}

}  // namespace Host
