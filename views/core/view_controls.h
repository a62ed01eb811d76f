#pragma once

// The mix-ins that make a view a control: focus (a view deriving from CanFocus is a Tab stop and takes the
// focus on a consumed press), tool tips, the accessibility answers of UIControl, and the two properties
// through which a control reports a finished interaction. The backing window asks for each by dynamic_cast.

#include <functional>
#include <memory>

#include "properties/property_holder.h"
#include "views/core/view.h"

namespace Plexa {

class CanFocus {
public:
    virtual ~CanFocus() = default;
    /// Root-view coordinates: the bounds moved by the view's position in the root.
    [[nodiscard]] virtual RectF GetFocusRect();
    /// None: the window tree's standard step.
    [[nodiscard]] virtual std::shared_ptr<View> NextFocusView() { return nullptr; }
    [[nodiscard]] virtual std::shared_ptr<View> PreviousFocusView() { return nullptr; }
    /// Direction 0 forward, 1 backward. None: this view takes the focus itself.
    [[nodiscard]] virtual std::shared_ptr<View> RedirectFocus(int /*direction*/) { return nullptr; }
    /// True: traversal does not search the view's children.
    [[nodiscard]] virtual bool ManagesChildFocus() { return false; }
};

class HasToolTip {
public:
    virtual ~HasToolTip() = default;
    /// Window coordinates; the bounds by default.
    [[nodiscard]] virtual RectF GetToolTipRect();
};

class UIControl : public CanFocus, public CanDisable, public HasToolTip {
public:
    /// The accessibility text: the backing window's "ToolTip" text by default.
    [[nodiscard]] virtual String GetDescription();
    /// True keeps the control from being reported focusable to accessibility.
    [[nodiscard]] virtual bool IsStatic() { return false; }
};

/// The value type of "InteractionFinishedWithDesc".
using InteractionFinishedWithDescProperty = std::function<void(const String&)>;

namespace UIControlProperties {
inline constexpr const char* InteractionName = "InteractionName";
inline constexpr const char* InteractionFinishedWithDesc = "InteractionFinishedWithDesc";
}  // namespace UIControlProperties

class HasUIControlPropertiesBase {
public:
    virtual ~HasUIControlPropertiesBase() = default;
    /// An empty callable switches reporting off.
    virtual void SetInteractionFinishedWithDesc(InteractionFinishedWithDescProperty handler) = 0;
};

/// The two interaction properties on a holder; the control registers them after its other lists.
void RegisterUIControlProperties(Util::PropertyHolder& holder);
/// "name : description", or the name alone for an empty description, to the handler; nothing without a name
/// or a handler.
void ReportInteractionFinished(Util::PropertyHolder& holder, const String& description);

/// T derives from HasPropertiesBase too and registers the properties when it builds its lists.
template <class T>
class HasUIControlProperties : public HasUIControlPropertiesBase {
public:
    void SetInteractionFinishedWithDesc(InteractionFinishedWithDescProperty handler) override {
        (void)Holder().SetProperty(UIControlProperties::InteractionFinishedWithDesc, std::move(handler));
    }
    void ReportInteractionFinished(const String& description) { Plexa::ReportInteractionFinished(Holder(), description); }

protected:
    void RegisterUIControlProperties() { Plexa::RegisterUIControlProperties(Holder()); }

private:
    Util::PropertyHolder& Holder() { return static_cast<T&>(*this).GetPropertyHolder(); }
};

}  // namespace Plexa
