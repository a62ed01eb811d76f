/*
 * Gives the host boundary its single factory for plugin instances. Each creation request builds a
 * fresh environment of callbacks into the product's plugin factory and main window, then moves it
 * into a new plugin. The plugin's constructor calls the transform and context callbacks itself, so
 * their exceptions surface in the creation call.
 */
#include "plugin/instance/module_factory.h"

#include <exception>
#include <memory>

#include "editor/main/main_window.h"
#include "plugin/host/instance_factory.h"
#include "plugin/instance/plugin.h"
#include "plugin/product/host_definition_values.h"
#include "plugin/product/plugin_factory.h"

namespace Instance {

PluginEnvironment MakeProductEnvironment() {
    PluginEnvironment environment;
    // The host passed here is the plugin still under construction: its parameter lists and
    // analytics do not exist yet.
    environment.makeTransform = [](DSP::TransformHost& host) {
        return ::GetPluginFactory()->CreateTransform(host);
    };
    environment.makeContext = [](std::shared_ptr<void> pluginSide) {
        return ::GetPluginFactory()->CreateContext(std::move(pluginSide));
    };
    environment.makeEditor = [](const std::shared_ptr<UI::Canvas>& canvas, UI::Native::NativeWindow parent,
                                UI::EditorHost& plugin, UI::MainPluginWindow::HostWindowSlot slot)
        -> std::unique_ptr<UI::MainPluginWindow> {
        return std::make_unique<UI::MainWindow>(canvas, parent, UI::Point{0, 0}, &plugin, std::move(slot));
    };
    environment.runTimerThread = true;
    return environment;
}

}  // namespace Instance

namespace Host {

namespace {

class ProductFactory final : public InstanceFactory {
public:
    const HostDefinition& GetDefinition() const override { return definition; }

    std::expected<std::unique_ptr<PluginCore>, Status> CreatePlugin(const CreationArgs& args) override {
        try {
            // A sample rate of 0 throws before the environment is even stored, and the caller
            // receives Unsupported.
            return std::make_unique<Instance::Plugin>(args, Instance::MakeProductEnvironment());
        } catch (...) {
            // A refused format or anything a part of the instance threw: the wrapper gets no instance.
            return std::unexpected(Status::Unsupported);
        }
    }

private:
    // The boundary's view of the one product definition.
    HostDefinitionAdapter definition{::GetPluginFactory()->GetDefinition()};
};

}  // namespace

InstanceFactory& GetInstanceFactory() {
    // Built on the first call, under the language's guarantee that concurrent first callers get
    // one object.
    static ProductFactory factory;
    return factory;
}

}  // namespace Host
