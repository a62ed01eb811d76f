// Input through backing windows: the frame of the scripted window system routes injected mouse, wheel and
// keys with live key states to views, which see them as view events; focus, capture and the control mix-ins.

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dsp/framework/test_support/allocation_counter.h"
#include "ui/core/window/window_test_support.h"
#include "ui/native/draw/memory_draw_context.h"
#include "views/core/flex.h"
#include "views/core/view.h"
#include "views/core/view_controls.h"
#include "views/core/view_design.h"
#include "views/core/view_events.h"
#include "views/core/view_test_support.h"
#include "views/draw/draw_context.h"

namespace Plexa {
namespace {

using UI::Modifier::kLeftButton;
namespace ME = UI::MouseEvent;

struct Seen {
    std::string call;
    std::optional<PointF> position;
    uint32_t buttons = 0;
    int32_t button = -1;
    int32_t clickCount = -1;
    uint32_t modifiers = 0;
    std::optional<float> dx, dy;
    int32_t key = -1;
};

// A view that takes every kind of input, records it and answers as told.
class Listener : public View, public MouseListener, public ScrollListener, public KeyboardListener {
public:
    using View::View;
    bool hit = true;
    bool ignore = false;
    int32_t keyResult = 1;
    std::vector<Seen> seen;

    bool HitTest(const PointF& p) override { return hit && MouseListener::HitTest(p); }
    void MouseDown(Event& e) override { Record("down", e); }
    void MouseUp(Event& e) override { Record("up", e); }
    void MouseMove(Event& e) override { Record("move", e); }
    void MouseEnter(Event& e) override { Record("enter", e); }
    void MouseLeave(Event& e) override { Record("leave", e); }
    void RightMouseDown(Event& e) override { Record("rdown", e); }
    void RightMouseUp(Event& e) override { Record("rup", e); }
    void Scroll(Event& e) override { Record("scroll", e); }
    int32_t KeyDown(Event& e) override { Record("keydown", e); return keyResult; }
    int32_t KeyUp(Event& e) override { Record("keyup", e); return keyResult; }

private:
    void Record(const char* call, Event& e) {
        Seen s;
        s.call = call;
        if (auto* m = dynamic_cast<MouseEvent*>(&e)) {
            s.position = m->position;
            s.buttons = m->buttons;
            s.button = m->button;
            s.clickCount = m->clickCount;
        }
        if (auto* m = dynamic_cast<ModifierEvent*>(&e)) s.modifiers = m->modifiers;
        if (auto* w = dynamic_cast<ScrollEvent*>(&e)) {
            s.dx = w->deltaX;
            s.dy = w->deltaY;
        }
        if (auto* k = dynamic_cast<KeyboardEvent*>(&e)) s.key = k->key;
        EXPECT_GT(e.timestamp, 0);
        seen.push_back(s);
        e.ignored = ignore;
    }
};

class FocusableListener : public Listener, public CanFocus {
public:
    using Listener::Listener;
};

class Control : public View, public UIControl {
public:
    using View::View;
};

// A 200 x 100 frame whose root lays out nothing: children keep the frames they are given.
struct InputFixture : ::testing::Test {
    UI::Testing::FrameFixture ui{UI::Rect{0, 199, 0, 99}};
    std::shared_ptr<View> root = View::Make<View>(RectF{{0, 0}, {200, 100}});

    InputFixture() {
        root->SetFlexEnabled(false);
        root->GetBackingWindow().SetParent(nullptr, ui.frame.get());
        ui.frame->SetRootWindow(&root->GetBackingWindow());
    }
    template <class T = Listener>
    std::shared_ptr<T> Add(RectF frame, View* parent = nullptr) {
        auto v = View::Make<T>(frame);
        (parent != nullptr ? *parent : *root).AddChild(v);
        return v;
    }
    bool Mouse(int type, int x, int y, unsigned flags = 0, float dx = 0, float dy = 0) {
        return ui.frame->HandleMouse(type, UI::Point{x, y}, flags, dx, dy);
    }
    UI::Window* Capture() const { return ui.frame->GetCaptureWindow(); }
    UI::Window* Focus() const { return ui.frame->GetFocusWindow(); }
};

TEST_F(InputFixture, PressesCaptureAndFocusOnlyWhenConsumedByAFocusableView) {
    struct Case {
        const char* name;
        bool focusable, hit, ignore;
        int type;
        bool handled, captured, focused;
        const char* call;
        int32_t button, clickCount;
    };
    const Case cases[] = {
        {"failed hit test", true, false, false, ME::kLeftDown, false, false, false, nullptr, 0, 0},
        {"focusable view", true, true, false, ME::kLeftDown, true, true, true, "down", 0, 1},
        {"view that cannot focus", false, true, false, ME::kLeftDown, true, true, false, "down", 0, 1},
        {"handler sets ignored", true, true, true, ME::kLeftDown, false, false, false, "down", 0, 1},
        {"double press", true, true, false, ME::kLeftDoubleClick, true, true, true, "down", 0, 2},
        {"right press", true, true, false, ME::kRightDown, true, true, true, "rdown", 1, 1},
        {"right double press", false, true, false, ME::kRightDoubleClick, true, true, false, "rdown", 1, 2},
    };
    auto holder = Add<FocusableListener>(RectF{{150, 0}, {40, 40}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.frame->SetFocus(&holder->GetBackingWindow());
        ui.frame->ReleaseMouse();
        std::shared_ptr<Listener> v = c.focusable ? std::shared_ptr<Listener>(Add<FocusableListener>(RectF{{10, 20}, {50, 30}}))
                                                  : Add<Listener>(RectF{{10, 20}, {50, 30}});
        v->hit = c.hit;
        v->ignore = c.ignore;
        EXPECT_EQ(Mouse(c.type, 15, 25, c.type >= ME::kRightDown ? UI::Modifier::kRightButton : kLeftButton), c.handled);
        EXPECT_EQ(Capture() == &v->GetBackingWindow(), c.captured);
        EXPECT_EQ(Focus(), c.focused ? &v->GetBackingWindow() : &holder->GetBackingWindow());
        if (c.call == nullptr) {
            EXPECT_TRUE(v->seen.empty());
        } else {
            ASSERT_EQ(v->seen.size(), 1u);
            EXPECT_EQ(v->seen[0].call, c.call);
            EXPECT_EQ(v->seen[0].position, (PointF{15, 25}));  // frame coordinates
            EXPECT_EQ(v->seen[0].button, c.button);
            EXPECT_EQ(v->seen[0].clickCount, c.clickCount);
            EXPECT_EQ(v->seen[0].buttons, c.button == 0 ? 1u : 2u);
        }
        v->RemoveFromParent();
    }
}

TEST_F(InputFixture, ReleasesReachOnlyTheViewHoldingTheCapture) {
    auto a = Add(RectF{{0, 0}, {50, 50}});
    auto b = Add(RectF{{100, 0}, {50, 50}});
    // A press consumed by b; a release over a is not a's.
    ASSERT_TRUE(Mouse(ME::kLeftDown, 110, 10, kLeftButton));
    EXPECT_FALSE(a->GetBackingWindow().MouseUp(UI::Point{5, 5}, 0));
    EXPECT_TRUE(a->seen.empty());
    // The release outside b is still b's, unhit-tested, with click count 0 and the outside position.
    EXPECT_TRUE(Mouse(ME::kLeftUp, 20, 70, 0));
    ASSERT_EQ(b->seen.size(), 2u);
    EXPECT_EQ(b->seen[1].call, "up");
    EXPECT_EQ(b->seen[1].clickCount, 0);
    EXPECT_EQ(b->seen[1].position, (PointF{20, 70}));
    EXPECT_EQ(Capture(), nullptr);
    // Without the capture nothing more arrives.
    EXPECT_FALSE(b->GetBackingWindow().MouseUp(UI::Point{5, 5}, 0));
    EXPECT_EQ(b->seen.size(), 2u);
    // A view that dies holding the capture releases it.
    ASSERT_TRUE(Mouse(ME::kLeftDown, 110, 10, kLeftButton));
    ASSERT_EQ(Capture(), &b->GetBackingWindow());
    b->RemoveFromParent();
    b.reset();
    EXPECT_EQ(Capture(), nullptr);
}

TEST_F(InputFixture, ModifiersComeFromTheLiveKeyState) {
    struct Case {
        bool caps, windows, ctrl, alt, shift;
        uint32_t modifiers;
    };
    const Case cases[] = {
        {false, false, false, false, false, 0}, {true, false, true, false, true, 37},
        {false, true, false, false, false, 2},  {false, false, false, true, false, 16},
        {true, true, true, true, true, 55},
    };
    auto v = Add<FocusableListener>(RectF{{0, 0}, {50, 50}});
    ui.frame->SetFocus(&v->GetBackingWindow());
    for (const Case& c : cases) {
        ui.platform.capsLock = c.caps;
        ui.platform.windowsKey = c.windows;
        ui.platform.ctrl = c.ctrl;
        ui.platform.alt = c.alt;
        ui.platform.shift = c.shift;
        EXPECT_EQ(GetCurrentModifierKeys().modifiers, c.modifiers);
        v->seen.clear();
        // The window flags say nothing of these keys: only the live state counts.
        (void)v->GetBackingWindow().KeyDown('A', 0, false);
        ASSERT_EQ(v->seen.size(), 1u);
        EXPECT_EQ(v->seen[0].modifiers, c.modifiers);
        EXPECT_FALSE(v->seen[0].position.has_value());  // a key event has no mouse part
    }
}

TEST_F(InputFixture, KeyHandlersAnswerOneForHandled) {
    auto v = Add<FocusableListener>(RectF{{0, 0}, {50, 50}});
    ui.frame->SetFocus(&v->GetBackingWindow());
    for (const auto& [result, handled] : {std::pair{1, true}, std::pair{2, false}, std::pair{0, false}, std::pair{-1, false}}) {
        v->keyResult = result;
        EXPECT_EQ(v->GetBackingWindow().KeyDown(UI::Key::kKeypadEnter, 0, false), handled) << result;
        EXPECT_EQ(v->GetBackingWindow().KeyUp(13, 0), handled) << result;
    }
    EXPECT_EQ(v->seen[0].key, 4096);
    EXPECT_EQ(v->seen[1].key, 13);
    // A view without the keyboard listener never handles a key.
    auto plain = Add<View>(RectF{{60, 0}, {10, 10}});
    EXPECT_FALSE(plain->GetBackingWindow().KeyDown('A', 0, false));
}

TEST_F(InputFixture, WheelCarriesDeltasAndThePointersFramePosition) {
    auto parent = Add<View>(RectF{{20, 10}, {100, 80}});
    auto v = Add(RectF{{5, 5}, {50, 50}}, parent.get());
    EXPECT_TRUE(Mouse(ME::kWheel, 40, 30, 0, 0, -120));
    ASSERT_EQ(v->seen.size(), 1u);
    EXPECT_EQ(v->seen[0].call, "scroll");
    EXPECT_EQ(v->seen[0].dy, -120.0f);
    EXPECT_EQ(v->seen[0].dx, 0.0f);
    EXPECT_EQ(v->seen[0].position, (PointF{40, 30}));
    EXPECT_EQ(v->seen[0].clickCount, 0);
    v->ignore = true;
    EXPECT_FALSE(v->GetBackingWindow().MouseWheelPrecise(UI::Point{1, 1}, 0, 120, 0));
}

TEST_F(InputFixture, HoverAndMovesNeedTheAllMovesFlagUntilAPressIsConsumed) {
    auto v = Add(RectF{{10, 10}, {50, 50}});
    (void)Mouse(ME::kMove, 20, 20);
    (void)Mouse(ME::kMove, 100, 80);
    (void)Mouse(ME::kMove, 30, 30);
    EXPECT_TRUE(v->seen.empty());
    ASSERT_TRUE(Mouse(ME::kLeftDown, 30, 30, kLeftButton));
    (void)Mouse(ME::kMove, 90, 90, kLeftButton);  // the drag leaves the view and still reaches it
    ASSERT_EQ(v->seen.size(), 2u);
    EXPECT_EQ(v->seen[1].call, "move");
    EXPECT_EQ(v->seen[1].position, (PointF{90, 90}));
    EXPECT_EQ(v->seen[1].buttons, 1u);

    ui.frame->pointerInside = true;
    auto hover = Add(RectF{{100, 10}, {50, 50}});
    hover->GetBackingWindow().wantsAllMouseMoves = true;
    (void)Mouse(ME::kLeftUp, 90, 90);
    (void)Mouse(ME::kMove, 110, 20);
    (void)Mouse(ME::kMove, 190, 90);
    std::vector<std::string> calls;
    for (const Seen& s : hover->seen) calls.push_back(s.call);
    EXPECT_EQ(calls, (std::vector<std::string>{"enter", "move", "leave"}));
}

TEST_F(InputFixture, TabWalksAReversedRowBackwards) {
    auto row = Add<View>(RectF{{0, 0}, {200, 100}});
    row->GetFlex().SetFlexDirection(FlexDirection::RowReverse);
    std::vector<std::shared_ptr<FocusableListener>> items;
    for (int i = 0; i < 3; ++i) {
        items.push_back(Add<FocusableListener>(RectF{{0, 0}, {20, 20}}, row.get()));
        items.back()->keyResult = 0;  // Tab is left to the frame
    }
    ui.frame->useTabOrder = false;  // as a view window sets it: traversal walks the window tree
    ui.frame->SetFocus(&items[2]->GetBackingWindow());
    std::vector<UI::Window*> visited;
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(ui.frame->HandleKey(UI::KeyEvent::kDown, UI::Key::kTab, 9, 0, false));
        visited.push_back(Focus());
    }
    EXPECT_EQ(visited, (std::vector<UI::Window*>{&items[1]->GetBackingWindow(), &items[0]->GetBackingWindow()}));
}

TEST_F(InputFixture, FocusAndToolTipRectanglesAndAccessibilityAnswers) {
    auto parent = Add<View>(RectF{{10, 20}, {100, 60}});
    auto control = Add<Control>(RectF{{5, 5}, {20.5f, 10}}, parent.get());
    auto plain = Add<Listener>(RectF{{0, 0}, {30, 12}});
    EXPECT_EQ(control->GetPositionInRoot(), (PointF{15, 25}));
    EXPECT_EQ(Add<View>(RectF{{5, 5}, {1, 1}})->GetPositionInRoot(), (PointF{5, 5}));
    EXPECT_EQ(root->GetPositionInRoot(), (PointF{0, 0}));

    Tamsel::BackingView& cw = control->GetBackingWindow();
    EXPECT_EQ(cw.GetFocusRect(), (UI::Rect{15, 35, 25, 34}));  // 20.5 wide rounds outwards
    EXPECT_EQ(plain->GetBackingWindow().GetFocusRect(), (UI::Rect{0, -1, 0, -1}));
    EXPECT_EQ(cw.GetLocalRect(), (UI::Rect{0, 20, 0, 9}));
    EXPECT_EQ(plain->GetBackingWindow().GetLocalRect(), (UI::Rect{0, 29, 0, 11}));
    EXPECT_TRUE(cw.AcceptsFocus());
    EXPECT_FALSE(plain->GetBackingWindow().AcceptsFocus());

    EXPECT_EQ(cw.GetAccessibleDescription(), String(""));
    EXPECT_FALSE(cw.IsAccessibleStatic());
    cw.SetToolTip(String("Gain"));
    EXPECT_EQ(cw.GetAccessibleDescription(), String("Gain"));
    EXPECT_TRUE(plain->GetBackingWindow().IsAccessibleStatic());
    EXPECT_FALSE(plain->GetBackingWindow().GetAccessibleDescription().IsNull());

    // The default hit test takes every edge of the bounds.
    for (const auto& [p, inside] : {std::pair{PointF{30, 12}, true}, std::pair{PointF{0, 0}, true},
                                    std::pair{PointF{30.01f, 5}, false}, std::pair{PointF{-0.01f, 5}, false}})
        EXPECT_EQ(plain->HitTest(p), inside) << p.x << "," << p.y;
}

class Reporter : public View, public HasPropertiesBase, public HasUIControlProperties<Reporter> {
public:
    using View::View;
    void Initialize() override { RegisterUIControlProperties(); }
};

TEST(UIControlProperties, ReportInteractionFinishedFormatsNameAndDescription) {
    struct Case {
        const char* name;
        const char* description;
        bool handler;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"Amount", "50.00", true, {"Amount : 50.00"}},
        {"Bypass", "", true, {"Bypass"}},
        {"", "On", true, {}},
        {"Bypass", "On", false, {}},
    };
    for (const Case& c : cases) {
        auto v = View::Make<Reporter>();
        std::vector<std::string> calls;
        if (c.handler) v->SetInteractionFinishedWithDesc([&calls](const String& text) { calls.push_back(text.Utf8()); });
        EXPECT_TRUE(v->GetPropertyHolder().SetProperty(UIControlProperties::InteractionName, std::string(c.name)));
        v->ReportInteractionFinished(String(c.description));
        EXPECT_EQ(calls, c.calls) << c.name << " / " << c.description;
    }
}

// A view that throws from its handlers and its paint: the window core sees not handled, nothing escapes.
class Thrower : public View, public MouseListener, public KeyboardListener, public CanFocus {
public:
    using View::View;
    void MouseDown(Event&) override { throw std::runtime_error("press"); }
    int32_t KeyDown(Event&) override { throw std::runtime_error("key"); }
    void Draw(const RectF&, DrawContext&) override { throw std::runtime_error("paint"); }
};

TEST_F(InputFixture, AThrowingViewLeavesInputUnhandledAndPaintsNothing) {
    auto v = Add<Thrower>(RectF{{0, 0}, {20, 20}});
    auto sibling = Add<FocusableListener>(RectF{{50, 0}, {20, 20}});
    EXPECT_FALSE(Mouse(ME::kLeftDown, 5, 5, kLeftButton));
    EXPECT_EQ(Capture(), nullptr);
    EXPECT_FALSE(v->GetBackingWindow().KeyDown('A', 0, false));
    UI::OffscreenMemoryDrawContext screen{"screen"};
    ui.frame->AttachToHost(nullptr, nullptr);
    ui.frame->AttachToHost(ui.native, &screen);
    ui.frame->Paint(true);  // the sibling still paints; nothing throws
    EXPECT_TRUE(Mouse(ME::kLeftDown, 55, 5, kLeftButton));
}

// A move routed by the frame through 50 nested backing views, each declining it so that it reaches the next
// one out, with the pointer inside so the hover set is kept: once a first move has warmed up the frame's
// reusable storage, a move makes no heap call.
TEST_F(InputFixture, AMoveThroughFiftyViewsMakesNoHeapCall) {
    View* parent = root.get();
    std::vector<std::shared_ptr<Listener>> chain;
    for (int i = 0; i < 50; ++i) {
        chain.push_back(Add(RectF{{1, 1}, {150.0f - static_cast<float>(i), 90.0f - static_cast<float>(i)}}, parent));
        chain.back()->ignore = true;
        chain.back()->GetBackingWindow().wantsAllMouseMoves = true;  // all 50 stay in the hover set
        chain.back()->seen.reserve(4);
        parent = chain.back().get();
    }
    ui.frame->pointerInside = true;
    ui.platform.cursorsSet.reserve(4);  // the stand-in platform's own record of cursors
    EXPECT_FALSE(Mouse(ME::kMove, 59, 59, kLeftButton));
    DSP::Testing::StartCountingAllocations();
    const bool handled = Mouse(ME::kMove, 60, 60, kLeftButton);
    const uint64_t calls = DSP::Testing::StopCountingAllocations();
    EXPECT_EQ(calls, 0u);
    EXPECT_FALSE(handled);
    for (const auto& v : chain) {
        ASSERT_EQ(v->seen.size(), 3u);  // entered and moved on the first move, moved again
        EXPECT_EQ(v->seen[0].call, "enter");
        EXPECT_EQ(v->seen[2].call, "move");
        EXPECT_EQ(v->seen[2].position, (PointF{60, 60}));  // in root coordinates
    }
}

// A view that fills its bounds with one colour.
class Box : public View, public CanDisable {
public:
    Box(RectF frame, Color colour) : View(frame), colour(colour) {}
    void Draw(const RectF& bounds, DrawContext& dc) override {
        dc.fillColor = colour;
        dc.FillRect(bounds);
    }
    Color colour;
};

// The frame paints each view, then its children over it; a disabled view draws at alpha 135.
TEST_F(InputFixture, ViewsDrawUnderTheirChildrenAtTheirWindowsAlpha) {
    UI::OffscreenMemoryDrawContext screen{"screen"};
    ui.frame->AttachToHost(nullptr, nullptr);
    ui.frame->AttachToHost(ui.native, &screen);
    auto parent = View::Make<Box>(RectF{{10, 10}, {60, 40}}, Color{1, 0, 0, 1});
    root->AddChild(parent);
    auto child = View::Make<Box>(RectF{{5, 5}, {20, 10}}, Color{0, 0, 1, 1});
    auto faded = View::Make<Box>(RectF{{30, 5}, {20, 10}}, Color{0, 1, 0, 1});
    parent->SetFlexEnabled(false);
    parent->AddChild(child);
    parent->AddChild(faded);
    auto inner = View::Make<Box>(RectF{{10, 2}, {5, 5}}, Color{1, 1, 1, 1});
    faded->SetFlexEnabled(false);
    faded->AddChild(inner);
    faded->SetEnabled(false);
    ui.frame->Paint(true);
    const auto shot = screen.Snapshot();
    ASSERT_TRUE(shot);
    Testing::WritePng(shot->pixels.get(), shot->size.width, shot->size.height, shot->stride, "views_core_backing_draw");
    const auto at = [&](int32_t x, int32_t y) { return shot->pixels[y * shot->stride + x] & 0xFFFFFF; };
    // Green at 135 over red: 255·120/255 red stays, green 135.
    const uint32_t fadedGreen = 0x788700;
    struct Probe {
        int32_t x, y;
        uint32_t colour;
    };
    const Probe probes[] = {
        {10, 10, 0xFF0000}, {69, 49, 0xFF0000}, {70, 50, 0},         // parent, just past it
        {15, 15, 0x0000FF}, {34, 24, 0x0000FF}, {35, 25, 0xFF0000},  // child over parent
        {40, 15, fadedGreen}, {59, 24, fadedGreen}, {5, 5, 0},
        {50, 17, 0xBFC787},  // the disabled view's child fades with it: white at 135 over the faded green
    };
    for (const Probe& p : probes) EXPECT_EQ(at(p.x, p.y), p.colour) << p.x << "," << p.y;
}

ViewDesignInterface& Design(View& v) {
    auto* adapter = dynamic_cast<ViewDesignInterface*>(v.GetBackingWindow().GetDesignInterface());
    EXPECT_NE(adapter, nullptr);
    return *adapter;
}

TEST_F(InputFixture, DesignToolsMayMoveAndSaveOnlyViewsOfAFreeParent) {
    auto parent = Add<View>(RectF{{0, 0}, {100, 100}});
    auto child = Add<View>(RectF{{10.5f, 2}, {20.25f, 8}}, parent.get());
    ViewDesignInterface& d = Design(*child);
    EXPECT_EQ(d.GetRect(), (UI::Rect{10, 30, 2, 9}));
    EXPECT_EQ(d.GetObject(), child.get());
    EXPECT_EQ(d.GetTypeInfo(), std::type_index(typeid(View)));
    // Under a flex container: fixed and unsaved; with the parent's flex off: free and saved.
    for (const bool flex : {true, false}) {
        Design(*parent).SetFlexEnabled(flex);
        EXPECT_EQ(Design(*parent).GetFrameworkKind(), flex ? ViewDesignInterface::FrameworkKind::Flex
                                                           : ViewDesignInterface::FrameworkKind::Free);
        EXPECT_EQ(d.HasFixedPosition(), flex);
        EXPECT_EQ(d.HasFixedWidth() && d.HasFixedHeight(), flex);
        EXPECT_EQ(d.GetSaveXPosition() || d.GetSaveYPosition() || d.GetSaveWidth() || d.GetSaveHeight(), !flex);
        EXPECT_EQ(d.GetSaveXPosition() && d.GetSaveYPosition() && d.GetSaveWidth() && d.GetSaveHeight(), !flex);
    }
    d.SetRect(UI::Rect{4, 13, 6, 7});
    EXPECT_EQ(child->GetFrame(), (RectF{{4, 6}, {10, 2}}));
    EXPECT_EQ(d.GetFrameOrigin(), (UI::Point{4, 6}));

    // The frame's root: fixed, unsaved, its rectangle kept.
    ViewDesignInterface& r = Design(*root);
    EXPECT_TRUE(r.HasFixedPosition());
    EXPECT_FALSE(r.GetSaveWidth());
    r.SetRect(UI::Rect{5, 50, 5, 50});
    EXPECT_EQ(root->GetFrame(), (RectF{{0, 0}, {200, 100}}));
    EXPECT_EQ(r.GetDesignRole(), 4);
}

TEST_F(InputFixture, DesignToolsNameAdoptAndRemoveViews) {
    auto v = Add<Reporter>(RectF{{0, 0}, {10, 10}});
    ViewDesignInterface& d = Design(*v);
    EXPECT_EQ(d.GetName(), String("Plexa::(anonymous namespace)::Reporter"));
    EXPECT_EQ(d.GetDesignRole(), 4);
    EXPECT_FALSE(d.RecordsLayoutKey());
    EXPECT_EQ(d.GetPropertyHolder(), &v->GetPropertyHolder());
    EXPECT_TRUE(d.GetSaveProperties());
    EXPECT_EQ(Design(*root).GetPropertyHolder(), nullptr);

    // A classic window adopted by a view is among the view's children for the design tools.
    auto* classic = ui.Make(nullptr, "classic", UI::Rect{0, 9, 0, 9});
    d.AdoptChild(classic->GetDesignInterface());
    EXPECT_EQ(classic->GetParent(), &v->GetBackingWindow());
    const auto children = d.GetChildren();
    EXPECT_NE(std::find(children.begin(), children.end(), classic->GetDesignInterface()), children.end());
    // Inside a classic window a view is free to move, but not saved as a flex child would be.
    auto inner = View::Make<View>(RectF{{1, 1}, {2, 2}});
    inner->GetBackingWindow().SetParent(classic);
    EXPECT_FALSE(Design(*inner).HasFixedPosition());
    EXPECT_FALSE(Design(*inner).GetSaveXPosition());
    inner->GetBackingWindow().SetParent(nullptr, nullptr);

    // A view's adapter adopts another view as its last child; deleting takes it out again.
    auto other = Add<View>(RectF{{20, 0}, {5, 5}});
    d.AdoptChild(&Design(*other));
    EXPECT_EQ(v->GetChildren().back(), other);
    Design(*other).DeleteObject();
    EXPECT_TRUE(other->GetParent().expired());
    EXPECT_TRUE(v->GetChildren().empty());
}

}  // namespace
}  // namespace Plexa
