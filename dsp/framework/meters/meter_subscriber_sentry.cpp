#include "dsp/framework/meters/meter_subscriber_sentry.h"

namespace DSP::Meter {

std::shared_ptr<MeterSubscriberSentry> MeterSubscriberSentry::Create(MeterResultDelegateBase* meter) {
    auto sentry = std::make_shared<MeterSubscriberSentry>(Key{}, meter);
    if (meter != nullptr) {
        // From here on the sentry's destructor balances the subscription, also when Connect throws.
        meter->AddSubscriber();
        MeterSubscriberSentry* self = sentry.get();
        // Tracked by the sentry, so the connection ends with it and needs no handle.
        (void)meter->Destroying.Connect(*sentry, [self] { self->meter = nullptr; });
    }
    return sentry;
}

MeterSubscriberSentry::~MeterSubscriberSentry() {
    if (meter != nullptr) meter->RemoveSubscriber();
}

}  // namespace DSP::Meter
