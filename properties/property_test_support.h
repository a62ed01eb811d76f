#pragma once
// Test support: a controllable value reporter, a counter of parameterless emissions, and a serializer with
// two small value types ("Number", an int written in decimal; "Word", a String that refuses blanks).

#include <functional>
#include <optional>
#include <string>

#include "controller/value_reporter.h"
#include "properties/checked_value.h"
#include "properties/property_serializer.h"
#include "vnbase/util/signal.h"
#include "vnbase/util/trackable.h"

namespace Util::Testing {

/// A reporter whose value the test sets; Set emits the change signal.
template <class T>
class TestReporter : public Controller::ValueReporter<T> {
public:
    explicit TestReporter(T initial) : Controller::ValueReporter<T>("ValueReporter"), value(initial) {}

    [[nodiscard]] Signal<const T&>& GetChangedSignal() override { return changed; }
    [[nodiscard]] T GetValue() const override {
        ++reads;
        return value;
    }

    void Set(T newValue) {
        value = newValue;
        changed.Emit(value);
    }
    /// Changes the value without telling anyone.
    void SetQuietly(T newValue) { value = newValue; }

    mutable int reads = 0;

private:
    T value;
    Signal<const T&> changed;
};

/// Counts the emissions of a parameterless signal while it lives.
class EmitCounter : public Trackable {
public:
    explicit EmitCounter(Signal<>& signal) {
        signal.Connect(*this, [this] { ++count; });
    }
    int count = 0;
};

[[nodiscard]] inline checked_value<int> NumberFromText(const String& text) {
    const std::optional<int32_t> read = text.ToInt();
    return read ? checked_value<int>(*read) : checked_value<int>::Invalid();
}

[[nodiscard]] inline checked_value<String> WordFromText(const String& text) {
    if (text.FindChar(' ')) return checked_value<String>::Invalid();
    return text;
}

/// Registers "Number" (int) and "Word" (String).
inline void RegisterTestTypes(PropertySerializer& serializer) {
    (void)serializer.RegisterType<int>(
        "Number", [](const int& value) { return String::FromInt(value); }, &NumberFromText);
    (void)serializer.RegisterType<String>(
        "Word", [](const String& value) { return value; }, &WordFromText);
}

}  // namespace Util::Testing
