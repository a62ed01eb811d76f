#include "plugin/instance/module_factory.h"

#include <exception>
#include <memory>

#include "plugin/host/plugin_factory.h"
#include "plugin/instance/plugin.h"
#include "plugin/product/plugin_factory.h"

namespace Instance {

PluginEnvironment MakeProductEnvironment() {
    PluginEnvironment environment;
    environment.makeTransform = [](DSP::TransformHost& host) {
        return ::GetPluginFactory()->CreateTransform(host);
    };
    environment.makeContext = [](std::shared_ptr<void> pluginSide) {
        return ::GetPluginFactory()->CreateContext(std::move(pluginSide));
    };
    environment.runTimerThread = true;
    return environment;
}

}  // namespace Instance

namespace Host {

namespace {

DefinitionValues MakeProductValues() {
    DefinitionValues v;
    v.makerShortName = "Velnora";
    v.makerFullName = "Velnora, Inc.";
    v.bundleIdentifier = "";  // a product setting; the product definition supplies it
    v.productKey = "TESSALY";
    v.productName = "Tessaly";
    v.productLongName = "Tessaly";
    v.additionalText1 = "";
    v.additionalText2 = "";
    v.webAddress = "";
    v.versionText = "1.1.0";
    v.versionNumber = 1100;
    v.buildNumber = 109;
    v.number1804 = 8452124;
    v.flags1812 = {true, false, false, false};
    v.flags1840 = {true, true, true};
    v.flag1920 = true;
    v.number1928 = 1;
    v.flag1932 = true;
    v.byte1936 = true;
    v.editorWidth = v.fixedEditorWidth = 500;
    v.editorHeight = v.fixedEditorHeight = 400;
    v.minEditorWidth = v.maxEditorWidth = 500;
    v.minEditorHeight = v.maxEditorHeight = 400;
    v.number2972 = 4294967295u;
    v.registryRoot = String("SOFTWARE\\Velnora\\%1").Arg(v.productKey);
    v.subtypeCode = FourCharCode("VNTS");
    v.number4120 = 16640;
    v.makerAliases = {"Velnora, Inc.", "Velnora Inc", "Velnora", "Vlnr", "Vn"};
    v.manufacturerCode = FourCharCode("Vlnr");
    v.productAliases = {"Tessaly", "Tessaly", "Tessaly", "Tessaly"};
    v.number8228 = 8224;
    v.flag8240 = true;
    v.flag8348 = true;
    v.audioUnitTypeCode = FourCharCode("aufx");
    return v;
}

class ProductDefinition final : public PluginDefinition {
public:
    const DefinitionValues& GetValues() const override { return values; }

private:
    DefinitionValues values = MakeProductValues();
};

class ProductFactory final : public PluginFactory {
public:
    const PluginDefinition& GetDefinition() const override { return definition; }

    std::expected<std::unique_ptr<PluginCore>, Status> CreatePlugin(const CreationArgs& args) override {
        try {
            return std::make_unique<Instance::Plugin>(args, Instance::MakeProductEnvironment());
        } catch (...) {
            // A refused format or anything a part of the instance threw: the wrapper gets no instance.
            return std::unexpected(Status::Unsupported);
        }
    }

private:
    ProductDefinition definition;
};

}  // namespace

PluginFactory& GetPluginFactory() {
    static ProductFactory factory;
    return factory;
}

}  // namespace Host
