#include "controller/context_base.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

using Util::TypedValueDictionary;

TypedValueDictionary SomeState() {
    TypedValueDictionary state;
    state[String("Zoom")] = 2u;
    return state;
}

TEST(ContextBase, SavesNothingAndIgnoresRestores) {
    auto pluginSide = std::make_shared<int>(7);
    Context::ContextBase context(pluginSide);
    context.SetState(SomeState());
    context.SetDefaultState(SomeState());
    EXPECT_TRUE(context.GetState().empty());
    EXPECT_TRUE(context.GetHistoryState().empty());
}

TEST(ContextBase, DefaultStateReachesAnOverriddenSetState) {
    class Recording : public Context::ContextBase {
    public:
        using ContextBase::ContextBase;
        void SetState(TypedValueDictionary state) override { received.push_back(std::move(state)); }
        std::vector<TypedValueDictionary> received;
    } context(nullptr);
    context.SetDefaultState(SomeState());
    ASSERT_EQ(context.received.size(), 1u);
    EXPECT_EQ(context.received[0], SomeState());
}

}  // namespace
