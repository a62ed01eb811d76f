/*
 * Runs audio in place through equalizer bands in series. Each band holds plain cascades, one per
 * channel for every section count, and one saturating filter for all channels; UpdateBand loads
 * the same coefficients into both kinds and Process uses one of them. Process picks the cascades
 * by the band's current shape, so UpdateBand has to follow a change of shape before the next
 * Process. The design object and the scratch set are shared by the bands, so updates must run one
 * at a time.
 */
#include "dsp/engines/equalizer/equalizer_bands.h"

#include <algorithm>

namespace DSP::Shared::EqualizerIIR {
namespace {

// A count that is not in the list falls back to slot 0.
std::size_t SectionSlot(std::uint32_t sections) {
    const auto& counts = EqualizerBands::kSectionCounts;
    const auto it = std::find(counts.begin(), counts.end(), sections);
    return it == counts.end() ? 0 : static_cast<std::size_t>(it - counts.begin());
}

}  // namespace

EqualizerBands::EqualizerBands(float sampleRate, std::uint32_t channelsIn, const Settings& settings)
    : bands(settings.bandCount), channels(channelsIn), filters(settings.bandCount), design(sampleRate) {
    // Per-band Q ranges count only if there is one for each band; a list of another length is
    // ignored as a whole.
    const bool ownRanges = settings.qRanges.size() == settings.bandCount;
    for (std::uint32_t b = 0; b < settings.bandCount; ++b) {
        ranges.push_back({ownRanges ? settings.qRanges[b] : settings.defaultQRange, settings.gainRange,
                          settings.frequencyRange});
        BandFilters& f = filters[b];
        for (std::size_t slot = 0; slot < kSectionCounts.size(); ++slot) {
            for (std::uint32_t c = 0; c < channels; ++c) {
                f.cascades[slot].push_back(
                    std::make_unique<SmoothIIRFilter>(sampleRate, 2, nullptr, kSectionCounts[slot]));
            }
        }
        // This filter serves every shape, so it is built with the last section count, which
        // therefore has to be the largest.
        f.saturating = std::make_unique<SVFIIRFilter>(sampleRate, channels, nullptr, kSectionCounts.back());
    }
}

std::vector<std::unique_ptr<SmoothIIRFilter>>& EqualizerBands::CascadesFor(BandFilters& f,
                                                                           std::uint32_t sections) noexcept {
    return f.cascades[SectionSlot(sections)];
}

DesignInputs EqualizerBands::AudioInputs(std::uint32_t band) const noexcept {
    const BandValues& v = bands[band];
    return {gainScale, qScale, v.shape, v.frequency, v.gain, v.q};
}

void EqualizerBands::UpdateBand(std::uint32_t band, const CoefficientSet* set) noexcept {
    if (set == nullptr) {
        scratch = DesignBand(AudioInputs(band), design, ranges[band]);
        set = &scratch;
    }
    BandFilters& f = filters[band];
    const std::uint32_t sections = SectionCount(bands[band].shape);
    // The cascades for the new count may still hold state from an earlier use, so they are cleared
    // before they take over. Shapes with equal counts share cascades and keep their state running.
    if (f.configured && static_cast<std::int32_t>(sections) != f.configuredSections) {
        ResetFilters(f, sections);
    }
    f.configuredSections = static_cast<std::int32_t>(sections);
    f.configured = true;
    // A carried set holds exactly the values of its shape's sections; guard against a shorter one.
    const double* values = set->count >= 6 * sections ? set->values.data() : nullptr;
    for (auto& cascade : CascadesFor(f, sections))
        cascade->SetCoefficients(values);
    f.saturating->SetCoefficients(values, values == nullptr ? 0 : sections);
    ApplySaturation(band);
}

void EqualizerBands::UpdateAllBands(std::span<const PrecomputedDesign> designs) noexcept {
    for (std::uint32_t b = 0; b < bands.size(); ++b) {
        // Equal inputs say nothing about the ranges or the sample rate, which DesignInputs lacks,
        // so a carried set must have been designed with the same ones as here.
        const bool carried =
            b < designs.size() && designs[b].set.valid && designs[b].inputs == AudioInputs(b);
        UpdateBand(b, carried ? &designs[b].set : nullptr);
    }
}

void EqualizerBands::ApplySaturation(std::uint32_t band) noexcept {
    const BandValues& v = bands[band];
    if (v.saturationEnabled) {
        // With amount 0.8 and asymmetry 0.25 the two values are about 0.6 and 0.8; an asymmetry of
        // 1 or more brings the first down to 0.
        filters[band].saturating->SetSaturation(
            std::max((1.0 - double{v.saturationAsymmetry}) * v.saturationAmount, 0.0),
            std::max(double{v.saturationAmount}, 0.0));
    } else {
        filters[band].saturating->SetSaturation(0.0, 0.0);
    }
}

void EqualizerBands::ResetFilters(BandFilters& f, std::uint32_t sections) noexcept {
    for (auto& cascade : CascadesFor(f, sections))
        cascade->Reset();
    f.saturating->Reset();
}

void EqualizerBands::ResetBand(std::uint32_t band) noexcept {
    ResetFilters(filters[band], SectionCount(bands[band].shape));
}

void EqualizerBands::ResetAllBands() noexcept {
    for (std::uint32_t b = 0; b < bands.size(); ++b)
        ResetBand(b);
}

bool EqualizerBands::AnySaturating() const noexcept {
    return std::any_of(bands.begin(), bands.end(),
                       [](const BandValues& v) { return v.enabled && v.saturationEnabled; });
}

bool EqualizerBands::PassesThrough() const noexcept {
    for (std::uint32_t b = 0; b < bands.size(); ++b) {
        const BandValues& v = bands[b];
        if (!v.enabled) continue;
        // An enabled saturating band counts as changing the signal, whatever its amounts are.
        if (v.saturationEnabled) return false;
        const auto& cascades = filters[b].cascades[SectionSlot(SectionCount(v.shape))];
        for (std::uint32_t c = 0; c < channels; ++c) {
            if (!cascades[c]->PassesThrough()) return false;
        }
    }
    return true;
}

void EqualizerBands::Process(std::uint32_t frames, double* const* channelData, double* interleaved) noexcept {
    for (std::uint32_t b = 0; b < bands.size(); ++b) {
        const BandValues& v = bands[b];
        if (!v.enabled) continue;
        BandFilters& f = filters[b];
        if (v.saturationEnabled) {
            // Without a buffer, which needs room for frames × channels values, the band is skipped
            // and the signal goes on unchanged to the next one.
            if (interleaved == nullptr) continue;
            for (std::uint32_t n = 0; n < frames; ++n) {
                for (std::uint32_t c = 0; c < channels; ++c)
                    interleaved[n * channels + c] = channelData[c][n];
            }
            f.saturating->Process(frames, interleaved);
            for (std::uint32_t n = 0; n < frames; ++n) {
                for (std::uint32_t c = 0; c < channels; ++c)
                    channelData[c][n] = interleaved[n * channels + c];
            }
            // The saturating filter has already applied the band's coefficients; running the
            // cascades too would apply them twice.
            continue;
        }
        auto& cascades = CascadesFor(f, SectionCount(v.shape));
        for (std::uint32_t c = 0; c < channels; ++c) {
            if (cascades[c]->Start()) cascades[c]->Process(frames, channelData[c]);
        }
    }
}

}  // namespace DSP::Shared::EqualizerIIR
