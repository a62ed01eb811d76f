#pragma once

// Binding reporters: what keeps a property following a controller after a "$react(" text named it. The
// reporter writes the controller's value into the named property at once and again on every change of the
// controller, until the controller or the reporter is destroyed. It reports an int, the result of its applied
// function; for a property binding that is always 42, so its own signal never fires after construction.
//
// The reporter owns neither the source nor the holder and must not outlive the holder: it lives in that
// holder's property scratch value. Its connections into the source are tracked by the reporter itself, so
// either may be destroyed first. UI thread only, no locks.

#include <any>
#include <memory>
#include <string>
#include <utility>

#include "controller/key_value_coding.h"
#include "controller/value_reporter.h"
#include "properties/property_holder.h"
#include "vnbase/util/object.h"
#include "vnbase/util/signal.h"

namespace Controller {
namespace ValueReporter_detail {

// What every binding reporter shares whatever its source's type: the reported int, its signal and whether the
// source still lives (value_reporter_binding.cpp). Compiled once, not once per property type.
class AppliedFunctionReporterBase : public ValueReporter<int> {
public:
    [[nodiscard]] Signal<const int&>& GetChangedSignal() override { return *changedSignal; }
    [[nodiscard]] int GetValue() const override { return result; }

    /// False once the source is gone; nothing is written after that.
    [[nodiscard]] bool IsActive() const noexcept { return active; }

protected:
    AppliedFunctionReporterBase();
    ~AppliedFunctionReporterBase() override;

    /// Takes the first result, makes the signal (nothing listens before) and follows the source's end.
    void Begin(int first, DestructorObserver& source);
    /// Reports a new result when it differs from the last.
    void Report(int applied);

private:
    int result = 0;
    std::unique_ptr<Signal<const int&>> changedSignal;  // made after the first write, as nothing listens yet
    bool active = false;
};

template <class F, class Source>
class AppliedFunctionValueReporter;

/// A reporter of int values that applies `function` to every value of `source` (type ValueReporter<T>).
template <class F, class T>
class AppliedFunctionValueReporter<F, ValueReporter<T>> : public AppliedFunctionReporterBase {
public:
    /// Writes the source's current value through the function before anything can observe this reporter,
    /// then follows the source.
    AppliedFunctionValueReporter(F function, ValueReporter<T>& source) : function(std::move(function)) {
        Begin(this->function(source.GetValue()), source);
        ValueReporter<T>* const sourcePointer = &source;
        // The carried value is not used: a queued delivery writes what the source holds when it arrives.
        source.GetChangedSignal().Connect(*this, [this, sourcePointer](const T&) {
            if (IsActive()) Report(this->function(sourcePointer->GetValue()));
        });
    }

private:
    F function;
};

}  // namespace ValueReporter_detail

/// The reporter of T values a key-value value names: a KVCObject* that is one (by dynamic cast), else a
/// ValueReporter<T>* held as exactly that type; null otherwise.
template <class T>
[[nodiscard]] ValueReporter<T>* FindValueReporter(const std::any& value) {
    if (KVCObject* object = HeldPointer<KVCObject>(value)) return dynamic_cast<ValueReporter<T>*>(object);
    return HeldPointer<ValueReporter<T>>(value);
}

}  // namespace Controller

namespace Util {

/// The applied function of a property binding: writes each value with SetProperty<T> (ignoring whether the
/// write succeeded) and reports 42. For a ClassList that is SetClassList, so the new classes apply.
struct PropertyWriter {
    static constexpr int kResult = 42;

    PropertyHolder* holder = nullptr;
    std::string propertyName;

    template <class T>
    int operator()(const T& value) const {
        (void)holder->SetProperty<T>(String(propertyName), value);
        return kResult;
    }
};

/// True when the value names a ValueReporter<T>.
template <class T>
[[nodiscard]] bool CanBindValueReporter(const std::any& value) {
    return Controller::FindValueReporter<T>(value) != nullptr;
}

/// A binding reporter that keeps the holder's property following the reporter the value names; null when
/// the value names none.
template <class T>
[[nodiscard]] std::unique_ptr<Object> MakeValueReporterBinding(const std::any& value, PropertyHolder& holder,
                                                               const std::string& propertyName) {
    Controller::ValueReporter<T>* source = Controller::FindValueReporter<T>(value);
    if (source == nullptr) return nullptr;
    using Reporter =
        Controller::ValueReporter_detail::AppliedFunctionValueReporter<PropertyWriter,
                                                                       Controller::ValueReporter<T>>;
    return std::make_unique<Reporter>(PropertyWriter{&holder, propertyName}, *source);
}

}  // namespace Util
