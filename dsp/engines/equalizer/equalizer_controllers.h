#pragma once

// The equalizer's GUI-side controllers: the element's default controllers by parameter name, and for every
// band one controller that presents frequency, gain, Q, shape and enable as one value. A band's Q is shown
// in the unit that suits its shape (shelf slope, cut slope in dB per octave, circuit amount, resonance);
// a flat cut's Q is also offered as a choice of slopes. UI thread only; edits reach the audio side through
// the element's parameters.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "controller/controller_set.h"
#include "controller/grab_param.h"
#include "controller/param_kinds.h"
#include "dsp/framework/dispatch/element_dispatcher_controllers.h"
#include "vnbase/util/signal.h"

namespace DSP::Shared::EqualizerIIR {
class EqualizerIIR;
}

namespace Controller::Equalizer {

/// The raw Q range the presentations map against (the product's Q range), whatever a band's own range.
inline constexpr value_range<float> kRawQRange{0.2f, 12.0f};

/// A raw Q in the unit shown for `shape`, and back.
[[nodiscard]] float PresentQ(float rawQ, std::uint32_t shape) noexcept;
[[nodiscard]] float RawQ(float presented, std::uint32_t shape) noexcept;

/// A band controller's value.
struct BandParams {
    float frequency = 0.0f;  // Hz
    float gain = 0.0f;       // dB
    float q = 0.0f;          // in the unit of the band's QController
    std::uint32_t shape = 0;
    bool enabled = false;

    bool operator==(const BandParams&) const = default;
};

/// A band's Q in the unit that suits its current shape.
class QController final : public FloatParam {
public:
    /// Neither controller is owned; both must outlive this one.
    QController(FloatParam& rawQ, EnumParam& shape);

    [[nodiscard]] value_range<float> GetRange() const override;
    [[nodiscard]] float GetDefault() const override;

protected:
    void StoreValue(const float& presented) override;
    [[nodiscard]] float LoadValue() const override;
    void BeginEdit() override { grab = GrabParam<float>(rawQ); }
    void EndEdit() override { grab.reset(); }

private:
    FloatParam& rawQ;
    EnumParam& shape;
    std::shared_ptr<GrabbedParamHandle<float>> grab;
};

/// A flat cut's Q as one of the slopes "6", "12", "24", "48" dB per octave (values 0 … 3).
class FlatSlopeController final : public EnumParam {
public:
    explicit FlatSlopeController(FloatParam& rawQ);

    [[nodiscard]] value_range<std::uint32_t> GetRange() const override { return {0, 3}; }
    [[nodiscard]] std::uint32_t GetDefault() const override;
    [[nodiscard]] String GetValueName(std::uint32_t value) const override;

protected:
    void StoreValue(const std::uint32_t& index) override;
    [[nodiscard]] std::uint32_t LoadValue() const override;
    void BeginEdit() override { grab = GrabParam<float>(rawQ); }
    void EndEdit() override { grab.reset(); }

private:
    FloatParam& rawQ;
    std::shared_ptr<GrabbedParamHandle<float>> grab;
};

/// One band as one value. Storing a value changes up to five parameters and signals once.
class BandController final : public Param<BandParams> {
public:
    /// The controllers belong to the controller set and outlive this one.
    BandController(FloatParam& frequency, FloatParam& gain, FloatParam& rawQ, EnumParam& shape,
                   BoolParam& enable);

    [[nodiscard]] QController& GetQController() noexcept { return *qController; }
    [[nodiscard]] FlatSlopeController& GetFlatSlopeController() noexcept { return *slopeController; }

protected:
    void StoreValue(const BandParams& value) override;
    [[nodiscard]] BandParams LoadValue() const override;
    void BeginEdit() override;
    void EndEdit() override;

private:
    FloatParam& frequency;
    FloatParam& gain;
    EnumParam& shape;
    BoolParam& enable;
    std::unique_ptr<QController> qController;
    std::unique_ptr<FlatSlopeController> slopeController;
    std::array<Connection, 5> connections;  // frequency, gain, raw Q, shape, enable
    std::shared_ptr<GrabbedParamHandle<float>> frequencyGrab, gainGrab, qGrab;
    std::shared_ptr<GrabbedParamHandle<std::uint32_t>> shapeGrab;
    std::shared_ptr<GrabbedParamHandle<bool>> enableGrab;
};

/// The element's controllers: the default ones by parameter name, and a band controller per band.
class ControllerSet final : public Controller::ControllerSet {
public:
    /// The element owns the set.
    explicit ControllerSet(DSP::Shared::EqualizerIIR::EqualizerIIR* element);
    ~ControllerSet() override;

    [[nodiscard]] FloatParam* GetFloatController(const String& name) override {
        return defaults.GetFloatController(name);
    }
    [[nodiscard]] BoolParam* GetBoolController(const String& name) override {
        return defaults.GetBoolController(name);
    }
    [[nodiscard]] EnumParam* GetEnumController(const String& name) override {
        return defaults.GetEnumController(name);
    }

    /// The controller of band b (from 0), or null beyond the last band.
    [[nodiscard]] BandController* GetBandController(std::uint32_t band) const noexcept {
        return band < bands.size() ? bands[band].get() : nullptr;
    }

private:
    ElementDispatcherControllerSet defaults;
    std::vector<std::shared_ptr<BandController>> bands;
};

}  // namespace Controller::Equalizer
