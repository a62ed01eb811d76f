#pragma once

// A consumer's subscription to one meter, held for as long as the consumer listens: creating the sentry
// subscribes, releasing its last shared pointer unsubscribes. A meter destroyed first is forgotten through
// its Destroying signal, so a late release never calls into it. UI thread only.

#include <memory>

#include "dsp/framework/meters/meter_result_delegate_base.h"
#include "vnbase/util/trackable.h"

namespace DSP::Meter {

class MeterSubscriberSentry : public Trackable {
    // Only Create builds a sentry, so that each one lives in the shared pointer it hands out.
    struct Key {
        explicit Key() = default;
    };

public:
    /// Subscribes to `meter` (AddSubscriber) until the result is released; a null meter subscribes to
    /// nothing. Throws std::bad_alloc (leaving the meter's count as it was).
    [[nodiscard]] static std::shared_ptr<MeterSubscriberSentry> Create(MeterResultDelegateBase* meter);

    MeterSubscriberSentry(Key, MeterResultDelegateBase* meter) noexcept : meter(meter) {}
    // The slot on the meter's Destroying signal points at this object.
    MeterSubscriberSentry(const MeterSubscriberSentry&) = delete;
    MeterSubscriberSentry& operator=(const MeterSubscriberSentry&) = delete;
    /// RemoveSubscriber on the meter, unless there is none or it is gone.
    ~MeterSubscriberSentry();

    /// The meter subscribed to; null when made for none or once that meter is destroyed.
    [[nodiscard]] MeterResultDelegateBase* GetMeter() const noexcept { return meter; }

private:
    MeterResultDelegateBase* meter;
};

}  // namespace DSP::Meter
