#pragma once

// The design tools' adapter that every backing window carries: it answers for the view. Visibility, the
// frame, the parent, the children and layout keys go to the backing window as for a classic window;
// geometry, properties, names, flex layout and removal go to the view. A view is free to move, size and
// save only while its parent lays out its children without flexbox. It caches nothing.

#include <typeindex>

#include "ui/core/window/design_interface.h"
#include "views/core/view.h"

namespace Plexa {

class ViewDesignInterface : public Tamsel::DesignInterface {
public:
    using FrameworkKind = Tamsel::FrameworkKind;

    ViewDesignInterface(UI::Window* window, View& view) : DesignInterface(window), view(view) {}
    [[nodiscard]] View& GetView() const noexcept { return view; }

    [[nodiscard]] Util::PropertyHolder* GetPropertyHolder() const override;
    [[nodiscard]] bool GetSaveXPosition() const override { return ParentIsFree(); }
    [[nodiscard]] bool GetSaveYPosition() const override { return ParentIsFree(); }
    [[nodiscard]] bool GetSaveWidth() const override { return ParentIsFree(); }
    [[nodiscard]] bool GetSaveHeight() const override { return ParentIsFree(); }
    [[nodiscard]] bool GetSaveProperties() const override { return GetPropertyHolder() != nullptr; }
    [[nodiscard]] std::type_index GetTypeInfo() const override { return std::type_index(typeid(view)); }
    [[nodiscard]] String GetLayoutName() const override { return view.GetDesignName(); }
    /// The frame rounded outwards to whole units, in the parent view's coordinates.
    [[nodiscard]] UI::Rect GetRect() const override;
    /// Only for a view with a parent view: the rectangle becomes its frame.
    void SetRect(const UI::Rect& rect) override;
    /// A view's adapter appends that view as this view's last child; a classic one moves its window here.
    void AdoptChild(Tamsel::DesignInterface* child) override;
    /// The design role is computed, so only the key itself is stored.
    bool SetLayoutKey(String key) override { return DesignInterface::SetLayoutKey(std::move(key)); }
    [[nodiscard]] bool IsDialog() const override { return false; }

    /// The view itself.
    [[nodiscard]] void* GetObject() const override { return &view; }
    /// The name, "'label'", "name 'label'", or without either the view's demangled type name.
    [[nodiscard]] String GetName() const override;
    /// In frame coordinates: where the root view's backing window lies, plus the position in the root view
    /// with each coordinate rounded half away from zero.
    [[nodiscard]] UI::Point GetFrameOrigin() const override;
    [[nodiscard]] bool HasFixedPosition() const override { return Fixed(); }
    [[nodiscard]] bool HasFixedWidth() const override { return Fixed(); }
    [[nodiscard]] bool HasFixedHeight() const override { return Fixed(); }
    [[nodiscard]] bool RecordsLayoutKey() const override { return !view.GetDesignName().IsEmpty(); }
    /// 4 without a name; 2 when the key is recorded and set; 3 for a root; else 0.
    [[nodiscard]] int32_t GetDesignRole() const override;
    void SetDesignRole(int32_t /*role*/) override {}
    void setDefaultGeometry(const UI::Rect& /*rect*/) override {}
    [[nodiscard]] FrameworkKind GetFrameworkKind() const override {
        return view.IsFlexEnabled() ? FrameworkKind::Flex : FrameworkKind::Free;
    }
    void SetFlexEnabled(bool enabled) override;
    [[nodiscard]] bool IsDesignable() const override { return view.IsDesignable(); }
    /// Takes the view out of its parent view; it lives on while others own it.
    void DeleteObject() override;

private:
    /// The parent's kind; none for a frame's root.
    [[nodiscard]] std::optional<FrameworkKind> ParentKind() const;
    [[nodiscard]] bool ParentIsFree() const { return ParentKind() == FrameworkKind::Free; }
    [[nodiscard]] bool Fixed() const {
        const auto kind = ParentKind();
        return !kind || *kind == FrameworkKind::Flex;
    }

    View& view;
};

}  // namespace Plexa
