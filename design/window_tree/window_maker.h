#pragma once

// The window maker tool: picks a registered window type and a name, and hands live design the placement
// of a new window under the one selected window (or in the design frame). The root window of its own host
// window's frame, made through the design aid's window-maker factory. UI thread only.

#include <memory>
#include <vector>

#include "design/window_tree/window_maker_state.h"
#include "ui/core/window/window.h"

namespace UI {

class ComboBox;
class DesignAid;
class ExampleWindowItem;
class ScrollView;
class SimpleEdit;
class SimplePushButton;
class Text;

class WindowMaker : public Window {
public:
    WindowMaker(Frame* frame, DesignAid& aid);
    ~WindowMaker() override;
    void Resized() override;

    /// The parent from the design aid's selection: one selected window, or none.
    void UpdateParent();
    /// Highlights the current type's example, scrolls to it and shows it in the combo box.
    void SelectType();
    /// Starts the placement in the parent's frame or the design frame; nothing without one.
    void Create();

    [[nodiscard]] const WindowMakerState& State() const noexcept { return *state; }
    [[nodiscard]] Text& ParentText() const noexcept { return *parentText; }
    [[nodiscard]] ComboBox& TypeComboBox() const noexcept { return *typeCombo; }
    [[nodiscard]] SimpleEdit& NameEdit() const noexcept { return *nameEdit; }
    [[nodiscard]] SimplePushButton& CreateButton() const noexcept { return *createButton; }
    [[nodiscard]] const std::vector<ExampleWindowItem*>& ExampleItems() const noexcept { return items; }

private:
    /// Shows the state's text and enabled controls.
    void ShowState();
    void PlacementEnded();

    DesignAid& aid;
    std::unique_ptr<WindowMakerState> state;
    Text* parentText = nullptr;
    ComboBox* typeCombo = nullptr;
    SimpleEdit* nameEdit = nullptr;
    SimplePushButton* createButton = nullptr;
    ScrollView* exampleList = nullptr;
    std::vector<ExampleWindowItem*> items;
};

/// Sets the design aid's window-maker factory to make a WindowMaker.
void InstallWindowMaker();

}  // namespace UI
