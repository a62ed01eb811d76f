#pragma once

// The product's controller context. It keeps no state of its own (its saved "Context State" is empty and a
// restore does nothing); the instance attaches its DSP set and settings store to it each time the host
// starts the instance. UI thread.

#include <any>
#include <memory>

#include "controller/config_file.h"
#include "controller/context_base.h"
#include "dsp/framework/sets/dsp_set_base.h"

namespace Context {

class TessalyContext final : public ContextBase {
public:
    /// What the instance attached, and the context it belongs to.
    struct Attachment {
        DSP::DSPSetBase* dspSet = nullptr;          // not owned
        Util::ConfigFile* settingsStore = nullptr;  // not owned
        TessalyContext* context = nullptr;
    };

    /// Throws std::bad_alloc.
    explicit TessalyContext(std::shared_ptr<void> pluginSide);

    /// Stores the set and the store, replacing what an earlier start attached. The further value is for an
    /// auxiliary object, which this product has none of.
    void Attach(DSP::DSPSetBase* dspSet, Util::ConfigFile* settingsStore, const std::any& further) override;

    [[nodiscard]] bool IsAttached() const noexcept { return attached; }
    [[nodiscard]] const Attachment& GetAttachment() const noexcept { return *attachment; }

private:
    std::unique_ptr<Attachment> attachment;
    std::shared_ptr<void> extra;  // empty for this product
    bool attached = false;
};

}  // namespace Context
