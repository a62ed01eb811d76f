#pragma once

// Everything product-specific starts from the one factory: it owns the product definition and creates the
// processing transform and the controller context of each instance. GetPluginFactory builds it on first use,
// once per process, and keeps it until the module unloads. Any thread; the factory is read-only once built.

#include <memory>

#include "controller/context_base.h"
#include "dsp/framework/transforms/transform_base.h"
#include "dsp/framework/transforms/transform_host.h"
#include "plugin/product/plugin_definition.h"

class PluginFactory {
public:
    PluginFactory() = default;
    virtual ~PluginFactory() = default;
    PluginFactory(const PluginFactory&) = delete;  // one per process
    PluginFactory& operator=(const PluginFactory&) = delete;

    [[nodiscard]] virtual const PluginDefinition& GetDefinition() const = 0;
    /// A new transform for the instance, which is its host and gives the format of its first preparation.
    /// Throws what building it throws (std::invalid_argument for an unusable format, std::bad_alloc).
    [[nodiscard]] virtual std::unique_ptr<DSP::TransformBase> CreateTransform(
        DSP::TransformHost& instance) = 0;
    /// A context sharing `pluginSide`; a plain context here. Throws std::bad_alloc.
    [[nodiscard]] virtual std::unique_ptr<Context::ContextBase> CreateContext(
        std::shared_ptr<void> pluginSide);
};

class PluginFactoryImpl final : public PluginFactory {
public:
    PluginFactoryImpl() = default;

    [[nodiscard]] const PluginDefinition& GetDefinition() const override { return definition; }
    /// A DSP::Transform over the process's embedded resources.
    [[nodiscard]] std::unique_ptr<DSP::TransformBase> CreateTransform(DSP::TransformHost& instance) override;
    /// A Context::TessalyContext.
    [[nodiscard]] std::unique_ptr<Context::ContextBase> CreateContext(
        std::shared_ptr<void> pluginSide) override;

private:
    PluginDefinitionImpl definition;
};

/// The process's factory. The first call builds it (later callers wait for it); when building throws, the
/// exception propagates and the next call tries again.
[[nodiscard]] PluginFactory* GetPluginFactory();
