#pragma once

// How the processing side of a meter reaches the element it measures, without knowing the element's class.
// The meter owns its holder; the product implements it over the element it measures.

#include <any>
#include <functional>
#include <utility>

#include "dsp/framework/commands/dsp_command.h"
#include "dsp/framework/elements/element_host.h"
#include "vnbase/util/string.h"

namespace DSP::Meter {

class MeterDSPHolder {
public:
    /// Hands a command to the element's audio side in place of the element's own PostCommand.
    using CommandPoster = std::function<void(DSPCommand*)>;

    explicit MeterDSPHolder(String meterName) : meterName(std::move(meterName)) {}
    MeterDSPHolder(const MeterDSPHolder&) = delete;  // a meter owns exactly one
    MeterDSPHolder& operator=(const MeterDSPHolder&) = delete;
    virtual ~MeterDSPHolder() = default;

    [[nodiscard]] virtual String GetElementName() const = 0;
    [[nodiscard]] virtual ElementHost* GetElementHost() const = 0;
    /// The element's IsActive for that mode.
    [[nodiscard]] virtual bool IsElementActive(unsigned mode) const = 0;
    /// Through the command poster when one is set, otherwise through the element's PostCommand; the
    /// receiver owns the command from now on.
    virtual void PostCommand(DSPCommand* command) = 0;
    /// An empty function removes the poster.
    virtual void SetCommandPoster(CommandPoster poster) = 0;
    /// The element's sample rate with its fraction dropped.
    [[nodiscard]] virtual int GetSampleRate() const = 0;
    [[nodiscard]] virtual unsigned GetNumChannels() const = 0;
    [[nodiscard]] virtual int GetChannelLayout() const = 0;
    /// The element's GetTag.
    [[nodiscard]] virtual int GetElementTag() const = 0;
    /// The element pointer, as the implementation's element type.
    [[nodiscard]] virtual std::any GetElement() const = 0;

    [[nodiscard]] const String& GetMeterName() const noexcept { return meterName; }

private:
    String meterName;
};

}  // namespace DSP::Meter
