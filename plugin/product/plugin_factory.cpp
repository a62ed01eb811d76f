#include "plugin/product/plugin_factory.h"

#include <utility>

#include "plugin/product/tessaly_context.h"
#include "plugin/product/transform.h"

std::unique_ptr<Context::ContextBase> PluginFactory::CreateContext(std::shared_ptr<void> pluginSide) {
    return std::make_unique<Context::ContextBase>(std::move(pluginSide));
}

std::unique_ptr<DSP::TransformBase> PluginFactoryImpl::CreateTransform(DSP::TransformHost& instance) {
    return std::make_unique<DSP::Transform>(instance);
}

std::unique_ptr<Context::ContextBase> PluginFactoryImpl::CreateContext(std::shared_ptr<void> pluginSide) {
    return std::make_unique<Context::TessalyContext>(std::move(pluginSide));
}

PluginFactory* GetPluginFactory() {
    // A static whose initialisation throws is initialised again on the next call; concurrent first callers
    // wait for the one that builds it.
    static const std::unique_ptr<PluginFactoryImpl> factory = std::make_unique<PluginFactoryImpl>();
    return factory.get();
}
