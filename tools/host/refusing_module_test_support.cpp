// A module that describes itself but refuses every instance, as a module does for a rate or layout it
// cannot take: the host's answer to a refused creation does not depend on which formats the effect takes.

#include "plugin/host/instance_factory.h"

namespace Host {

namespace {

class RefusingFactory final : public InstanceFactory {
public:
    const HostDefinition& GetDefinition() const override { return definition; }
    std::expected<std::unique_ptr<PluginCore>, Status> CreatePlugin(const CreationArgs&) override {
        return std::unexpected(Status::Unsupported);
    }

private:
    struct Definition final : HostDefinition {
        const DefinitionValues& GetValues() const override { return values; }
        DefinitionValues values;
    } definition;
};

}  // namespace

InstanceFactory& GetInstanceFactory() {
    static RefusingFactory factory;
    return factory;
}

}  // namespace Host
