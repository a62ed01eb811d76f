#pragma once

// The interface every user of a DSP element sees: the DSP set, the transform, the element records, the
// plug-in core and the editor. ElementImpl gives the framework's implementation; concrete elements derive
// from it (through the element dispatcher, which adds the parameter table).
//
// Threads: Process, ProcessStream and Reset run on the processing thread (under the host's processing
// lock); Idle, DispatchParamChanges, PostCommand and the parameter-update bracket on the GUI thread. An
// element is destroyed only while the host holds both of its locks.

#include <any>
#include <cstdint>
#include <map>
#include <span>

#include "dsp/framework/commands/dsp_command.h"
#include "dsp/framework/params/element_param.h"
#include "vnbase/util/signal.h"
#include "vnbase/util/string.h"

namespace Controller {
class ControllerSet;
class KVCObject;
}  // namespace Controller

namespace DSP {

struct ElementParamData;
class RenderJob;
namespace Meter {
template <class T>
class MeterResultProvider;
}  // namespace Meter

class Element {
public:
    /// Called once per parameter, in parameter-map order.
    class ParamVisitor {
    public:
        virtual ~ParamVisitor() = default;
        virtual void VisitFloatParam(const String& name, ElementParam<float>& param) = 0;
        virtual void VisitBoolParam(const String& name, ElementParam<bool>& param) = 0;
        virtual void VisitEnumParam(const String& name, ElementParamEnum& param) = 0;
    };

    Element() = default;
    // Hosts, parents and queued commands refer to an element by address.
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;
    /// Emits Destroyed, then clears both meter maps.
    virtual ~Element();

    [[nodiscard]] virtual String GetName() const = 0;

    // GUI thread

    /// The periodic GUI-side step: finishes returned commands and, while processing is not live, runs queued
    /// work under the processing lock.
    virtual void Idle() = 0;
    /// Polls audio-side parameter values.
    virtual void DispatchParamChanges() = 0;
    /// Hands a command to the audio side; the element owns it from now on.
    virtual void PostCommand(DSPCommand* command) = 0;
    /// The host is about to rebuild the tree and has cancelled this outstanding command.
    virtual void CancelCommand(DSPCommand* command) = 0;
    /// Brackets a batch of parameter changes; nested brackets act once, at the outermost level.
    virtual void BeginParamUpdate() = 0;
    virtual void EndParamUpdate() = 0;
    /// Switches the latency-aligned input copy (meters, bypass crossfade) on or off; top-level elements only.
    virtual void SetMeteringEnabled(bool enabled) = 0;
    /// For display: every parameter saved in the instance state whose GUI-side value differs from its
    /// default, by name, as its float, its bool, or its enum value's name (null when the value has none).
    virtual void DescribeParams(std::map<String, float>& floats, std::map<String, bool>& bools,
                                std::map<String, String>& enumTexts) = 0;

    // children and format

    [[nodiscard]] virtual uint32_t GetNumChildren() const = 0;
    /// Null when index is not below GetNumChildren.
    [[nodiscard]] virtual Element* GetChild(uint32_t index) = 0;
    [[nodiscard]] virtual const Element* GetChild(uint32_t index) const = 0;
    /// Whether the element can change its format in place; elements that cannot are rebuilt instead.
    [[nodiscard]] virtual bool AcceptsFormat(float /*sampleRate*/, int /*channelLayout*/) const {
        return false;
    }
    virtual void SetFormat(float sampleRate, int channelLayout) = 0;
    [[nodiscard]] virtual float GetSampleRate() const = 0;
    [[nodiscard]] virtual int GetChannelLayout() const = 0;
    [[nodiscard]] virtual uint32_t GetNumChannels() const = 0;
    [[nodiscard]] virtual uint32_t GetLatency(Side side) const = 0;
    [[nodiscard]] virtual uint32_t GetMaxLatency() const = 0;
    [[nodiscard]] virtual uint32_t GetTailLength(Side side) const = 0;
    [[nodiscard]] virtual uint32_t GetRenderStepFrames() const = 0;
    /// An integer kept for the owner; the framework never reads it.
    virtual void SetTag(int tag) = 0;
    [[nodiscard]] virtual int GetTag() const = 0;
    [[nodiscard]] virtual uint32_t GetNumStreams() const = 0;

    // parameters (UI side). An element without a parameter table has none; the element dispatcher
    // overrides these.

    [[nodiscard]] virtual uint32_t GetNumParams() const { return 0; }
    /// The named parameter's value on that side; {float, 0} for an unknown name.
    [[nodiscard]] virtual ParamValue GetParamValueByName(Side /*side*/, const String& /*name*/) const {
        return 0.0f;
    }
    /// Sets the named parameter when the value's kind is the parameter's; otherwise nothing happens.
    virtual void SetParamValueByName(Side /*side*/, const String& /*name*/, const ParamValue& /*value*/) {}
    [[nodiscard]] virtual const ParamMap& GetParamMap() const { return EmptyParamMap(); }
    [[nodiscard]] virtual ParamMap& GetParamMap() { return EmptyParamMap(); }
    /// The named parameter's description, or the shared empty one.
    [[nodiscard]] virtual const ParamDescription& FindParam(const String& /*name*/) const {
        return ParamDescription::Empty();
    }
    /// The controllers of the parameters, owned by the element; null without a parameter table.
    [[nodiscard]] virtual Controller::ControllerSet* GetControllerSet() { return nullptr; }
    /// The named handle in the parameter map, or null.
    [[nodiscard]] const ElementParamVariant* GetParam(const String& name) const {
        const ParamMap& map = GetParamMap();
        const auto found = map.find(name);
        return found == map.end() ? nullptr : &found->second;
    }

    // parameter records

    [[nodiscard]] virtual int GetParamVersion() const { return 0; }
    /// Called when a restored record's version differs from GetParamVersion.
    virtual void UpgradeParams(ElementParamData& /*record*/) {}
    /// The element's opaque extra bytes, saved beside its parameters.
    [[nodiscard]] virtual bool PrepareExtraBytes() { return false; }
    [[nodiscard]] virtual uint32_t GetExtraBytesSize() const { return 0; }
    virtual void WriteAlternateExtraBytes(std::span<uint8_t> /*bytes*/) {}
    [[nodiscard]] virtual uint32_t PrepareAndGetExtraBytesSize() {
        (void)PrepareExtraBytes();
        return GetExtraBytesSize();
    }
    virtual void WriteExtraBytes(std::span<uint8_t> /*bytes*/) {}
    virtual void ReadExtraBytes(std::span<const uint8_t> /*bytes*/) {}

    // processing thread

    /// Resets the processing state; ResetState runs only when something was processed since the last reset.
    virtual void Reset() = 0;
    /// Resets as Reset does, and runs ResetState even when nothing was processed since.
    virtual void HardReset() = 0;
    /// ProcessStream for stream 0.
    virtual void Process(uint32_t frames, float** buffers) noexcept = 0;
    /// The audio entry point: `frames` of each channel in place, at most the host's maximum block size.
    virtual void ProcessStream(uint32_t stream, uint32_t frames, float** buffers) = 0;
    /// Whether the processed output is wanted; false means bypass.
    [[nodiscard]] virtual bool IsActive(Side /*side*/) const { return true; }
    /// Renders the job's region offline on the caller's thread, holding the processing lock throughout.
    /// False for a missing or empty region, a failed read or write, a cancellation or a region this
    /// element cannot render; never throws.
    [[nodiscard]] virtual bool RenderOffline(RenderJob& /*job*/) { return false; }
    /// Hooks after each ProcessStream call while metering is on.
    virtual void MeterOutput(uint32_t /*frames*/, float** /*processed*/) {}
    virtual void MeterInput(uint32_t /*frames*/, float** /*alignedInput*/) {}

    // meters (GUI thread)

    [[nodiscard]] std::map<String, std::any> GetMeterValues() const { return meterValues; }
    [[nodiscard]] std::map<String, Controller::KVCObject*>& GetMeterObjects() { return meterObjects; }
    /// Enters the meter under its name: the provider pointer into the meter values, the meter into the
    /// meter objects, each replacing an entry of the same name. Defined with the provider
    /// (dsp/framework/meters/meter_result_provider.h). The meter unregisters nothing: it lives as long as
    /// the element.
    template <class T>
    void RegisterMeter(Meter::MeterResultProvider<T>& provider);

    // audio thread

    /// Frames of the current host call before the block being processed (0 outside processing); meters add
    /// it to their time stamps.
    [[nodiscard]] virtual uint32_t GetSampleOffset() const noexcept = 0;

    Signal<> Destroyed;

protected:
    // The map of elements without parameters; callers must not write it.
    [[nodiscard]] static ParamMap& EmptyParamMap() {
        static ParamMap empty;
        return empty;
    }

    std::map<String, std::any> meterValues;
    std::map<String, Controller::KVCObject*> meterObjects;
};

}  // namespace DSP
