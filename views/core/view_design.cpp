/*
 * Turns design-tool requests into calls on a live view and its backing window. Edits go through
 * the view's own UpdateFrame, AddChild and RemoveFromParent, so layout and repainting follow as
 * for other callers. The parent's kind is read from the window tree, root tests from the view
 * tree: a view inside a classic window is a root here, yet has a parent kind.
 */
#include "views/core/view_design.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "views/core/flex.h"

namespace Plexa {

namespace {

String DemangledTypeName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates with malloc, hence std::free; on failure the mangled name serves.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return String(status == 0 && name ? name.get() : type.name());
}

// 2.5 gives 3 and -2.5 gives -3; NaN and infinities, for which lround has no defined result, count
// as 0.
int32_t RoundAway(float v) { return static_cast<int32_t>(std::lround(std::isfinite(v) ? v : 0.0f)); }

}  // namespace

Util::PropertyHolder* ViewDesignInterface::GetPropertyHolder() const {
    auto* has = dynamic_cast<HasPropertiesBase*>(&view);
    return has != nullptr ? &has->GetPropertyHolder() : nullptr;
}

std::optional<ViewDesignInterface::FrameworkKind> ViewDesignInterface::ParentKind() const {
    const UI::Window* parent = GetWindow()->GetParent();
    if (parent == nullptr) return std::nullopt;
    // Classic makes the view neither fixed nor free, while the empty kind above makes it fixed.
    if (auto* adapter = dynamic_cast<ViewDesignInterface*>(parent->GetDesignInterface())) return adapter->GetFrameworkKind();
    return FrameworkKind::Classic;
}

UI::Rect ViewDesignInterface::GetRect() const { return IntegerRect(view.GetFrame()); }

void ViewDesignInterface::SetRect(const UI::Rect& rect) {
    if (view.GetParent().expired()) return;
    view.UpdateFrame([&rect](RectF& f) {
        // Integer edges are inclusive: left 10 and right 19 give width 10.
        f = RectF{{static_cast<float>(rect.left), static_cast<float>(rect.top)},
                  {static_cast<float>(rect.right - rect.left + 1), static_cast<float>(rect.bottom - rect.top + 1)}};
    });
}

void ViewDesignInterface::AdoptChild(Tamsel::DesignInterface* child) {
    if (auto* other = dynamic_cast<ViewDesignInterface*>(child)) {
        if (auto adopted = other->view.weak_from_this().lock()) (void)view.AddChild(std::move(adopted));
        // Returns even when AddChild refuses, so the base never moves a view's window apart from
        // its view.
        return;
    }
    DesignInterface::AdoptChild(child);
}

String ViewDesignInterface::GetName() const {
    const std::string& n = view.GetDesignName().Utf8();
    const std::string& l = view.GetDesignLabel().Utf8();
    if (n.empty() && l.empty()) return DemangledTypeName(typeid(view));
    if (l.empty()) return String(n);
    if (n.empty()) return String("'" + l + "'");
    return String(n + " '" + l + "'");
}

UI::Point ViewDesignInterface::GetFrameOrigin() const {
    // The root view's backing window is where the tree sits in the frame (a classic window's child, or a
    // frame's root away from the corner); the position in the root alone would miss every such tree.
    std::shared_ptr<const View> root;
    for (std::shared_ptr<View> up = view.GetParent().lock(); up != nullptr; up = up->GetParent().lock()) root = up;
    // Without a parent the loop leaves root null, and the view is its own root.
    const UI::Point base = (root != nullptr ? root->GetBackingWindow() : view.GetBackingWindow()).GetFrameOrigin();
    const PointF p = view.GetPositionInRoot();
    return UI::Point{base.x + RoundAway(p.x), base.y + RoundAway(p.y)};
}

int32_t ViewDesignInterface::GetDesignRole() const {
    if (view.GetDesignName().IsEmpty()) return 4;
    // Tested before the root case: a named root with a key answers 2, not 3.
    if (RecordsLayoutKey() && !GetWindow()->layoutKey.IsEmpty()) return 2;
    if (view.GetParent().expired()) return 3;
    return 0;
}

void ViewDesignInterface::SetFlexEnabled(bool enabled) { view.SetFlexEnabled(enabled); }

// The parent may hold the last shared pointer, so the view can be destroyed during this call.
void ViewDesignInterface::DeleteObject() { view.RemoveFromParent(); }

}  // namespace Plexa
