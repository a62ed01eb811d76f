#pragma once

// What a UI client sees of a meter that delivers results of type T: its name and format, and the typed
// results signal beside the base's. UI thread.

#include <cstdint>
#include <vector>

#include "dsp/framework/meters/meter_dsp_holder.h"
#include "dsp/framework/meters/meter_result_delegate_base.h"

namespace DSP::Meter {

template <class T>
class MeterResultProvider : public MeterResultDelegateBase {
public:
    [[nodiscard]] virtual String GetName() const = 0;
    [[nodiscard]] virtual int GetChannelLayout() const = 0;
    [[nodiscard]] virtual float GetSampleRate() const = 0;
    [[nodiscard]] virtual uint32_t GetDecimation() const = 0;

    /// Every batch, in production order, with the holder of the producing element; valid during the emission.
    Signal<MeterDSPHolder*, const std::vector<T*>&> TypedResultsDelivered;
    /// Created for clients; nothing emits it yet.
    Signal<> Changed;
};

}  // namespace DSP::Meter
