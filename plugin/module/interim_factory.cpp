// The module's factory until the product's instance is linked in: it describes the product from the
// product's own definition and answers every creation with status 6 (cannot create).

#include "plugin/host/plugin_factory.h"
#include "plugin/product/host_definition_values.h"
#include "plugin/product/plugin_factory.h"

namespace Host {

namespace {

class InterimFactory final : public PluginFactory {
public:
    const PluginDefinition& GetDefinition() const override { return definition; }
    std::expected<std::unique_ptr<PluginCore>, Status> CreatePlugin(const CreationArgs&) override {
        return std::unexpected(Status::Unsupported);
    }

private:
    HostDefinitionAdapter definition{::GetPluginFactory()->GetDefinition()};
};

}  // namespace

PluginFactory& GetPluginFactory() {
    static InterimFactory factory;
    return factory;
}

}  // namespace Host
