#pragma once

// Element parameter handles: the copyable values through which the UI side, the controllers, the element
// records and the host mapping reach one parameter of an element by name. A handle shares the parameter
// object; an empty handle reports the empty description and nothing else.
//
// Threads: every operation runs on the UI side. GetValue of the audio side reads the element's audio
// variable without a lock.

#include <cstdint>
#include <map>
#include <memory>
#include <type_traits>
#include <variant>

#include "dsp/framework/params/change_tag.h"
#include "dsp/framework/params/param_description.h"
#include "dsp/framework/params/value_range.h"
#include "vnbase/util/string.h"

namespace DSP {

class Element;

/// The three parameter kinds, numbered as saved state and the host mapping number them.
enum class ParamKind : int { kFloat = 0, kBool = 1, kEnum = 2 };

/// A parameter value with its kind: the alternative's index is the kind (float, bool, enum value).
using ParamValue = std::variant<float, bool, unsigned>;

template <class T>
class ElementParamImplBase {
public:
    virtual ~ElementParamImplBase() = default;
    /// Side 0: the audio variable; any other side: the GUI-side value.
    [[nodiscard]] virtual T GetValue(int side) const = 0;
    virtual void SetValue(int side, const T& value, ChangeTag tag) = 0;
    [[nodiscard]] virtual value_range<T> GetRange() const = 0;
    [[nodiscard]] virtual T GetDefault() const = 0;
    [[nodiscard]] virtual const ParamDescription& GetDisplayInfo() const = 0;
    /// Report the start and the end of a user gesture to the host.
    virtual void BeginEdit() = 0;
    virtual void EndEdit() = 0;
    [[nodiscard]] virtual Element* GetElement() const = 0;
    [[nodiscard]] virtual String GetName() const = 0;
};

class ElementParamEnumImplBase : public ElementParamImplBase<unsigned> {
public:
    /// The name of a value inside the range, or a null String when it has none.
    [[nodiscard]] virtual String GetValueName(unsigned value) const = 0;
};

template <class T>
class ElementParam {
public:
    using Value = T;

    ElementParam() = default;
    explicit ElementParam(std::shared_ptr<ElementParamImplBase<T>> impl) : impl(std::move(impl)) {}
    virtual ~ElementParam() = default;
    ElementParam(const ElementParam&) = default;
    ElementParam& operator=(const ElementParam&) = default;

    /// Null for an empty handle.
    [[nodiscard]] ElementParamImplBase<T>* Get() const noexcept { return impl.get(); }
    [[nodiscard]] ElementParamImplBase<T>* operator->() const noexcept { return impl.get(); }
    [[nodiscard]] explicit operator bool() const noexcept { return impl != nullptr; }
    [[nodiscard]] const ParamDescription& GetDisplayInfo() const {
        return impl ? impl->GetDisplayInfo() : ParamDescription::Empty();
    }

private:
    std::shared_ptr<ElementParamImplBase<T>> impl;
};

class ElementParamEnum : public ElementParam<unsigned> {
public:
    ElementParamEnum() = default;
    /// Both views share the owner of `impl`.
    explicit ElementParamEnum(const std::shared_ptr<ElementParamEnumImplBase>& impl)
        : ElementParam<unsigned>(impl), enumImpl(impl) {}

    /// Null for an empty handle.
    [[nodiscard]] ElementParamEnumImplBase* GetEnum() const noexcept { return enumImpl.get(); }

private:
    std::shared_ptr<ElementParamEnumImplBase> enumImpl;
};

/// A handle of any kind; the alternative's index is the kind.
using ElementParamVariant = std::variant<ElementParam<float>, ElementParam<bool>, ElementParamEnum>;

/// The handle's value on `side`; the zero of its kind for an empty handle.
[[nodiscard]] inline ParamValue ValueOf(const ElementParamVariant& handle, int side) noexcept {
    return std::visit(
        [side](const auto& param) -> ParamValue {
            using T = typename std::decay_t<decltype(param)>::Value;
            return param ? param->GetValue(side) : T{};
        },
        handle);
}
/// Parameters by name, ordered by the bytes of the name.
using ParamMap = std::map<String, ElementParamVariant>;

}  // namespace DSP
