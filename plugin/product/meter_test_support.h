#pragma once

// A live element with a meter host whose clock the tests set, and the two halves of a host block: the audio
// side (commands drain) and the UI side (returned commands run).

#include <cstdint>
#include <optional>

#include "dsp/framework/elements/element_host_test_support.h"
#include "dsp/framework/elements/element_test_support.h"

namespace DSP {

class MeterTestHost final : public TestElementHost {
public:
    [[nodiscard]] int64_t GetSamplePosition() const override { return samplePosition; }
    [[nodiscard]] std::optional<int64_t> GetTransportSamplePosition() const override { return transport; }

    int64_t samplePosition = 0;
    std::optional<int64_t> transport;
};

struct MeterTestRig {
    explicit MeterTestRig(float sampleRate = 44100.0f) : element(&host, "Harmonizer", sampleRate) {
        host.live = true;
    }

    /// The element's audio side drains its queue (the shuttle's audio step).
    void AudioStep() { element.Process(0, nullptr); }
    /// The UI runs the returned commands (the shuttle's UI step, which delivers).
    void UiStep() { element.Idle(); }
    void Trip() {
        AudioStep();
        UiStep();
    }

    MeterTestHost host;
    TestElement element;
};

}  // namespace DSP
