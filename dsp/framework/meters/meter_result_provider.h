#pragma once

// What a UI client obtains by a meter's name: the typed side of a meter whose results are of type T. A meter
// registers itself with its element (Element::RegisterMeter); the element's meter values then hold the
// provider pointer under the meter's name and its meter objects the meter itself, which is how the meter set
// resolves the key path "meter.<element>.<meter>".
//
// Threads: registration, lookups, subscriptions and the result signal on the UI thread.

#include <any>
#include <cstdint>
#include <vector>

#include "dsp/framework/elements/element.h"
#include "dsp/framework/meters/meter_dsp_holder.h"
#include "dsp/framework/meters/meter_result_delegate_base.h"
#include "vnbase/util/signal.h"
#include "vnbase/util/string.h"

namespace DSP::Meter {

template <class T>
class MeterResultProvider : public MeterResultDelegateBase {
public:
    [[nodiscard]] virtual String GetName() const = 0;
    [[nodiscard]] virtual int GetChannelLayout() const = 0;
    /// Samples per second, whole.
    [[nodiscard]] virtual float GetSampleRate() const = 0;
    /// Results per analysed block.
    [[nodiscard]] virtual uint32_t GetDecimation() const = 0;

    /// Every batch of results with the holder that produced them; valid only during the emission.
    Signal<MeterDSPHolder*, const std::vector<T*>&> Results;
    /// Emitted when the provider stops delivering for good.
    Signal<> Stopped;
    /// Emitted when the provider restarts: its subscribers drop their subscriptions and subscribe afresh.
    Signal<> Reset;
};

/// The provider of that name and result type registered with the element; null when there is none or its
/// results are of another type.
template <class T>
[[nodiscard]] MeterResultProvider<T>* FindMeterProvider(const Element& element, const String& name) {
    const std::map<String, std::any> values = element.GetMeterValues();
    const auto found = values.find(name);
    if (found == values.end()) return nullptr;
    MeterResultProvider<T>* const* provider = std::any_cast<MeterResultProvider<T>*>(&found->second);
    return provider != nullptr ? *provider : nullptr;
}

}  // namespace DSP::Meter

namespace DSP {

template <class T>
void Element::RegisterMeter(Meter::MeterResultProvider<T>& provider) {
    const String name = provider.GetName();
    meterValues[name] = std::any(&provider);
    meterObjects[name] = &provider;
}

}  // namespace DSP
