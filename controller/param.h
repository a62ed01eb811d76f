#pragma once

// The parameter family every control binds to: Param<T> (a settable value with a storage, value filters and
// edit bracketing), RangeParam<T> (a range and the clamp filter) and DefaultParam<T> (a default).
//
// An edit bracket is what the host sees as one gesture: BeginEdit when it opens, EndEdit when it closes.
// SetValue opens one for its own length unless one is open already; a grab (grab_param.h) holds one open for
// a whole drag. Brackets nest by count, so however SetValue calls and grabs overlap, the host gets one
// BeginEdit and one EndEdit per outermost bracket. UI thread only.

#include <any>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "controller/param_storage.h"
#include "controller/value_range.h"
#include "controller/value_reporter.h"
#include "vnbase/util/string.h"

namespace Controller {

template <class T>
class GrabbedParamHandle;

template <class T>
class Param : public ValueReporter<T> {
public:
    /// Changes the value in place; the result is informational.
    using Filter = std::function<bool(T&)>;

    /// `storage` may be null for a class that keeps no value of its own and overrides LoadValue and
    /// StoreValue. The storage's changes are forwarded as this parameter's changes.
    explicit Param(std::unique_ptr<ParamStorage<T>> storage)
        : ValueReporter<T>("Param"), storage(std::move(storage)) {
        if (this->storage) {
            this->storage->GetChangedSignal().Connect(*this,
                                                      [this](const T& value) { changedSignal.Emit(value); });
        }
    }

    [[nodiscard]] Signal<const T&>& GetChangedSignal() override { return changedSignal; }
    [[nodiscard]] T GetValue() const override { return LoadValue(); }

    /// Where the parameter comes from (an element and its parameter name, for element controllers); empty
    /// here.
    [[nodiscard]] virtual std::any GetDescriptor() const { return {}; }

    /// The one way to write a parameter: inside an edit bracket (its own, unless one is open), every filter
    /// in turn, then StoreValue. The storage decides whether this is a change. A float that is not finite is
    /// refused before anything happens: a NaN from a host, a text or a state never reaches a listener.
    /// Throws std::bad_function_call when a filter slot is empty.
    void SetValue(const T& value) {
        if constexpr (std::is_floating_point_v<T>) {
            if (!std::isfinite(value)) return;
        }
        OpenEdit();
        try {
            T filtered = value;
            for (const Filter& filter : filters)
                (void)filter(filtered);
            StoreValue(filtered);
        } catch (...) {
            CloseEdit();
            throw;
        }
        CloseEdit();
    }

    /// True while an edit bracket is open (a SetValue call or a grab).
    [[nodiscard]] bool IsEditOpen() const noexcept { return editDepth > 0; }

protected:
    virtual void StoreValue(const T& value) {
        if (storage) storage->SetValue(value);
    }
    [[nodiscard]] virtual T LoadValue() const { return storage ? storage->GetValue() : T{}; }
    /// The host hears of a gesture through these; they run once per outermost bracket.
    virtual void BeginEdit() {}
    virtual void EndEdit() {}

    void AddFilter(Filter filter) { filters.push_back(std::move(filter)); }

private:
    friend class GrabbedParamHandle<T>;

    // The count is raised before BeginEdit and lowered after EndEdit, so a write made from inside either
    // finds the bracket open and opens none of its own.
    void OpenEdit() {
        if (++editDepth != 1) return;
        try {
            BeginEdit();
        } catch (...) {
            --editDepth;
            throw;
        }
    }
    void CloseEdit() {
        if (editDepth != 1) {
            --editDepth;
            return;
        }
        try {
            EndEdit();
        } catch (...) {
            --editDepth;
            throw;
        }
        --editDepth;
    }

    Signal<const T&> changedSignal;
    uint32_t editDepth = 0;
    std::unique_ptr<ParamStorage<T>> storage;
    std::vector<Filter> filters;
};

/// Adds a range and clamps every written value to GetRange (asked virtually, so a class that takes its range
/// from another object clamps to that one). The initial range is the empty {1, 0}.
template <class T>
class RangeParam : public Param<T> {
public:
    explicit RangeParam(std::unique_ptr<ParamStorage<T>> storage) : Param<T>(std::move(storage)) {
        this->AddFilter([this](T& value) { return ClampToRange(GetRange(), value); });
    }

    /// Emits the range signal every time, equal range or not; the current value is left as it is.
    virtual void SetRange(const value_range<T>& newRange) {
        range = newRange;
        const value_range<T> emitted = range;
        rangeChangedSignal.Emit(emitted);
    }
    [[nodiscard]] virtual value_range<T> GetRange() const { return range; }

    [[nodiscard]] Signal<const value_range<T>&>& GetRangeChangedSignal() noexcept {
        return rangeChangedSignal;
    }

private:
    Signal<const value_range<T>&> rangeChangedSignal;
    value_range<T> range;
};

// Text has no range.
template <class T>
using DefaultParamBase = std::conditional_t<std::is_same_v<T, String>, Param<T>, RangeParam<T>>;

template <class T>
class DefaultParam : public DefaultParamBase<T> {
public:
    explicit DefaultParam(std::unique_ptr<ParamStorage<T>> storage)
        : DefaultParamBase<T>(std::move(storage)) {}

    /// Emits the default signal every time, equal default or not.
    virtual void SetDefault(const T& value) {
        defaultValue = value;
        const T emitted = value;
        defaultChangedSignal.Emit(emitted);
    }
    /// The zero value (false, 0, a null String) until a default is set.
    [[nodiscard]] virtual T GetDefault() const { return defaultValue.value_or(T{}); }
    /// Writes GetDefault (asked virtually) through SetValue, bracket and clamp included.
    virtual void ResetToDefault() { this->SetValue(GetDefault()); }
    /// A user's edit from the interface (a click, a drag, a typed value): the full write of SetValue, so
    /// it opens its own edit unless one is open and every filter runs before the value is stored.
    void ChangeValue(const T& value)
        requires(!std::is_same_v<T, String>)
    {
        this->SetValue(value);
    }

    [[nodiscard]] Signal<const T&>& GetDefaultChangedSignal() noexcept { return defaultChangedSignal; }

private:
    Signal<const T&> defaultChangedSignal;
    std::optional<T> defaultValue;
};

}  // namespace Controller
