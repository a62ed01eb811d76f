#pragma once

// What a processing transform reads of the plug-in instance that drives it: the instance's current format
// and the element host it hands to its elements. The instance implements it; tests give a small fake.
//
// Threads: the format queries run on the UI thread or while the instance holds both of its sections; the
// element host's own rules apply to it.

#include <cstdint>

#include "dsp/framework/elements/element_host.h"

namespace DSP {

class TransformHost {
public:
    virtual ~TransformHost() = default;

    [[nodiscard]] virtual float GetSampleRate() const = 0;
    /// The channel-layout code of the instance's current format.
    [[nodiscard]] virtual int GetChannelLayout() const = 0;
    [[nodiscard]] virtual uint32_t GetNumChannels() const = 0;
    /// The instance as its elements see it: the maximum block size, the block offset and the pools.
    [[nodiscard]] virtual ElementHost& GetElementHost() = 0;
};

}  // namespace DSP
