#pragma once

// A meter object for tests: counts its subscriptions in a record the test keeps, so the counts can be read
// after the meter is gone, and announces its end as every concrete meter must.

#include "dsp/framework/meters/meter_result_delegate_base.h"

namespace DSP::Meter {

class TestMeter final : public MeterResultDelegateBase {
public:
    struct Calls {
        int adds = 0;
        int removes = 0;
        [[nodiscard]] int Subscribers() const noexcept { return adds - removes; }
    };

    explicit TestMeter(Calls& calls) : calls(calls) {}
    ~TestMeter() override { Destroying.Emit(); }

    void AddSubscriber() override { ++calls.adds; }
    void RemoveSubscriber() override { ++calls.removes; }

private:
    Calls& calls;
};

}  // namespace DSP::Meter
