#pragma once

// The two commands that carry equalizer edits to the audio side together with the coefficient sets designed
// for them on the GUI thread. Built and posted on the GUI thread (construction counts their parameters in
// flight and refreshes the GUI-side design cache); the audio step stores the values and loads the carried
// designs, designing on the audio thread only for bands whose inputs changed in between.

#include <cstdint>
#include <optional>
#include <vector>

#include "dsp/engines/equalizer/equalizer_iir.h"
#include "dsp/framework/commands/dsp_command.h"

namespace DSP::Shared::EqualizerIIR {

class SetGlobalParamsCommand final : public DSPCommand {
public:
    SetGlobalParamsCommand(EqualizerIIR& element, std::optional<float> gainScale,
                           std::optional<float> qScale);

    /// Stores the scales, updates every band (from its carried design where the inputs still match) and
    /// releases the in-flight counts. Allocates nothing.
    [[nodiscard]] bool ExecuteOnDSP() override;

private:
    EqualizerIIR& element;
    std::optional<float> gainScale;
    std::optional<float> qScale;
    std::vector<PrecomputedDesign> designs;  // one per band
};

class SetBandParamsCommand final : public DSPCommand {
public:
    SetBandParamsCommand(EqualizerIIR& element, std::uint32_t band, const BandChange& change);

    /// Stores the band's values, loads the carried design when the band's inputs are the ones it was made
    /// from (else designs here) and releases the in-flight counts. Allocates nothing.
    [[nodiscard]] bool ExecuteOnDSP() override;

    [[nodiscard]] const PrecomputedDesign& GetDesign() const noexcept { return design; }

private:
    // The parameter indices of the present values, for the in-flight counts.
    template <typename Visit>
    void ForEachPresent(Visit&& visit) const;

    EqualizerIIR& element;
    std::uint32_t band;
    BandChange change;
    PrecomputedDesign design;
};

}  // namespace DSP::Shared::EqualizerIIR
