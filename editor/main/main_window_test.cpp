#include "editor/main/main_window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "dsp/framework/sets/dsp_set_impl.h"
#include "editor/shell/editor_snapshot.h"
#include "editor/shell/shell_test_support.h"
#include "editor/visualization/circle_interaction_view.h"
#include "editor/visualization/circle_visualization.h"
#include "ui/native/a11y/accessibility_tree_test_support.h"
#include "vnbase/util/embedded_resources.h"
#include "ui/native/opengl/egl_headless_window.h"
#include "vnbase/util/scratch_folder_test_support.h"
#include "ui/native/opengl/native_opengl_window.h"
#include "views/core/view_test_support.h"

namespace UI {
namespace {

class Editor : public ::testing::Test {
protected:
    Editor() { NativeOpenGLWindow::SetSurfaceFactory(NativeOpenGLWindow::HeadlessSurfaceFactory(false)); }
    ~Editor() override {
        window.reset();
        NativeOpenGLWindow::SetSurfaceFactory({});
    }
    void Open() {
        window = std::make_unique<MainWindow>(canvas, nullptr, Point{0, 0}, &host, MainWindow::HostWindowSlot{});
        platform.Dispatch();
        window->GetDSPFrame().Paint(true);  // lays the view tree out
    }
    Controller::BoolParam& Bypass() { return *window->GetDSPFrame().GetBoolController("dsp.Tessaly.BYPASS"); }
    /// A view's rectangle in the editor's coordinates.
    static Rect InEditor(const Plexa::View& view) { return view.GetBackingWindow().GetFrameRect(); }

    Testing::HeadlessPlatform platform;
    std::shared_ptr<Canvas> canvas = std::make_shared<Canvas>("TESSALY");
    Testing::FakeEditorHost host;
    std::unique_ptr<MainWindow> window;
    ScratchFolder scratch;
};

// First: pictures are cached per process, so this one must load the editor's sprites before any other.
TEST_F(Editor, ABrokenSpriteInTheOverrideFolderShowsEmptyAndIsReported) {
    const auto folder = std::filesystem::temp_directory_path() / ("vn_editor_override_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "UI/png/buttons");
    { std::ofstream(folder / "UI/png/buttons/bypass.png") << "not a picture"; }
    std::vector<std::string> reported;
    const auto previous = MainWindow::ImageFailureLog();
    MainWindow::ImageFailureLog() = [&](const std::string& line) { reported.push_back(line); };
    Util::EmbeddedResources::Instance().SetOverrideFolder(FilePath(String(folder.string() + "/")));
    Open();
    Util::EmbeddedResources::Instance().SetOverrideFolder(FilePath());
    MainWindow::ImageFailureLog() = previous;
    std::filesystem::remove_all(folder);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("bypass.png"), std::string::npos) << reported[0];
    // The button is there and works; it only has no normal picture.
    Bypass().SetValue(true);
    EXPECT_TRUE(window->GetBypassButton().GetPrimitive()->IsActive());
}

TEST_F(Editor, LaysTheControlsOutOnTheFiveHundredByFourHundredEditor) {
    Open();
    const struct {
        const char* name;
        const Plexa::View* view;
        Rect expected;
    } cases[] = {
        {"content container", &window->GetContainer(), {0, 499, 50, 399}},
        {"version toggle", &window->GetVersionToggle(), {0, 49, 0, 49}},
        {"tips", &window->GetTipsButton(), {282, 370, 10, 39}},
        {"bypass (holds 416, 25)", &window->GetBypassButton(), {381, 450, 10, 39}},
        // 76 above the editor's bottom, 12 from its right.
        {"effect only", &window->GetEffectOnlyButton(), {414, 487, 304, 323}},
        // Kept as the product draws it: 50 into the container, 100 below the editor's top.
        {"outer mask", &window->GetOuterMask(), {0, 499, 100, 449}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InEditor(*c.view), c.expected);
    }
    EXPECT_EQ(InEditor(window->GetVersionLabel()).left, 60);
    EXPECT_EQ(InEditor(window->GetVersionLabel()).top, 33);
    EXPECT_EQ(InEditor(window->GetWidthReadout()).left, 12);
    EXPECT_EQ(InEditor(window->GetHumanizeReadout()).bottom, 394);  // 5 above the bottom
    EXPECT_EQ(InEditor(window->GetAmountKnob()).right, 477);        // 22 from the right
    for (Window* w : {static_cast<Window*>(&window->GetVisualization()), static_cast<Window*>(&window->GetCirclePad())})
        EXPECT_EQ(w->GetFrameRect(), (Rect{89, 409, 64, 384}));
    // The classic windows lie over the view tree.
    const auto& top = window->GetDSPFrame().GetTopLevelWindows();
    ASSERT_GE(top.size(), 3u);
    EXPECT_EQ(top.front(), window->GetDSPFrame().GetRootWindow());
}

TEST_F(Editor, RegistersTheMeterSetUnlessTheCanvasHasOne) {
    for (const bool taken : {false, true}) {
        SCOPED_TRACE(taken);
        canvas = std::make_shared<Canvas>("TESSALY");
        Controller::KeyValueCodingMap other;
        if (taken) canvas->SetKeyValueChild("meter", std::any(static_cast<Controller::KeyValueCoding*>(&other)));
        Open();
        auto* set = dynamic_cast<DSP::DSPSetImpl*>(&host.GetEditorDSPSet());
        ASSERT_NE(set, nullptr);
        Controller::KeyValueCoding* expected = taken ? static_cast<Controller::KeyValueCoding*>(&other) : set->GetMeterSet();
        EXPECT_EQ(std::any_cast<Controller::KeyValueCoding*>(canvas->ValueForKey("meter")), expected);
        window.reset();
    }
}

TEST_F(Editor, BypassMasksAndDisablesTheEffectControlsButNotBypassOrTips) {
    Open();
    Plexa::View* effectControls[] = {&window->GetEffectOnlyButton(), &window->GetWidthReadout(),
                                     &window->GetHumanizeReadout(), &window->GetAmountKnob()};
    ASSERT_FALSE(window->GetCirclePad().GetNodes().empty());
    for (const bool on : {true, false, true, false}) {
        SCOPED_TRACE(on);
        Bypass().SetValue(on);
        EXPECT_EQ(window->IsBypassed(), on);
        EXPECT_EQ(window->GetOuterMask().GetBackingWindow().IsVisible(), on);
        for (Plexa::View* view : effectControls) {
            EXPECT_EQ(view->GetBackingWindow().IsEnabled(), !on);
            EXPECT_EQ(view->GetBackingWindow().GetGroupAlpha(), on ? 135 : 255);
        }
        EXPECT_EQ(window->GetCirclePad().GetNodes().front()->IsEnabled(), !on);
        EXPECT_TRUE(window->GetBypassButton().GetBackingWindow().IsEnabled());
        EXPECT_TRUE(window->GetTipsButton().GetBackingWindow().IsEnabled());
        EXPECT_EQ(window->GetVisualization().GetFrameRect(), (Rect{89, 409, 64, 384}));
    }
}

TEST_F(Editor, ClicksToggleTheirParametersAndTheVersionLabel) {
    Open();
    std::vector<String> opened;
    window->openDocument = [&](const String& path) {
        opened.push_back(path);
        return true;
    };
    host.appDataFolder = String(scratch.Root().string() + "/");
    DSPFrame& frame = window->GetDSPFrame();
    const auto click = [&](Point p) {
        frame.HandleMouse(MouseEvent::kLeftDown, p, Modifier::kLeftButton);
        frame.HandleMouse(MouseEvent::kLeftUp, p, 0);
    };
    click({416, 25});
    EXPECT_TRUE(Bypass().GetValue());
    EXPECT_TRUE(window->GetOuterMask().GetBackingWindow().IsVisible());
    click({300, 25});  // tips: stays live while bypassed
    EXPECT_EQ(opened.size(), 1u);
    click({416, 25});
    EXPECT_FALSE(Bypass().GetValue());

    EXPECT_FALSE(window->GetVersionLabel().GetBackingWindow().IsVisible());
    click({10, 10});
    EXPECT_TRUE(window->IsVersionLabelVisible());
    EXPECT_TRUE(window->GetVersionLabel().GetBackingWindow().IsVisible());
    EXPECT_EQ(window->GetVersionLabel().GetText(), "v1.1.0.109.LINUX64.SA");
    click({10, 10});
    EXPECT_FALSE(window->GetVersionLabel().GetBackingWindow().IsVisible());

    Controller::BoolParam* solo = frame.GetBoolController("dsp.Tessaly.SOLO");
    click({450, 314});
    EXPECT_TRUE(solo->GetValue());

    // Dragging a readout up by 10 pixels moves it 10 × 0.4 × 0.01 of its range (sensitivity 0.4).
    Controller::FloatParam* width = frame.GetFloatController("dsp.Tessaly.WIDTH");
    const auto range = width->GetRange();
    const float before = width->GetValue();
    const Rect readout = InEditor(window->GetWidthReadout());
    const Point press{readout.left + 5, readout.top + 5};
    frame.HandleMouse(MouseEvent::kLeftDown, press, Modifier::kLeftButton);
    frame.HandleMouse(MouseEvent::kMove, {press.x, press.y - 10}, Modifier::kLeftButton);
    frame.HandleMouse(MouseEvent::kLeftUp, {press.x, press.y - 10}, 0);
    EXPECT_NEAR(width->GetValue(), before + 0.04f * (range.max - range.min), 1e-3f * (range.max - range.min));
}

TEST_F(Editor, AScreenReaderMeetsTheControlsByNameAndPressesBypassAsAClickWould) {
    using Native::AccessibilityServer;
    using Native::Testing::Answer;
    Open();
    Native::Testing::AccessibleTree tree(window->GetDSPFrame());
    // Every server by its name and role, depth first (a caption and its readout may share a name).
    std::map<std::pair<std::string, int32_t>, std::shared_ptr<AccessibilityServer>> found;
    std::function<void(const std::shared_ptr<AccessibilityServer>&)> walk = [&](const std::shared_ptr<AccessibilityServer>& s) {
        for (const auto& child : s->Children()) {
            found[{Answer(*child, &AccessibilityServer::GetName), Native::Testing::Number(*child, &AccessibilityServer::GetRole)}] = child;
            walk(child);
        }
    };
    walk(tree.root);
    const auto control = [&](const char* name, int32_t role) {
        const auto at = found.find({name, role});
        return at != found.end() ? at->second : nullptr;
    };
    struct Case { const char* name; int32_t role; };
    for (const Case c : {Case{"Bypass", Native::kRolePushButton}, Case{"Tips", Native::kRolePushButton},
                         Case{"Effect Only", Native::kRolePushButton}, Case{"Amount", Native::kRoleSlider},
                         Case{"Separation", Native::kRoleSlider}, Case{"Variation", Native::kRoleSlider},
                         Case{"Separation", Native::kRoleStaticText}, Case{"Variation", Native::kRoleStaticText}}) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(control(c.name, c.role), nullptr);
    }
    // A button's picture and label, and a knob's dial, readout and caption are the control's own.
    EXPECT_EQ(control("Amount", Native::kRoleStaticText), nullptr);
    const auto bypass = control("Bypass", Native::kRolePushButton);
    const auto knob = control("Amount", Native::kRoleSlider);
    ASSERT_NE(bypass, nullptr);
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(Native::Testing::Number(*bypass, &AccessibilityServer::GetState), Native::kStateFocusable);
    EXPECT_EQ(Answer(*bypass, &AccessibilityServer::GetDefaultAction), "Press");
    ASSERT_EQ(bypass->DoDefaultAction(Native::Variant::Self()), Native::kOk);
    EXPECT_TRUE(Bypass().GetValue());
    EXPECT_EQ(Native::Testing::Number(*bypass, &AccessibilityServer::GetState), Native::kStateFocusable | Native::kStatePressed);
    EXPECT_EQ(tree.events.back(), std::make_pair(Native::kEventObjectValueChange, tree.Id(bypass->GetWindow())));
    // Bypassed, the effect controls read as unavailable.
    EXPECT_EQ(Native::Testing::Number(*knob, &AccessibilityServer::GetState), Native::kStateReadOnly);
    Bypass().SetValue(false);

    Controller::FloatParam* amount = window->GetDSPFrame().GetFloatController("dsp.Tessaly.AMOUNT");
    ASSERT_NE(amount, nullptr);
    amount->SetValue(60.0f);
    EXPECT_EQ(Answer(*knob, &AccessibilityServer::GetValue), "60.0");
    EXPECT_EQ(Answer(*knob, &AccessibilityServer::GetValue, Native::Variant::Id(-15)),
              String::FromDouble(amount->GetRange().max).Utf8());
    EXPECT_EQ(knob->PutValue(Native::Variant::Self(), String("75")), Native::kOk);
    EXPECT_FLOAT_EQ(amount->GetValue(), 75.0f);
    EXPECT_EQ(knob->PutValue(Native::Variant::Self(), String("1e9")), Native::kOk);
    EXPECT_FLOAT_EQ(amount->GetValue(), amount->GetRange().max);  // held to the range
}

// The tips button writes the page the product carries into the user's data folder and hands its path to the
// opener; when the opener fails, or the page cannot be written, a message box names the file.
TEST_F(Editor, TipsWritesThePageIntoTheDataFolderAndSaysWhereItIsWhenNothingOpensIt) {
    Open();
    const Util::EmbeddedResources::Resource page =
        canvas->GetResources().GetResource(String(MainWindow::kTipsResource));
    ASSERT_NE(page.data, nullptr);
    const std::string carried(reinterpret_cast<const char*>(page.data), page.size);
    for (const char* subject : {"Amount", "Separation", "Variation", "Bypass", "Effect-Only", "enabledesign",
                                "Ctrl</kbd>+<kbd>Shift</kbd>+<kbd>Alt</kbd>+<kbd>D"})
        EXPECT_NE(carried.find(subject), std::string::npos) << subject;

    const std::string folder = scratch.Root().string() + "/";
    const std::string path = folder + MainWindow::kTipsFileName;
    const auto& boxes = platform.System().ShownMessageBoxes();
    struct Case {
        const char* name;
        std::string dataFolder;
        bool openerAnswer;
        bool opened;        // the opener was asked
        bool boxExpected;
    };
    const Case cases[] = {
        {"opened", folder, true, true, false},
        {"nothing opens it", folder, false, true, true},
        // A plain file where the folder should be: nothing is written, nothing is opened.
        {"not writable", folder + "plain/", true, false, true},
    };
    scratch.Put("plain", "a file, not a folder");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path);
        host.appDataFolder = String(c.dataFolder);
        std::vector<String> asked;
        window->openDocument = [&](const String& p) {
            asked.push_back(p);
            // Written whole before it is opened.
            EXPECT_EQ(scratch.Contents(MainWindow::kTipsFileName), carried);
            return c.openerAnswer;
        };
        const std::size_t boxesBefore = boxes.size();
        EXPECT_EQ(window->OpenTipsPage(), c.openerAnswer && c.opened);
        EXPECT_EQ(asked, c.opened ? std::vector<String>{String(path)} : std::vector<String>{});
        ASSERT_EQ(boxes.size(), boxesBefore + (c.boxExpected ? 1 : 0));
        if (c.boxExpected) {
            const std::string named = c.opened ? path : c.dataFolder + MainWindow::kTipsFileName;
            EXPECT_NE(boxes.back().text.find(named), std::string::npos) << boxes.back().text;
        }
        EXPECT_FALSE(std::filesystem::exists(path + ".partial"));
    }
}

TEST_F(Editor, RendersTheEditorWithTheCircleSquareAtScaleOneAndTwo) {
    Open();
    Controller::BoolParam& solo = *window->GetDSPFrame().GetBoolController("dsp.Tessaly.SOLO");
    const struct {
        const char* name;
        bool bypassed;
        bool effectOnly;
        float scale;
    } states[] = {{"editor_active", false, false, 1}, {"editor_bypassed", true, false, 1},
                  {"editor_effect_only", false, true, 1}, {"editor_active_2x", false, false, 2},
                  {"editor_bypassed_2x", true, false, 2}};
    for (const auto& s : states) {
        SCOPED_TRACE(s.name);
        Bypass().SetValue(s.bypassed);
        solo.SetValue(s.effectOnly);
        auto picture = CaptureEditorPicture(*window, platform.System(), s.scale);
        ASSERT_TRUE(picture);
        const int32_t w = static_cast<int32_t>(500 * s.scale);
        ASSERT_EQ(picture->width, w);
        ASSERT_EQ(picture->height, static_cast<int32_t>(400 * s.scale));
        Plexa::Testing::WritePng(picture->pixels.data(), picture->width, picture->height, w, s.name);
        // In view units: the same picture at either scale.
        const auto at = [&](int32_t x, int32_t y) {
            const auto px = static_cast<int32_t>(static_cast<float>(x) * s.scale);
            const auto py = static_cast<int32_t>(static_cast<float>(y) * s.scale);
            return picture->pixels[static_cast<std::size_t>(py * w + px)] & 0xFFFFFF;
        };
        EXPECT_EQ(at(250, 10), 0x1E2228u);  // the header
        // The body, and while bypassed 0x0B0D10 at 0.4 over it (the mask at its full strength there).
        EXPECT_EQ(at(5, 395), s.bypassed ? 0x111317u : 0x15181Cu) << std::hex << at(5, 395);
        // The GL square is laid in: the node's sprite is light while live and dark while bypassed.
        const Rect node = window->GetCirclePad().GetNodes().front()->GetFrameRect();
        const uint32_t nodeCentre = at((node.left + node.right) / 2, (node.top + node.bottom) / 2);
        EXPECT_EQ((nodeCentre & 0xFF) > 0xC0, !s.bypassed) << std::hex << nodeCentre;
        // The effect-only button shows its active sprite (an orange edge) while SOLO is on.
        const uint32_t edge = at(415, 314);
        EXPECT_EQ(((edge >> 16) & 0xFF) > 0x80 && (edge & 0xFF) < 0x60, s.effectOnly) << std::hex << edge;
    }
    EXPECT_FALSE(CaptureEditorPicture(*window, platform.System(), 0.5f));
}

/// Rows of 0x00RRGGBB words.
struct Picture {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
    [[nodiscard]] uint32_t At(int32_t x, int32_t y) const {
        return pixels[static_cast<std::size_t>(y * width + x)] & 0xFFFFFF;
    }
};

int Channel(uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }

/// Twice the size, each pixel between its four nearest source pixels (as a viewer enlarges a picture).
Picture Enlarged(const Picture& from) {
    Picture out{from.width * 2, from.height * 2, {}};
    out.pixels.resize(static_cast<std::size_t>(out.width * out.height));
    for (int32_t y = 0; y < out.height; ++y)
        for (int32_t x = 0; x < out.width; ++x) {
            const float sx = std::clamp((static_cast<float>(x) + 0.5f) / 2 - 0.5f, 0.0f, static_cast<float>(from.width - 1));
            const float sy = std::clamp((static_cast<float>(y) + 0.5f) / 2 - 0.5f, 0.0f, static_cast<float>(from.height - 1));
            const auto x0 = static_cast<int32_t>(sx), y0 = static_cast<int32_t>(sy);
            const int32_t x1 = std::min(x0 + 1, from.width - 1), y1 = std::min(y0 + 1, from.height - 1);
            const float fx = sx - static_cast<float>(x0), fy = sy - static_cast<float>(y0);
            uint32_t p = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const float top = static_cast<float>(Channel(from.At(x0, y0), shift)) * (1 - fx) +
                                  static_cast<float>(Channel(from.At(x1, y0), shift)) * fx;
                const float bottom = static_cast<float>(Channel(from.At(x0, y1), shift)) * (1 - fx) +
                                     static_cast<float>(Channel(from.At(x1, y1), shift)) * fx;
                p |= static_cast<uint32_t>(std::lround(top * (1 - fy) + bottom * fy)) << shift;
            }
            out.pixels[static_cast<std::size_t>(y * out.width + x)] = p;
        }
    return out;
}

/// The sum of squared steps between neighbouring pixels' green channel in a square: an edge drawn over one
/// pixel counts twice what the same edge smeared over two does.
double EdgeEnergy(const Picture& p, const Rect& r) {
    double sum = 0;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) {
            const int g = Channel(p.At(x, y), 8);
            const int dx = Channel(p.At(x + 1, y), 8) - g, dy = Channel(p.At(x, y + 1), 8) - g;
            sum += dx * dx + dy * dy;
        }
    return sum;
}

Picture Cut(const Picture& p, const Rect& r) {
    Picture out{r.right - r.left + 1, r.bottom - r.top + 1, {}};
    for (int32_t y = r.top; y <= r.bottom; ++y)
        for (int32_t x = r.left; x <= r.right; ++x) out.pixels.push_back(p.At(x, y));
    return out;
}

void Write(const Picture& p, const char* name) {
    Plexa::Testing::WritePng(p.pixels.data(), p.width, p.height, p.width, name);
}

// At scale 2 the circle is drawn at 642 × 642 device pixels from its @2x sprites, with multisampling, not
// stretched from 321 × 321: its edges are crisper than those of the scale-1 picture enlarged.
TEST_F(Editor, AtScaleTwoTheCircleIsSharperThanTheScaleOnePictureEnlarged) {
    Open();
    window->GetDSPFrame().GetFloatController("dsp.Tessaly.HUMANIZE")->SetValue(70);
    Picture shots[2];
    for (int i = 0; i < 2; ++i) {
        const float scale = static_cast<float>(i + 1);
        auto picture = CaptureEditorPicture(*window, platform.System(), scale);
        ASSERT_TRUE(picture);
        shots[i] = {picture->width, picture->height, std::move(picture->pixels)};
        CircleVisualization& circle = window->GetVisualization();
        auto* child = dynamic_cast<Flarion::EglHeadlessWindow*>(circle.GetChildWindow());
        if (child == nullptr) GTEST_SKIP() << "no EGL context";
        EXPECT_EQ(child->GetSize(), (Size{321 * (i + 1), 321 * (i + 1)}));
        const auto& sizes = circle.GetRenderer().GetTextureSizes();
        ASSERT_EQ(sizes.size(), 8u);
        EXPECT_EQ(sizes[CircleRenderer::kOuterCircle], (std::pair<int32_t, int32_t>{321 * (i + 1), 321 * (i + 1)}));
        EXPECT_GE(circle.GetSamples(), 2) << "Mesa's framebuffers offer 4 samples";
    }
    const Picture enlarged = Enlarged(shots[0]);
    const Rect square{178, 819, 128, 769};  // (89, 64) to (410, 385) at scale 2
    Write(shots[0], "editor_scale1");
    Write(enlarged, "editor_scale1_enlarged");
    Write(shots[1], "editor_scale2");
    Write(Cut(enlarged, square), "circle_scale1_enlarged");
    Write(Cut(shots[1], square), "circle_scale2");
    const double sharp = EdgeEnergy(shots[1], square), soft = EdgeEnergy(enlarged, square);
    EXPECT_GT(sharp, 1.4 * soft) << sharp << " against " << soft;
}

// While bypassed the mask dims the face around the circle, which dims itself: no edge of the mask shows,
// neither at its top (100 below the editor's top) nor along the circle's square.
TEST_F(Editor, TheBypassMaskDimsTheFaceWithoutASeam) {
    Open();
    Picture live, bypassed;
    for (const bool on : {false, true}) {
        Bypass().SetValue(on);
        auto picture = CaptureEditorPicture(*window, platform.System(), 1);
        ASSERT_TRUE(picture);
        (on ? bypassed : live) = {picture->width, picture->height, std::move(picture->pixels)};
    }
    Write(bypassed, "editor_bypassed_scale1");
    // The step the mask adds between two neighbours: what the bypassed face shows minus what the live one does.
    int worst = 0;
    const auto compare = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        for (int shift = 0; shift < 24; shift += 8) {
            const int added = (Channel(bypassed.At(x1, y1), shift) - Channel(bypassed.At(x0, y0), shift)) -
                              (Channel(live.At(x1, y1), shift) - Channel(live.At(x0, y0), shift));
            worst = std::max(worst, std::abs(added));
        }
    };
    for (int32_t x = 0; x < 500; ++x)
        if (x < 89 || x > 409) compare(x, 99, x, 100);  // the mask's top edge beside the square
    for (int32_t y = 100; y <= 384; ++y) {
        compare(88, y, 89, y);  // the square's left and right edges
        compare(409, y, 410, y);
    }
    EXPECT_LE(worst, 2) << "a seam of " << worst << " levels";
    // Away from the square the face is dimmed alike on both sides, and the circle's corners are left alone.
    const uint32_t left = bypassed.At(40, 200), right = bypassed.At(460, 200), corner = bypassed.At(95, 370);
    EXPECT_EQ(left, right);
    EXPECT_LT(Channel(left, 8), Channel(live.At(40, 200), 8) - 4) << std::hex << left;
    EXPECT_EQ(corner, live.At(95, 370)) << std::hex << corner;
}

}  // namespace
}  // namespace UI
