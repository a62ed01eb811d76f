#include "editor/main/main_window.h"

#include <cstdio>

#include "dsp/framework/sets/dsp_set_impl.h"
#include "editor/visualization/circle_interaction_view.h"
#include "editor/visualization/circle_visualization.h"
#include "ui/core/window/canvas.h"
#include "vnbase/util/platform_folders.h"

namespace UI {

namespace {

constexpr Plexa::Color Rgba(int r, int g, int b, int a = 255) {
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
            static_cast<float>(a) / 255.0f};
}
constexpr Plexa::Color kCaptionColour = Rgba(165, 172, 178);
constexpr Plexa::Color kValueColour = Rgba(235, 235, 235);

// The visualization and the pad share one square of the frame.
constexpr Rect kCircleSquare{89, 409, 64, 384};

struct Edges {
    std::optional<float> left{}, top{}, right{}, bottom{}, width{}, height{};
};

/// Absolute, with only the given edges and sizes set.
void Place(Plexa::View& view, const Edges& e) {
    Plexa::Flex& flex = view.GetFlex();
    flex.SetPositionType(Plexa::FlexPosition::Absolute);
    if (e.left) flex.SetPosition(Plexa::FlexEdge::Left, *e.left);
    if (e.top) flex.SetPosition(Plexa::FlexEdge::Top, *e.top);
    if (e.right) flex.SetPosition(Plexa::FlexEdge::Right, *e.right);
    if (e.bottom) flex.SetPosition(Plexa::FlexEdge::Bottom, *e.bottom);
    if (e.width) flex.SetWidth(*e.width);
    if (e.height) flex.SetHeight(*e.height);
}

void SetShown(Plexa::View& view, bool shown) {
    if (shown) view.GetBackingWindow().Show();
    else view.GetBackingWindow().Hide();
}

/// The eight pictures of a button: A active, N normal, H hover, by (mode, state) as the editor's table.
std::shared_ptr<Seams::ImageButton> MakeButton(const std::string& base, bool hoverBoth, bool hoverActiveIsHover) {
    const auto a = MainWindow::LoadImage("UI/png/buttons/" + base + "_active.png");
    const auto n = MainWindow::LoadImage("UI/png/buttons/" + base + ".png");
    std::optional<Plexa::Image> h;
    if (hoverBoth || hoverActiveIsHover) h = MainWindow::LoadImage("UI/png/buttons/" + base + "_hover.png");
    // Index: mode × 2 + (active ? 0 : 1); modes Normal, Pressed, Hover, HoverPressed.
    Seams::ImageButton::Pictures pictures{a, n, a, n, hoverBoth ? h : a, h ? h : n, a, a};
    return Plexa::View::Make<Seams::ImageButton>(std::move(pictures));
}

Seams::ImageButton::Pictures NoPictures() { return {}; }

CircleRenderer::Image ToRendererImage(const std::optional<Plexa::Image>& image) {
    CircleRenderer::Image out;
    if (!image) return out;
    const auto& variants = image->GetVariants();
    const auto found = variants.find(1.0f);
    if (found == variants.end()) return out;
    const Raster2D::Image& bitmap = found->second;
    out.width = bitmap.Width();
    out.height = bitmap.Height();
    out.pixels.reserve(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    for (int32_t y = 0; y < out.height; ++y) out.pixels.insert(out.pixels.end(), bitmap.Row(y), bitmap.Row(y) + out.width);
    return out;
}

CircleVisualization::Sprites LoadCircleSprites() {
    static constexpr const char* kNames[CircleRenderer::kSpriteCount] = {
        "outer-circle", "mask", "center-circle", "effect-only-center", "glow", "node", "node_active", "node_disabled"};
    CircleVisualization::Sprites sprites;
    for (std::size_t i = 0; i < sprites.size(); ++i)
        sprites[i] = ToRendererImage(MainWindow::LoadImage(std::string("UI/png/visualization/") + kNames[i] + ".png"));
    return sprites;
}

}  // namespace

std::function<void(const std::string&)>& MainWindow::ImageFailureLog() {
    static std::function<void(const std::string&)> log = [](const std::string& line) {
        std::fprintf(stderr, "Tessaly editor: %s\n", line.c_str());
    };
    return log;
}

std::optional<Plexa::Image> MainWindow::LoadImage(const std::string& path) {
    auto loaded = Plexa::Image::Load(path);
    if (loaded) return std::move(*loaded);
    // A damaged archive or a broken file in the override folder: the control shows nothing.
    if (ImageFailureLog()) ImageFailureLog()(loaded.error().Message());
    return std::nullopt;
}

MainWindow::MainWindow(const std::shared_ptr<Canvas>& canvas, Native::NativeWindow parent, const Point& position,
                       EditorHost* plugin, HostWindowSlot slot)
    : Plexa::MainPluginWindow(canvas, parent, position, plugin, std::move(slot)),
      openWithShell([](const String& address) { (void)Util::OpenWithShell(address); }) {
    if (plugin != nullptr)
        if (auto* set = dynamic_cast<DSP::DSPSetImpl*>(&plugin->GetEditorDSPSet()); set && set->GetMeterSet())
            canvas->SetKeyValueChild("meter", std::any(static_cast<Controller::KeyValueCoding*>(set->GetMeterSet())));

    const auto& window = GetViewWindow();
    const Plexa::RectF client = window->GetRect();
    auto background = Plexa::View::Make<Plexa::Primitive::ImageView>();
    background->SetImage(LoadImage("UI/png/background/Bg.png"));
    window->SetRootView(background);

    container = Plexa::View::Make<Plexa::View>();
    Place(*container, {.left = 0, .top = 50, .width = client.size.width, .height = client.size.height - 50});
    background->AddChild(container);

    // The version display: an invisible toggle over the logo shows the build text beside it.
    versionToggle = Plexa::View::Make<Seams::ImageButton>(NoPictures());
    versionToggleState = std::make_shared<Controller::BoolParamMemory>(false);
    versionToggle->BindToggle(versionToggleState.get());
    versionToggleState->GetChangedSignal().Connect(*versionToggle, [this](const bool&) { ToggleVersionLabel(); });
    Place(*versionToggle, {.left = 0, .top = 0, .width = 50, .height = 50});
    const String build = plugin != nullptr ? plugin->GetBuildDescription() : String();
    versionLabel = Plexa::View::Make<Seams::TextLabel>(build.ToStdString(), Seams::EditorTypeface(12), kCaptionColour);
    Place(*versionLabel, {.left = 60, .top = 33});
    background->AddChild(versionToggle);
    background->AddChild(versionLabel);
    SetShown(*versionLabel, false);

    tipsButton = MakeButton("tips", true, true);
    tipsButton->SetPushAction([this] { openWithShell(String(kTipsAddress)); });
    Place(*tipsButton, {.left = 282, .top = 10, .width = 89, .height = 30});
    bypassButton = MakeButton("bypass", false, true);
    bypassButton->BindToggle(FindBool("BYPASS"));
    Place(*bypassButton, {.left = 381, .top = 10, .width = 70, .height = 30});
    background->AddChild(tipsButton);
    background->AddChild(bypassButton);

    effectOnlyButton = MakeButton("effect-only", false, false);
    effectOnlyButton->BindToggle(FindBool("SOLO"));
    Place(*effectOnlyButton, {.right = 12, .bottom = 76, .width = 74, .height = 20});
    separationLabel = Plexa::View::Make<Seams::TextLabel>("Separation", Seams::EditorTypeface(12), kCaptionColour);
    Place(*separationLabel, {.left = 12, .bottom = 79});
    widthReadout = Plexa::View::Make<Seams::ValueReadout>(Seams::EditorTypeface(18), kValueColour);
    widthReadout->Bind(FindFloat("WIDTH"));
    Place(*widthReadout, {.left = 12, .bottom = 55});
    variationLabel = Plexa::View::Make<Seams::TextLabel>("Variation", Seams::EditorTypeface(12), kCaptionColour);
    Place(*variationLabel, {.left = 12, .bottom = 29});
    humanizeReadout = Plexa::View::Make<Seams::ValueReadout>(Seams::EditorTypeface(18), kValueColour);
    humanizeReadout->Bind(FindFloat("HUMANIZE"));
    Place(*humanizeReadout, {.left = 12, .bottom = 5});
    amountKnob = Plexa::View::Make<Seams::SpriteKnob>(LoadImage("UI/png/knobs/knob.png"), "Amount",
                                                      Seams::EditorTypeface(14), kValueColour);
    amountKnob->Bind(FindFloat("AMOUNT"));
    // Caption and dial, clear of the effect-only button 76 above the bottom.
    Place(*amountKnob, {.right = 22, .bottom = 7, .width = 50, .height = 64});
    outerMask = Plexa::View::Make<Plexa::Primitive::ImageView>();
    outerMask->SetImage(LoadImage("UI/png/background/outer-mask.png"));
    // Measured from the container: 100 below the editor's top, as the product has always drawn it.
    Place(*outerMask, {.top = 50});
    for (const std::shared_ptr<Plexa::View>& view :
         std::initializer_list<std::shared_ptr<Plexa::View>>{effectOnlyButton, separationLabel, widthReadout, variationLabel,
                                                             humanizeReadout, amountKnob, outerMask})
        container->AddChild(view);

    visualization = new CircleVisualization(&GetDSPFrame(), "Tessaly Visualization", LoadCircleSprites());
    circlePad = new CircleInteractionView(&GetDSPFrame(), "Tessaly Circle Interaction");
    circlePad->hoverSignal.Connect(*circlePad, [this](std::optional<uint32_t> node) { visualization->SetPadHover(node); });
    circlePad->dragSignal.Connect(*circlePad, [this](std::optional<uint32_t> node) { visualization->SetPadDrag(node); });

    if (Controller::BoolParam* bypass = FindBool("BYPASS")) {
        bypassed = bypass->GetValue();
        bypass->GetChangedSignal().Connect(*this, [this](const bool& value) {
            bypassed = value;
            UpdateBypassState();
        });
    }
    UpdateBypassState();
}

MainWindow::~MainWindow() = default;

Controller::BoolParam* MainWindow::FindBool(const char* key) {
    return GetDSPFrame().GetBoolController(String::Format("dsp.{}.{}", kElementName, key));
}

Controller::FloatParam* MainWindow::FindFloat(const char* key) {
    return GetDSPFrame().GetFloatController(String::Format("dsp.{}.{}", kElementName, key));
}

void MainWindow::UpdateBypassState() {
    SetShown(*outerMask, bypassed);
    effectOnlyButton->SetEnabled(!bypassed);
    widthReadout->SetEnabled(!bypassed);
    humanizeReadout->SetEnabled(!bypassed);
    amountKnob->SetEnabled(!bypassed);
    for (Window* w : {static_cast<Window*>(visualization), static_cast<Window*>(circlePad)})
        w->SetGeometry(kCircleSquare.left, kCircleSquare.top, kCircleSquare.right - kCircleSquare.left + 1,
                       kCircleSquare.bottom - kCircleSquare.top + 1);
    if (!circlePad->GetNodes().empty()) circlePad->GetNodes().front()->SetEnabled(!bypassed);
}

void MainWindow::ToggleVersionLabel() {
    versionLabelVisible = !versionLabelVisible;
    SetShown(*versionLabel, versionLabelVisible);
}

}  // namespace UI
