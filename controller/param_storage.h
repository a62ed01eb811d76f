#pragma once

// Where a parameter keeps its value. The storage decides what counts as a change, keeps the value and
// reports changes through its own signal, which the owning parameter forwards. Only the owning parameter
// calls a storage. UI thread only.

#include <utility>

#include "vnbase/util/signal.h"

namespace Controller {

template <class T>
class ParamStorage {
public:
    ParamStorage() = default;
    ParamStorage(const ParamStorage&) = delete;  // the owning parameter is connected to this signal
    ParamStorage& operator=(const ParamStorage&) = delete;
    virtual ~ParamStorage() = default;

    virtual void SetValue(const T& value) = 0;
    [[nodiscard]] virtual T GetValue() const = 0;

    /// Emitted with the stored value after each change.
    [[nodiscard]] Signal<const T&>& GetChangedSignal() noexcept { return changedSignal; }

private:
    Signal<const T&> changedSignal;
};

/// Keeps the value in memory and reports a write only when it differs from the value held. Floats differ
/// when unequal, so a value that is not a number is reported every time.
template <class T>
class ParamMemoryStorage : public ParamStorage<T> {
public:
    explicit ParamMemoryStorage(T initial) : value(std::move(initial)) {}

    void SetValue(const T& newValue) override {
        if (!(newValue != value)) return;
        value = newValue;
        // A copy: a receiver that writes again must not change what the later receivers are given.
        const T stored = value;
        this->GetChangedSignal().Emit(stored);
    }

    [[nodiscard]] T GetValue() const override { return value; }

private:
    T value;
};

}  // namespace Controller
