#pragma once

// Base of the per-instance controller context: its place in the plug-in state. The state chunk and every
// undo-history snapshot carry a "Context State" dictionary that the context produces and later gets back.
// The base keeps no state; every operation has a default that does nothing or gives an empty dictionary.
// UI thread.

#include <memory>

#include "controller/typed_value.h"

namespace Context {

class ContextBase {
public:
    /// `pluginSide` is kept alive for the context's lifetime.
    explicit ContextBase(std::shared_ptr<void> pluginSide) noexcept : pluginSide(std::move(pluginSide)) {}
    virtual ~ContextBase() = default;
    ContextBase(const ContextBase&) = delete;
    ContextBase& operator=(const ContextBase&) = delete;

    /// The "Context State" entry of the state chunk. Default: empty.
    [[nodiscard]] virtual Util::TypedValueDictionary GetState();
    /// The "Context State" entry of an undo-history snapshot. Default: empty.
    [[nodiscard]] virtual Util::TypedValueDictionary GetHistoryState();
    /// A restored "Context State". Default: discarded.
    virtual void SetState(Util::TypedValueDictionary state);
    /// A restored "Context State" whose tree was marked as the host's default state. Default: SetState.
    virtual void SetDefaultState(Util::TypedValueDictionary state);

protected:
    [[nodiscard]] const std::shared_ptr<void>& GetPluginSide() const noexcept { return pluginSide; }

private:
    std::shared_ptr<void> pluginSide;
};

}  // namespace Context
