/*
 * Builds and drives the window with which a user inspects and changes the windows of a frame in
 * live design. DesignAidHost is the face towards the canvas: it makes the host window and the
 * DesignAid inside it on first need, and passes calls on. DesignAid follows one frame at a time in
 * `designFrame`; a new selection may switch that frame, and UpdateSelectionInfo then rewrites the
 * controls from the selection. Edits and buttons travel the other way, to the followed frame's
 * LiveDesign. The three tool windows come from factories that must be registered before a tool is
 * first shown, and their hosts are kept and hidden between shows.
 */
#include "design/aid/design_aid.h"

#include <algorithm>
#include <cmath>

#include "design/aid/pixel_zoom.h"
#include "design/aid/selection_panel.h"
#include "design/live/design_settings.h"
#include "design/live/live_design.h"
#include "ui/core/flarion/flarion_interface.h"
#include "ui/core/helpers/window_system.h"
#include "ui/core/native/platform_support.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/native/dialogs/file_dialogs.h"
#include "ui/native/draw/dib_bits.h"
#include "ui/native/draw/hot_draw.h"
#include "ui/native/draw/png_codec.h"
#include "ui/native/host/host_window_base.h"
#include "ui/widgets/basic/edit.h"
#include "ui/widgets/basic/text.h"
#include "ui/widgets/basic/text_template.h"
#include "ui/widgets/buttons/check_box.h"
#include "ui/widgets/buttons/push_button.h"
#include "ui/widgets/combo/combo_box.h"
#include "ui/widgets/factories/focus_indicator.h"
#include "ui/widgets/numeric/simple_slider_group.h"
#include "vnbase/util/file.h"

namespace UI {

namespace {

constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kBackground = 0xFFBBBBBB;
constexpr Native::HostWindowOptions kAidOptions{.toolWindow = true, .resizable = true};
// 600 × 720 at (200, 200), kept inside the work area: room for the pointer row, the button and switch
// columns, and a pixel zoom of some 180 × 570 picture pixels above its own controls.
constexpr Rect kFirstClientRect{200, 799, 200, 919};
// Both ends of a span are inclusive: 820 to 1219 is 400 wide and 200 to 749 is 550 high. The
// design aid's default ends at 799, which leaves a gap of 20 pixels between the two.
constexpr Rect kToolClientRect{820, 1219, 200, 749};  // beside it

struct ToolFactories {
    DesignToolFactory windowTree, windowMaker, propertyEditor;
};
// A static inside the function is built on its first use, so a factory may be registered during
// start-up without regard to the order in which other globals are made.
ToolFactories& Factories() {
    static ToolFactories factories;
    return factories;
}

/// A host window of the platform's, with the signals the tools need; null when none could be made.
std::unique_ptr<Native::HostWindowBase> MakeHostWindow(Canvas* canvas, const char* name) {
    std::unique_ptr<Native::HostWindow> made = Native::Platform().CreateHostWindow(
        canvas, String(name), nullptr, canvas ? &canvas->GetSettings() : nullptr);
    // The class is checked while `made` still owns the window. If it is of another class, the
    // return of null destroys it; only after a successful cast is the ownership given up and taken
    // over by the returned pointer.
    auto* base = dynamic_cast<Native::HostWindowBase*>(made.get());
    if (base == nullptr) return nullptr;
    (void)made.release();
    return std::unique_ptr<Native::HostWindowBase>(base);
}

/// The frame's tools never enter live design themselves.
void KeepOutOfDesign(Frame& frame) {
    // Used on the design aid's own frame and on the frame of each tool host, there before the
    // factory puts any window into it. The active state is worked out again last, once both flags
    // are set.
    frame.toolFrame = true;
    frame.GetDesign().suppressed = true;
    frame.GetDesign().UpdateActiveState();
}

}  // namespace

// ShowTool looks the factory up when it is asked to show the tool, so an unset factory simply
// means that the tool does not open. Once a tool has its host, a newly set factory no longer
// affects that design aid.
void SetWindowTreeFactory(DesignToolFactory factory) {
    Factories().windowTree = std::move(factory);
}
void SetWindowMakerFactory(DesignToolFactory factory) {
    Factories().windowMaker = std::move(factory);
}
void SetPropertyEditorFactory(DesignToolFactory factory) {
    Factories().propertyEditor = std::move(factory);
}

// ---- DesignAid
// ---------------------------------------------------------------------------------------------

DesignAid::DesignAid(Frame* frame) : Window(frame, nullptr, String("DesignAid")) {
    Util::ConfigFile* store = GetCanvas() != nullptr ? &GetCanvas()->GetSettings() : nullptr;
    // The frame may have no indicator yet. DesignAidHost::Show therefore calls this again after it
    // has placed the host window.
    ColourFocusIndicator();
    pixelZoom = new PixelZoom(frame, this);
    statusText = new Text(frame, this, String("ObjectInfoText"), String(),
                          checked_value<uint32_t>::Invalid(0), std::nullopt, checked_value<uint32_t>(kBlack));
    nameText = new Text(frame, this, String("Window Name Text"), String(),
                        checked_value<uint32_t>::Invalid(0), std::nullopt, checked_value<uint32_t>(kBlack));
    pointerLabel =
        new Text(frame, this, String("Window Ptr label"), String("&"), checked_value<uint32_t>::Invalid(0),
                 std::nullopt, checked_value<uint32_t>(kBlack));
    propertyPointerLabel =
        new Text(frame, this, String("Window Property Ptr label"), String("PropertyHolder&"),
                 checked_value<uint32_t>::Invalid(0), std::nullopt, checked_value<uint32_t>(kBlack));
    // The pairs carry the addresses of the two member pointers, so one loop body creates both
    // fields and gives them the same handler.
    for (auto [field, name] : {std::pair{&pointerField, "Window ptr Edit"},
                               std::pair{&propertyPointerField, "Window Property ptr Edit"}}) {
        *field = new SimpleEdit(frame, this, String(name), String());
        (*field)->SetSize(150, (*field)->Height());  // until the first layout gives it 120
        // The addresses can be selected and copied, never changed.
        (*field)->textEditedSignal.Connect(*this, [this] { RestorePointerTexts(); });
    }
    // The order x, y, width, height is a contract: CommitGeometryEdits passes the texts on by
    // these indices, and UpdateSelectionInfo fills the fields by them.
    const char* fieldNames[] = {"Geometry Edit X", "Geometry Edit Y", "Geometry Edit Width",
                                "Geometry Edit Height"};
    const char* fieldLabels[] = {"x", "y", "w", "h"};
    for (int i = 0; i < 4; ++i) {
        geometryFields[i] = new SimpleEdit(frame, this, String(fieldNames[i]), String());
        geometryFields[i]->SetFixedWidth(48);
        geometryFields[i]->textAlignment = 2;  // right of the caption
        (void)new Text(frame, geometryFields[i], String(fieldNames[i]) + "Text", String(fieldLabels[i]),
                       checked_value<uint32_t>::Invalid(0), Point{3, 3}, checked_value<uint32_t>(kBlack));
        // Finishing one field commits all four texts together; the commit then reloads the fields
        // from the selection.
        geometryFields[i]->textEditedSignal.Connect(*this, [this] {
            CommitGeometryEdits({geometryFields[0]->GetText(), geometryFields[1]->GetText(),
                                 geometryFields[2]->GetText(), geometryFields[3]->GetText()});
        });
    }
    // Must exist before the check box, which is handed a plain pointer to it. IsSnapToGuides and
    // SetSnapToGuides work on this setting and leave the box aside.
    snapSetting = std::make_shared<Controller::BoolParamConfigFile>(
        true, store, String(DesignSettings::kDesignSnapToGuides));
    snapCheckBox = new CheckBox(frame, this, String("Snap To Guides CheckBox"),
                                String("Snap to guides (G) [?]"), snapSetting.get());
    // Unlike the snap box it is given no setting: the box itself holds the state, IsForceDesign
    // reads it from there, and hiding the design aid clears it.
    forceCheckBox = new CheckBox(frame, this, String("Force Design Enabled CheckBox"),
                                 String("Force design mode on (D) [?]"));
    forceCheckBox->SetToolTip(
        String("Forces live design mode to remain on while the checkbox is checked, so "
               "that caps lock can be turned off."));
    hideCheckBox = new CheckBox(frame, this, String("Hide Window CheckBox"), String("Hide Window"));
    hideCheckBox->userToggledSignal.Connect(*this, [this] { HideSelected(hideCheckBox->IsChecked()); });
    for (CheckBox* box : {snapCheckBox, forceCheckBox, hideCheckBox})
        box->SetFixedSize(14, 14);
    propertyEditorSetting = std::make_shared<Controller::BoolParamConfigFile>(
        false, store, String(DesignSettings::kDesignAidPropertyEditorVisible));
    // With a saved true this asks for the editor, but ShowPropertyEditor returns at once while no
    // live frame is followed and leaves the saved value alone.
    UpdatePropertyEditorVisibility();
    opacitySetting = std::make_shared<Controller::FloatParamConfigFile>(
        20.0f, Controller::value_range<float>(0.0f, 100.0f), store,
        String(DesignSettings::kDesignAidGuideImageOpacity));
    opacitySetting->GetChangedSignal().Connect(*this, [this](const float&) { ApplyGuideImageOpacity(); });
    BuildFileRows(frame);
    opacitySlider = new SimpleSliderGroup(frame, this, String("GuideImage Opacity Slider"),
                                          String("Guide Image Opacity"), 0, opacitySetting.get());
    opacitySlider->SetFixedSize(200, 15);
    // The label sits left of the slider, over the guide image label's column; the unit right of it.
    (void)opacitySlider->SetProperty<int>(String("Label X Offset"), -115);
    (void)opacitySlider->SetProperty<int>(String("Label Y Offset"), 1);
    opacitySlider->SetUnitLabelText(String("%"));
    (void)opacitySlider->SetProperty<int>(String("Unit Label X Offset"), 36);
    (void)opacitySlider->SetProperty<int>(String("Unit Label Y Offset"), 0);
    BuildButtons(frame);
    frame->backgroundColor = kBackground;
    frame->backgroundColorSet = true;
    KeepOutOfDesign(*frame);
    frame->paintEnabled = true;
    frame->SetRootWindow(this);
    // An empty list leaves the followed frame as it is and puts every field into its state without
    // a selection. It touches the fields, check boxes and buttons, so it has to come after all of
    // them are built.
    SetSelection({});
    UpdateTabOrder();
    if (Canvas* canvas = GetCanvas()) {
        // The handler listens to the canvas's setting and not just to the field, so a folder
        // changed elsewhere also reaches the field and the save buttons. The present value is
        // copied by hand below, since connecting reports nothing.
        Controller::StringParamConfigFile& folder = canvas->GetResourceOverridePath();
        folder.GetChangedSignal().Connect(*this, [this](const String& path) {
            resourceField->SetText(path);
            UpdateLayoutSaveButtons();
        });
        resourceField->SetText(folder.GetValue());
    }
    UpdateLayoutSaveButtons();
    // Earlier size changes may have returned at the guard in Resized because controls were
    // missing; this call does the first full layout.
    Resized();
}

namespace {

/// At the other's left, 5 below its (inclusive) bottom.
void PlaceBelow(Window& window, const Window& above, int32_t gap = 5) {
    // Because the bottom is inclusive, a gap of 5 leaves four free pixel rows: below a window that
    // ends at 100 the next one starts at 105.
    window.SetPosition(above.GetRect().left, above.GetRect().bottom + gap);
}
/// At the other's right + gap, vertically centred on it.
void PlaceRightCentred(Window& window, const Window& left, int32_t gap) {
    const Rect& l = left.GetRect();
    // Half the difference in height is the shift. Beside a window from 100 to 119, one 14 high
    // gives (113 - 119) / 2 = -3 and starts at 103; one 24 high gives 2 and starts at 98, reaching
    // over both ends equally.
    window.SetPosition(l.right + gap, l.top - ((l.top + window.Height() - 1) - l.bottom) / 2);
}

}  // namespace

void DesignAid::Resized() {
    // A size change can arrive while the constructor is still running. The last button and the
    // slider stand for all the controls the layout touches, and either may be made last.
    if (buttons[5] == nullptr || opacitySlider == nullptr) return;  // still being built
    // The controls' rows, then the button column; what is left is the pixel zoom's.
    int32_t rows = 0;
    for (const Window* w : std::initializer_list<const Window*>{
             nameText, geometryFields[0], snapCheckBox, forceCheckBox, resourceField, guideField, opacitySlider,
             statusText})
        rows += w->Height() - 1;
    // A row adds its height less 1 because the next starts at an inclusive bottom plus a gap. The
    // gaps are 3 above the name, eight of 5 and five of 3 between buttons, 58 in all, so 12 of the
    // 70 remain as the lower margin. In a window too low for the rows the zoom shrinks to 0 and
    // the rows run past the bottom.
    zoomHeight = std::max(0, Height() - 70 - rows - 6 * (buttons[0]->Height() - 1));
    pixelZoom->SetGeometry(0, 0, Width(), zoomHeight);
    nameText->SetPosition(5, zoomHeight - 1 + 4);
    // Comes after the name has its position, which the row is measured from, and before the
    // geometry fields, since it may change the height of the name they are placed under.
    PlacePointerRow();
    PlaceBelow(*geometryFields[0], *nameText);
    for (int i = 1; i < 4; ++i)
        geometryFields[i]->SetPosition(geometryFields[i - 1]->GetRect().right + 5,
                                       geometryFields[0]->GetRect().top);
    hideCheckBox->SetPosition(geometryFields[3]->GetRect().right + 5, geometryFields[0]->GetRect().top);
    PlaceBelow(*snapCheckBox, *geometryFields[0]);
    PlaceBelow(*forceCheckBox, *snapCheckBox);
    PlaceBelow(*resourceLabel, *forceCheckBox);
    // A label row is as tall as the field centred on it, so the two fields never meet.
    PlaceBelow(*guideLabel, *resourceLabel, 5 + std::max(0, resourceField->Height() - resourceLabel->Height()));
    PlaceBelow(*opacitySlider, *guideLabel);
    PlaceBelow(*buttons[0], *opacitySlider);
    for (int i = 1; i < 6; ++i)
        PlaceBelow(*buttons[i], *buttons[i - 1], 3);
    PlaceBelow(*statusText, *buttons[5]);
    resourceField->SetSize(200, resourceField->Height());
    PlaceRightCentred(*resourceField, *resourceLabel, 4);
    PlaceRightCentred(*resourceButtons[0], *resourceField, 4);
    PlaceRightCentred(*resourceButtons[1], *resourceButtons[0], 4);
    guideField->SetSize(200, guideField->Height());
    PlaceRightCentred(*guideField, *guideLabel, 4);
    // Both path fields start in the same column although their labels differ in width. This must
    // happen before the two buttons are placed, as they follow the field's right edge.
    guideField->SetPosition(resourceField->GetRect().left, guideField->GetRect().top);
    PlaceRightCentred(*guideButtons[0], *guideField, 4);
    PlaceRightCentred(*guideButtons[1], *guideButtons[0], 4);
    // Moved right only now, so the buttons placed below it stay in the labels' column; its label goes back
    // to that column, whatever the labels above measure.
    opacitySlider->SetPosition(guideField->GetRect().left, opacitySlider->GetRect().top);
    // The offset is relative to the slider and so comes out negative: with the labels at 5 and the
    // fields at 120 it is -115, the value set in the constructor. It is written only when it
    // differs.
    const int32_t labelX = resourceLabel->GetRect().left - guideField->GetRect().left;
    if (opacitySlider->GetProperty<int>(String("Label X Offset")).value_or(0) != labelX)
        (void)opacitySlider->SetProperty<int>(String("Label X Offset"), labelX);
    // The combo box's label sits left of the box: 46 leaves it room unless it measures wider.
    const Rect& first = buttons[0]->GetRect();
    const Text* comboLabel = hotdrawCombo->GetLabel();
    // A label 60 wide with a gap of 4 needs 60 + 4 + 6 = 70 and pushes the box further right than
    // 46. Without a label the sum is 0 and 46 applies.
    const int32_t labelRoom = comboLabel != nullptr ? comboLabel->Width() + hotdrawCombo->labelGap + 6 : 0;
    hotdrawCombo->SetGeometry(first.right + std::max(46, labelRoom), first.top, buttons[0]->Width(),
                              buttons[0]->Height());
    // The box with index 2 is placed on top, followed by 0 and 1. The index names the option it
    // switches, not its row, so the rows can be rearranged here without touching the switching
    // code.
    PlaceBelow(*animationBoxes[2], *hotdrawCombo);
    PlaceBelow(*animationBoxes[0], *animationBoxes[2]);
    PlaceBelow(*animationBoxes[1], *animationBoxes[0]);
}

namespace {
// Gives null for no frame, for a frame without a host window and for a host without an animation
// layer. The callers need to test only this one result.
Flarion::FlarionInterface* AnimationLayerOf(Frame* frame) {
    Native::HostWindow* host = frame != nullptr ? frame->GetHostWindow() : nullptr;
    return host != nullptr ? host->GetAnimationLayer() : nullptr;
}
}  // namespace

void DesignAid::UpdateAnimationSwitches() {
    Flarion::FlarionInterface* layer = AnimationLayerOf(designFrame);
    const Flarion::FlarionInterface::DebugOptions options =
        layer != nullptr ? layer->GetDebugOptions() : Flarion::FlarionInterface::DebugOptions{};
    // The order must match both the box captions in BuildButtons and the pointers in
    // ApplyAnimationSwitch, because all three share the index. Without a layer the boxes are shown
    // unchecked and disabled.
    const bool states[] = {options.showStatistics, options.perspectiveView, options.flashUpdates};
    for (int i = 0; i < 3; ++i) {
        animationBoxes[i]->SetEnabled(layer != nullptr);
        animationBoxes[i]->SetChecked(layer != nullptr && states[i]);
    }
}

void DesignAid::ApplyAnimationSwitch(int index) {
    Flarion::FlarionInterface* layer = AnimationLayerOf(designFrame);
    if (layer == nullptr) return;
    // The options are read afresh and just one flag is replaced, so the other two keep what the
    // layer has now, even where the boxes have not caught up.
    Flarion::FlarionInterface::DebugOptions options = layer->GetDebugOptions();
    bool* flags[] = {&options.showStatistics, &options.perspectiveView, &options.flashUpdates};
    *flags[index] = animationBoxes[index]->IsChecked();
    layer->SetDebugOptions(options);
}

void DesignAid::PlacePointerRow() {
    // The labels keep their measured widths. A name too long for the row is cut short with an ellipsis, so
    // that the fields stay inside the window; its tip then holds the whole name.
    constexpr int32_t kFieldWidth = 120, kGap = 3, kNameGap = 51, kMargin = 5;
    // The fixed parts add up to 300: 51, three gaps of 3 and two fields of 120. With labels 10 and
    // 90 wide the row needs 400, and a design aid 600 wide with the name at 5 leaves 600 - 5 - 5 -
    // 400 = 190 for the name.
    const int32_t row = kNameGap + pointerLabel->Width() + kGap + kFieldWidth + kGap + propertyPointerLabel->Width() +
                        kGap + kFieldWidth;
    const int32_t room = std::max(0, Width() - kMargin - nameText->GetRect().left - row);
    // Before its host window opens the design aid has no width to fit.
    const bool fits = Width() < DesignAidHost::kMinimumWidth || nameText->MeasureString(fullName) <= room;
    // The choice starts from `fullName` every time, never from the text on show. A name that was
    // cut short therefore comes back in full when the window grows.
    nameText->SetText(fits ? fullName : nameText->ElideToWidth(fullName, room));
    nameText->SetToolTip(fits ? String() : fullName);
    nameText->UpdateSize();
    const Rect& name = nameText->GetRect();
    const int32_t height = nameText->Height();
    pointerLabel->SetPosition(name.right + kNameGap, name.top);
    pointerField->SetGeometry(pointerLabel->GetRect().right + kGap, name.top, kFieldWidth, height);
    propertyPointerLabel->SetPosition(pointerField->GetRect().right + kGap, name.top);
    propertyPointerField->SetGeometry(propertyPointerLabel->GetRect().right + kGap, name.top, kFieldWidth, height);
}

void DesignAid::BuildFileRows(Frame* frame) {
    // The button is created first and then sized from its own measured caption, 5 pixels to spare
    // on either side, so that "..." and "Clear" each get the width they need.
    const auto button = [&](const char* name, const char* caption, const char* tip) {
        auto* made = new SimplePushButton(frame, this, String(name), String(caption));
        made->SetToolTip(String(tip));
        made->SetSize(made->GetCaptionTextWidth() + 10, made->Height());
        return made;
    };
    resourceLabel =
        new Text(frame, this, String("Resource Path Label"), String("Resource Override Path"),
                 checked_value<uint32_t>::Invalid(0), std::nullopt, checked_value<uint32_t>(kBlack));
    resourceField = new SimpleEdit(frame, this, String("Resource Path Edit"), String());
    resourceField->SetToolTip(String("Resource Folder"));
    resourceField->textEditedSignal.Connect(*this, [this] { SetResourceFolder(resourceField->GetText()); });
    resourceButtons[0] = button("Resource Path Browse Button", "...", "Browse for Resource Override folder");
    resourceButtons[0]->clickedSignal.Connect(*this, [this] { BrowseResourceFolder(); });
    resourceButtons[1] = button("Resource Path Clear Button", "Clear", "Clear Resource Override folder");
    resourceButtons[1]->clickedSignal.Connect(*this, [this] { SetResourceFolder(String()); });

    guideLabel = new Text(frame, this, String("Guide Image Path Label"), String("Guide Image Path"),
                          checked_value<uint32_t>::Invalid(0), std::nullopt, checked_value<uint32_t>(kBlack));
    guideField = new SimpleEdit(frame, this, String("GuideImage Path Edit"), String());
    guideField->SetToolTip(String("Guide Image Path"));
    // A commit emits only the edit signal and a program's change only the change signal: one load each.
    guideField->textEditedSignal.Connect(*this, [this] { LoadGuideImage(guideField->GetText()); });
    guideField->textChangedSignal.Connect(*this, [this] { LoadGuideImage(guideField->GetText()); });
    guideButtons[0] = button("GuideImage Path Browse Button", "...", "Browse for Guide Image path");
    guideButtons[0]->clickedSignal.Connect(*this, [this] { BrowseGuideImage(); });
    guideButtons[1] = button("GuideImage Path Clear Button", "Clear", "Clear Guide Image path");
    // Clearing only empties the field. Its change signal then runs LoadGuideImage with an empty
    // path, and that removes the picture.
    guideButtons[1]->clickedSignal.Connect(*this, [this] { guideField->SetText(String()); });
}

void DesignAid::BuildButtons(Frame* frame) {
    // The position in these lists is the button's number everywhere else: HandleButton switches on
    // it, UpdateLayoutSaveButtons addresses 1 and 2, and Resized stacks the buttons from 0 to 5. A
    // new button must keep all of them in step.
    const char* names[] = {"Edit Properties Button",     "Save Layout Button",
                           "Save Current Layout Button", "Reload Style Sheet Button",
                           "Toggle Visibility Button",   "More Options Button"};
    const char* captions[] = {"Show/hide property editor (E)",
                              "Save All layout files (shift+S)",
                              "Save current layout file (Alt+shift+S)",
                              "Reload Style Sheet",
                              "Show/hide design aid (H)",
                              "More options..."};
    for (int i = 0; i < 6; ++i) {
        buttons[i] = new SimplePushButton(frame, this, String(names[i]), String(captions[i]));
        // 190, or the widest caption with a margin where the face sets it wider.
        buttons[i]->SetFixedWidth(std::max(190, buttons[i]->GetCaptionTextWidth() + 10));
        buttons[i]->clickedSignal.Connect(*this, [this, i] { HandleButton(i); });
    }

    hotdrawCombo = new SimpleComboBox(frame, this, String("Hotdraw ComboBox"), String("Hotdraw"));
    // Black on the grey background, like every other text of the design aid.
    hotdrawCombo->SetColor(kBlack);
    if (Text* label = hotdrawCombo->GetLabel()) label->SetColor(kBlack);
    for (const char* item : {"Off", "On via CAPS Lock", "On via cursor in [0,0 20,20]", "On"})
        hotdrawCombo->AddItem(String(item));
    // A mode above 3 selects the last entry, "On", instead of an item that does not exist. The
    // item's index is stored as the mode itself, so the order of the entries above carries
    // meaning.
    hotdrawCombo->SetSelection(std::min<uint32_t>(HotdrawMode.load(), 3));
    hotdrawCombo->itemSelectedSignal.Connect(*this, [](unsigned index) { HotdrawMode.store(index); });
    const char* boxNames[] = {"Smooth FPS Display Checkbox", "Smooth FPS Layer Checkbox",
                              "Smooth FPS Hotdraw Checkbox"};
    const char* boxLabels[] = {"Smooth Animation FPS Display", "Smooth Animation Explode Layers",
                               "Smooth Animation Hotdraw"};
    for (int i = 0; i < 3; ++i) {
        animationBoxes[i] = new CheckBox(frame, this, String(boxNames[i]), String(boxLabels[i]));
        animationBoxes[i]->userToggledSignal.Connect(*this, [this, i] { ApplyAnimationSwitch(i); });
    }
    UpdateAnimationSwitches();
}

void DesignAid::HandleButton(int index) {
    if (designFrame == nullptr) return;
    // Null while the followed frame is not in live design. Saving and hiding the design aid then
    // do nothing, whereas the property editor switch, the style sheet reload and the options menu
    // need only the frame.
    LiveDesign* design = LiveDesignOn();
    switch (index) {
        case 0:
            TogglePropertyEditor();
            break;
        case 1:
            if (design != nullptr) design->SaveLayout(true);
            break;
        case 2:
            if (design != nullptr) design->SaveLayout(false);
            break;
        case 3:
            if (Canvas* canvas = designFrame->GetCanvas()) canvas->ReloadStyleSheet();
            break;
        case 4:
            if (design != nullptr) design->ToggleDesignAid();
            break;
        case 5:
            ShowOptionsMenu();
            break;
        default:
            break;
    }
}

void DesignAid::BrowseResourceFolder() {
    const FilePath chosen = Native::ShowBrowseForFolderDialog(
        FilePath::WithTrailingSeparator(FilePath(resourceField->GetText())),
        String("Select Resource Directory"), GetFrame() != nullptr ? GetFrame()->GetNativeWindow() : nullptr);
    // A chosen folder is kept absolute with one trailing "/"; a typed one as it was typed.
    if (!chosen.IsEmpty()) SetResourceFolder(FilePath::WithTrailingSlash(FilePath::MakeAbsolute(chosen)));
}

void DesignAid::SetResourceFolder(const String& folder) {
    Canvas* canvas = GetCanvas();
    if (canvas == nullptr) return;
    Controller::StringParamConfigFile& setting = canvas->GetResourceOverridePath();
    // An empty text also counts as blank, because the search finds no other character in it and
    // returns npos. Blank means "no override" and is accepted without a message.
    const bool blank = folder.Utf8().find_first_not_of(" \t") == std::string::npos;
    if (blank) {
        setting.SetValue(String());
        return;
    }
    // A folder that does not exist never reaches the setting: the user is told, and the field
    // returns to the folder still in force.
    if (!FilePath::IsDirectory(FilePath(folder))) {
        ShowMessageBox(GetFrame() != nullptr ? GetFrame()->GetNativeWindow() : nullptr,
                       String("Resource Folder"), String("The folder %1 does not exist.").Arg(folder), false, 0);
        resourceField->SetText(setting.GetValue());  // the earlier setting stays
        return;
    }
    setting.SetValue(folder);
    resourceField->SetText(folder);
}

void DesignAid::UpdateLayoutSaveButtons() {
    // Judged by the field's text and not by the setting, so the field has to be filled before this
    // is called. Only the save-all button is switched here; the save-current button merely gets a
    // fitting tip, and its enabling comes from UpdateSelectionInfo.
    const bool folder = !resourceField->GetText().IsEmpty();
    buttons[1]->SetEnabled(folder);
    buttons[1]->SetToolTip(
        String(folder ? "Save all the layout files to Override Folder"
                      : "Set Resource Override Folder to specify where to save layout files"));
    buttons[2]->SetToolTip(
        String(folder ? "Save current window's layout file to Override Folder"
                      : "Set Resource Override Folder to specify where to save layout files"));
}

void DesignAid::BrowseGuideImage() {
    const FilePath current(guideField->GetText());
    Native::OpenFileDialogOptions options;
    // With a picture already chosen, the dialog opens in that picture's folder with its name
    // filled in. With an empty field both options stay unset.
    if (!current.IsEmpty()) {
        options.initialFolder = FilePath::WithTrailingSeparator(FilePath::GetParent(current));
        options.defaultFileName = FilePath::GetFileName(current);
    }
    options.filterNames = String("PNG Images");
    options.filterPatterns = String("*.png");
    options.title = String("Select Guide Image");
    options.owner = GetFrame() != nullptr ? GetFrame()->GetNativeWindow() : nullptr;
    const FilePath chosen = Native::ShowOpenFilesDialog(options);
    // Setting the text is enough to load the picture, since the field's change signal leads to
    // LoadGuideImage. A cancelled dialog returns an empty path and leaves field and picture as
    // they were.
    if (!chosen.IsEmpty()) guideField->SetText(FilePath::ToNative(chosen));
}

void DesignAid::LoadGuideImage(const String& path) {
    LiveDesign* design =
        designFrame != nullptr ? dynamic_cast<LiveDesign*>(&designFrame->GetDesign()) : nullptr;
    // Only the LiveDesign object is needed here, not an active mode, which is why LiveDesignOn is
    // not used: a picture can be set while design is switched off.
    if (design == nullptr) return;
    if (path.Utf8().find_first_not_of(" \t") == std::string::npos) {
        design->SetGuideImage(nullptr);
        return;
    }
    const FilePath native = FilePath::ToNative(FilePath::Simplified(FilePath(path)));
    const Native::NativeWindow owner = GetFrame() != nullptr ? GetFrame()->GetNativeWindow() : nullptr;
    // On this path and on a failed decode the function returns before SetGuideImage, so the
    // picture shown so far stays in place. Only a blank path removes it.
    if (!Util::File(native).Exists()) {
        ShowMessageBox(owner, String("File Not Found"), String("The image %1 does not exist.").Arg(native),
                       false, 0);
        return;
    }
    const auto bytes = Util::ReadWholeFile(native);
    // An unreadable file and an empty one both end with no image, and an empty one is never passed
    // to the decoder. They part again in the message below: a failed read has the system's reason,
    // an empty file counts as holding no PNG.
    std::shared_ptr<DIBits> image =
        bytes && !bytes->empty() ? DecodePNG(uint32_t(bytes->size()), bytes->data(), 0.0f) : nullptr;
    if (image == nullptr) {
        // The reason: the system's for a file that cannot be read, ours for one that is no picture.
        const String reason = !bytes ? bytes.error().GetMessage() : String("the file holds no PNG image");
        ShowMessageBox(owner, String("Image Load Failed"),
                       SubstituteArgs(String("The image %1 failed to load. (%2)"), {native, reason}), false, 0);
        return;
    }
    design->SetGuideImage(std::move(image));
}

DesignAid::~DesignAid() {
    selection.clear();
    snapSetting.reset();
    propertyEditorSetting.reset();
    opacitySetting.reset();
    windowTreeCommands = {};  // they reach into the tree, which goes next
    // The tools keep a pointer to the design aid: they go first.
    windowTree.host.reset();
    windowMaker.host.reset();
    propertyEditor.host.reset();
}

void DesignAid::SetFrame(Frame* frame) {
    // Following the same frame again must change nothing. SetSelection calls this for every
    // non-empty selection, and without the test each of them would announce a new frame to the
    // tools.
    if (frame == designFrame) return;
    designFrame = frame;
    // The selected objects belong to the frame that is being left, so the list is emptied before
    // anyone is told.
    selection.clear();
    // The tools drop the rows of windows that leave the frame they follow.
    windowRemovedConnection = ScopedConnection();
    if (frame != nullptr)
        windowRemovedConnection = frame->GetDesign().windowRemovedSignal.Connect(
            *this, [this](Window* window) { WindowRemoved.Emit(window); });
    // Sent once the new frame is in place and the selection is empty, so a listener that asks back
    // sees a consistent state. SelectionChanged is not sent from here.
    FrameChanged.Emit();
    UpdateSelectionInfo();
    UpdateAnimationSwitches();
    // The opacity is not carried over: a newly followed frame's live design keeps its own alpha (51 at
    // first) until the slider moves.
}

void DesignAid::FrameDestroyed(Frame& frame) {
    // Notices about other frames are ignored. For the followed one, the switch to null drops the
    // selection, the connection and the fields' contents together.
    if (&frame == designFrame) SetFrame(nullptr);
}

void DesignAid::UpdateTabOrder() {
    if (GetFrame() == nullptr) return;
    // Follows the rows from top to bottom, with each path field directly before its own two
    // buttons and the command column last.
    std::vector<Window*> order{pointerField, propertyPointerField};
    order.insert(order.end(), geometryFields.begin(), geometryFields.end());
    order.insert(order.end(), {hideCheckBox, snapCheckBox, forceCheckBox, resourceField, resourceButtons[0],
                               resourceButtons[1], guideField, guideButtons[0], guideButtons[1]});
    order.insert(order.end(), buttons.begin(), buttons.end());
    GetFrame()->SetTabOrder(order);
}

void DesignAid::ColourFocusIndicator() {
    if (GetFrame() == nullptr) return;
    if (auto* indicator = dynamic_cast<FocusIndicator*>(GetFrame()->GetFocusIndicatorWindow()))
        indicator->SetColor(kBlack);
}

void DesignAid::SetSelection(const std::vector<Tamsel::DesignInterface*>& list) {
    // The frame must be switched first, because SetFrame empties the selection; the other way
    // round the new list would be lost. Only the first object is asked for its frame, so the list
    // is expected to come from a single frame. An empty list keeps the frame.
    if (!list.empty() && list.front() != nullptr) SetFrame(list.front()->GetFrame());
    selection = list;
    UpdateSelectionInfo();
    SelectionChanged.Emit();
}

void DesignAid::SetStatusText(const String& text) {
    statusText->SetText(text);
}
String DesignAid::GetStatusText() const {
    return statusText->GetText();
}

bool DesignAid::IsSnapToGuides() const {
    return snapSetting->GetValue();
}
void DesignAid::SetSnapToGuides(bool on) {
    snapSetting->SetValue(on);
}
bool DesignAid::IsForceDesign() const {
    return forceCheckBox->IsChecked();
}
void DesignAid::SetForceDesign(bool on) {
    forceCheckBox->SetChecked(on);
}

LiveDesign* DesignAid::LiveDesignOn() const {
    // IsDesignOn also covers a missing frame, so the frame is dereferenced only when there is one.
    // A result that is not null means both that the mode is active and that the object really is a
    // LiveDesign.
    return IsDesignOn() ? dynamic_cast<LiveDesign*>(&designFrame->GetDesign()) : nullptr;
}

void DesignAid::UpdateSelectionInfo() {
    LiveDesign* design = LiveDesignOn();
    const SelectionPanelState state =
        design != nullptr ? DescribeSelection(true, selection, design->GetSelectedGuidePositions(0),
                                              design->GetSelectedGuidePositions(1))
                          : DescribeSelection(false, selection, {}, {});
    // While a live frame is followed the status text stays, even with nothing selected; it is
    // cleared only when there is neither live design nor a selection.
    if (design == nullptr && selection.empty()) statusText->SetText(String());
    // PlacePointerRow measures and shortens `fullName`, so the name has to be stored before the
    // call and must not be set on the text directly.
    fullName = state.name;
    PlacePointerRow();
    pointerField->SetText(state.pointer);
    propertyPointerField->SetText(state.propertyPointer);
    for (int i = 0; i < 4; ++i) {
        geometryFields[i]->SetEnabled(state.fieldEnabled[i]);
        geometryFields[i]->SetText(state.fields[i]);
    }
    hideCheckBox->SetEnabled(state.hideEnabled);
    hideCheckBox->SetChecked(state.hideChecked);
    // A selection only comes from a live frame; without one the commands have nothing to work on.
    const bool usable = design != nullptr || !selection.empty();
    snapCheckBox->SetEnabled(usable);
    forceCheckBox->SetEnabled(usable);
    // Enables or disables all six buttons alike, the save-all button among them; its own rule has
    // to be applied afterwards or it would be lost.
    for (SimplePushButton* button : buttons)
        button->SetEnabled(usable);
    UpdateLayoutSaveButtons();  // save-all follows the override folder alone
}

void DesignAid::CommitGeometryEdits(const std::array<String, 4>& texts) {
    if (LiveDesign* design = LiveDesignOn()) ApplyGeometryEdits(*design, ParseGeometryFields(texts));
    // Runs whether or not anything was applied, so that the fields go back to showing what the
    // selection really has, also after a text that could not be used.
    UpdateSelectionInfo();
}

void DesignAid::RestorePointerTexts() {
    // An address is shown for exactly one selected object. With none or with several, both fields
    // are emptied.
    const bool one = selection.size() == 1;
    pointerField->SetText(one ? FormatAddress(selection.front()->GetObject()) : String());
    propertyPointerField->SetText(one ? FormatAddress(selection.front()->GetPropertyHolder()) : String());
}

void DesignAid::HideSelected(bool hide) {
    for (Tamsel::DesignInterface* object : selection) {
        // The two calls take opposite values: checking the box passes false here and true to the
        // layout flag below, for each selected object in turn.
        object->SetVisible(!hide);
        object->SetLayoutHidden(hide);
    }
}

void DesignAid::ApplyGuideImageOpacity() {
    // Works on the LiveDesign object even while the mode is off, as LoadGuideImage does. It runs
    // when the opacity setting changes.
    if (LiveDesign* design =
            designFrame != nullptr ? dynamic_cast<LiveDesign*>(&designFrame->GetDesign()) : nullptr)
        design->guideImageAlpha = GuideImageAlpha(opacitySetting->GetValue());
}

bool DesignAid::IsDesignOn() const {
    return designFrame != nullptr && designFrame->GetDesign().IsActive();
}

void DesignAid::ShowTool(Tool& tool, const char* hostName, const DesignToolFactory& factory,
                         bool isPropertyEditor) {
    // Everything up to the end of this block happens on the first successful show only; later
    // calls go straight to raising and showing the kept window.
    if (tool.host == nullptr) {
        if (!factory) return;
        std::unique_ptr<Native::HostWindowBase> host = MakeHostWindow(GetCanvas(), hostName);
        // A failure here or in the factory destroys the local host and leaves `tool` untouched, so
        // the next request starts again from the beginning.
        if (host == nullptr || host->GetFrame() == nullptr) return;
        KeepOutOfDesign(*host->GetFrame());
        Window* window = factory(*host->GetFrame(), *this);
        if (window == nullptr) return;
        // A tool that did not open its window itself gets its saved placement or a default one.
        if (host->GetNativeWindow() == nullptr)
            host->RestoreGeometry(nullptr, String(hostName),
                                  ClientToWindowRect(kToolClientRect, false, kAidOptions), kAidOptions,
                                  false);
        // Closing only hides: the next show reuses the window.
        Native::HostWindowBase* raw = host.get();
        host->closeRequestedSignal.Connect(*this, [raw] { raw->closeCancelled = true; });
        // The connection before this one cancels the close, and this one hides the window in its
        // place. A closed property editor also records that it is not wanted, so that the next
        // toggle opens it again.
        host->closeRequestedSignal.Connect(*this, [this, raw, isPropertyEditor] {
            raw->Hide();
            if (isPropertyEditor) propertyEditorSetting->SetValue(false);
        });
        // The tool takes over the host only when every step has succeeded, so a host that is not
        // null always comes with a window that was built.
        tool.host = std::move(host);
        tool.window = window;
    }
    tool.host->BringToFront(false, true);
    tool.host->Show(true);
}

void DesignAid::ShowWindowMaker() {
    ShowTool(windowMaker, kWindowMakerHost, Factories().windowMaker, false);
}
void DesignAid::ShowWindowTree() {
    ShowTool(windowTree, kWindowTreeHost, Factories().windowTree, false);
}

void DesignAid::ShowPropertyEditor() {
    // Without an active live frame nothing opens, and the setting keeps the value it had.
    if (!IsDesignOn()) return;
    ShowTool(propertyEditor, kPropertyEditorHost, Factories().propertyEditor, true);
    propertyEditorSetting->SetValue(true);
}

void DesignAid::TogglePropertyEditor() {
    // The setting is the single source of the wish: it is inverted first, and the function below
    // then makes the window agree with it.
    propertyEditorSetting->SetValue(!propertyEditorSetting->GetValue());
    UpdatePropertyEditorVisibility();
}

void DesignAid::UpdatePropertyEditorVisibility() {
    if (propertyEditorSetting->GetValue()) {
        ShowPropertyEditor();
        return;
    }
    if (propertyEditor.host != nullptr) propertyEditor.host->Hide();
    propertyEditorSetting->SetValue(false);
}

void DesignAid::HideTools() {
    // Hides the hosts without touching the property editor's setting, unlike closing that window.
    // The wish to see it survives, and UpdatePropertyEditorVisibility can bring it back.
    for (Tool* tool : {&propertyEditor, &windowMaker, &windowTree})
        if (tool->host != nullptr) tool->host->Hide();
}

// ---- DesignAidHost
// -----------------------------------------------------------------------------------------

DesignAidHost::DesignAidHost(Canvas& canvas) : canvas(canvas) {}

DesignAidHost::~DesignAidHost() {
    // The design aid's own frames die with its host window: their notices must reach no design aid.
    aid = nullptr;
    host.reset();
}

DesignAid* DesignAidHost::Aid() {
    // A host without a design aid also ends the attempt here. That is the case while the DesignAid
    // constructor is running, when a call coming back must not make a second one, and after a host
    // that turned out to have no frame. When no host could be made at all, the next call tries
    // again.
    if (aid != nullptr || host != nullptr) return aid;
    host = MakeHostWindow(&canvas, "Design Aid Host Window");
    if (host == nullptr || host->GetFrame() == nullptr) return nullptr;
    aid = new DesignAid(host->GetFrame());
    host->closeRequestedSignal.Connect(*this, [this] { host->closeCancelled = true; });
    // The close is always cancelled by the connection above, but the hiding waits until Show has
    // placed the window for the first time.
    host->closeRequestedSignal.Connect(*this, [this] {
        if (placed) Hide();
    });
    return aid;
}

void DesignAidHost::SetStatusText(const String& text) {
    // Calls that hand something over, like this one, create the design aid if need be. Pure
    // questions and notices look at `aid` alone and give false, null or nothing while there is
    // none.
    if (DesignAid* a = Aid()) a->SetStatusText(text);
}
void DesignAidHost::SetFrame(Frame* frame) {
    if (DesignAid* a = Aid()) a->SetFrame(frame);
}
void DesignAidHost::RefreshSelectionInfo() {
    if (aid != nullptr) aid->UpdateSelectionInfo();
}
void DesignAidHost::SetSelection(const std::vector<Tamsel::DesignInterface*>& selection) {
    if (DesignAid* a = Aid()) a->SetSelection(selection);
}

bool DesignAidHost::IsShown() const {
    return host != nullptr && host->IsShown();
}

void DesignAidHost::Show() {
    if (Aid() == nullptr) return;
    // Placement, size limit and title are set at the first show only, so a user's later moves and
    // resizing survive hiding and showing again.
    if (!placed) {
        host->RestoreGeometry(nullptr, String("Design Aid"),
                              ClientToWindowRect(kFirstClientRect, false, kAidOptions), kAidOptions, false);
        // The minimum width is the same constant that PlacePointerRow uses to tell a window not
        // yet opened from one with a real width to fit.
        host->SetSizeLimits(kMinimumWidth, 0, std::nullopt, std::nullopt);
        host->SetTitle(String("Design Aid"));
        placed = true;
        // The frame makes its focus indicator once it has a native window.
        aid->ColourFocusIndicator();
    }
    host->BringToFront(false, false);
    host->Show(true);
    aid->GetPixelZoomWindow().OfferFramesUnderPointer();
    // Done at every show, so that the fields agree with the selection the moment the window
    // appears.
    aid->UpdateSelectionInfo();
}

void DesignAidHost::Hide() {
    if (host != nullptr && host->IsShown()) host->Hide();
    // Cleared even when the window was already hidden. Otherwise the force switch could hold
    // design mode on while its check box is out of sight.
    if (aid != nullptr) aid->SetForceDesign(false);
}

void DesignAidHost::HideTools() {
    if (aid != nullptr) aid->HideTools();
}
bool DesignAidHost::ForceDesign() const {
    return aid != nullptr && aid->IsForceDesign();
}
void DesignAidHost::SetForceDesign(bool on) {
    if (DesignAid* a = Aid()) a->SetForceDesign(on);
}
bool DesignAidHost::SnapToGuides() const {
    return aid != nullptr && aid->IsSnapToGuides();
}
void DesignAidHost::SetSnapToGuides(bool on) {
    if (DesignAid* a = Aid()) a->SetSnapToGuides(on);
}
void DesignAidHost::TogglePixelZoomFreeze() {
    if (DesignAid* a = Aid()) a->GetPixelZoomWindow().ToggleFreeze();
}
DesignSettings::PixelZoomSettings* DesignAidHost::GetPixelZoom() const {
    return aid != nullptr ? aid->GetPixelZoomWindow().Parameters() : nullptr;
}
void DesignAidHost::TogglePropertyEditor() {
    if (DesignAid* a = Aid()) a->TogglePropertyEditor();
}
void DesignAidHost::ShowWindowMaker() {
    if (DesignAid* a = Aid()) a->ShowWindowMaker();
}
void DesignAidHost::ShowWindowTree() {
    if (DesignAid* a = Aid()) a->ShowWindowTree();
}
bool DesignAidHost::HasWindowTree() const {
    return aid != nullptr && aid->GetWindowTree() != nullptr;
}
void DesignAidHost::SelectInWindowTree(bool next) {
    if (aid != nullptr) aid->SelectInWindowTree(next);
}
void DesignAidHost::ShowChildrenInWindowTree(bool show) {
    if (aid != nullptr) aid->ShowChildrenInWindowTree(show);
}
void DesignAidHost::PlacementEnded() {
    // Forwarded only to an existing design aid: the tools are opened by it, so without one there
    // is no tool to tell. The two notices below work alike.
    if (aid != nullptr) aid->PlacementEnded.Emit();
}
void DesignAidHost::HierarchyChanged() {
    if (aid != nullptr) aid->HierarchyChanged.Emit();
}
void DesignAidHost::LayoutReloaded() {
    if (aid != nullptr) aid->LayoutChanged.Emit();
}

uint8_t GuideImageAlpha(float opacityPercent) {
    // The test for NaN has to come first, because clamp compares and would hand a NaN straight
    // through to the rounding. Values outside 0 to 100 are cut to the nearer end.
    const float percent = std::isnan(opacityPercent) ? 0.0f : std::clamp(opacityPercent, 0.0f, 100.0f);
    // 20 percent gives exactly 51, 50 percent gives 127.5 and is rounded up to 128, and 100
    // percent gives 255, so the result always fits into the byte.
    return static_cast<uint8_t>(std::lround(percent * 255.0f / 100.0f));
}

void SwitchOnLiveDesign(Canvas& canvas) {
    canvas.design.toggled = true;
    // Turning the mode on makes the design aid's frame, which joins the canvas's list; off closes frames.
    const Walk<Frame> frames(canvas.GetFrames());
    // An entry can come back as null when its frame has gone during the walk, so each one is
    // tested at the moment it is used.
    for (std::size_t i = 0; i < frames.Size(); ++i)
        if (Frame* frame = frames.At(i)) frame->GetDesign().UpdateActiveState();
}

std::shared_ptr<DesignAidHost> InstallDesignAid(Canvas& canvas) {
    auto aid = std::make_shared<DesignAidHost>(canvas);
    // The caller owns it: the canvas and live design only ask for it, so nothing here keeps it alive.
    canvas.design.designAidMaker =
        [weak = std::weak_ptr<DesignAidHost>(aid)](Canvas&) -> std::shared_ptr<DesignAidLink> {
        // The lock keeps the design aid alive for the length of the call. Once the caller has let
        // go of it, the maker returns null instead of reaching a destroyed object.
        std::shared_ptr<DesignAidHost> held = weak.lock();
        // The window is made at this point, not at installation. The link is handed out even if
        // that fails, and its calls then find no design aid and do nothing.
        if (held != nullptr) (void)held->Aid();
        return held;
    };
    InstallLiveDesign(canvas, [](Canvas& owner) { return owner.ShowDesignAid(); });
    // The caller must keep this pointer for as long as the design aid is to be available, since
    // the maker above holds only a weak one.
    return aid;
}

}  // namespace UI
