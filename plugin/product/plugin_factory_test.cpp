/*
 * Checks that the process has a single factory, even when several threads ask for it at once, and
 * that the context it creates shares ownership of the plug-in side and handles state as a
 * stateless controller.
 */
#include "plugin/product/plugin_factory.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

#include "plugin/product/tessaly_context.h"

namespace {

TEST(GetPluginFactory, BuildsOneFactoryForConcurrentFirstCallers) {
    std::array<PluginFactory*, 8> seen{};
    std::array<std::thread, 8> threads;
    // Each thread writes only its own slot, so the array needs no lock; the joins below make the
    // writes visible before the slots are compared.
    for (size_t i = 0; i < threads.size(); ++i)
        threads[i] = std::thread([&seen, i] { seen[i] = GetPluginFactory(); });
    for (auto& t : threads)
        t.join();
    for (PluginFactory* factory : seen)
        EXPECT_EQ(factory, seen[0]);
    ASSERT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0]->GetDefinition().GetProductKey(), "TESSALY");
}

TEST(TessalyContext, KeepsNoStateAndTakesWhatTheInstanceAttaches) {
    auto pluginSide = std::make_shared<int>(7);
    auto context = GetPluginFactory()->CreateContext(pluginSide);
    auto* tessaly = dynamic_cast<Context::TessalyContext*>(context.get());
    ASSERT_NE(tessaly, nullptr);
    // Two owners: this test's pointer and the context. The count must fall back to one once the
    // context is destroyed.
    EXPECT_EQ(pluginSide.use_count(), 2);
    EXPECT_FALSE(tessaly->IsAttached());

    // Never attached: saves an empty dictionary and ignores a restore.
    tessaly->SetState(Util::TypedValueDictionary{{String("x"), Util::TypedValue(1u)}});
    EXPECT_TRUE(tessaly->GetState().empty());

    Util::ConfigFile* store = nullptr;
    tessaly->Attach(nullptr, store, {});
    EXPECT_TRUE(tessaly->IsAttached());
    EXPECT_EQ(tessaly->GetAttachment().context, tessaly);
    context.reset();
    EXPECT_EQ(pluginSide.use_count(), 1);
}

}  // namespace
