#pragma once

// The multi-band parametric equalizer element "EqualizerIIR". Each band is one of twenty shapes with an
// optional saturating path; bands run in series in band order, in 64-bit floating point. Two global controls
// scale every band: "Boost/Flatten Gain" scales the gains (and opens cuts below 100 %), "Narrow/Widen Q"
// narrows or widens every band.
//
// Threads: construction, the GUI-side posts, the after-dispatch hook and the GUI-side design cache run on
// the GUI thread with the GUI-side design object; ProcessBlock, ResetState, the audio-side listeners and the
// commands' audio steps on the audio side (under the processing lock) with the audio-side one. Designs made
// on the GUI side reach the audio side only as copies inside commands.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "dsp/engines/equalizer/band_design.h"
#include "dsp/engines/equalizer/equalizer_bands.h"
#include "dsp/engines/equalizer/iir_design.h"
#include "dsp/framework/dispatch/element_dispatcher.h"

namespace DSP::Shared::EqualizerIIR {

/// Kinds of band parameter; a band parameter's index is GetBandParamIndex(kind, band).
enum class BandParam : std::uint32_t {
    kFrequency = 3,
    kGain = 4,
    kQ = 5,
    kEnable = 6,
    kShape = 7,
    kSaturationEnable = 8,
    kSaturationAmount = 9,
    kSaturationAsymmetry = 10,
};

/// Values a band command carries; absent ones stay as they are.
struct BandChange {
    std::optional<std::uint32_t> shape{};
    std::optional<float> frequency{};
    std::optional<float> gain{};
    std::optional<float> q{};
    std::optional<bool> saturationEnabled{};
    std::optional<float> saturationAmount{};
    std::optional<float> saturationAsymmetry{};
};

class EqualizerIIR : public ElementDispatcher {
public:
    static constexpr std::uint32_t kGlobalCount = 3;
    static constexpr std::uint32_t kKindsPerBand = 8;
    static constexpr std::uint32_t kGainScaleIndex = 0;
    static constexpr std::uint32_t kQScaleIndex = 1;
    static constexpr std::uint32_t kBypassIndex = 2;
    /// Processing-pool bytes reserved at construction.
    static constexpr std::uint32_t kReservedPoolBytes = 8192;

    /// Builds every filter, registers the parameters ("Bypass" on) and designs every band on the GUI side.
    /// Allocates.
    EqualizerIIR(ElementHost* host, float sampleRate, int channelLayout, const Settings& settings);
    ~EqualizerIIR() override;

    /// The index of band parameter `kind` (3 … 10) of `band`: global count + (kind − global count) × bands
    /// + band.
    [[nodiscard]] std::uint32_t GetBandParamIndex(std::uint32_t kind, std::uint32_t band) const noexcept {
        return kGlobalCount + (kind - kGlobalCount) * bandCount + band;
    }
    [[nodiscard]] std::uint32_t GetBandParamIndex(BandParam kind, std::uint32_t band) const noexcept {
        return GetBandParamIndex(static_cast<std::uint32_t>(kind), band);
    }
    [[nodiscard]] std::uint32_t GetBandCount() const noexcept { return bandCount; }

    /// True while "Bypass" of that side is off.
    [[nodiscard]] bool IsActive(Side side) const override;
    /// Bytes one block takes from the processing pool: 8·C·(M + 1), plus 8·C·M + 16 (8 when C·M = 0).
    [[nodiscard]] std::uint32_t GetOwnProcessingMemoryNeeded() const override;
    [[nodiscard]] std::unique_ptr<Controller::ControllerSet> CreateControllerSet() override;

    // audio thread

    /// Configures band b's filters with `set`, designing from the audio-side values when null.
    void UpdateBand(std::uint32_t band, const CoefficientSet* set) noexcept { audio.UpdateBand(band, set); }
    void UpdateAllBands(std::span<const PrecomputedDesign> designs = {}) noexcept {
        audio.UpdateAllBands(designs);
    }
    void ApplySaturation(std::uint32_t band) noexcept { audio.ApplySaturation(band); }
    /// The audio-side values, for the commands' audio steps.
    [[nodiscard]] EqualizerBands& AudioBands() noexcept { return audio; }

    // GUI thread: the design cache of the commands

    /// Designs band b for these inputs unless its cached design was made from exactly them.
    void UpdateGUIDesign(std::uint32_t band, const DesignInputs& inputs);
    /// Sets the present global values on the GUI side (without posting) and refreshes every band's design;
    /// the designs for a global command.
    [[nodiscard]] std::vector<PrecomputedDesign> PrepareGlobalCommand(std::optional<float> gainScale,
                                                                      std::optional<float> qScale);
    /// Sets the present design values of a band on the GUI side (without posting) and refreshes its design;
    /// the design for a band command.
    [[nodiscard]] PrecomputedDesign PrepareBandCommand(std::uint32_t band, const BandChange& change);
    /// The inputs band b would be designed from on the GUI side.
    [[nodiscard]] DesignInputs GuiInputs(std::uint32_t band) const;
    [[nodiscard]] const PrecomputedDesign& GetGuiDesign(std::uint32_t band) const { return guiDesigns[band]; }

protected:
    void ResetState() noexcept override;
    void ProcessBlock(std::uint32_t frames, float** buffers) noexcept override;
    /// Refreshes the GUI-side design of every band whose parameters are not all waiting for a command.
    void ParamChangesDispatched(bool anyChanged) override;

private:
    void RegisterBand(std::uint32_t band);
    void PostGlobal(std::optional<float> gainScale, std::optional<float> qScale);
    void PostBand(std::uint32_t band, const BandChange& change);
    // Listener-driven updates wait until this element and its ancestors are ready; the first block catches
    // up.
    [[nodiscard]] bool Ready() const noexcept { return IsFullyConstructed(); }
    template <class T>
    [[nodiscard]] T GuiValue(std::uint32_t index) const;

    std::uint32_t bandCount;
    bool shapeChangesAsBandCommands;
    bool bypass = true;
    EqualizerBands audio;
    IIRDesign guiDesign;
    std::vector<PrecomputedDesign> guiDesigns;
    bool initialisePending = false;
};

}  // namespace DSP::Shared::EqualizerIIR
