#pragma once

// The meter holder over a framework element: what a meter's processing side and its delivery need of the
// element they measure (name, host, activity, format, command posting). Threads: as the element's
// operations it forwards to.

#include <any>
#include <utility>

#include "dsp/framework/elements/element_impl.h"
#include "dsp/framework/meters/meter_dsp_holder.h"
#include "dsp/framework/params/change_tag.h"

namespace DSP::Meter {

template <class ElementType>
class MeterDSPHolderImpl final : public MeterDSPHolder {
public:
    /// `element` outlives the holder.
    MeterDSPHolderImpl(String meterName, ElementType& element)
        : MeterDSPHolder(std::move(meterName)), element(element) {}

    [[nodiscard]] String GetElementName() const override { return element.GetName(); }
    [[nodiscard]] ElementHost* GetElementHost() const override { return element.GetHost(); }
    [[nodiscard]] bool IsElementActive(Side side) const override { return element.IsActive(side); }
    void PostCommand(DSPCommand* command) override {
        if (poster) {
            poster(command);
        } else {
            element.PostCommand(command);
        }
    }
    void SetCommandPoster(CommandPoster newPoster) override { poster = std::move(newPoster); }
    [[nodiscard]] int GetSampleRate() const override { return static_cast<int>(element.GetSampleRate()); }
    [[nodiscard]] unsigned GetNumChannels() const override { return element.GetNumChannels(); }
    [[nodiscard]] int GetChannelLayout() const override { return element.GetChannelLayout(); }
    [[nodiscard]] int GetElementTag() const override { return element.GetTag(); }
    [[nodiscard]] std::any GetElement() const override { return &element; }

private:
    ElementType& element;
    CommandPoster poster;
};

}  // namespace DSP::Meter
