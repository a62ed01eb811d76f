#pragma once

// The product's editor, 500 × 400 view units: the background, a header with a hidden build text behind an
// invisible 50 × 50 toggle, the tips and bypass buttons, the effect-only button, the Separation and
// Variation readouts, the Amount knob, the mask shown while bypassed, and over the view tree the circle
// visualization and its pad in the same 321 × 321 square at (89, 64). Every control binds by
// "dsp.Tessaly.<KEY>"; a parameter that is missing leaves its control unbound. While BYPASS is on, the
// mask shows and the effect-only button, both readouts, the knob and the pad's node are disabled; bypass
// and tips stay live. UI thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "controller/memory_params.h"
#include "editor/shell/view_main_window.h"
#include "views/content/image_view.h"
#include "views/content/label.h"
#include "views/controls/button.h"
#include "views/value_controls/knob.h"
#include "views/value_controls/scrub_text.h"

namespace UI {

class CircleVisualization;
class CircleInteractionView;

class MainWindow : public Plexa::MainPluginWindow {
public:
    /// The tips page the product carries, and the name it is written under in the user's data folder.
    static constexpr const char* kTipsResource = "UI/Help/Tips.html";
    static constexpr const char* kTipsFileName = "Tessaly Tips.html";
    static constexpr const char* kElementName = "Tessaly";

    MainWindow(const std::shared_ptr<Canvas>& canvas, Native::NativeWindow parent, const Point& position,
               EditorHost* plugin, HostWindowSlot slot);
    ~MainWindow() override;

    /// A stored editor size is never applied at the first pulse here.
    void OnPulse() override {}

    void UpdateBypassState();
    void ToggleVersionLabel();

    /// The editor's face: the product's font file at `size` points.
    [[nodiscard]] static Plexa::Typeface MakeTypeface(float size);
    /// Empties the eight background colours, so that only the button's pictures draw.
    static void ClearButtonBackgrounds(Plexa::Button& button);

    /// The tips button: writes the tips page into the user's data folder and opens it as the help document
    /// is opened. When it cannot be written, or nothing opens it, a message box names the file. Whether the
    /// page opened.
    bool OpenTipsPage();
    /// Opens a written document (an absolute path); the desktop's opener unless replaced.
    std::function<bool(const String& path)> openDocument;

    // ---- what tests read -----------------------------------------------------------------------------
    [[nodiscard]] Plexa::View& GetContainer() const noexcept { return *container; }
    [[nodiscard]] Plexa::Button& GetVersionToggle() const noexcept { return *versionToggle; }
    [[nodiscard]] Plexa::Primitive::Label& GetVersionLabel() const noexcept { return *versionLabel; }
    [[nodiscard]] Plexa::Button& GetTipsButton() const noexcept { return *tipsButton; }
    [[nodiscard]] Plexa::Button& GetBypassButton() const noexcept { return *bypassButton; }
    [[nodiscard]] Plexa::Button& GetEffectOnlyButton() const noexcept { return *effectOnlyButton; }
    [[nodiscard]] Plexa::ScrubText& GetWidthReadout() const noexcept { return *widthReadout; }
    [[nodiscard]] Plexa::ScrubText& GetHumanizeReadout() const noexcept { return *humanizeReadout; }
    [[nodiscard]] Plexa::Knob& GetAmountKnob() const noexcept { return *amountKnob; }
    [[nodiscard]] Plexa::Primitive::ImageView& GetOuterMask() const noexcept { return *outerMask; }
    [[nodiscard]] CircleVisualization& GetVisualization() const noexcept { return *visualization; }
    [[nodiscard]] CircleInteractionView& GetCirclePad() const noexcept { return *circlePad; }
    [[nodiscard]] bool IsBypassed() const noexcept { return bypassed; }
    [[nodiscard]] bool IsVersionLabelVisible() const noexcept { return versionLabelVisible; }

    /// Where a picture that cannot be loaded is reported; standard error unless replaced.
    static std::function<void(const std::string&)>& ImageFailureLog();
    /// The picture at the resource path, or none (reported) when it is missing or broken.
    [[nodiscard]] static std::optional<Plexa::Image> LoadImage(const std::string& path);

private:
    [[nodiscard]] Controller::BoolParam* FindBool(const char* key);
    [[nodiscard]] Controller::FloatParam* FindFloat(const char* key);

    std::shared_ptr<Plexa::Button> versionToggle;
    std::shared_ptr<Controller::BoolParamMemory> versionToggleState;
    std::shared_ptr<Plexa::Primitive::Label> versionLabel;
    std::shared_ptr<Plexa::Button> tipsButton;
    std::shared_ptr<Plexa::Button> bypassButton;
    std::shared_ptr<Plexa::Button> effectOnlyButton;
    std::shared_ptr<Plexa::Primitive::Label> separationLabel;
    std::shared_ptr<Plexa::ScrubText> widthReadout;
    std::shared_ptr<Plexa::Primitive::Label> variationLabel;
    std::shared_ptr<Plexa::ScrubText> humanizeReadout;
    std::shared_ptr<Plexa::Knob> amountKnob;
    std::shared_ptr<Plexa::Primitive::ImageView> outerMask;
    std::shared_ptr<Plexa::View> container;
    CircleVisualization* visualization = nullptr;  // owned by the frame's window tree
    CircleInteractionView* circlePad = nullptr;    // owned by the frame's window tree
    bool bypassed = false;
    bool versionLabelVisible = false;
};

}  // namespace UI
