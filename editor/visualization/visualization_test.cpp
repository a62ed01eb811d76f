/*
 * Checks the circle visualization in three layers: the client that receives meter batches, the
 * pure functions behind the curve and the pad, and the pad view driven by mouse events. The client
 * tests emit batches by hand and read back a log of calls; providers are set directly or through a
 * key path written to a window property, which is looked up in the values hung on the canvas. The
 * geometry tests compare plain results with hand-worked numbers. The pad tests send events through
 * the frame, so capture and hit testing take part, and read the outcome from two parameters and a
 * list of signals. Several tables run their rows on one shared object, so there the order of rows
 * matters.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/framework/meters/meter_set.h"
#include "controller/memory_params.h"
#include "editor/visualization/circle_geometry.h"
#include "editor/visualization/circle_interaction_view.h"
#include "editor/visualization/meter_ui.h"
#include "plugin/product/meter_result.h"
#include "dsp/framework/meters/meter_result_delegate.h"
#include "plugin/product/meter_test_support.h"
#include "ui/core/window/window_test_support.h"
#include "vnbase/util/value_smoother.h"

namespace {

using Delegate = DSP::Meter::MeterResultDelegate<DSP::ModuleFeaturesResult>;
using Client = UI::MeterUI<DSP::ModuleFeaturesResult>;
using UI::Circle::PixelPoint;

// ---- the meter client ----------------------------------------------------------------------------------

class RecordingClient : public Client {
public:
    using Client::Client;
    // One entry per call in order of arrival, holding the batch size. A valid info would add "
    // valid" to the text, so an expected "results 1" also asserts that the info was invalid.
    std::vector<std::string> calls;
    // Counts notifications rather than changes of content: binding the same provider again raises
    // it too.
    int providerChanges = 0;

protected:
    // The list passed in is ignored; tests read it back through GetProviders().
    void ProvidersChanged(std::vector<Provider*>) override { ++providerChanges; }
    void OnSeveralResults(const Batch& batch, checked_value<uint32_t> info) override {
        calls.push_back("several " + std::to_string(batch.size()) + (info.IsValid() ? " valid" : ""));
    }
    void OnResults(const Batch& batch, checked_value<uint32_t> info) override {
        calls.push_back("results " + std::to_string(batch.size()) + (info.IsValid() ? " valid" : ""));
    }
};

// Members are built in the order they are declared and destroyed in reverse, so the client goes
// before its window, and both go before the delegates, the rig and the frame they use.
class MeterClient : public testing::Test {
protected:
    // The client's name followed by " Result Delegate"; a client named "Short" gets "Short Result
    // Delegate" in the same way.
    static constexpr const char* kProperty = "Harmonizer Features Result Delegate";
    // "meter" is the key the constructor hangs on the canvas, and the last part is the name the
    // delegate was built with.
    static constexpr const char* kPath = "meter.Harmonizer.HarmonizerModuleMFCC";

    MeterClient() {
        // Both delegates were already built on rig.element as members, so the set is filled with
        // them in place. Hanging it on the canvas under "meter" is what lets a path resolve to one
        // of them.
        meters.AddElementMeters(rig.element);
        ui.canvas->SetKeyValueChild("meter", std::any(static_cast<Controller::KeyValueCoding*>(&meters)));
    }

    /// The provider emits a batch of `count` synthetic results, as its UI step does.
    void Emit(Delegate& provider, size_t count) {
        // Sized up front and never grown, so the pointers collected below stay valid. They die
        // with this call, hence a client may use the batch only while the signal is being emitted.
        std::vector<DSP::ModuleFeaturesResult> results(count);
        std::vector<DSP::ModuleFeaturesResult*> batch;
        for (auto& r : results)
            batch.push_back(&r);
        provider.Results.Emit(&provider.GetHolder(), batch);
    }

    UI::Testing::FrameFixture ui;
    DSP::MeterTestRig rig;
    Delegate delegate{rig.element, String("HarmonizerModuleMFCC")};
    Delegate other{rig.element, String("OtherModuleMFCC")};
    DSP::Meter::MeterSet meters;
    UI::Window window{ui.frame.get(), nullptr, "Visualization"};
    RecordingClient client{window, "Harmonizer Features"};
};

TEST_F(MeterClient, DeliversSeveralResultsFirstThenResults) {
    // An empty batch reaches neither operation. A single result goes to OnResults alone, and a
    // larger batch goes to OnSeveralResults first and then, whole, to OnResults as well.
    struct Case {
        const char* name;
        size_t batch;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"empty", 0, {}},
        {"one", 1, {"results 1"}},
        {"three", 3, {"several 3", "results 3"}},
    };
    client.SetProviders({&delegate});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        client.calls.clear();
        Emit(delegate, c.batch);
        EXPECT_EQ(client.calls, c.calls);  // and the info is never valid
    }
}

TEST_F(MeterClient, GivenCallbacksReplaceTheOwnOperations) {
    std::vector<size_t> seen;
    // The callback stands in for OnResults only. With two results the client's own
    // OnSeveralResults still logs "several 2", while the size that OnResults would have logged
    // lands in seen.
    RecordingClient custom{window, "Custom", [&](const Client::Batch& b, checked_value<uint32_t>) {
                               seen.push_back(b.size());
                           }};
    custom.SetProviders({&delegate});
    Emit(delegate, 2);
    EXPECT_EQ(seen, std::vector<size_t>{2});
    EXPECT_EQ(custom.calls, std::vector<std::string>{"several 2"});
}

TEST_F(MeterClient, SubscribesEachProviderOnceAndAfreshOnReset) {
    // A null entry is accepted and must not stop the providers after it from being subscribed.
    client.SetProviders({&delegate, nullptr, &other});
    EXPECT_EQ(delegate.GetSubscriberCount(), 1u);
    EXPECT_EQ(other.GetSubscriberCount(), 1u);

    // Reset makes the client subscribe again. The count of 1 shows the old subscription was
    // replaced, and the single entry logged below shows one emission is not delivered twice.
    delegate.Reset.Emit();
    EXPECT_EQ(delegate.GetSubscriberCount(), 1u);
    EXPECT_EQ(other.GetSubscriberCount(), 1u);
    Emit(delegate, 1);
    EXPECT_EQ(client.calls, std::vector<std::string>{"results 1"});  // the old connection is gone

    // An empty list drops the subscriptions to the former providers.
    client.SetProviders({});
    EXPECT_EQ(delegate.GetSubscriberCount(), 0u);
    EXPECT_EQ(other.GetSubscriberCount(), 0u);
}

TEST_F(MeterClient, ADestroyedProviderLeavesTheClientSilentAndLaterSubscriptionsWork) {
    auto doomed = std::make_unique<Delegate>(rig.element, String("Doomed"));
    client.ReplaceInputProvider("Harmonizer Features", doomed.get());
    // Destroying the provider turns its entry to null instead of removing it, so the list keeps
    // its length of one and the named input reads as null.
    doomed.reset();
    EXPECT_EQ(client.GetProviders(), std::vector<Client::Provider*>{nullptr});
    EXPECT_EQ(client.GetInputProvider("Harmonizer Features"), nullptr);

    // Hands the client a copy of its own list, null entry included, to show that subscribing
    // afresh copes with a dead provider.
    client.SetProviders(std::vector<Client::Provider*>(client.GetProviders()));
    client.ReplaceInputProvider("Harmonizer Features", &delegate);
    // The dead slot is not reused: the new provider is appended behind it.
    EXPECT_EQ(client.GetProviders(), (std::vector<Client::Provider*>{nullptr, &delegate}));
    Emit(delegate, 1);
    EXPECT_EQ(client.calls, std::vector<std::string>{"results 1"});
}

TEST_F(MeterClient, ResultDelegatePathRebindsTheInput) {
    ASSERT_NE(window.FindProperty(kProperty), nullptr);
    // The property is typed as a key path and starts empty, so no provider is bound until someone
    // writes one.
    EXPECT_EQ(window.FindProperty(kProperty)->second.typeName.Value(), String("KeyPath"));
    EXPECT_EQ(window.GetProperty<String>(kProperty), String());

    // This provider is set directly and not through the property, so the first path has no earlier
    // input to replace and appends. Later paths replace only the entry the property made.
    client.SetProviders({&other});
    struct Case {
        const char* name;
        const char* path;
        std::vector<Client::Provider*> providers;
        int changes;  // ProvidersChanged calls
    };
    // The rows build on each other. The empty and the unknown path leave the bound provider alone
    // and notify nobody; they also change the property's value, so writing kPath again in the
    // fourth row is a real change and binds the same delegate once more. The last row swaps the
    // second entry, which leaves the other provider listed twice.
    const Case cases[] = {
        {"first path appends", kPath, {&other, &delegate}, 1},
        {"empty keeps", "", {&other, &delegate}, 0},
        {"unknown keeps", "meter.Harmonizer.Nothing", {&other, &delegate}, 0},
        {"same provider re-binds", kPath, {&other, &delegate}, 1},
        {"another replaces in place", "meter.Harmonizer.OtherModuleMFCC", {&other, &other}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each row, so the count covers just the one property write that follows.
        client.providerChanges = 0;
        window.SetProperty(kProperty, String(c.path));
        EXPECT_EQ(client.GetProviders(), c.providers);
        EXPECT_EQ(client.providerChanges, c.changes);
    }
    EXPECT_EQ(delegate.GetSubscriberCount(), 0u);
    EXPECT_EQ(other.GetSubscriberCount(), 2u);  // listed twice, a sentry each
}

TEST_F(MeterClient, DesignToolsAreOfferedOnlyFeatureProviders) {
    // The filter sees a std::any, which matches on the exact stored type. That is why the pointers
    // are cast to the two accepted types, KVCObject* and Provider*, before they are wrapped.
    const auto& accepts = window.FindProperty(kProperty)->second.valueFilter;
    ASSERT_TRUE(accepts);
    Controller::KVCObject plain;
    EXPECT_TRUE(accepts(std::any(static_cast<Controller::KVCObject*>(&delegate))));
    EXPECT_TRUE(accepts(std::any(static_cast<Client::Provider*>(&delegate))));
    // The right pointer type is not enough: the object behind it must be a feature provider, and a
    // null provider is refused as well.
    EXPECT_FALSE(accepts(std::any(&plain)));
    EXPECT_FALSE(accepts(std::any(static_cast<Client::Provider*>(nullptr))));
    EXPECT_FALSE(accepts(std::any(1)));
}

TEST_F(MeterClient, APropertyChangeAfterTheClientIsGoneReachesNothing) {
    {
        // Lives only for this block; the window outlives it and still takes writes to the property
        // the client was named after.
        RecordingClient shortLived{window, "Short"};
    }
    // The path is one that resolves, so a handler left behind by the client would subscribe to the
    // delegate and raise its count.
    window.SetProperty("Short Result Delegate", String(kPath));
    EXPECT_EQ(delegate.GetSubscriberCount(), 0u);
}

// ---- smoothing -----------------------------------------------------------------------------------------

TEST(CircleSmoothing, CoefficientsMatchTheTimeConstantsAtThirtyThreeUpdatesPerSecond) {
    // The expected values equal 1 - e^(-1 / (seconds · rate)). For the width, 0.18 s at 33.3
    // updates per second is 6 updates, and 1 - e^(-1/6) = 0.1535.
    struct Case {
        const char* name;
        float seconds;
        float coefficient;
        float expected;
    };
    const float rate = 100.0f / 3.0f;
    const Case cases[] = {
        {"fast", 0.1125f, UI::Circle::kFastCoefficient, 0.2341f},
        {"width", 0.18f, UI::Circle::kWidthCoefficient, 0.1535f},
        {"feature", 1.08f, UI::Circle::kFeatureCoefficient, 0.0274f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The constant is checked against a figure rounded to four places, hence the wide
        // tolerance; the next check compares it with the computed coefficient much more tightly.
        EXPECT_NEAR(c.coefficient, c.expected, 5e-5f);
        EXPECT_NEAR(Util::ValueSmoother::CoefficientForTime(c.seconds, rate), c.coefficient, 1e-6f);
    }
    // A time of zero must give exactly 1 rather than a division by zero.
    EXPECT_EQ(Util::ValueSmoother::CoefficientForTime(0.0f, rate), 1.0f);
}

// ---- geometry ------------------------------------------------------------------------------------------

UI::Circle::Vec2 ControlPoint(const UI::Circle::CurveGeometry& g, int at) {
    return {g.control[at], g.control[at + 1]};
}

// Each segment takes nine floats: the point at 9k, its outgoing handle at 9k + 3 and the incoming
// handle of the next point at 9k + 6.
TEST(CircleCurve, NineSegmentsCloseSmoothlyOnTheUnitCircle) {
    const auto g = UI::Circle::BuildCurveGeometry();
    for (int k = 0; k < UI::Circle::kPointCount; ++k) {
        SCOPED_TRACE(k);
        const auto p = ControlPoint(g, 9 * k);
        EXPECT_NEAR(std::hypot(p.x, p.y), 1.0f, 1e-6f);
        const auto h = ControlPoint(g, 9 * k + 3);
        EXPECT_NEAR(std::hypot(h.x, h.y), 1.15f, 1e-6f);
        // The incoming handle that ends this point's segment mirrors the outgoing one through the point.
        const auto gin = ControlPoint(g, 9 * ((k + 8) % 9) + 6);
        EXPECT_NEAR(gin.x + h.x, 2 * p.x, 1e-6f);
        EXPECT_NEAR(gin.y + h.y, 2 * p.y, 1e-6f);
    }
    // Index 81 = 9 · 9 is the closing point. It must equal point 0 exactly, or the outline would
    // not shut.
    EXPECT_EQ(ControlPoint(g, 81).x, 1.0f);
    EXPECT_EQ(ControlPoint(g, 81).y, 0.0f);
}

TEST(CircleCurve, FeaturesAndWobblePushPointsAlongTheirDirections) {
    const auto base = UI::Circle::BuildCurveGeometry();
    std::array<float, 9> features{};
    features[4] = 10;
    // Point 0 at t = 0 is at the crest of its wobble: sin(2π · 2.5 / 10) · 0.05 = 0.05, pushed by half.
    // 1e9 s later the phase is the same: the time must stay in double.
    for (double t : {0.0, 1e9}) {
        SCOPED_TRACE(t);
        auto g = base;
        UI::Circle::DeformCurve(g, features, t, 0);
        const auto d0 = base.directions[0];
        EXPECT_NEAR(g.control[0], 1 + 0.025f * d0.x, 1e-5f);
        EXPECT_NEAR(g.control[1], 0.025f * d0.y, 1e-5f);
        // The closing copy has to move together with point 0; these are exact comparisons because
        // any gap would open the loop.
        EXPECT_EQ(g.control[81], g.control[0]);
        EXPECT_EQ(g.control[82], g.control[1]);
    }
    // Point 4's feature: h = 10 · 0.02 · 0.5 = 0.1 on top of the wobble, s = h / 2.
    auto zero = base;
    auto pushed = base;
    // Both curves are deformed at the same time of 3 s, so the wobble cancels in the difference
    // and only the feature's push is left.
    UI::Circle::DeformCurve(zero, {}, 3.0, 0);
    UI::Circle::DeformCurve(pushed, features, 3.0, 0);
    const auto d4 = base.directions[4];
    const struct {
        const char* name;
        int at;
        float distance;
    } moves[] = {{"point", 36, 0.05f}, {"outgoing", 39, 0.15f}, {"incoming", 33, -0.05f}};
    // Point 4 starts at 9 · 4 = 36, its outgoing handle at 39, and its incoming one at 33 in
    // segment 3. With h = 0.1 and s = 0.05 the point moves by s, the outgoing handle by s + h =
    // 0.15 and the incoming one by s - h = -0.05.
    for (const auto& m : moves) {
        SCOPED_TRACE(m.name);
        EXPECT_NEAR(pushed.control[m.at] - zero.control[m.at], m.distance * d4.x, 1e-5f);
        EXPECT_NEAR(pushed.control[m.at + 1] - zero.control[m.at + 1], m.distance * d4.y, 1e-5f);
    }
}

// The expected counts fit 50 · √radius, scaled by sweep / 360 and never below 20. Radius 4 gives
// 100 for a full turn, and a quarter of that is 25. A sweep of 0 counts as a full turn, so it
// yields 50 and not the minimum.
TEST(CircleCurve, SegmentCountFollowsRadiusAndSweep) {
    struct Case {
        float radius, sweep;
        int expected;
    };
    const Case cases[] = {
        {0.04f, 360, 20},  // 10 raised to 20
        {0.39f, 180, 20},  // 31 → 16, raised to 20
        {1.0f, 360, 50},   {1.0f, 180, 25}, {1.0f, 0, 50}, {4.0f, 90, 25}, {0.0f, 90, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.radius) + " " + std::to_string(c.sweep));
        EXPECT_EQ(UI::Circle::SegmentCount(c.radius, c.sweep), c.expected);
    }
}

// The sweep is humanize · 1.8 degrees. Here y points up, so (0, 1) is the top, unlike in the pad's
// pixel coordinates, where y grows downwards.
TEST(CircleCurve, NodeAndArcFollowWidthAndHumanize) {
    EXPECT_NEAR(0.6f * UI::Circle::NodeRadius(0), 0.12f, 1e-6f);
    EXPECT_NEAR(0.6f * UI::Circle::NodeRadius(100), 0.3888f, 1e-6f);

    struct Case {
        const char* name;
        float sweep;
        UI::Circle::Vec2 first, last, node;
    };
    const Case cases[] = {
        {"humanize 0: no extent, node on top", 0, {1, 0}, {1, 0}, {0, 1}},
        {"humanize 50: quarter to the right", 90, {1, 0}, {0, 1}, {1, 0}},
        {"humanize 100: half circle down the right", 180, {0, -1}, {0, 1}, {0, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = UI::Circle::SegmentCount(1, c.sweep);
        const auto first = UI::Circle::ArcPoint(1, 0, c.sweep, n, 0);
        // The n points include both ends, so the last index is n - 1.
        const auto last = UI::Circle::ArcPoint(1, 0, c.sweep, n, n - 1);
        // The ends alone can't tell a half circle on the right from one on the left, as both run
        // between (0, -1) and (0, 1); the middle point settles it.
        const auto middle = UI::Circle::ArcPoint(1, 0, c.sweep, n, n / 2);
        const auto node = UI::Circle::NodeCentre(c.sweep, 1);
        EXPECT_NEAR(first.x, c.first.x, 1e-5f);
        EXPECT_NEAR(first.y, c.first.y, 1e-5f);
        EXPECT_NEAR(last.x, c.last.x, 1e-5f);
        EXPECT_NEAR(last.y, c.last.y, 1e-5f);
        EXPECT_GE(middle.x, -1e-5f);  // never on the left side
        EXPECT_NEAR(node.x, c.node.x, 1e-5f);
        EXPECT_NEAR(node.y, c.node.y, 1e-5f);
    }
}

// ---- the pad -------------------------------------------------------------------------------------------

constexpr PixelPoint kCentre{160, 160};

// Width runs linearly from 0 at 25 px to 100 at 70 px and is clamped outside that range. At 47 px
// it is (47 - 25) / 45 · 100 = 48.9.
TEST(CirclePad, DistanceFromTheCentreSetsWidth) {
    struct Case {
        const char* name;
        PixelPoint pointer;
        float expected;
    };
    const Case cases[] = {
        {"25 px", {185, 160}, 0}, {"70 px", {160, 90}, 100}, {"beyond 70", {260, 160}, 100},
        {"inside 25", {170, 165}, 0}, {"47 px", {160, 207}, 22.0f / 45 * 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(UI::Circle::PadWidthForPoint(c.pointer, kCentre, {}, 0, 100), c.expected, 1e-4f);
    }
    // The rows above leave the third argument empty. This pointer is about 198 px out and would
    // give 100 without it, so the 0 comes from that argument.
    EXPECT_EQ(UI::Circle::PadWidthForPoint({300, 300}, kCentre, {40, 40}, 0, 100), 0);
}

TEST(CirclePad, AngleFromTheTopSetsHumanize) {
    struct Case {
        const char* name;
        PixelPoint pointer;
        float present, expected, tolerance;
    };
    const Case cases[] = {
        {"right axis", {230, 160}, 10, 50, 0},
        {"1 right, 30 up", {161, 130}, 10, 1.06f, 0.01f},
        {"1 right, 30 down", {161, 190}, 10, 98.94f, 0.01f},
        {"left, 21 above", {100, 139}, 40, 0, 0},
        {"left, 21 below", {100, 181}, 40, 100, 0},
        {"left, 19 above keeps", {100, 141}, 40, 40, 1e-5f},
        {"left, 19 below keeps", {20, 179}, 40, 40, 1e-5f},
        {"left on the line keeps", {100, 160}, 40, 40, 1e-5f},
        {"right near the vertical axis keeps", {166, 140}, 40, 40, 1e-5f},
        {"right farther from the axis turns", {167, 140}, 40, 10.72f, 0.01f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A tolerance of 0 asks for the exact value, as in the rows that land on 0, 50 or 100.
        EXPECT_NEAR(UI::Circle::PadHumanizeForPoint(c.pointer, kCentre, {}, c.present), c.expected, c.tolerance);
    }
}

TEST(CirclePad, NodeSitsOnTheSpokeWithItsSpriteOffsets) {
    struct Case {
        const char* name;
        float width, humanize;
        PixelPoint expected;
    };
    const Case cases[] = {
        {"humanize 50, width 0", 0, 50, {168, 143}},   // 160 - 5 + 25 - 12, 160 - 5 - 0 - 12
        {"humanize 0, width 100", 100, 0, {148, 78}},  // straight up 70 px, no offset
        {"humanize 100, width 0", 0, 100, {148, 163}}, // straight down 25 px, 10 px up
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Humanize is turned into degrees here, since the function takes an angle. The result is
        // the corner of the 24 px sprite, so half its size, 12, is taken off the centre in each
        // direction.
        const auto p = UI::Circle::PadNodeTopLeft(c.width, c.humanize * 180 / 100, 321, 321, 24, 24, {});
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
    }
}

// ---- the pad on the window tree ------------------------------------------------------------------------

/// Counts its edit brackets: every write the pad makes must be one whole edit.
class CountingParam : public Controller::FloatParamMemory {
public:
    CountingParam(float value) : FloatParamMemory(value, {0, 100}, "%") {}
    int begins = 0;
    int ends = 0;

protected:
    void BeginEdit() override { ++begins; }
    void EndEdit() override { ++ends; }
};

// Builds the key-value tree dsp.Tessaly with WIDTH and HUMANIZE on the canvas and puts a 321 px
// pad over the frame. The pad finds its parameters through that tree, so leaving out HUMANIZE
// gives a pad without a node.
class Pad : public testing::Test {
protected:
    explicit Pad(bool withHumanize = true) {
        if (withHumanize) tessaly["HUMANIZE"] = std::any(static_cast<Controller::KVCObject*>(&humanize));
        tessaly["WIDTH"] = std::any(static_cast<Controller::KVCObject*>(&width));
        dsp["Tessaly"] = std::any(static_cast<Controller::KeyValueCoding*>(&tessaly));
        ui.canvas->SetKeyValueChild("dsp", std::any(static_cast<Controller::KeyValueCoding*>(&dsp)));
        // Values of 0 and 50 put the node 25 px to the right of the centre. The defaults of 20 and
        // 30 differ from them, so a reset can be told from no change at all.
        width.SetValue(0);
        humanize.SetValue(50);
        width.SetDefault(20);
        humanize.SetDefault(30);
        // Created after the tree is complete, so its parameters can be found from the start.
        pad = new UI::CircleInteractionView(ui.frame.get(), "Tessaly Circle Interaction");
        pad->SetGeometry(0, 0, 321, 321);
        pad->hoverSignal.Connect(*pad, [this](std::optional<uint32_t> i) { signals.push_back(Name("hover", i)); });
        pad->dragSignal.Connect(*pad, [this](std::optional<uint32_t> i) { signals.push_back(Name("drag", i)); });
        // Writes made during the setup must not count towards the edits a test measures.
        width.begins = width.ends = humanize.begins = humanize.ends = 0;
    }
    // Runs before any member is destroyed, so the pad goes while the frame, the parameters and the
    // signal list its handlers write to still exist.
    ~Pad() override { delete pad; }

    static std::string Name(const char* what, std::optional<uint32_t> i) {
        return std::string(what) + (i ? " " + std::to_string(*i) : " none");
    }
    bool Mouse(int type, UI::Point p, unsigned modifiers = 0) { return ui.frame->HandleMouse(type, p, modifiers); }
    UI::Rect NodeRect() const { return pad->GetNodes().at(0)->GetRect(); }
    // Half of the 24 px sprite; for the starting values this is (180, 155).
    UI::Point NodeCentre() const { return {NodeRect().left + 12, NodeRect().top + 12}; }

    // Rectangles are given as left, right, top, bottom with both edges included, so 0 to 320 spans
    // 321 pixels. The same rule makes a 24 px node end at left + 23.
    UI::Testing::FrameFixture ui{UI::Rect{0, 320, 0, 320}};
    CountingParam width{0};
    CountingParam humanize{50};
    Controller::KeyValueCodingMap tessaly;
    Controller::KeyValueCodingMap dsp;
    UI::CircleInteractionView* pad = nullptr;
    std::vector<std::string> signals;
};

TEST_F(Pad, PlacesTheNodeFromWidthAndHumanize) {
    ASSERT_EQ(pad->GetNodes().size(), 1u);
    EXPECT_EQ(pad->GetNodes()[0]->GetName(), String("Harmonizer_Node"));
    EXPECT_EQ(NodeRect(), (UI::Rect{168, 168 + 23, 143, 143 + 23}));
    // Writing the parameters directly, with no mouse event, must move the node as well.
    width.SetValue(100);
    humanize.SetValue(0);
    EXPECT_EQ(NodeRect().left, 148);
    EXPECT_EQ(NodeRect().top, 78);
}

TEST_F(Pad, DraggingTheNodeSetsWidthThenHumanizeEachMoveOneEdit) {
    // The press has to hit the node; only then does a drag start and the later moves write values.
    ASSERT_TRUE(Mouse(UI::MouseEvent::kLeftDown, NodeCentre(), UI::Modifier::kLeftButton));
    EXPECT_EQ(signals, std::vector<std::string>{"drag 0"});
    // One drag through the rows in order: the left half keeps the value it was left with near the line.
    struct Case {
        const char* name;
        UI::Point pointer;
        float width, humanize;
    };
    // The width column follows the distance: (120, 120) is 56.57 px from the centre, and (56.57 -
    // 25) / 45 · 100 = 70.15. The row 19 px below the line keeps the 0 set by the row before it,
    // and the last row keeps 100 for the same reason.
    const Case cases[] = {
        {"right axis, 25 px", {185, 160}, 0, 50},
        {"right axis, 70 px", {230, 160}, 100, 50},
        {"beyond 70", {300, 160}, 100, 50},
        {"1 right, 30 up", {161, 130}, 11.1481f, 1.0606f},
        {"1 right, 30 down", {161, 190}, 11.1481f, 98.9394f},
        {"left, 40 above", {120, 120}, 70.1523f, 0},
        {"left, 19 below keeps", {100, 179}, 84.3033f, 0},
        {"left, 21 below", {100, 181}, 85.7086f, 100},
        {"inside 25", {150, 150}, 0, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        width.begins = width.ends = humanize.begins = humanize.ends = 0;
        EXPECT_TRUE(Mouse(UI::MouseEvent::kMove, c.pointer, UI::Modifier::kLeftButton));
        EXPECT_NEAR(width.GetValue(), c.width, 1e-3f);
        EXPECT_NEAR(humanize.GetValue(), c.humanize, 1e-3f);
        // Both parameters get one complete edit per move even where the value stays the same, as
        // in the row beyond 70 px.
        EXPECT_EQ(width.begins, 1);
        EXPECT_EQ(width.ends, 1);
        EXPECT_EQ(humanize.begins, 1);
        EXPECT_EQ(humanize.ends, 1);
    }
    // The node followed: WIDTH 0, HUMANIZE 100 is straight down 25 px, lifted 10.
    EXPECT_EQ(NodeRect().left, 148);
    EXPECT_EQ(NodeRect().top, 163);

    signals.clear();
    // (160, 175) lies inside the node, which now covers 148 to 171 by 163 to 186, so the release
    // reports hover before it reports the end of the drag.
    EXPECT_TRUE(Mouse(UI::MouseEvent::kLeftUp, {160, 175}));
    EXPECT_EQ(signals, (std::vector<std::string>{"hover 0", "drag none"}));
    EXPECT_EQ(ui.frame->GetCaptureWindow(), nullptr);
    const float before = width.GetValue();
    Mouse(UI::MouseEvent::kMove, {300, 300});
    EXPECT_EQ(width.GetValue(), before);  // no drag after the release
}

TEST_F(Pad, APressBesideTheNodeCapturesButDragsNothing) {
    // The press is reported as not handled, yet the pad takes the capture, so it also receives the
    // moves and the release that follow.
    EXPECT_FALSE(Mouse(UI::MouseEvent::kLeftDown, {20, 20}, UI::Modifier::kLeftButton));
    EXPECT_EQ(ui.frame->GetCaptureWindow(), pad);
    // A drag to this spot, 70 px to the right, would set the width to 100, so a width still at 0
    // proves that none is running.
    Mouse(UI::MouseEvent::kMove, {230, 160}, UI::Modifier::kLeftButton);
    EXPECT_EQ(width.GetValue(), 0);
    EXPECT_FALSE(Mouse(UI::MouseEvent::kLeftUp, {230, 160}));
    EXPECT_EQ(ui.frame->GetCaptureWindow(), nullptr);
    EXPECT_TRUE(signals.empty());
}

TEST_F(Pad, ResetsOnDoubleClickOrAltClickUnlessTheNodeIsDisabled) {
    struct Case {
        const char* name;
        int type;
        unsigned modifiers;
        bool enabled;
        bool resets;
    };
    const Case cases[] = {
        {"double click", UI::MouseEvent::kLeftDoubleClick, UI::Modifier::kLeftButton, true, true},
        {"Alt+click", UI::MouseEvent::kLeftDown, UI::Modifier::kLeftButton | UI::Modifier::kAlt, true, true},
        {"double click, disabled", UI::MouseEvent::kLeftDoubleClick, UI::Modifier::kLeftButton, false, false},
        {"Alt+click, disabled", UI::MouseEvent::kLeftDown, UI::Modifier::kLeftButton | UI::Modifier::kAlt, false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from the same values, which also puts the node back at the same place
        // for NodeCentre().
        width.SetValue(0);
        humanize.SetValue(50);
        signals.clear();
        pad->GetNodes()[0]->SetEnabled(c.enabled);
        Mouse(c.type, NodeCentre(), c.modifiers);
        // Ends the press, so no capture or drag is carried into the next row.
        Mouse(UI::MouseEvent::kLeftUp, NodeCentre());
        EXPECT_EQ(width.GetValue(), c.resets ? 20 : 0);
        EXPECT_EQ(humanize.GetValue(), c.resets ? 30 : 50);
        EXPECT_TRUE(signals.empty());  // a reset is no drag
    }
    // A disabled node starts no drag either.
    Mouse(UI::MouseEvent::kLeftDown, NodeCentre(), UI::Modifier::kLeftButton);
    Mouse(UI::MouseEvent::kMove, {230, 160}, UI::Modifier::kLeftButton);
    Mouse(UI::MouseEvent::kLeftUp, {230, 160});
    EXPECT_EQ(width.GetValue(), 0);
}

TEST_F(Pad, EnteringAndLeavingTheNodeReportHover) {
    ui.frame->pointerInside = true;
    Mouse(UI::MouseEvent::kMove, NodeCentre());
    // (10, 10) is outside the node's rectangle, 168 to 191 by 143 to 166, so this move leaves it.
    // No button is held, hence no drag signal appears.
    Mouse(UI::MouseEvent::kMove, {10, 10});
    EXPECT_EQ(signals, (std::vector<std::string>{"hover 0", "hover none"}));
}

// Only passes false to the fixture, as TEST_F needs a class it can construct without arguments.
class PadWithoutHumanize : public Pad {
protected:
    PadWithoutHumanize() : Pad(false) {}
};

TEST_F(PadWithoutHumanize, HasNoNode) {
    EXPECT_TRUE(pad->GetNodes().empty());
    // This is where the node's centre would be with the starting values. A press there is not
    // handled, while a double click is still taken although there is nothing to reset.
    EXPECT_FALSE(Mouse(UI::MouseEvent::kLeftDown, {180, 155}, UI::Modifier::kLeftButton));
    EXPECT_TRUE(Mouse(UI::MouseEvent::kLeftDoubleClick, {180, 155}));
}

}  // namespace
