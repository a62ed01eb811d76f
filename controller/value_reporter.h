#pragma once

// The read-only face of an observable value. Being an Object lets connections track it (a connection whose
// receiver is the reporter ends with it); being a DestructorObserver lets holders of plain pointers learn of
// its destruction. UI thread only.

#include "controller/key_value_coding.h"
#include "vnbase/util/destructor_observer.h"
#include "vnbase/util/object.h"
#include "vnbase/util/signal.h"
#include "vnbase/util/string.h"

namespace Controller {

template <class T>
class ValueReporter : public KVCObject, public Object, public DestructorObserver {
public:
    explicit ValueReporter(String name) : Object(std::move(name)) {}
    ~ValueReporter() override = default;

    /// Emitted with the new value whenever the value changes.
    [[nodiscard]] virtual Signal<const T&>& GetChangedSignal() = 0;
    [[nodiscard]] virtual T GetValue() const = 0;
};

}  // namespace Controller
