#pragma once

// Base of the per-instance controller context: its place in the plug-in state. The state chunk and every
// undo-history snapshot carry a "Context State" dictionary that the context produces and later gets back.
// The base keeps no state; every operation has a default that does nothing or gives an empty dictionary.
// UI thread.

#include <any>
#include <memory>

#include "controller/typed_value.h"

namespace DSP {
class DSPSetBase;
}
namespace Util {
class ConfigFile;
}

namespace Context {

/// An object a derived context may own beside it; it answers the context's attach.
class ContextCompanion {
public:
    virtual ~ContextCompanion() = default;
    /// Called by a derived context's Attach with the same arguments; the answer holds what that context
    /// expects of its companion.
    [[nodiscard]] virtual std::any Attach(DSP::DSPSetBase* set, Util::ConfigFile* settings,
                                          const std::any& extra) = 0;
};

class ContextBase {
public:
    /// `pluginSide` is kept alive for the context's lifetime.
    explicit ContextBase(std::shared_ptr<void> pluginSide) noexcept : pluginSide(std::move(pluginSide)) {}
    /// Destroys the companion before releasing the plug-in side.
    virtual ~ContextBase() = default;
    ContextBase(const ContextBase&) = delete;
    ContextBase& operator=(const ContextBase&) = delete;

    /// When the host starts the instance: its DSP set and settings store. Default: nothing.
    virtual void Attach(DSP::DSPSetBase* set, Util::ConfigFile* settings, const std::any& extra);
    /// The "Context State" entry of the state chunk. Default: empty.
    [[nodiscard]] virtual Util::TypedValueDictionary GetState();
    /// The "Context State" entry of an undo-history snapshot. Default: empty.
    [[nodiscard]] virtual Util::TypedValueDictionary GetHistoryState();
    /// A restored "Context State". Default: discarded.
    virtual void SetState(Util::TypedValueDictionary state);
    /// A restored "Context State" whose tree was marked as the host's default state. Default: SetState.
    virtual void SetDefaultState(Util::TypedValueDictionary state);
    /// Right after the editor's main window is made, and as it goes. Default: nothing.
    virtual void OnMainWindowCreated() {}
    virtual void OnMainWindowDestroyed() {}

protected:
    [[nodiscard]] const std::shared_ptr<void>& GetPluginSide() const noexcept { return pluginSide; }
    /// Null unless a derived context sets one.
    [[nodiscard]] ContextCompanion* GetCompanion() const noexcept { return companion.get(); }
    void SetCompanion(std::unique_ptr<ContextCompanion> newCompanion) noexcept {
        companion = std::move(newCompanion);
    }

private:
    // In this order, so that the companion goes first.
    std::shared_ptr<void> pluginSide;
    std::unique_ptr<ContextCompanion> companion;
};

}  // namespace Context
