#pragma once

// The descriptions of an instance's parameters as the host sees them, by index: one PluginParameterInfo per
// host parameter and per element parameter, the wrapper records they are handed out in (opcodes 9 and 13),
// and the conversion between the host's float values and the parameters' typed values.
//
// The record layouts are ParameterRecord in host_abi.h; an element record's host index is left as supplied
// when unlinked. An element record's name is the element name and the parameter key joined by one blank
// ("Tessaly AMOUNT").

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <variant>

#include "plugin/host/host_abi.h"
#include "vnbase/util/string.h"
#include "vnbase/util/translations.h"

namespace Host {

inline constexpr std::size_t kHostRecordSize = ParameterRecord::kHostSize;
inline constexpr std::size_t kElementRecordSize = ParameterRecord::kElementSize;
inline constexpr int32_t kNoUnit = 25;

enum class ParamKind : int32_t { Float = 0, Bool = 1, Enum = 2 };

struct FloatDetails {
    float defaultValue = 0.0f, minimum = 0.0f, maximum = 1.0f;
};
struct BoolDetails {
    bool defaultValue = false;
};
struct EnumDetails {
    uint32_t defaultIndex = 0, minimum = 0, maximum = 0;
    std::map<uint32_t, String> valueNames;
};

struct PluginParameterInfo {
    String elementName;
    String key;
    String name;
    uint32_t identifier = 0;
    String unitText;
    bool flag = false;
    int32_t unitCode = kNoUnit;
    std::variant<FloatDetails, BoolDetails, EnumDetails> details;

    [[nodiscard]] ParamKind Kind() const noexcept { return static_cast<ParamKind>(details.index()); }
    /// Same element and key: the same parameter.
    [[nodiscard]] bool SameParameter(const PluginParameterInfo& other) const {
        return elementName == other.elementName && key == other.key;
    }
};

/// A typed parameter value: float, bool or enum index.
using ParamValue = std::variant<float, bool, uint32_t>;

/// The host float as the description's typed value: bool true from 0.5 up; enum rounded half away from
/// zero; float and enum clamped to the range. Nothing for a NaN or an infinity.
[[nodiscard]] std::optional<ParamValue> HostValueToParameter(const PluginParameterInfo& info,
                                                             float hostValue);
[[nodiscard]] float ParameterToHostValue(const ParamValue& value);
/// Float: equal unless one is a NaN; bool: same truth; enum: same index.
[[nodiscard]] bool SameValue(const ParamValue& a, const ParamValue& b);

/// The enum value names joined by TAB, or empty when their count does not match the range.
[[nodiscard]] String EnumNameList(const EnumDetails& details, const Util::Translations* translator);

/// Fills one 4392-byte record; translator may be null (no active translation).
void FillHostRecord(const PluginParameterInfo& info, void* record, const Util::Translations* translator);
/// Fills one 4396-byte record, linked to the first host description of the same parameter.
void FillElementRecord(const PluginParameterInfo& info, void* record, const Util::Translations* translator,
                       std::span<const PluginParameterInfo> hostList);

/// Where an instance reads and writes its parameters by index: by side.
class ParameterTarget {
public:
    virtual ~ParameterTarget() = default;
    [[nodiscard]] virtual ParamValue Read(Side side, uint32_t index) = 0;
    virtual void Write(Side side, uint32_t index, const ParamValue& value) = 0;
};

struct ApplyResult {
    Status status = Status::Success;
    bool changed = false;
};

/// Opcodes 10/14 on the value block: 6 for an index past the list, else the value at 4.
[[nodiscard]] Status ReadValueByIndex(std::span<const PluginParameterInfo> list, ParameterTarget& target,
                                      Side side, void* block);
/// Opcodes 11/15: refuses an index past the list and a non-finite value (6); converts, compares and writes
/// with denormals flushed. changed is false when the value was already there.
[[nodiscard]] ApplyResult ApplyValueByIndex(std::span<const PluginParameterInfo> list,
                                            ParameterTarget& target, Side side, const void* block);
/// Opcodes 9/13: 6 when count differs from the list size.
[[nodiscard]] Status DescribeHostList(std::span<const PluginParameterInfo> list, uint32_t count,
                                      void* records, const Util::Translations* translator);
[[nodiscard]] Status DescribeElementList(std::span<const PluginParameterInfo> list,
                                         std::span<const PluginParameterInfo> hostList, uint32_t count,
                                         void* records, const Util::Translations* translator);

}  // namespace Host
