/*
 * Builds the controls for choosing a window type, a name and a parent, and keeps them in step with
 * a WindowMakerState that makes the decisions. Events from the combo box, the example rows, the
 * name edit and the design aid go to the state first; ShowState() and SelectType() then copy the
 * result back into the widgets. Create() asks the state for a placement and passes it to the live
 * design's prompt, and the aid's PlacementEnded signal later clears the name and unlocks the type
 * list. The state has to exist before the type list and example rows are filled from it.
 */
#include "design/window_tree/window_maker.h"

#include <algorithm>

#include "design/aid/design_aid.h"
#include "design/live/live_design.h"
#include "design/window_tree/example_window_item.h"
#include "design/window_tree/tool_host.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/design_interface.h"
#include "ui/core/window/frame.h"
#include "ui/widgets/basic/edit.h"
#include "ui/widgets/basic/text.h"
#include "ui/widgets/buttons/push_button.h"
#include "ui/widgets/combo/combo_box.h"
#include "ui/widgets/combo/combo_box_popup.h"
#include "ui/widgets/scroll/scroll_view.h"

namespace UI {
namespace {

// Gives null both for a null frame and for a frame whose design is not a LiveDesign, so callers
// need one check.
LiveDesign* LiveDesignOf(Frame* frame) {
    return frame != nullptr ? dynamic_cast<LiveDesign*>(&frame->GetDesign()) : nullptr;
}

}  // namespace

WindowMaker::WindowMaker(Frame* frame, DesignAid& designAid)
    : Window(frame, nullptr, String("WindowMaker")), aid(designAid) {
    state = std::make_unique<WindowMakerState>(GetCanvas()->GetWindowFactory());

    parentText = new Text(frame, this, String("Parent Text"), String(), checked_value<uint32_t>::Invalid(0),
                          Point{5, 12}, checked_value<uint32_t>(0xFF000000u));
    // Its own popup rather than the factories' (a canvas may have none), so the type list always opens.
    typeCombo = new ComboBox(frame, this, String("Windows ComboBox"), String("Type: "), nullptr, std::nullopt,
                             ComboBox::PopupCreation::ByCreator);
    if (Native::HostWindow* popupHost = typeCombo->GetPopupHost(); popupHost != nullptr)
        typeCombo->SetPopup(new ComboBoxPopup(popupHost, typeCombo));
    (void)typeCombo->SetProperty<Colour>("Label Color", Colour(0xFF000000u));
    typeCombo->SetGeometry(49, 30, 180, 18);
    typeCombo->SetItems(state->GetTypes());
    if (!state->GetTypes().empty()) typeCombo->SetSelection(0u);
    typeCombo->itemSelectedSignal.Connect(*this, [this](unsigned index) {
        // The state must take the type before the window's SelectType() runs, because that reads
        // the current type back from the state.
        if (index < state->GetTypes().size() && state->SelectType(state->GetTypes()[index])) SelectType();
    });

    exampleList = new ScrollView(frame, this, String("Window Scroll View"), ScrollView::Layout::Vertical,
                                 ScrollView::Policy::WhenNeeded, Colour(0xFF000000u));
    for (const String& type : state->GetTypes()) {
        auto* item = new ExampleWindowItem(frame, exampleList, String("Example Item ") + type, type);
        item->clicked.Connect(*this, [this](ExampleWindowItem* picked) {
            if (state->SelectType(picked->GetType())) SelectType();
        });
        // items.size() is read before the push_back, so the first row goes in at 0, the second at
        // 1, and the rows keep the order of the type list.
        exampleList->InsertWindow(items.size(), item);
        items.push_back(item);
    }
    SelectType();

    nameEdit = new SimpleEdit(frame, this, String("Window Name Edit"), String());
    nameEdit->SetGeometry(49, 50, 180, 18);
    nameEdit->textEditedSignal.Connect(*this, [this] {
        state->NameCommitted(nameEdit->GetText());
        ShowState();
    });
    const Text* nameLabel = new Text(frame, this, String("Name Text"), String("Name:"), checked_value<uint32_t>::Invalid(0),
                                     Point{9, 52}, checked_value<uint32_t>(0xFF000000u));
    // The fields start at 49 unless their labels measure wider.
    const Text* typeLabel = typeCombo->GetLabel();
    // A name label ending at 40 asks for 46, so 49 wins; one ending at 50 moves both fields to 56.
    const int32_t fieldX = std::max({49, nameLabel->GetRect().right + 6,
                                     typeLabel != nullptr ? 5 + typeLabel->Width() + typeCombo->labelGap : 0});
    typeCombo->SetPosition(fieldX, 30);
    nameEdit->SetPosition(fieldX, 50);
    createButton = new SimplePushButton(frame, this, String("Create Button"), String("Create"));
    createButton->SetGeometry(90, 80, 100, 20);
    createButton->clickedSignal.Connect(*this, [this] { Create(); });

    // Room for the longest parent text and a list of examples to choose from.
    OpenToolHost(*frame, String("Window Maker"), {360, 400}, {300, 150});
    frame->paintEnabled = true;
    frame->backgroundColor = 0xFFCCCCCDu;
    frame->SetRootWindow(this);

    aid.SelectionChanged.Connect(*this, [this] { UpdateParent(); });
    aid.PlacementEnded.Connect(*this, [this] { PlacementEnded(); });
    // A placement pending under a window that went must not place anything.
    aid.WindowRemoved.Connect(*this, [this](Window* window) {
        if (window == nullptr) return;
        // The state has already dropped the placement when this is true; PlacementEnded() below
        // also empties its name.
        const bool endPlacement = state->WindowRemoved(window->GetDesignInterface());
        if (endPlacement) {
            if (LiveDesign* design = LiveDesignOf(aid.GetDesignFrame())) design->EndPrompt();
            state->PlacementEnded();
        }
        // Needed without a pending placement too, since losing the parent changes the text.
        ShowState();
    });
    UpdateParent();
    if (state->GetTypes().empty()) {
        // UpdateParent() has just overwritten the state's no-types text, so the label gets it
        // here, after that call.
        parentText->SetText(String(WindowMakerState::kNoTypesText));
        parentText->SetToolTip(String(WindowMakerState::kNoTypesTip));
    }
    frame->SetTabOrder({typeCombo, nameEdit, createButton});
}

WindowMaker::~WindowMaker() = default;

void WindowMaker::Resized() {
    // The list starts below the Create button, which covers 80 to 99, and leaves 10 at the sides
    // and bottom: a 360 x 400 window gives 340 x 285.
    exampleList->SetGeometry(10, 105, Width() - 20, Height() - 115);
}

void WindowMaker::ShowState() {
    parentText->SetText(state->GetParentText());
    typeCombo->SetEnabled(state->TypeListEnabled());
    nameEdit->SetEnabled(state->NameEditEnabled());
    createButton->SetEnabled(state->CreateEnabled());
}

void WindowMaker::UpdateParent() {
    state->SelectionChanged(aid.GetSelection());
    ShowState();
}

void WindowMaker::SelectType() {
    std::size_t matched = 0;
    for (ExampleWindowItem* item : items) {
        const bool current = item->GetType() == state->GetCurrentType();
        item->SetHighlighted(current);
        item->Invalidate();
        if (current) {
            exampleList->ScrollToWindow(item);
            ++matched;
        }
    }
    // The combo box follows only when exactly one row matched; without types matched stays 0 and
    // its selection is left alone.
    if (matched != 1) return;
    const std::vector<String>& types = state->GetTypes();
    for (unsigned i = 0; i < types.size(); ++i) {
        if (types[i] == state->GetCurrentType()) {
            typeCombo->SetSelection(i);
            break;
        }
    }
}

void WindowMaker::Create() {
    // A selected parent decides the frame, so the prompt runs where that parent lives.
    Frame* target = state->GetParent() != nullptr ? state->GetParent()->GetFrame() : aid.GetDesignFrame();
    LiveDesign* design = LiveDesignOf(target);
    const std::optional<WindowMakerState::Placement> placement = state->Create(design != nullptr);
    if (!placement || design == nullptr) return;
    design->BeginPlacementPrompt(placement->typeName, placement->windowName, placement->parent);
    ShowState();
}

void WindowMaker::PlacementEnded() {
    state->PlacementEnded();
    nameEdit->SetText(String());
    ShowState();
}

void InstallWindowMaker() {
    // The constructor makes the new maker the frame's root window itself, so the factory only
    // returns the pointer.
    SetWindowMakerFactory([](Frame& frame, DesignAid& aid) -> Window* { return new WindowMaker(&frame, aid); });
}

}  // namespace UI
