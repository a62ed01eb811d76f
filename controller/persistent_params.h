#pragma once

// Parameters that keep the editor's bindings alive while an element is rebuilt. A persistent parameter
// forwards reads, writes, gestures, range, default and change reports to a source, the current element's
// controller; when the element goes away it falls back to a memory parameter holding the last value, and it
// follows the next controller it is attached to. A value written while detached lives only in the fallback
// and is not carried into the next element (restoring values across a rebuild is the state's job). UI thread
// only.

#include <memory>
#include <type_traits>
#include <utility>

#include "controller/grab_param.h"
#include "controller/param_kinds.h"
#include "vnbase/util/signal.h"

namespace Controller {

template <class Kind>
class PersistentParam : public Kind {
public:
    using Value = std::remove_cvref_t<decltype(std::declval<const Kind&>().GetValue())>;

    /// Takes the starting range and default (their signals fire), then follows `source`, or a fallback when
    /// it is null.
    PersistentParam(Kind* source, value_range<Value> startRange, Value startDefault) {
        this->SetRange(startRange);
        this->SetDefault(startDefault);
        Attach(source);
    }

    /// Follows `newSource`; null moves onto the fallback. Reports a value that differs from the one shown
    /// before; a float or enum also takes a range that differs.
    void Attach(Kind* newSource);

    [[nodiscard]] std::any GetDescriptor() const override { return source->GetDescriptor(); }
    /// A bool's own range; the source's for the others.
    [[nodiscard]] value_range<Value> GetRange() const override {
        if constexpr (std::is_same_v<Kind, BoolParam>) {
            return Kind::GetRange();
        } else {
            return source->GetRange();
        }
    }
    [[nodiscard]] Value GetDefault() const override { return source->GetDefault(); }

protected:
    // The grab holds the source's bracket open, so the write below opens none of its own: one gesture on
    // the controller per write here, or per grab of this parameter.
    void StoreValue(const Value& value) override { source->SetValue(value); }
    [[nodiscard]] Value LoadValue() const override { return source->GetValue(); }
    void BeginEdit() override { grab = GrabParam<Value>(*source); }
    void EndEdit() override { grab.reset(); }

    [[nodiscard]] Kind& Source() const { return *source; }

private:
    void AttachFallback();
    void MakeFallback();
    void ConnectSource();

    std::unique_ptr<Kind> fallback;
    Kind* source = nullptr;  // a controller of the current element, or the fallback; never null once built
    std::shared_ptr<GrabbedParamHandle<Value>> grab;
    ScopedConnection changeConnection;
    ScopedConnection rangeConnection;
    ScopedConnection destructionConnection;
};

class PersistentBoolParam : public PersistentParam<BoolParam> {
public:
    using PersistentParam<BoolParam>::PersistentParam;
};

class PersistentFloatParam : public PersistentParam<FloatParam> {
public:
    using PersistentParam<FloatParam>::PersistentParam;

    [[nodiscard]] String GetUnitText() const override { return Source().GetUnitText(); }
    [[nodiscard]] bool GetHostFlag() const override { return Source().GetHostFlag(); }
};

class PersistentEnumParam : public PersistentParam<EnumParam> {
public:
    using PersistentParam<EnumParam>::PersistentParam;

    [[nodiscard]] String GetValueName(uint32_t value) const override { return Source().GetValueName(value); }
};

extern template class PersistentParam<BoolParam>;
extern template class PersistentParam<FloatParam>;
extern template class PersistentParam<EnumParam>;

}  // namespace Controller
