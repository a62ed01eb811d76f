#pragma once

// The process-wide factory through which the entry point describes the product and creates instances.
// GetInstanceFactory is defined by whatever links the boundary into a module: the product in the shipped
// module, a test factory in the tests. Any thread.

#include <cstdint>
#include <expected>
#include <memory>

#include "plugin/host/host_abi.h"
#include "plugin/host/host_definition.h"
#include "plugin/host/plugin_core.h"

namespace Host {

/// Everything opcode 1 hands to the factory, read from the creation block within its fields.
struct CreationArgs {
    HostCallbackFunction callback = nullptr;
    uint64_t reference = 0;
    String wrapperText;
    HostInfoBlock hostInfo;
    float sampleRate = 0.0f;
    int32_t layout = 0;
    bool factoryFlag = false;
    bool allocationLogging = false;
};

class InstanceFactory {
public:
    virtual ~InstanceFactory() = default;
    [[nodiscard]] virtual const HostDefinition& GetDefinition() const = 0;
    /// The new instance, or the status the wrapper gets (6: cannot create, or bad rate or layout).
    [[nodiscard]] virtual std::expected<std::unique_ptr<PluginCore>, Status> CreatePlugin(
        const CreationArgs& args) = 0;
};

/// The process's factory; lives as long as the module.
[[nodiscard]] InstanceFactory& GetInstanceFactory();

}  // namespace Host
