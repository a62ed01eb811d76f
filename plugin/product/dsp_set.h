#pragma once

// The product's DSP set: one element, the doubling element "Tessaly", replaced by a new one on every
// Rebuild. The values of its parameters carry over to the new element, and the editor's controls stay bound
// through the framework's persistent parameters.
//
// Threads: Rebuild (and Initialize) on the thread that sets the format, holding both the processing and the
// UI section, or at construction; the element pointer is read on the processing thread between rebuilds.

#include <cstdint>
#include <memory>

#include "dsp/framework/elements/channel_layout.h"
#include "dsp/framework/sets/dsp_set_impl.h"
#include "plugin/product/tessaly.h"

namespace DSP {

/// Channels of a host channel-layout code: 1 for 0, 2 for 1 and 2, code - 12 for 15 … 36, 0 for a code
/// outside the host's table (37, negative, 47 and above). Any thread.
[[nodiscard]] inline uint32_t GetChannelCountForLayout(int channelLayout) noexcept {
    return GetNumChannelsForLayout(channelLayout);
}

class DSPSet final : public DSPSetImpl {
public:
    /// The name the element has in the set and in the host-parameter map.
    static constexpr const char* kElementName = "Tessaly";

    /// `host` (not owned) is handed to every element the set builds. No element until the first Rebuild.
    explicit DSPSet(ElementHost* host);
    /// Releases the element, then the framework part.
    ~DSPSet() override;

    /// Replaces "Tessaly" by a new element for the format; the values of the old element's saved
    /// parameters are set on the new one. Throws what the element's construction throws
    /// (std::invalid_argument for a rate that is not finite and positive or an unusable layout,
    /// std::bad_alloc); the set then keeps its previous element, channel count and bindings.
    void Rebuild(double sampleRate, int channelLayout);
    /// The transform's preparation reaches Rebuild through this.
    void Initialize(float sampleRate, int channelLayout) override { Rebuild(sampleRate, channelLayout); }

    /// The channel count of the current layout; 0 before the first Rebuild.
    [[nodiscard]] uint32_t GetChannelCount() const noexcept { return channelCount; }
    /// The current element; null before the first Rebuild.
    [[nodiscard]] const std::shared_ptr<TessalyElements::Tessaly>& GetElement() const noexcept {
        return element;
    }

private:
    uint32_t channelCount = 0;
    std::shared_ptr<TessalyElements::Tessaly> element;
};

}  // namespace DSP
