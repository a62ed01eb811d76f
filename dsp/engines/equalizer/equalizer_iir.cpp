/*
 * Runs blocks of float audio through a series of equalizer bands in 64-bit samples and keeps
 * separate values and designs for the audio side and the GUI side. Parameter listeners act on the
 * audio-side values in `audio`; GUI edits with an override travel as commands that carry copies of
 * the designs cached in guiDesigns. The constructor registers the parameters and designs the GUI
 * side, while the audio-side filters wait for the first ProcessBlock. After a dispatch that
 * changed something, the GUI cache is refreshed from the GUI-side values.
 */
#include "dsp/engines/equalizer/equalizer_iir.h"

#include <algorithm>
#include <cstdint>
#include <variant>

#include "dsp/engines/equalizer/equalizer_commands.h"
#include "dsp/engines/equalizer/equalizer_controllers.h"
#include "dsp/framework/elements/channel_layout.h"

namespace DSP::Shared::EqualizerIIR {
namespace {

// Indexed by the BandParam value minus kGlobalCount, so the order must follow the enum: kShape is
// 7 and picks entry 4.
const char* const kBandParamNames[EqualizerIIR::kKindsPerBand] = {
    "Band %1 Frequency",
    "Band %1 Gain",
    "Band %1 Q",
    "Band %1 Enable",
    "Band %1 Shape",
    "Band %1 Saturation Enable",
    "Band %1 Saturation Amount",
    "Band %1 Saturation Asymmetry",
};

// The two pool blocks one call takes for `frames` frames: the channel table with every channel's 64-bit
// samples, and the interleaved samples of the saturating bands. Each has 8 bytes spare for the alignment.
std::uint32_t ChannelBlockBytes(std::uint32_t channels, std::uint32_t frames) {
    // The extra frame pays for the channel's 8-byte pointer in the table: two channels of 512
    // frames take 8 · 2 · 513 + 8 = 8216 bytes.
    return 8 * channels * (frames + 1) + 8;
}
std::uint32_t InterleavedBytes(std::uint32_t channels, std::uint32_t frames) {
    return 8 * channels * frames + 8;
}

// Bands count from 0 in code but from 1 in names, so band 0 gives "Band 1 Frequency".
String BandName(BandParam kind, std::uint32_t band) {
    return String(kBandParamNames[static_cast<std::uint32_t>(kind) - EqualizerIIR::kGlobalCount])
        .ArgUInt(band + 1);
}

}  // namespace

// The base is told not to mark registration as finished; the body does that as its last step, once
// the parameters, the GUI designs and the pending flag are in place.
EqualizerIIR::EqualizerIIR(ElementHost* host, float sampleRate, int channelLayout, const Settings& settings)
    : ElementDispatcher(host, "EqualizerIIR", sampleRate, channelLayout, {.markRegistrationFinished = false}),
      bandCount(settings.bandCount),
      shapeChangesAsBandCommands(settings.shapeChangesAsBandCommands),
      audio(sampleRate, GetNumChannelsForLayout(channelLayout), settings),
      guiDesign(sampleRate),
      guiDesigns(settings.bandCount) {
    const value_range<float> percent{0.0f, 200.0f};
    RegisterFloatParam(
        kGainScaleIndex, "Boost/Flatten Gain", percent, 100.0f, &audio.gainScale,
        [this](float, ChangeTag) {
            // Until the element is ready a new scale is just stored, and the first block designs
            // the bands from it.
            if (Ready()) audio.UpdateAllBands();
        },
        [this](float value, ChangeTag) { PostGlobal(value, std::nullopt); })
        .SetUnitText("%");
    RegisterFloatParam(
        kQScaleIndex, "Narrow/Widen Q", percent, 100.0f, &audio.qScale,
        [this](float, ChangeTag) {
            if (Ready()) audio.UpdateAllBands();
        },
        [this](float value, ChangeTag) { PostGlobal(std::nullopt, value); })
        .SetUnitText("%");
    RegisterBoolParam(kBypassIndex, "Bypass", true, &bypass, [this](bool on, ChangeTag) {
        // ProcessBlock does not run the bands while bypassed, so whatever they still hold is
        // dropped here instead of sounding when bypass ends.
        if (on) audio.ResetAllBands();
    });
    for (std::uint32_t b = 0; b < bandCount; ++b)
        RegisterBand(b);
    FinishParamRegistration();
    // Needs the registered parameters, since GuiInputs reads their GUI-side values; afterwards
    // every cache entry holds a design.
    for (std::uint32_t b = 0; b < bandCount; ++b)
        UpdateGUIDesign(b, GuiInputs(b));
    GetHost()->Reserve(kReservedPoolBytes);
    initialisePending = true;
    SetRegistrationFinished();
}

EqualizerIIR::~EqualizerIIR() = default;

void EqualizerIIR::RegisterBand(std::uint32_t b) {
    // The parameters get addresses inside this entry, so the entries of audio.bands must stay
    // where they are for the life of the element.
    BandValues& v = audio.bands[b];
    const BandRanges& r = audio.GetRanges(b);
    // The null set makes the band design itself from the audio-side values, on the audio side.
    const auto update = [this, b](auto, ChangeTag) {
        if (Ready()) audio.UpdateBand(b, nullptr);
    };
    // Has no Ready() check, unlike `update`, so saturation values are applied even before the
    // first block.
    const auto saturation = [this, b](auto, ChangeTag) { audio.ApplySaturation(b); };
    RegisterFloatParam(GetBandParamIndex(BandParam::kFrequency, b), BandName(BandParam::kFrequency, b),
                       r.frequency, 1000.0f, &v.frequency, update,
                       [this, b](float value, ChangeTag) { PostBand(b, {.frequency = value}); })
        .SetUnitText("Hz");
    RegisterFloatParam(GetBandParamIndex(BandParam::kGain, b), BandName(BandParam::kGain, b), r.gain, 0.0f,
                       &v.gain, update, [this, b](float value, ChangeTag) { PostBand(b, {.gain = value}); })
        .SetUnitText("dB");
    RegisterFloatParam(GetBandParamIndex(BandParam::kQ, b), BandName(BandParam::kQ, b), r.q, 0.707f, &v.q,
                       update, [this, b](float value, ChangeTag) { PostBand(b, {.q = value}); });
    // Enabling needs no redesign, as the flag is not among the design inputs; disabling resets the
    // band so that its old tail cannot return.
    RegisterBoolParam(GetBandParamIndex(BandParam::kEnable, b), BandName(BandParam::kEnable, b), false,
                      &v.enabled, [this, b](bool on, ChangeTag) {
                          if (!on) audio.ResetBand(b);
                      });
    // Left empty, this lets a shape edit go as a plain parameter command, and the audio-side
    // `update` listener then makes the design.
    GuiOverride<unsigned> shapePost;
    if (shapeChangesAsBandCommands) {
        shapePost = [this, b](unsigned value, ChangeTag) { PostBand(b, {.shape = value}); };
    }
    RegisterEnumParam(GetBandParamIndex(BandParam::kShape, b), BandName(BandParam::kShape, b),
                      {0, kShapeCount - 1}, 0, kShapeNames.data(), &v.shape, update, shapePost);
    RegisterBoolParam(GetBandParamIndex(BandParam::kSaturationEnable, b),
                      BandName(BandParam::kSaturationEnable, b), false, &v.saturationEnabled, saturation,
                      [this, b](bool on, ChangeTag) { PostBand(b, {.saturationEnabled = on}); });
    RegisterFloatParam(GetBandParamIndex(BandParam::kSaturationAmount, b),
                       BandName(BandParam::kSaturationAmount, b), {0.0f, 1000.0f}, 0.0f, &v.saturationAmount,
                       saturation,
                       [this, b](float value, ChangeTag) { PostBand(b, {.saturationAmount = value}); });
    RegisterFloatParam(GetBandParamIndex(BandParam::kSaturationAsymmetry, b),
                       BandName(BandParam::kSaturationAsymmetry, b), {0.0f, 1.0f}, 0.0f,
                       &v.saturationAsymmetry, saturation,
                       [this, b](float value, ChangeTag) { PostBand(b, {.saturationAsymmetry = value}); });
}

bool EqualizerIIR::IsActive(Side side) const {
    // The audio side asks from the audio thread, where "Bypass" is stored.
    return !(side == kAudioSide ? bypass : GuiValue<bool>(kBypassIndex));
}

// Covers the worst case, with the interleaved block counted whether or not a band saturates:
// stereo at 512 frames needs 8216 + 8200 = 16416 bytes.
std::uint32_t EqualizerIIR::GetOwnProcessingMemoryNeeded() const {
    const std::uint32_t c = GetNumChannels(), m = GetMaxBlockSize();
    return ChannelBlockBytes(c, m) + (c * m > 0 ? InterleavedBytes(c, m) : 0);
}

std::unique_ptr<Controller::ControllerSet> EqualizerIIR::CreateControllerSet() {
    return std::make_unique<Controller::Equalizer::ControllerSet>(this);
}

void EqualizerIIR::ResetState() noexcept {
    audio.ResetAllBands();
}

namespace {

// Moves a pointer up by at most 7 bytes, which the 8 spare bytes cover: an address ending in 4
// goes to 8, one ending in 8 stays. Null stays null, as ProcessBlock needs when no band saturates.
[[nodiscard]] void* AlignTo8(void* p) noexcept {
    if (p == nullptr) return nullptr;
    return reinterpret_cast<void*>((reinterpret_cast<std::uintptr_t>(p) + 7u) & ~std::uintptr_t{7});
}

}  // namespace

void EqualizerIIR::ProcessBlock(std::uint32_t frames, float** buffers) noexcept {
    // Comes before the bypass check, so a bypassed first block still configures the filters and
    // later blocks find them ready.
    if (initialisePending) {
        audio.UpdateAllBands();
        initialisePending = false;
    }
    if (!IsActive(kAudioSide)) return;
    // Flat (both shelves at 0 dB, say): the samples' round trip through 64 bits changes no bit either.
    if (audio.PassesThrough()) return;
    const std::uint32_t channels = GetNumChannels();
    // One block: the channel table, then every channel's 64-bit samples.
    const std::uint32_t blockBytes = ChannelBlockBytes(channels, frames);
    // The pool answers 4-byte alignment when a float block was taken before; each block has 8 bytes spare.
    void* block = GetHost()->Allocate(blockBytes);
    auto* table = static_cast<double**>(AlignTo8(block));
    // The samples start right after the table; its entries are 8 bytes wide, so the alignment
    // carries over to the doubles.
    auto* samples = reinterpret_cast<double*>(table + channels);
    for (std::uint32_t c = 0; c < channels; ++c) {
        table[c] = samples + std::size_t{c} * frames;
        std::copy_n(buffers[c], frames, table[c]);
    }
    const std::uint32_t interleavedBytes = InterleavedBytes(channels, frames);
    // Without a saturating band no second block is taken and Process receives null.
    void* interleavedBlock = audio.AnySaturating() ? GetHost()->Allocate(interleavedBytes) : nullptr;
    audio.Process(frames, table, static_cast<double*>(AlignTo8(interleavedBlock)));
    // Free gets the pointer and size that Allocate dealt with, not the aligned address, and the
    // blocks go back in reverse order.
    if (interleavedBlock != nullptr) GetHost()->Free(interleavedBlock, interleavedBytes);
    for (std::uint32_t c = 0; c < channels; ++c) {
        std::transform(table[c], table[c] + frames, buffers[c],
                       [](double x) { return static_cast<float>(x); });
    }
    GetHost()->Free(block, blockBytes);
}

// T must be exactly the type held for that kind of parameter, which is why a shape is read as
// unsigned and not as an enum or int.
template <class T>
T EqualizerIIR::GuiValue(std::uint32_t index) const {
    // A value of another kind, or no parameter at the index, reads as 0 (false).
    const ParamValue value = GetParamValue(kGuiSide, index);
    const T* typed = std::get_if<T>(&value);
    return typed != nullptr ? *typed : T{};
}

// Filled by position, so the order must match the fields of DesignInputs.
DesignInputs EqualizerIIR::GuiInputs(std::uint32_t b) const {
    return {GuiValue<float>(kGainScaleIndex),
            GuiValue<float>(kQScaleIndex),
            GuiValue<unsigned>(GetBandParamIndex(BandParam::kShape, b)),
            GuiValue<float>(GetBandParamIndex(BandParam::kFrequency, b)),
            GuiValue<float>(GetBandParamIndex(BandParam::kGain, b)),
            GuiValue<float>(GetBandParamIndex(BandParam::kQ, b))};
}

void EqualizerIIR::UpdateGUIDesign(std::uint32_t b, const DesignInputs& inputs) {
    PrecomputedDesign& cached = guiDesigns[b];
    // The valid flag is tested too, because the inputs of an entry never designed could happen to
    // equal the new ones.
    if (cached.set.valid && cached.inputs == inputs) return;
    cached.set = DesignBand(inputs, guiDesign, audio.GetRanges(b));
    cached.inputs = inputs;
}

std::vector<PrecomputedDesign> EqualizerIIR::PrepareGlobalCommand(std::optional<float> gainScale,
                                                                  std::optional<float> qScale) {
    // The values are stored before the loop because GuiInputs reads them back; an absent one keeps
    // its present GUI value. The result is a copy, so later edits do not alter a posted command's
    // designs.
    if (gainScale) SetFloatParamGUIValue(kGainScaleIndex, *gainScale);
    if (qScale) SetFloatParamGUIValue(kQScaleIndex, *qScale);
    for (std::uint32_t b = 0; b < bandCount; ++b)
        UpdateGUIDesign(b, GuiInputs(b));
    return guiDesigns;
}

PrecomputedDesign EqualizerIIR::PrepareBandCommand(std::uint32_t b, const BandChange& change) {
    // A shape arrives here only through its own GUI-side post, which has stored it already.
    if (change.frequency)
        SetFloatParamGUIValue(GetBandParamIndex(BandParam::kFrequency, b), *change.frequency);
    if (change.gain) SetFloatParamGUIValue(GetBandParamIndex(BandParam::kGain, b), *change.gain);
    if (change.q) SetFloatParamGUIValue(GetBandParamIndex(BandParam::kQ, b), *change.q);
    // Saturation changes are not design inputs, so for them this normally finds the cached design
    // still valid.
    UpdateGUIDesign(b, GuiInputs(b));
    return guiDesigns[b];
}

void EqualizerIIR::PostGlobal(std::optional<float> gainScale, std::optional<float> qScale) {
    PostCommand(new SetGlobalParamsCommand(*this, gainScale, qScale));
}

void EqualizerIIR::PostBand(std::uint32_t band, const BandChange& change) {
    PostCommand(new SetBandParamsCommand(*this, band, change));
}

void EqualizerIIR::ParamChangesDispatched(bool anyChanged) {
    if (!anyChanged) return;
    // One free scale is enough to go on, since its GUI value may have moved and it enters every
    // band's design.
    if (HasCommandsInFlight(kGainScaleIndex) && HasCommandsInFlight(kQScaleIndex)) return;
    for (std::uint32_t b = 0; b < bandCount; ++b) {
        bool anyFree = false;
        for (std::uint32_t kind = kGlobalCount; kind < kGlobalCount + kKindsPerBand; ++kind) {
            anyFree = anyFree || !HasCommandsInFlight(GetBandParamIndex(kind, b));
        }
        // Costs little when nothing relevant changed, because equal inputs return early.
        if (anyFree) UpdateGUIDesign(b, GuiInputs(b));
    }
}

}  // namespace DSP::Shared::EqualizerIIR
