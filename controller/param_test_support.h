#pragma once
// Test support: parameters that count their host gestures, and a recorder of what a signal delivered.

#include <memory>
#include <vector>

#include "controller/param_kinds.h"
#include "vnbase/util/signal.h"
#include "vnbase/util/trackable.h"

namespace Controller::Testing {

/// Collects every value a signal delivers, for as long as it lives.
template <class T>
class SignalRecorder : public Trackable {
public:
    explicit SignalRecorder(Signal<const T&>& signal) {
        signal.Connect(*this, [this](const T& value) { values.push_back(value); });
    }
    std::vector<T> values;
};

/// A memory-backed parameter of kind `Kind` that counts BeginEdit and EndEdit.
template <class Kind, class T>
class CountingParam : public Kind {
public:
    explicit CountingParam(T initial, value_range<T> range)
        : Kind(std::make_unique<ParamMemoryStorage<T>>(initial)) {
        this->SetRange(range);
    }
    int begins = 0;
    int ends = 0;

protected:
    void BeginEdit() override { ++begins; }
    void EndEdit() override { ++ends; }
};

using CountingFloatParam = CountingParam<FloatParam, float>;
using CountingEnumParam = CountingParam<EnumParam, uint32_t>;

}  // namespace Controller::Testing
