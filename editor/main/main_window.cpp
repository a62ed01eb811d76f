/*
 * Builds the editor's views in the constructor, places them absolutely and binds them to
 * parameters looked up by key under one element. The visualization and the pad are separate
 * windows over the same square, and the pad's hover and drag signals are passed on to the
 * visualization. The bypass parameter drives the rest of the state: its changed signal runs
 * UpdateBypassState, which shows the mask and enables or disables the other controls. The tips
 * button writes an embedded page to the application data folder and opens it from there. A picture
 * that cannot be loaded is logged and left empty, so the editor still comes up.
 */
#include "editor/main/main_window.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "dsp/framework/sets/dsp_set_impl.h"
#include "editor/visualization/circle_interaction_view.h"
#include "editor/visualization/circle_visualization.h"
#include "ui/core/helpers/window_system.h"
#include "ui/core/window/canvas.h"
#include "vnbase/util/embedded_resources.h"
#include "vnbase/util/help_document.h"

namespace UI {

namespace {

// Scales 0 to 255 channels to 0 to 1, so 165 becomes about 0.647; alpha is opaque unless given.
constexpr Plexa::Color Rgba(int r, int g, int b, int a = 255) {
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
            static_cast<float>(a) / 255.0f};
}
constexpr Plexa::Color kCaptionColour = Rgba(165, 172, 178);
constexpr Plexa::Color kValueColour = Rgba(235, 235, 235);

// The visualization and the pad share one square of the frame.
constexpr Rect kCircleSquare{89, 409, 64, 384};

// An edge left out stays empty, which is not the same as 0: Place skips it and leaves that side to
// the layout. The empty initialisers let callers name just the fields they need.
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

// The view stays in the tree; only its backing window is shown or hidden.
void SetShown(Plexa::View& view, bool shown) {
    if (shown) view.GetBackingWindow().Show();
    else view.GetBackingWindow().Hide();
}

/// An absolutely placed picture button: the eight pictures by (mode, state) as the editor's table, with A
/// active, N normal and H hover; no background colours.
std::shared_ptr<Plexa::Button> MakeButton(const std::string& base, bool hoverBoth, bool hoverActiveIsHover) {
    using Mode = Plexa::ButtonProperties::Mode;
    using State = Plexa::ButtonProperties::State;
    const auto a = MainWindow::LoadImage("UI/png/buttons/" + base + "_active.png");
    const auto n = MainWindow::LoadImage("UI/png/buttons/" + base + ".png");
    std::optional<Plexa::Image> h;
    // Loaded only when a flag asks for it, so a button without a hover picture logs no failure.
    if (hoverBoth || hoverActiveIsHover) h = MainWindow::LoadImage("UI/png/buttons/" + base + "_hover.png");
    // The rows hold references to a, n and h, which must outlive the loop below. An active button
    // shows the hover picture only with hoverBoth; the other flag merely gets it loaded for the
    // inactive state. With (false, true) hovering shows h when inactive and a when active; with
    // (false, false) an inactive button keeps n. Pressing under the pointer shows a in both
    // states.
    const struct {
        Mode mode;
        State state;
        const std::optional<Plexa::Image>& picture;
    } looks[] = {{Mode::Normal, State::Active, a},        {Mode::Normal, State::Inactive, n},
                 {Mode::Pressed, State::Active, a},       {Mode::Pressed, State::Inactive, n},
                 {Mode::Hover, State::Active, hoverBoth ? h : a},
                 {Mode::Hover, State::Inactive, h ? h : n},
                 {Mode::HoverPressed, State::Active, a},  {Mode::HoverPressed, State::Inactive, a}};
    auto button = Plexa::View::Make<Plexa::Button>();
    // Done before the pictures are set, so that each look consists of its picture alone.
    MainWindow::ClearButtonBackgrounds(*button);
    for (const auto& look : looks)
        (void)button->GetPropertyHolder().SetProperty(
            String(Plexa::ButtonProperties::LookName(look.mode, look.state, "Image")), look.picture);
    return button;
}

/// The name screen readers announce (and interactions are reported under).
template <class Control>
void NameForAccessibility(Control& control, const char* name) {
    (void)control.GetPropertyHolder().SetProperty(Plexa::UIControlProperties::InteractionName, std::string(name));
}

/// A toggle of the parameter, or no interaction when it is missing.
void BindToggle(Plexa::Button& button, Controller::BoolParam* param) {
    if (param != nullptr) button.SetInteraction(Plexa::ButtonInteraction::Toggle{param});
}

std::shared_ptr<Plexa::Primitive::Label> MakeLabel(std::string text, float size, Plexa::Color colour) {
    auto label = Plexa::View::Make<Plexa::Primitive::Label>();
    label->SetFont(MainWindow::MakeTypeface(size));
    label->SetTextColor(colour);
    label->SetText(std::move(text));
    return label;
}

std::shared_ptr<Plexa::ScrubText> MakeReadout(Controller::FloatParam* param) {
    auto readout = Plexa::View::Make<Plexa::ScrubText>();
    Util::PropertyHolder& holder = readout->GetPropertyHolder();
    (void)holder.SetProperty<Plexa::Color>("Label Text Color", kValueColour);
    (void)holder.SetProperty<Plexa::Typeface>("Label Font", MainWindow::MakeTypeface(18));
    (void)holder.SetProperty<int>("Readout Decimal Places", 0);
    // Without a parameter the readout is still made and can be placed; it just gets no controller.
    if (param != nullptr) (void)holder.SetProperty<Controller::FloatParam*>("Controller", param);
    return readout;
}

std::shared_ptr<Plexa::Knob> MakeKnob(Controller::FloatParam* param) {
    auto knob = Plexa::View::Make<Plexa::Knob>();
    // Stays empty when the picture fails to load, and the knob is then given an empty sheet. The
    // frame count and size describe how the picture is divided, so they must change together with
    // it.
    std::optional<Plexa::SpriteSheet> sheet;
    if (auto image = MainWindow::LoadImage("UI/png/knobs/knob.png"))
        sheet = Plexa::SpriteSheet{.frameCount = 129, .frameWidth = 43, .frameHeight = 43, .image = std::move(*image)};
    Util::PropertyHolder& holder = knob->GetPropertyHolder();
    (void)holder.SetProperty("Sprite Sheet", std::move(sheet));
    (void)holder.SetProperty("Text Image Spacing", 0.0f);
    (void)holder.SetProperty("Label Text", std::string("Amount"));
    knob->SetLabelTextColor(kValueColour);
    knob->SetLabelFont(MainWindow::MakeTypeface(14));
    knob->SetReadoutDecimalPlaces(0);
    if (param != nullptr) knob->SetController(param);
    return knob;
}

/// The image's bitmap for the display scale (its own variant, else the largest resampled), as rows of
/// 0xAARRGGBB words.
CircleRenderer::Image ToRendererImage(std::optional<Plexa::Image>& image, float scale) {
    // Returned as it is when the picture was never loaded or has no bitmap for this scale.
    CircleRenderer::Image out;
    if (!image) return out;
    const std::optional<Raster2D::Image> bitmap = image->GetSkImage(scale);
    if (!bitmap) return out;
    out.width = bitmap->Width();
    out.height = bitmap->Height();
    out.pixels.reserve(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    // Copies exactly width words from each row, so the result is packed whatever the bitmap's row
    // spacing: pixel (x, y) is at y * width + x.
    for (int32_t y = 0; y < out.height; ++y) out.pixels.insert(out.pixels.end(), bitmap->Row(y), bitmap->Row(y) + out.width);
    return out;
}

/// Loads the pictures once; each set-up of the visualization's context takes them at its scale.
CircleVisualization::SpriteLoader LoadCircleSprites() {
    // A name's place here is the index its sprite is handed over under, so the order must match
    // the renderer's. Raising kSpriteCount without adding a name would leave a null pointer, which
    // the string below cannot be built from.
    static constexpr const char* kNames[CircleRenderer::kSpriteCount] = {
        "outer-circle", "mask", "center-circle", "effect-only-center", "glow", "node", "node_active", "node_disabled"};
    auto images = std::make_shared<std::array<std::optional<Plexa::Image>, CircleRenderer::kSpriteCount>>();
    for (std::size_t i = 0; i < images->size(); ++i)
        (*images)[i] = MainWindow::LoadImage(std::string("UI/png/visualization/") + kNames[i] + ".png");
    // The loader shares ownership of the pictures, so they live as long as any copy of it, and a
    // later set-up at another scale, say 2 after 1, converts them again without loading the files.
    return [images](float scale) {
        CircleVisualization::Sprites sprites;
        for (std::size_t i = 0; i < sprites.size(); ++i) sprites[i] = ToRendererImage((*images)[i], scale);
        return sprites;
    };
}

}  // namespace

Plexa::Typeface MainWindow::MakeTypeface(float size) {
    return Plexa::Typeface{std::vector<Plexa::FontFamily>{Plexa::FontResource{"UI/Roboto-Regular.ttf"}}, size};
}

void MainWindow::ClearButtonBackgrounds(Plexa::Button& button) {
    using Mode = Plexa::ButtonProperties::Mode;
    using State = Plexa::ButtonProperties::State;
    // Covers all eight combinations of mode and state. The property is set to an empty colour
    // rather than left unset.
    for (const Mode mode : {Mode::Normal, Mode::Pressed, Mode::Hover, Mode::HoverPressed})
        for (const State state : {State::Active, State::Inactive})
            (void)button.GetPropertyHolder().SetProperty(
                String(Plexa::ButtonProperties::LookName(mode, state, "Background Color")), std::optional<Plexa::Color>());
}

std::function<void(const std::string&)>& MainWindow::ImageFailureLog() {
    // Made on the first call and shared by all windows. Callers get a reference, so they can
    // replace the log; assigning an empty function silences it, which LoadImage checks for.
    static std::function<void(const std::string&)> log = [](const std::string& line) {
        std::fprintf(stderr, "Tessaly editor: %s\n", line.c_str());
    };
    return log;
}

std::optional<Plexa::Image> MainWindow::LoadImage(const std::string& path) {
    // A failure becomes an empty optional after one log line, so callers can pass the result
    // straight to a control.
    auto loaded = Plexa::Image::Load(path);
    if (loaded) return std::move(*loaded);
    // A damaged archive or a broken file in the override folder: the control shows nothing.
    if (ImageFailureLog()) ImageFailureLog()(loaded.error().Message());
    return std::nullopt;
}

MainWindow::MainWindow(const std::shared_ptr<Canvas>& canvas, Native::NativeWindow parent, const Point& position,
                       EditorHost* plugin, HostWindowSlot slot)
    : Plexa::MainPluginWindow(canvas, parent, position, plugin, std::move(slot)),
      openDocument([](const String& path) { return Util::OpenHelpDocument(path, std::nullopt, {}); }) {
    // The cast to KeyValueCoding* matters because std::any gives a value back only under the exact
    // type it was stored with. Without a plug-in, or with a set that has no meter set, no "meter"
    // child is published.
    if (plugin != nullptr)
        if (auto* set = dynamic_cast<DSP::DSPSetImpl*>(&plugin->GetEditorDSPSet()); set && set->GetMeterSet())
            canvas->SetKeyValueChild("meter", std::any(static_cast<Controller::KeyValueCoding*>(set->GetMeterSet())));

    const auto& window = GetViewWindow();
    const Plexa::RectF client = window->GetRect();
    auto background = Plexa::View::Make<Plexa::Primitive::ImageView>();
    background->SetImage(LoadImage("UI/png/background/Bg.png"));
    window->SetRootView(background);

    container = Plexa::View::Make<Plexa::View>();
    // The container starts below a strip of 50 and reaches the bottom of the client area: a client
    // height of 500 leaves it 450. Its bottom and side edges are therefore the window's own, but
    // its top is not.
    Place(*container, {.left = 0, .top = 50, .width = client.size.width, .height = client.size.height - 50});
    background->AddChild(container);

    // The version display: an invisible toggle over the logo shows the build text beside it.
    versionToggle = Plexa::View::Make<Plexa::Button>();
    ClearButtonBackgrounds(*versionToggle);
    // The button gets only a raw pointer, so this member keeps the parameter alive for it. The
    // value lives in memory and belongs to the editor, not to the DSP set.
    versionToggleState = std::make_shared<Controller::BoolParamMemory>(false);
    BindToggle(*versionToggle, versionToggleState.get());
    versionToggleState->GetChangedSignal().Connect(*this, [this](const bool&) { ToggleVersionLabel(); });
    Place(*versionToggle, {.left = 0, .top = 0, .width = 50, .height = 50});
    const String build = plugin != nullptr ? plugin->GetBuildDescription() : String();
    versionLabel = MakeLabel(build.ToStdString(), 12, kCaptionColour);
    Place(*versionLabel, {.left = 60, .top = 33});
    background->AddChild(versionToggle);
    background->AddChild(versionLabel);
    // Matches the toggle's initial false.
    SetShown(*versionLabel, false);

    tipsButton = MakeButton("tips", true, true);
    // The result is dropped because OpenTipsPage tells the user about a failure itself.
    tipsButton->SetInteraction(Plexa::ButtonInteraction::PushButton{[this] { (void)OpenTipsPage(); }});
    Place(*tipsButton, {.left = 282, .top = 10, .width = 89, .height = 30});
    NameForAccessibility(*versionToggle, "Version");
    NameForAccessibility(*tipsButton, "Tips");
    bypassButton = MakeButton("bypass", false, true);
    BindToggle(*bypassButton, FindBool("BYPASS"));
    Place(*bypassButton, {.left = 381, .top = 10, .width = 70, .height = 30});
    NameForAccessibility(*bypassButton, "Bypass");
    background->AddChild(tipsButton);
    background->AddChild(bypassButton);

    effectOnlyButton = MakeButton("effect-only", false, false);
    BindToggle(*effectOnlyButton, FindBool("SOLO"));
    // Placed from the right and bottom, so it keeps its distance from that corner whatever the
    // client size.
    Place(*effectOnlyButton, {.right = 12, .bottom = 76, .width = 74, .height = 20});
    NameForAccessibility(*effectOnlyButton, "Effect Only");
    separationLabel = MakeLabel("Separation", 12, kCaptionColour);
    Place(*separationLabel, {.left = 12, .bottom = 79});
    separationLabel->GetFlex().SetFlexGrow(1);
    widthReadout = MakeReadout(FindFloat("WIDTH"));
    Place(*widthReadout, {.left = 12, .bottom = 55});
    NameForAccessibility(*widthReadout, "Separation");
    variationLabel = MakeLabel("Variation", 12, kCaptionColour);
    Place(*variationLabel, {.left = 12, .bottom = 29});
    variationLabel->GetFlex().SetFlexGrow(1);
    humanizeReadout = MakeReadout(FindFloat("HUMANIZE"));
    Place(*humanizeReadout, {.left = 12, .bottom = 5});
    NameForAccessibility(*humanizeReadout, "Variation");
    // Made and set up first: the width set last replaces the 70 the knob gives itself.
    amountKnob = MakeKnob(FindFloat("AMOUNT"));
    Place(*amountKnob, {.right = 22, .bottom = 7, .width = 50});
    NameForAccessibility(*amountKnob, "Amount");
    outerMask = Plexa::View::Make<Plexa::Primitive::ImageView>();
    outerMask->SetImage(LoadImage("UI/png/background/outer-mask.png"));
    // Measured from the container: 100 below the editor's top, as the product has always drawn it.
    Place(*outerMask, {.top = 50});
    // The list's type is written out because the pointers are of different classes. It holds
    // copies, so the members keep their views.
    for (const std::shared_ptr<Plexa::View>& view :
         std::initializer_list<std::shared_ptr<Plexa::View>>{effectOnlyButton, separationLabel, widthReadout, variationLabel,
                                                             humanizeReadout, amountKnob, outerMask})
        container->AddChild(view);

    visualization = new CircleVisualization(&GetDSPFrame(), "Tessaly Visualization", LoadCircleSprites());
    circlePad = new CircleInteractionView(&GetDSPFrame(), "Tessaly Circle Interaction");
    // The two windows do not know each other; what the pad reports is passed on here, and the
    // visualization is reached through the member at each call.
    circlePad->hoverSignal.Connect(*circlePad, [this](std::optional<uint32_t> node) { visualization->SetPadHover(node); });
    circlePad->dragSignal.Connect(*circlePad, [this](std::optional<uint32_t> node) { visualization->SetPadDrag(node); });

    if (Controller::BoolParam* bypass = FindBool("BYPASS")) {
        // The signal tells only of later changes, so the starting value is read here. Without the
        // parameter the flag keeps its initial value.
        bypassed = bypass->GetValue();
        bypass->GetChangedSignal().Connect(*this, [this](const bool& value) {
            bypassed = value;
            UpdateBypassState();
        });
    }
    // Must come after everything above: it dereferences the mask, the controls and both circle
    // windows, and it gives those windows their place in the square.
    UpdateBypassState();
}

MainWindow::~MainWindow() = default;

Controller::BoolParam* MainWindow::FindBool(const char* key) {
    // "SOLO" becomes "dsp.<element>.SOLO", with kElementName in the middle. The callers allow for
    // a null result.
    return GetDSPFrame().GetBoolController(String::Format("dsp.{}.{}", kElementName, key));
}

Controller::FloatParam* MainWindow::FindFloat(const char* key) {
    return GetDSPFrame().GetFloatController(String::Format("dsp.{}.{}", kElementName, key));
}

void MainWindow::UpdateBypassState() {
    // The mask shows only while bypassed. The bypass button is not among the controls disabled
    // here, so the user can always switch back.
    SetShown(*outerMask, bypassed);
    effectOnlyButton->SetEnabled(!bypassed);
    widthReadout->SetEnabled(!bypassed);
    humanizeReadout->SetEnabled(!bypassed);
    amountKnob->SetEnabled(!bypassed);
    // The ends of the square are inclusive, hence the + 1: 409 - 89 + 1 = 321 wide and 384 - 64 +
    // 1 = 321 high. The casts give the two pointers the common type the list needs.
    for (Window* w : {static_cast<Window*>(visualization), static_cast<Window*>(circlePad)})
        w->SetGeometry(kCircleSquare.left, kCircleSquare.top, kCircleSquare.right - kCircleSquare.left + 1,
                       kCircleSquare.bottom - kCircleSquare.top + 1);
    // front() on an empty list is undefined, so the pad may have no nodes yet.
    if (!circlePad->GetNodes().empty()) circlePad->GetNodes().front()->SetEnabled(!bypassed);
}

namespace {

/// The resource's bytes as the file at `path`, through a partial file and a rename so that a reader never
/// sees half a page. Whether it was written.
bool WriteResourceFile(Util::EmbeddedResources& resources, const char* name, const std::filesystem::path& path) {
    const Util::EmbeddedResources::Resource page = resources.GetResource(String(name));
    // A missing resource ends here, before any file is touched.
    if (page.data == nullptr) return false;
    std::filesystem::path partial = path;
    partial += ".partial";
    {
        // The inner block closes the stream before the rename, which Windows may refuse for a file
        // that is still open.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(page.data), static_cast<std::streamsize>(page.size));
        // One test covers opening, writing and flushing, since a stream that failed earlier stays
        // failed. The page already at `path` is left as it was.
        if (!out.flush()) return false;
    }
    std::error_code error;
    // The partial file is in the same folder, so this replaces an earlier page in one step. The
    // error_code form reports a failure instead of throwing.
    std::filesystem::rename(partial, path, error);
    if (!error) return true;
    // Clears away the partial file; whether that works makes no difference to the result.
    std::filesystem::remove(partial, error);
    return false;
}

}  // namespace

bool MainWindow::OpenTipsPage() {
    // Written on every click, so a newer product's page replaces an older one.
    const String folder = GetPlugin() != nullptr ? GetPlugin()->GetAppDataFolder() : String();
    // Built even when the folder is empty, because the message below names the path.
    const std::filesystem::path path = std::filesystem::path(folder.Utf8()) / kTipsFileName;
    const String shown(path.string());
    // The folder is tested first: with an empty one the path is a bare file name, and the page
    // would land in the current directory.
    const bool written = !folder.IsEmpty() && WriteResourceFile(GetCanvas().GetResources(), kTipsResource, path);
    // Reached with a failed write, an empty opener or an opener that reports false, the message
    // below follows. It tells the cases apart by `written`: a page that was saved but not opened
    // is named so that the user can open it by hand.
    if (written && openDocument && openDocument(shown)) return true;
    ShowMessageBox(GetDSPFrame().GetNativeWindow(), String("Tessaly Tips"),
                   written ? String("Nothing on this computer could open the tips page. It is saved as %1: open it "
                                    "in a web browser.")
                                 .Arg(shown)
                           : String("The tips page could not be written to %1.").Arg(shown),
                   false, 1);
    return false;
}

void MainWindow::ToggleVersionLabel() {
    // Runs on each change of the version toggle, so a second click on the logo hides the text
    // again.
    versionLabelVisible = !versionLabelVisible;
    SetShown(*versionLabel, versionLabelVisible);
}

}  // namespace UI
