#pragma once

// The base of the meter objects that elements list in their meter-object tables and that the meter set hands
// out by key path. A meter announces each batch of results it delivers and its own end; a consumer tells it
// when it starts and stops wanting results (usually through a MeterSubscriberSentry).
//
// Threads: subscriptions and ResultsDelivered on the UI thread; Destroying wherever the meter is destroyed
// (together with its element).

#include <vector>

#include "controller/key_value_coding.h"
#include "vnbase/util/signal.h"

namespace DSP::Meter {

/// One delivered result; the product's meters define the concrete kinds.
class ResultBase;

class MeterResultDelegateBase : public Controller::KVCObject {
public:
    MeterResultDelegateBase() = default;
    /// A concrete meter emits Destroying first thing in its own destructor, while it is still whole: the
    /// sentries listening to it forget it there, so they never call into a destroyed meter.
    ~MeterResultDelegateBase() override = default;

    /// The consumer starts wanting results. Counted: the meter delivers while the count is above 0.
    virtual void AddSubscriber() = 0;
    /// The consumer stops wanting results; pairs with one earlier AddSubscriber.
    virtual void RemoveSubscriber() = 0;

    /// Every batch of results, on the UI thread; the results are valid only during the emission.
    Signal<const std::vector<ResultBase*>&> ResultsDelivered;
    Signal<> Destroying;
};

}  // namespace DSP::Meter
