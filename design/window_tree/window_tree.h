#pragma once

// The window tree tool: the live-design frame's objects as an expandable, coloured and filtered tree whose
// row selection and the live-design selection follow each other. The root window of its own host window's
// frame, made through the design aid's window-tree factory. UI thread only.

#include <memory>
#include <vector>

#include "design/window_tree/window_tree_rows.h"
#include "ui/core/window/window.h"

namespace Controller {
class BoolParamConfigFile;
}

namespace UI {

class CheckBox;
class DesignAid;
class Legend;
class SimpleEdit;
class Text;
class TreeList;

class WindowTree : public Window {
public:
    /// The saved lineage switch.
    static constexpr const char* kShowSelectionOnly = "WindowTreeShowSelectionOnly";

    WindowTree(Frame* frame, DesignAid& aid);
    ~WindowTree() override;
    void Resized() override;

    void RebuildTree();
    /// Selects and reveals the rows of the design aid's selection; emits nothing.
    void ShowDesignSelection();
    /// Makes the rows' objects the live-design selection.
    void SelectInDesign(const std::vector<unsigned>& ids);
    /// Drops the row of a window that left its frame, with the rows below it; no rebuild.
    void RemoveWindowRow(Window* window);
    void ShowChildrenOfSelected(bool show);
    void SelectNext();
    void SelectPrevious();

    [[nodiscard]] TreeList& GetTreeList() const noexcept { return *treeList; }
    [[nodiscard]] SimpleEdit& SearchEdit() const noexcept { return *searchEdit; }
    [[nodiscard]] SimpleEdit& PropertyEdit() const noexcept { return *propertyEdit; }
    [[nodiscard]] SimpleEdit& ValueFilterEdit() const noexcept { return *valueEdit; }
    [[nodiscard]] CheckBox& SelectionOnlyCheckBox() const noexcept { return *selectionOnlyBox; }
    [[nodiscard]] CheckBox& ValueFilterCheckBox() const noexcept { return *valueBox; }
    [[nodiscard]] const WindowTreeRows::RowMap& Rows() const noexcept { return rows; }

private:
    void SelectionOnlySwitched(bool on);
    void PropertyNameCommitted();
    void ValueFilterChanged();

    DesignAid& aid;
    TreeList* treeList = nullptr;
    Legend* legend = nullptr;
    Text* searchLabel = nullptr;
    SimpleEdit* searchEdit = nullptr;
    Text* propertyLabel = nullptr;
    SimpleEdit* propertyEdit = nullptr;
    CheckBox* selectionOnlyBox = nullptr;
    CheckBox* valueBox = nullptr;
    SimpleEdit* valueEdit = nullptr;
    std::unique_ptr<Controller::BoolParamConfigFile> selectionOnly;
    WindowTreeRows::Filters filters;
    WindowTreeRows::RowMap rows;
};

/// Sets the design aid's window-tree factory to make a WindowTree.
void InstallWindowTree();

}  // namespace UI
