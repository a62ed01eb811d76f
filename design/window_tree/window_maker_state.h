#pragma once

// The window maker's state, apart from its widgets: the type list, the parent for the next window, the
// text above the controls, which controls are enabled, the placement it hands to live design, and the size
// of each example row. The maker window shows this state and forwards its events here. UI thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "ui/core/geometry/geometry.h"
#include "vnbase/util/string.h"

namespace Tamsel {
class DesignInterface;
}

namespace UI {

class WindowFactory;

class WindowMakerState {
public:
    static constexpr const char* kNoTypesText = "No window factory classes have been registered.";
    static constexpr const char* kNoTypesTip =
        "To create windows dynamically, you must register their classes with the window factory.\n"
        "See Canvas/UI/WindowFactoryRegistration for an example of how to do this.";

    /// What Create hands to live design.
    struct Placement {
        String typeName;
        String windowName;
        Tamsel::DesignInterface* parent = nullptr;  ///< none: the design aid's current frame
    };

    /// Reads the factory's type names once, in byte order; the first becomes the current type.
    explicit WindowMakerState(const WindowFactory& factory);

    // ---- events -------------------------------------------------------------------------------------------
    /// Exactly one selected object becomes the parent; none or several leave no parent. Also while placing.
    void SelectionChanged(std::span<Tamsel::DesignInterface* const> selection);
    /// A window left its frame: when it was the parent, the parent goes. True when a pending placement was
    /// started under it, which must then end without placing anything.
    bool WindowRemoved(const Tamsel::DesignInterface* object);
    void NameCommitted(const String& name);
    /// False, and nothing changes, for a type not in the list.
    bool SelectType(const String& typeName);
    /// The placement to start, or none (no name or type, already placing, or `haveFrame` false and no
    /// parent). Starting disables the controls and shows the click prompt.
    [[nodiscard]] std::optional<Placement> Create(bool haveFrame);
    /// Back to idle with an empty name; Create stays disabled until a name is committed.
    void PlacementEnded();

    // ---- what the window shows ----------------------------------------------------------------------------
    [[nodiscard]] const std::vector<String>& GetTypes() const noexcept { return types; }
    [[nodiscard]] const String& GetCurrentType() const noexcept { return currentType; }
    [[nodiscard]] const String& GetParentText() const noexcept { return parentText; }
    [[nodiscard]] const String& GetName() const noexcept { return name; }
    [[nodiscard]] Tamsel::DesignInterface* GetParent() const noexcept { return parent; }
    [[nodiscard]] bool IsPlacing() const noexcept { return placement.has_value(); }
    [[nodiscard]] bool TypeListEnabled() const noexcept { return !IsPlacing(); }
    [[nodiscard]] bool NameEditEnabled() const noexcept { return !IsPlacing() && !types.empty(); }
    [[nodiscard]] bool CreateEnabled() const noexcept { return NameEditEnabled() && !name.IsEmpty(); }

private:
    std::vector<String> types;
    String currentType;
    String parentText;
    String name;
    Tamsel::DesignInterface* parent = nullptr;  // not owned
    std::optional<Placement> placement;
};

/// An example row's geometry: the example kept at most 100 × 25 (position kept), the row's height at
/// least 20 and 10 above the example's, the example right-aligned 5 pixels in, the type label centred.
struct ExampleRowGeometry {
    static constexpr int32_t kMaxWidth = 100, kMaxHeight = 25, kMinRowHeight = 20, kMargin = 5;

    /// Rects are inclusive. `example` none: a type without a classic example.
    [[nodiscard]] static std::optional<Rect> LimitExample(std::optional<Rect> example);
    [[nodiscard]] static int32_t RowHeight(std::optional<Rect> limitedExample);
    [[nodiscard]] static int32_t LabelTop(int32_t rowHeight, int32_t labelHeight);
    /// The example moved into a row of this width.
    [[nodiscard]] static Rect PlaceExample(const Rect& limitedExample, int32_t rowWidth);
};

}  // namespace UI
