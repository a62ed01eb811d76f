#pragma once

// A tree of named nodes shown as indented rows in a scroll view (TreeListItem), with expand boxes, connector
// lines, a text filter, a property filter and a selected-only mode. Every node stands for one designed
// object, keyed by its design interface; the list watches each key's lifetime, so a node whose object is gone
// is never read and leaves the tree at the next Rebuild. Adding nodes changes nothing on screen until
// Rebuild. UI thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "properties/checked_value.h"
#include "ui/core/window/window.h"
#include "vnbase/util/signal.h"
#include "vnbase/util/trackable.h"

namespace Tamsel {
class DesignInterface;
}

namespace UI {

class ScrollView;
class TreeList;
class TreeListItem;
class TreeListLineOverlay;

/// Which nodes a collection lists.
struct TreeFilter {
    bool selectedOnly = false;
    String text;  ///< lower-case; empty lists everything
    bool property = false;
    bool value = false;
    String valueText;
};

struct TreeNode : Trackable {
    TreeNode(String text, int32_t depth, unsigned id, TreeList* owner, TreeNode* parent, Tamsel::DesignInterface* key);

    /// The key's object still exists (false without a key).
    [[nodiscard]] bool KeyAlive() const;
    /// The key's layout key, or a null text (also once the object is gone).
    [[nodiscard]] String GetLayoutKeyText() const;
    struct PropertyText {
        String text;
        bool found = false;
    };
    /// The list's property of the key's object, written by the canvas's serializer ("--" when it cannot be).
    [[nodiscard]] PropertyText GetPropertyText() const;
    [[nodiscard]] bool Matches(const TreeFilter& filter) const;
    [[nodiscard]] bool MatchesOrHasMatchingDescendant(const TreeFilter& filter) const;
    /// Appends the qualifying children depth first; the property filter expands what it lists.
    void CollectNodes(std::vector<std::shared_ptr<TreeNode>>& result, bool all, const TreeFilter& filter);

    String text;
    Tamsel::DesignInterface* key;  ///< not owned; read only while KeyAlive
    int32_t depth;
    unsigned id;
    TreeList* owner;
    TreeNode* parent;
    std::vector<std::shared_ptr<TreeNode>> children;
    TreeListItem* item = nullptr;
    bool selected = false;
    bool collapsed = true;

private:
    std::weak_ptr<vn_signal_detail::TrackableInternals> keyTracker;
};

class TreeList : public Window {
public:
    static constexpr int32_t kRowHeight = 18;
    static constexpr int32_t kRowWidth = 600;

    TreeList(Frame* frame, Window* parent, String name);
    ~TreeList() override;

    // ---- nodes ------------------------------------------------------------------------------------------
    /// Under the root (null parent key) or the parent key's node; invalid when that is not found.
    checked_value<unsigned> AddItem(const String& text, const Tamsel::DesignInterface* parentKey,
                                    Tamsel::DesignInterface* key);
    /// The node, its subtree and their rows; unknown ids are ignored.
    void RemoveItem(unsigned id);
    /// Every node but the root; ids keep counting.
    void Clear();

    // ---- listing ----------------------------------------------------------------------------------------
    void SetFilterText(const String& text);
    void SetValueFilter(bool on, const String& value);
    /// Recomputes the listed rows; first drops the nodes whose designed object is gone.
    void Rebuild();
    [[nodiscard]] std::vector<std::shared_ptr<TreeNode>> CollectAllNodes() const;
    [[nodiscard]] std::vector<std::shared_ptr<TreeNode>> CollectVisibleNodes() const;
    [[nodiscard]] TreeFilter CurrentFilter() const;

    // ---- selection --------------------------------------------------------------------------------------
    /// Marks exactly these ids; emits nothing.
    void SetSelection(const std::vector<unsigned>& ids);
    void Deselect(const std::vector<unsigned>& ids);
    void RevealMarkedNode();
    /// Moves a single selection one row (down or up) and emits it.
    void StepSelection(bool down);
    void OnItemClicked(const std::shared_ptr<TreeNode>& node);
    void OnExpanderClicked(const std::shared_ptr<TreeNode>& node);

    // ---- queries ----------------------------------------------------------------------------------------
    [[nodiscard]] const std::shared_ptr<TreeNode>& GetRoot() const noexcept { return root; }
    [[nodiscard]] const std::map<unsigned, TreeListItem*>& GetItems() const noexcept { return items; }
    [[nodiscard]] const std::map<const Tamsel::DesignInterface*, TreeNode*>& GetKeys() const noexcept { return keys; }
    [[nodiscard]] ScrollView* GetScrollView() const noexcept { return scrollView; }
    [[nodiscard]] TreeListLineOverlay* GetLineOverlay() const noexcept { return overlay; }
    [[nodiscard]] const String& GetFilterText() const noexcept { return filterText; }
    [[nodiscard]] const String& GetPropertyName() const noexcept { return propertyName; }

    [[nodiscard]] bool IsDesignable() const override { return true; }
    void Resized() override;

    Signal<std::vector<unsigned>> SelectionChanged;

    // Written by the owner (then Rebuild).
    bool selectedOnly = false;
    String propertyName;
    bool propertyFilter = false;
    std::shared_ptr<TreeNode> anchor;
    std::shared_ptr<TreeNode> current;

private:
    [[nodiscard]] TreeNode* FindByKey(const Tamsel::DesignInterface* key);
    void RemoveNode(const std::shared_ptr<TreeNode>& node);
    void DropDeadNodes();
    bool DeselectNode(TreeNode& node);
    [[nodiscard]] std::vector<unsigned> MarkedIds() const;
    void RefreshLines();
    void DeleteRows();

    std::shared_ptr<TreeNode> root;
    ScrollView* scrollView = nullptr;        // child window
    TreeListLineOverlay* overlay = nullptr;  // child of the scroll view
    unsigned idCounter = 0;
    String filterText;
    String valueText;
    bool valueFilter = false;
    std::map<unsigned, TreeListItem*> items;
    std::map<const Tamsel::DesignInterface*, TreeNode*> keys;
};

}  // namespace UI
