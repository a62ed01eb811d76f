/*
 * Translates between the element's raw parameters and the values shown to the user. PresentQ and
 * RawQ convert a Q with the band's shape choosing the unit; the Q and slope controllers read and
 * write the raw Q through such mappings, and the band controller joins five parameters into one
 * value. The values themselves stay in the raw parameters, so a controller listens to the ones it
 * depends on and announces its own value again when they change. The controller set finds those
 * parameters by name and builds one band controller per band.
 */
#include "dsp/engines/equalizer/equalizer_controllers.h"

#include <stdexcept>

#include "dsp/engines/equalizer/band_design.h"
#include "dsp/engines/equalizer/equalizer_iir.h"

namespace Controller::Equalizer {
namespace {

using DSP::Shared::EqualizerIIR::Shape;

// The minimum, 0.2, is also written out in RawQ and FlatSlopeController::StoreValue; a change of
// kRawQRange has to reach all of them.
constexpr float kRawSpan = 11.8f;  // kRawQRange.max − kRawQRange.min
// The position in this table is the slope controller's value, and kSlopeNames must keep the same
// order.
constexpr std::array<float, 4> kSlopes = {6.0f, 12.0f, 24.0f, 48.0f};
constexpr std::array<const char*, 4> kSlopeNames = {"6", "12", "24", "48"};

bool Is(std::uint32_t shape, Shape a, Shape b) {
    return shape == static_cast<std::uint32_t>(a) || shape == static_cast<std::uint32_t>(b);
}

float Slope(float rawQ) {
    return DSP::Shared::EqualizerIIR::SlopeFromQ(rawQ, kRawQRange);
}

// Compares floats exactly, so it relies on SlopeFromQ returning precisely the table's values.
// Anything else becomes index 1, the 12 dB slope.
std::uint32_t SlopeIndex(float rawQ) {
    const float slope = Slope(rawQ);
    for (std::uint32_t i = 0; i < kSlopes.size(); ++i) {
        if (kSlopes[i] == slope) return i;
    }
    return 1;
}

// Emits `param`'s change signal with its current value.
template <class T>
void Announce(Param<T>& param) {
    param.GetChangedSignal().Emit(param.GetValue());
}

}  // namespace

// Maps the raw Q to a position from 0 to 1 and stretches that to the unit of the shape. Raw 6.1 is
// position 0.5: 12.5 for a low shelf, 0.5 for a vintage shelf, 1.35 for a resonant one. Nothing is
// clamped, so a raw Q outside 0.2–12 leaves the shown range too.
float PresentQ(float q, std::uint32_t shape) noexcept {
    const float position = (q - kRawQRange.min) / kRawSpan;
    if (Is(shape, Shape::kLowShelf, Shape::kHighShelf)) return position * 23.0f + 1.0f;
    if (Is(shape, Shape::kFlatLowPass, Shape::kFlatHighPass)) return Slope(q);
    if (Is(shape, Shape::kVintageLowShelf, Shape::kVintageHighShelf)) return position;
    if (Is(shape, Shape::kResonantLowShelf, Shape::kResonantHighShelf)) return position * 2.3f + 0.2f;
    return q;
}

// Undoes PresentQ by the inverse line of each shape. Flat cuts are the exception: their shown
// slope is stepped, so many raw values share one slope, and raw 5.0, shown as 24, comes back as
// about 5.257.
float RawQ(float p, std::uint32_t shape) noexcept {
    if (Is(shape, Shape::kLowShelf, Shape::kHighShelf)) return (p - 1.0f) / 23.0f * kRawSpan + 0.2f;
    if (Is(shape, Shape::kFlatLowPass, Shape::kFlatHighPass)) return (p - 6.0f) / 42.0f * kRawSpan + 0.2f;
    if (Is(shape, Shape::kVintageLowShelf, Shape::kVintageHighShelf)) return p * kRawSpan + 0.2f;
    if (Is(shape, Shape::kResonantLowShelf, Shape::kResonantHighShelf)) {
        return (p - 0.2f) / 2.3f * kRawSpan + 0.2f;
    }
    return p;
}

// --- QController ---

QController::QController(FloatParam& rawQIn, EnumParam& shapeIn) : rawQ(rawQIn), shape(shapeIn) {
    SetRange(GetRange());
    SetDefault(GetDefault());
    rawQ.GetChangedSignal().Connect(*this, [this](const float&) { Announce<float>(*this); });
    // The shown Q depends on the shape too: with the raw Q unchanged at 12, a switch from low
    // shelf to resonant shelf moves it from 24 to 2.5.
    shape.GetChangedSignal().Connect(*this, [this](const std::uint32_t&) { Announce<float>(*this); });
}

// Converts the ends of the parameter's own range for the current shape, so the result changes with
// the shape and is narrower when the band's raw range is.
value_range<float> QController::GetRange() const {
    const value_range<float> raw = rawQ.GetRange();
    const std::uint32_t s = shape.GetValue();
    return {PresentQ(raw.min, s), PresentQ(raw.max, s)};
}

float QController::GetDefault() const {
    return PresentQ(rawQ.GetDefault(), shape.GetValue());
}

// Uses the shape at the moment of the call, so a caller that changes both must set the shape
// first.
void QController::StoreValue(const float& presented) {
    rawQ.SetValue(RawQ(presented, shape.GetValue()));
}

float QController::LoadValue() const {
    return PresentQ(rawQ.GetValue(), shape.GetValue());
}

// --- FlatSlopeController ---

FlatSlopeController::FlatSlopeController(FloatParam& rawQIn) : rawQ(rawQIn) {
    SetRange({0, 3});
    SetDefault(GetDefault());
    rawQ.GetChangedSignal().Connect(*this, [this](const float&) { Announce<std::uint32_t>(*this); });
}

std::uint32_t FlatSlopeController::GetDefault() const {
    return SlopeIndex(rawQ.GetDefault());
}

String FlatSlopeController::GetValueName(std::uint32_t value) const {
    return value < kSlopeNames.size() ? String(kSlopeNames[value]) : String();
}

void FlatSlopeController::StoreValue(const std::uint32_t& index) {
    // An index beyond the table falls back to 12 dB, as SlopeIndex does for an unknown slope.
    const float slope = index < kSlopes.size() ? kSlopes[index] : 12.0f;
    // The flat-cut line of RawQ: index 0 gives 0.2, index 3 gives 12. The shape is not consulted,
    // so this writes the raw Q whatever the band's shape is.
    rawQ.SetValue((slope - 6.0f) / 42.0f * kRawSpan + 0.2f);
}

std::uint32_t FlatSlopeController::LoadValue() const {
    return SlopeIndex(rawQ.GetValue());
}

// --- BandController ---

BandController::BandController(FloatParam& frequencyIn, FloatParam& gainIn, FloatParam& rawQ,
                               EnumParam& shapeIn, BoolParam& enableIn)
    : Param<BandParams>(nullptr),
      frequency(frequencyIn),
      gain(gainIn),
      shape(shapeIn),
      enable(enableIn),
      qController(std::make_unique<QController>(rawQ, shapeIn)),
      slopeController(std::make_unique<FlatSlopeController>(rawQ)) {
    const auto announce = [this](const auto&) { Announce<BandParams>(*this); };
    // Listens to the raw Q and not to qController, which also announces on a shape change and
    // would make this controller signal twice. StoreValue relies on the order of the entries.
    connections = {frequency.GetChangedSignal().Connect(*this, announce),
                   gain.GetChangedSignal().Connect(*this, announce),
                   rawQ.GetChangedSignal().Connect(*this, announce),
                   shape.GetChangedSignal().Connect(*this, announce),
                   enable.GetChangedSignal().Connect(*this, announce)};
}

BandParams BandController::LoadValue() const {
    return {frequency.GetValue(), gain.GetValue(), qController->GetValue(), shape.GetValue(),
            enable.GetValue()};
}

void BandController::StoreValue(const BandParams& value) {
    {
        // Without the blocks, each setter below would announce a half-written band. They last
        // until the closing brace and silence only this controller's own connections; other
        // listeners still hear every parameter.
        const ConnectionBlocker frequencyBlock(connections[0]), gainBlock(connections[1]),
            qBlock(connections[2]), shapeBlock(connections[3]), enableBlock(connections[4]);
        frequency.SetValue(value.frequency);
        gain.SetValue(value.gain);
        // The shape before the Q: the value's Q is in the unit of its own shape, so that a stored value
        // reads back as it was.
        shape.SetValue(value.shape);
        // Set before the shape, a 12 meant for a shelf would be stored as raw 12 on a bell and
        // then read back as 24.
        qController->SetValue(value.q);
        enable.SetValue(value.enabled);
    }
    Announce<BandParams>(*this);
}

void BandController::BeginEdit() {
    // Holds all five parameters for the whole edit. The Q goes through qController, whose own
    // BeginEdit grabs the raw Q.
    frequencyGrab = GrabParam<float>(frequency);
    gainGrab = GrabParam<float>(gain);
    qGrab = GrabParam<float>(*qController);
    shapeGrab = GrabParam<std::uint32_t>(shape);
    enableGrab = GrabParam<bool>(enable);
}

void BandController::EndEdit() {
    frequencyGrab.reset();
    gainGrab.reset();
    qGrab.reset();
    shapeGrab.reset();
    enableGrab.reset();
}

// --- ControllerSet ---

ControllerSet::ControllerSet(DSP::Shared::EqualizerIIR::EqualizerIIR* element)
    : ElementDispatcherControllerSet(element) {
    using DSP::Shared::EqualizerIIR::BandParam;
    // The element's own table names each band parameter; the controllers look them up by that name.
    const auto name = [element](BandParam kind, std::uint32_t band) {
        return element->GetParamName(element->GetBandParamIndex(kind, band));
    };
    for (std::uint32_t b = 0; b < element->GetBandCount(); ++b) {
        BoolParam* enable = GetBoolController(name(BandParam::kEnable, b));
        EnumParam* shape = GetEnumController(name(BandParam::kShape, b));
        FloatParam* q = GetFloatController(name(BandParam::kQ, b));
        FloatParam* gain = GetFloatController(name(BandParam::kGain, b));
        FloatParam* frequency = GetFloatController(name(BandParam::kFrequency, b));
        // Checked here because BandController takes references, so a missing parameter has to stop
        // construction.
        if (!enable || !shape || !q || !gain || !frequency)
            throw std::logic_error("equalizer band parameter missing");
        bands.push_back(std::make_shared<BandController>(*frequency, *gain, *q, *shape, *enable));
    }
}

ControllerSet::~ControllerSet() {
    // The band controllers hold references to the set's parameter controllers, so they go first.
    // Pointers from GetBandController end here.
    bands.clear();
}

}  // namespace Controller::Equalizer
