/*
 * Moves equalizer edits from the GUI thread to the audio thread. Each constructor raises the
 * in-flight count of every value it carries and asks the element for matching designs;
 * ExecuteOnDSP stores the values, updates the filters and lowers the same counts. Which optionals
 * are set is fixed at construction and decides both halves, so the counts balance; an absent value
 * leaves the audio side as it is.
 */
#include "dsp/engines/equalizer/equalizer_commands.h"

#include <atomic>

namespace DSP::Shared::EqualizerIIR {
namespace {

// The GUI side reads the audio variables while it polls; the audio step writes them the same way.
template <class T>
void StoreAudio(T& variable, T value) noexcept {
    // Relaxed order makes each value whole on its own but does not order several of them: a
    // polling reader may see a new gain next to an old frequency.
    std::atomic_ref<T>(variable).store(value, std::memory_order_relaxed);
}

}  // namespace

SetGlobalParamsCommand::SetGlobalParamsCommand(EqualizerIIR& elementIn, std::optional<float> gainScaleIn,
                                               std::optional<float> qScaleIn)
    : element(elementIn), gainScale(gainScaleIn), qScale(qScaleIn) {
    if (gainScale) element.IncrementCommandsInFlight(EqualizerIIR::kGainScaleIndex);
    if (qScale) element.IncrementCommandsInFlight(EqualizerIIR::kQScaleIndex);
    designs = element.PrepareGlobalCommand(gainScale, qScale);
}

bool SetGlobalParamsCommand::ExecuteOnDSP() {
    EqualizerBands& audio = element.AudioBands();
    if (gainScale) StoreAudio(audio.gainScale, *gainScale);
    if (qScale) StoreAudio(audio.qScale, *qScale);
    // Must follow the stores, because a carried design is accepted only if its inputs equal the
    // current audio-side ones. The scales concern all bands, so all are updated.
    audio.UpdateAllBands(designs);
    if (gainScale) element.DecrementCommandsInFlight(EqualizerIIR::kGainScaleIndex);
    if (qScale) element.DecrementCommandsInFlight(EqualizerIIR::kQScaleIndex);
    return false;
}

SetBandParamsCommand::SetBandParamsCommand(EqualizerIIR& elementIn, std::uint32_t bandIn,
                                           const BandChange& changeIn)
    : element(elementIn), band(bandIn), change(changeIn) {
    ForEachPresent([this](std::uint32_t index) { element.IncrementCommandsInFlight(index); });
    design = element.PrepareBandCommand(band, change);
}

// Used for both the increments and the decrements, so the two visit the same indices. A value
// added to BandChange needs a line here as well as a store in ExecuteOnDSP.
template <typename Visit>
void SetBandParamsCommand::ForEachPresent(Visit&& visit) const {
    const auto index = [this](BandParam kind) { return element.GetBandParamIndex(kind, band); };
    if (change.shape) visit(index(BandParam::kShape));
    if (change.frequency) visit(index(BandParam::kFrequency));
    if (change.gain) visit(index(BandParam::kGain));
    if (change.q) visit(index(BandParam::kQ));
    if (change.saturationEnabled) visit(index(BandParam::kSaturationEnable));
    if (change.saturationAmount) visit(index(BandParam::kSaturationAmount));
    if (change.saturationAsymmetry) visit(index(BandParam::kSaturationAsymmetry));
}

bool SetBandParamsCommand::ExecuteOnDSP() {
    EqualizerBands& audio = element.AudioBands();
    BandValues& v = audio.bands[band];
    if (change.shape) StoreAudio(v.shape, *change.shape);
    if (change.frequency) StoreAudio(v.frequency, *change.frequency);
    if (change.gain) StoreAudio(v.gain, *change.gain);
    if (change.q) StoreAudio(v.q, *change.q);
    if (change.saturationEnabled) StoreAudio(v.saturationEnabled, *change.saturationEnabled);
    if (change.saturationAmount) StoreAudio(v.saturationAmount, *change.saturationAmount);
    if (change.saturationAsymmetry) StoreAudio(v.saturationAsymmetry, *change.saturationAsymmetry);
    // Compared after the stores. If the command carries only a gain and the band's frequency
    // changed after the design was made, the inputs differ and null makes UpdateBand design from
    // the current values.
    const bool carried = design.set.valid && design.inputs == audio.AudioInputs(band);
    audio.UpdateBand(band, carried ? &design.set : nullptr);
    // Comes last, so a count stays raised until the value is stored and the filters are updated.
    ForEachPresent([this](std::uint32_t index) { element.DecrementCommandsInFlight(index); });
    return false;
}

}  // namespace DSP::Shared::EqualizerIIR
