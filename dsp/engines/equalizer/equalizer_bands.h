#pragma once

// The audio side of the equalizer: every band's values and filters, the band update that loads a coefficient
// set into them, and the filtering of a block of 64-bit channels through the enabled bands in band order.
// Construction (GUI thread) allocates every filter for every section count a shape can need, so a shape or
// coefficient change on the audio thread allocates nothing. Everything else belongs to the audio thread.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "dsp/engines/equalizer/band_design.h"
#include "dsp/engines/equalizer/iir_design.h"
#include "dsp/engines/equalizer/smooth_iir_filter.h"
#include "dsp/engines/equalizer/svf_iir_filter.h"

namespace DSP::Shared::EqualizerIIR {

/// What the creator fixes at construction.
struct Settings {
    std::uint32_t bandCount = 0;
    /// Q range of every band unless `qRanges` holds exactly bandCount entries.
    Range defaultQRange{0.2f, 12.0f};
    std::vector<Range> qRanges;
    Range gainRange{-30.0f, 15.0f};         // dB
    Range frequencyRange{20.0f, 20000.0f};  // Hz
    /// A GUI-side shape change travels as a band command (with its design) instead of a plain parameter
    /// command that the audio side designs from.
    bool shapeChangesAsBandCommands = false;
};

/// One band's audio-side values; the element's parameters store into them.
struct BandValues {
    bool enabled = false;
    std::uint32_t shape = 0;
    float frequency = 1000.0f;
    float gain = 0.0f;
    float q = 0.707f;
    bool saturationEnabled = false;
    float saturationAmount = 0.0f;
    float saturationAsymmetry = 0.0f;
};

/// A band design computed elsewhere (on the GUI side) with the inputs it was computed from.
struct PrecomputedDesign {
    CoefficientSet set;
    DesignInputs inputs;
};

class EqualizerBands {
public:
    /// Section counts that shapes need; every band keeps one cascade per channel for each.
    static constexpr std::array<std::uint32_t, 4> kSectionCounts = {1, 2, 4, 6};

    /// Allocates the filters and the audio-side design object.
    EqualizerBands(float sampleRate, std::uint32_t channels, const Settings& settings);

    // audio thread

    /// Configures band b's filters with `set`, or with a design from the audio-side values when null. A
    /// change of section count clears the newly used filters' state.
    void UpdateBand(std::uint32_t band, const CoefficientSet* set) noexcept;
    /// UpdateBand for every band; a band whose entry in `designs` (one per band, or empty) is valid and was
    /// made from exactly the current audio-side inputs takes it, every other band is designed here.
    void UpdateAllBands(std::span<const PrecomputedDesign> designs = {}) noexcept;
    /// The saturating path's drives from the band's saturation values (0 and 0 when it is off).
    void ApplySaturation(std::uint32_t band) noexcept;
    /// Clears the audio state of the band's current filters; coefficients stay.
    void ResetBand(std::uint32_t band) noexcept;
    void ResetAllBands() noexcept;
    /// Filters `frames` samples of every channel in place through the enabled bands. `interleaved` holds
    /// channels × frames values for bands on the saturating path (may be null when none is).
    void Process(std::uint32_t frames, double* const* channels, double* interleaved) noexcept;

    /// The inputs a design of band b would be made from now.
    [[nodiscard]] DesignInputs AudioInputs(std::uint32_t band) const noexcept;
    [[nodiscard]] bool AnySaturating() const noexcept;
    /// True when Process would change no finite sample: every enabled band runs identity sections at
    /// rest (a flat shelf or bell, say) and none saturates.
    [[nodiscard]] bool PassesThrough() const noexcept;

    [[nodiscard]] std::uint32_t GetBandCount() const noexcept {
        return static_cast<std::uint32_t>(bands.size());
    }
    [[nodiscard]] std::uint32_t GetChannelCount() const noexcept { return channels; }
    [[nodiscard]] const BandRanges& GetRanges(std::uint32_t band) const noexcept { return ranges[band]; }

    // The audio-side values the element's parameters store into.
    float gainScale = 100.0f;
    float qScale = 100.0f;
    std::vector<BandValues> bands;

private:
    struct BandFilters {
        // One list of per-channel cascades per entry of kSectionCounts.
        std::array<std::vector<std::unique_ptr<SmoothIIRFilter>>, 4> cascades;
        std::unique_ptr<SVFIIRFilter> saturating;
        std::int32_t configuredSections = 0;
        bool configured = false;
    };

    [[nodiscard]] std::vector<std::unique_ptr<SmoothIIRFilter>>& CascadesFor(BandFilters& filters,
                                                                             std::uint32_t sections) noexcept;
    void ResetFilters(BandFilters& filters, std::uint32_t sections) noexcept;

    std::uint32_t channels;
    std::vector<BandRanges> ranges;
    std::vector<BandFilters> filters;
    IIRDesign design;
    CoefficientSet scratch;
};

}  // namespace DSP::Shared::EqualizerIIR
