/*
 * Checks the context base's do-nothing defaults, the forwarding of a default state, and the
 * lifetime of a companion. The companion tests use a context that creates its companion in the
 * constructor and passes the attach on to it; the companion records the arguments and, as it is
 * destroyed, whether the plug-in side still exists.
 */
#include "controller/context_base.h"

#include <any>
#include <cstddef>
#include <memory>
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
    context.Attach(nullptr, nullptr, {});  // the base has nothing to attach
    // One owner is the local pointer and the other is the context; the calls above must not add or
    // drop one.
    EXPECT_EQ(pluginSide.use_count(), 2);
}

TEST(ContextBase, DefaultStateReachesAnOverriddenSetState) {
    class Recording : public Context::ContextBase {
    public:
        using ContextBase::ContextBase;
        void SetState(TypedValueDictionary state) override { received.push_back(std::move(state)); }
        std::vector<TypedValueDictionary> received;
    } context(nullptr);
    // Called on a class that overrides SetState alone, so the state arrives through virtual
    // dispatch.
    context.SetDefaultState(SomeState());
    ASSERT_EQ(context.received.size(), 1u);
    EXPECT_EQ(context.received[0], SomeState());
}

// Records what it is asked and, when destroyed, whether the plug-in side was still alive.
class RecordingCompanion : public Context::ContextCompanion {
public:
    // The weak pointer watches the plug-in side without owning it; a shared one would keep it
    // alive and make the check meaningless. The flag is held by reference and must outlive the
    // companion.
    RecordingCompanion(std::weak_ptr<void> pluginSide, bool& pluginSideAliveAtDestruction)
        : pluginSide(std::move(pluginSide)), aliveAtDestruction(pluginSideAliveAtDestruction) {}
    ~RecordingCompanion() override { aliveAtDestruction = !pluginSide.expired(); }
    std::any Attach(DSP::DSPSetBase* set, Util::ConfigFile* settings, const std::any& extra) override {
        seenSet = set;
        seenSettings = settings;
        // Throws std::bad_any_cast if the extra isn't exactly an int, which would fail the test.
        seenExtra = std::any_cast<int>(extra);
        return static_cast<void*>(set);
    }
    DSP::DSPSetBase* seenSet = nullptr;
    Util::ConfigFile* seenSettings = nullptr;
    int seenExtra = 0;

private:
    std::weak_ptr<void> pluginSide;
    bool& aliveAtDestruction;
};

// Owns a companion and asks it at attach, as a product context does.
class CompanionContext : public Context::ContextBase {
public:
    CompanionContext(std::shared_ptr<void> pluginSide, bool& aliveAtDestruction) : ContextBase(pluginSide) {
        auto owned = std::make_unique<RecordingCompanion>(GetPluginSide(), aliveAtDestruction);
        // Taken before the move, which leaves the local pointer empty. It stays valid as long as
        // the base owns the companion.
        companion = owned.get();
        SetCompanion(std::move(owned));
    }
    void Attach(DSP::DSPSetBase* set, Util::ConfigFile* settings, const std::any& extra) override {
        // The constructor has set a companion, so there is no null check. The cast needs exactly
        // void*, the type the companion returns.
        answer = std::any_cast<void*>(GetCompanion()->Attach(set, settings, extra));
    }
    RecordingCompanion* companion = nullptr;
    void* answer = nullptr;
};

TEST(ContextBase, ACompanionAnswersTheAttachAndGoesBeforeThePluginSide) {
    bool aliveAtDestruction = false;
    std::weak_ptr<void> watch;
    {
        auto pluginSide = std::make_shared<int>(7);
        watch = pluginSide;
        // Moving the pointer in makes the context the only owner. A local owner would keep the
        // object alive past the context and hide a wrong destruction order.
        CompanionContext context(std::move(pluginSide), aliveAtDestruction);
        // Stand-ins: the pointers are only passed on, never followed.
        alignas(std::max_align_t) unsigned char setBytes[16], settingsBytes[16];
        auto* set = reinterpret_cast<DSP::DSPSetBase*>(setBytes);
        auto* settings = reinterpret_cast<Util::ConfigFile*>(settingsBytes);
        context.Attach(set, settings, 3);
        EXPECT_EQ(context.companion->seenSet, set);
        EXPECT_EQ(context.companion->seenSettings, settings);
        EXPECT_EQ(context.companion->seenExtra, 3);
        EXPECT_EQ(context.answer, static_cast<void*>(set));
    }
    // Read after the scope has closed, when the companion's destructor has replaced the initial
    // false.
    EXPECT_TRUE(aliveAtDestruction);
    EXPECT_TRUE(watch.expired());
}

}  // namespace
