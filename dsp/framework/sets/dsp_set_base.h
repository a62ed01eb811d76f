#pragma once

// The named collection of the top-level elements of one plug-in instance, as the transform, the element
// records, the plug-in core and the editor see it. It answers key-value coding: the editor registers it as
// the child "dsp", so controls bind by "dsp.<element name>.<parameter key>".
//
// Threads: Initialize runs while the plug-in core holds both its processing and UI sections, so the element
// map never changes while the processing thread walks GetProcessingElements or calls BlockStarting. Every
// other operation runs on the UI thread. The set takes no lock of its own.

#include <map>
#include <memory>

#include "controller/key_value_coding.h"
#include "dsp/framework/elements/element.h"
#include "vnbase/util/signal.h"
#include "vnbase/util/string.h"

namespace DSP {

/// Element name to element, in the byte order of the names.
using ElementMap = std::map<String, std::shared_ptr<Element>>;

class DSPSetBase : public Controller::KeyValueCoding {
public:
    ~DSPSetBase() override = default;

    /// (Re)builds the elements for a format. A subclass emits WillInitialize before it touches an element.
    virtual void Initialize(float sampleRate, int channelLayout) = 0;

    // UI thread

    /// The periodic GUI-side work of every element.
    virtual void Idle() = 0;
    /// Polls the audio-side parameter changes of every element.
    virtual void DispatchParamChanges() = 0;
    /// The element of that name; empty when there is none.
    [[nodiscard]] virtual std::shared_ptr<Element> FindElement(const String& name) const = 0;
    [[nodiscard]] virtual const ElementMap& GetElements() const = 0;
    /// FindElement without keeping a reference: the set keeps ownership; null when there is none.
    [[nodiscard]] virtual Element* FindElementPointer(const String& name) const = 0;

    // processing thread

    /// The element map as the processing thread sees it.
    [[nodiscard]] virtual const ElementMap& GetProcessingElements() const = 0;
    /// Once at the start of every audio block, before the block is cut into chunks.
    virtual void BlockStarting() {}

    Signal<> WillInitialize;
};

}  // namespace DSP
