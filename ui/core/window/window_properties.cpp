// The fifteen properties every window registers, what the window does when they change, and the "Cursor"
// value type.

#include <algorithm>
#include <array>
#include <string_view>

#include "controller/key_value_coding.h"
#include "controller/param_kinds.h"
#include "properties/checked_value.h"
#include "ui/core/helpers/rect_ops.h"
#include "ui/core/native/platform_support.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/core/window/window.h"

namespace UI {

namespace {

// A name's index is the numeric value of its CursorShape in both directions: "Hand" at index 2 is
// written for shape 2 and read back as shape 2. Reordering this list without the enum would change
// what stored texts mean.
constexpr std::array<const char*, 22> kCursorNames = {
    "Arrow",
    "Hourglass",
    "Hand",
    "Arrow All",
    "Arrow NE-SW",
    "Arrow N-S",
    "Arrow NW-SE",
    "Arrow W-E",
    "Blank",
    "I-Beam",
    "H-Beam",
    "Cross",
    "Zoom In",
    "Zoom Out",
    "Custom I-Beam",
    "Custom H-Beam",
    "Custom Cross",
    "Hand Grab Open",
    "Hand Grab Closed",
    "Lasso",
    "Magic Wand",
    "Custom",
};

// Folds only A to Z, so the result does not depend on the locale. Nothing is trimmed: "hAND"
// equals "Hand", but "Hand " does not.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

void RegisterCursorType(Util::PropertySerializer& serializer) {
    // Every window with a canvas comes through here while adding its properties, so all but the
    // first find the type already there.
    if (serializer.FindType("Cursor") != nullptr) return;
    using Shape = Cursor::CursorShape;
    Util::PropertySerializer::AdvancedTypeRegistrationInfo info;
    info.SetSerializer([](const std::any& value, const std::any&) -> std::optional<std::string> {
            const Shape* shape = std::any_cast<Shape>(&value);
            // The pointer form of any_cast gives null for a value of another type instead of
            // throwing. Mapping that to the list's size lets the one range check below refuse it
            // too.
            const auto index = shape != nullptr ? static_cast<std::size_t>(*shape) : kCursorNames.size();
            if (index >= kCursorNames.size()) return std::nullopt;  // no text for a shape outside the list
            return std::string(kCursorNames[index]);
        })
        .SetDeserializer([](const std::string& text,
                            const std::any&) -> std::optional<Util::PropertyDeserializationResult> {
            for (std::size_t i = 0; i < kCursorNames.size(); ++i) {
                if (EqualIgnoringAsciiCase(text, kCursorNames[i]))
                    return Util::PropertyDeserializationResult{std::any(), std::any(static_cast<Shape>(i))};
            }
            return std::nullopt;
        })
        .SetDesignAidEnumInfo({kCursorNames.begin(), kCursorNames.end()})
        .SetValueReporterBinding<Shape>();
    (void)serializer.InsertType("Cursor", std::move(info));
}

// Unsigned properties answer a checked value, invalid when missing.
unsigned UIntProperty(const Window& window, const char* name, unsigned fallback) {
    const checked_value<unsigned> read = window.GetProperty<unsigned>(String(name));
    // The update methods pass their cached value as the fallback, so a property that can't be read
    // looks like "no change" to them.
    return read.IsValid() ? read.Value() : fallback;
}

String StringProperty(const Window& window, const char* name) {
    return window.GetProperty<String>(String(name)).value_or(String(""));
}

}  // namespace

// Adds the properties and ties the changing ones to their handlers. The colour starts from the
// cached `color`, so property and cache agree from the beginning. The invert switch gets no
// handler here, because BindEnableController connects it only while a parameter is bound.
void Window::AddWindowProperties() {
    // Handlers get no value: each one reads the property again when the signal arrives, so a
    // handler can also be called directly.
    const auto onChange = [this](const char* name, void (Window::*handler)()) {
        GetPropertyChangedSignal(String(name)).Connect(*this, [this, handler] { (this->*handler)(); });
    };
    (void)AddProperty<String>("ToolTip", "String", String(""));
    (void)AddProperty<Colour>("Color", "Color", color);
    onChange("Color", &Window::UpdateColor);
    (void)AddProperty<unsigned>("Alpha", "UInt", 255U);
    onChange("Alpha", &Window::UpdateAlpha);
    (void)AddProperty<String>("UndoPrefix", "String", String(""));
    (void)AddProperty<String>("UndoUnits", "String", String(""));
    (void)AddProperty<String>("HelpLayoutKey", "String", String(""));
    GetPropertyChangedSignal("HelpLayoutKey").Connect(*this, [this] {
        const std::optional<String> key = GetProperty<String>("HelpLayoutKey");
        helpLayoutKey = key.value_or(String(""));
        // The flag follows whether the property can be read, not whether its text is filled: an
        // empty key that was set still raises it.
        hasHelpLayoutKey = key.has_value();
    });
    for (const char* name : {"SaveXPosition", "SaveYPosition", "SaveWidth", "SaveHeight", "SaveProperties"})
        (void)AddProperty<bool>(name, "Bool", true);
    (void)AddProperty<String>("Enable/Disable Controller", "KeyPath", String(""));
    onChange("Enable/Disable Controller", &Window::BindEnableController);
    (void)AddProperty<bool>("Invert Enable/Disable Controller", "Bool", false);
    // The type belongs to the canvas's serializer, so a window built without a canvas skips this
    // and still gets the property itself.
    if (Canvas* canvas = GetCanvas()) RegisterCursorType(canvas->GetSerializer());
    (void)AddProperty<Cursor::CursorShape>("Cursor", "Cursor", Cursor::CursorShape::Arrow);
    onChange("Cursor", &Window::ApplyCursorProperty);
    (void)AddProperty<checked_value<Rect>>("Focus Rect Override", "Checked Rect",
                                           checked_value<Rect>::Invalid(Rect{0, -1, 0, -1}));
}

void Window::UpdateColor() {
    const Colour value = UIntProperty(*this, "Color", color);
    // The property signal also fires when the same colour is set again; comparing with the cache
    // keeps that from calling the hook and repainting.
    if (value == color) return;
    color = value;
    ColorChanged();
    Invalidate();
}

void Window::UpdateAlpha() {
    const unsigned value = UIntProperty(*this, "Alpha", ownAlpha);
    if (value == ownAlpha) return;
    // The property holds a full unsigned number while the cache holds eight bits, so 300 is kept
    // as 300 & 0xFF = 44.
    ownAlpha = static_cast<uint8_t>(value & 0xFFU);
    // Opacities add as distances from 255: own 100 under inherited 200 gives 100 + 200 - 255 = 45,
    // and 100 under 100 gives -55, clamped to 0. The sum is done in int, so it can't wrap before
    // the clamp.
    effectiveAlpha = static_cast<uint8_t>(std::clamp(ownAlpha + inheritedAlpha - 255, 0, 255));
    AlphaChanged();
    if (visible) Invalidate();
}

Colour Window::GetColor() const {
    return UIntProperty(*this, "Color", color);
}
// Writes only the property; the cached colour, the hook and the repaint follow from its change
// signal through UpdateColor.
void Window::SetColor(Colour colour) {
    (void)SetProperty<Colour>("Color", colour);
}
// The explicit unsigned matters: the property was added with that type, not as uint8_t.
void Window::SetAlpha(uint8_t alpha) {
    (void)SetProperty<unsigned>("Alpha", alpha);
}

bool Window::HasToolTip() const {
    return !GetToolTip().IsEmpty();
}

String Window::GetToolTip() const {
    // Reads the source's property directly, so the redirection goes one step and does not follow a
    // source of the source.
    return StringProperty(toolTipSource != nullptr ? *toolTipSource : *this, "ToolTip");
}

String Window::GetUndoPrefix() const {
    return StringProperty(*this, "UndoPrefix");
}
String Window::GetUndoUnits() const {
    return StringProperty(*this, "UndoUnits");
}

// Turns off saving of the size where nobody has decided otherwise. A switch that was set
// explicitly no longer follows the stylesheet and is skipped, even when its value is true.
void Window::ClearSaveSize() {
    for (const char* name : {"SaveWidth", "SaveHeight"}) {
        NamedEntry* found = FindProperty(name);
        if (found == nullptr || !found->second.followsStyleSheet) continue;
        (void)SetPropertyValue(name, std::any(false));
        found->second.followsStyleSheet = true;  // still the stylesheet's until someone sets it
    }
}

// Resolves the key path from the frame and lets the boolean parameter found there drive the
// enabled state. All three connections are dropped first, so an empty or unresolvable path ends
// the old binding and leaves the enabled state as it was.
void Window::BindEnableController() {
    const std::optional<String> path = GetProperty<String>("Enable/Disable Controller");
    // A new binding replaces the earlier one: two parameters must not both drive the enabled state.
    enableParamConnection = {};
    invertEnableConnection = {};
    // A leftover link to the earlier parameter's destruction would clear invertEnableConnection,
    // which by then belongs to the new binding.
    enableParamGoneConnection = {};
    if (!path || path->IsEmpty() || frame == nullptr) return;
    Controller::BoolParam* param =
        Controller::KeyValueCoding::GetObjectForKeyPath<Controller::BoolParam>(*frame, *path);
    if (param == nullptr) return;
    enableParamConnection =
        param->GetChangedSignal().Connect(*this, [this](const bool& v) { ApplyEnableValue(v); });
    // Flipping the switch does not change the parameter, so its current value has to be read and
    // applied again here.
    invertEnableConnection =
        GetPropertyChangedSignal("Invert Enable/Disable Controller").Connect(*this, [this, param] {
            ApplyEnableValue(param->GetValue());
        });
    // The connection ends with the parameter; so must the reads through `param`.
    enableParamGoneConnection =
        param->GetDestroyedSignal().Connect(*this, [this] { invertEnableConnection = {}; });
    // Brings the window in line at once instead of waiting for the parameter's next change.
    ApplyEnableValue(param->GetValue());
}

void Window::ApplyEnableValue(bool value) {
    const bool invert = GetProperty<bool>("Invert Enable/Disable Controller").value_or(false);
    // Inequality acts as an exclusive or: true with invert on disables, false with invert on
    // enables.
    SetEnabled(value != invert);
}

void Window::ApplyCursorProperty() {
    const Cursor::CursorShape shape =
        GetProperty<Cursor::CursorShape>("Cursor").value_or(Cursor::CursorShape::Arrow);
    // Even the arrow counts as an own cursor when it comes from the property, so it can win over
    // an ancestor's cursor.
    hasOwnCursor = true;
    SetCursor(CursorSpec(shape), true);
}

// Stores the cursor first, then shows it if this window decides the cursor at the pointer's
// present place. With `force` an unchanged cursor is shown again.
void Window::SetCursor(const CursorSpec& spec, bool force) {
    const CursorSpec current = cursor ? *cursor : CursorSpec();
    // The name takes part only for the custom shape; for the others a differing name is no change.
    const bool differs =
        spec.GetShape() != current.GetShape() || spec.GetValue() != current.GetValue() ||
        (spec.GetShape() == Cursor::CursorShape::Custom && spec.GetName() != current.GetName());
    if (!differs && !force) return;
    // The arrow is stored as no cursor at all, so a null `cursor` reads as the default spec
    // everywhere in this method.
    if (spec.GetShape() == Cursor::CursorShape::Arrow)
        cursor.reset();
    else if (cursor)
        *cursor = spec;
    else
        cursor = std::make_unique<CursorSpec>(spec);

    if (frame == nullptr || frame->GetNativeWindow() == nullptr) return;
    Native::PlatformSupportFactoryImpl& platform = Native::Platform();
    const Point screen = platform.GetCursorScreenPos().value_or(Point{0, 0});
    const Point origin = platform.GetFrameScreenOrigin(*frame);
    // From screen to frame coordinates: a pointer at 120,80 over a frame whose origin is 100,50 is
    // at 20,30.
    const Point point{screen.x - origin.x, screen.y - origin.y};
    Window* capture = frame->GetCaptureWindow();
    // While another window holds the capture this one may not touch the pointer, even if it lies
    // under it.
    if (!(capture == this || (capture == nullptr && Contains(GetFrameRect(), point)))) return;
    const Native::NativeCursor shown = cursor ? cursor->GetNativeCursor() : CursorSpec().GetNativeCursor();
    const bool ours = platform.GetActiveWindow() == frame->GetNativeWindow() &&
                      platform.WindowFromPoint(screen) == frame->GetNativeWindow();
    if (!ours) {
        // With the frame inactive or covered at the pointer, only a forced change is shown, and no
        // owner is looked for.
        if (force) platform.SetCursor(shown);
        return;
    }
    // The deepest window under the point that has its own cursor owns it; this one counts as having one.
    Window* owner = capture;
    if (owner == nullptr) {
        const std::vector<Window*>& tops = frame->GetTopLevelWindows();
        const std::vector<Window*>* level = &tops;
        // Goes down one level per round. Children are tried from the end of the list, the topmost
        // first, and only the first visible hit is entered, so a sibling underneath is not
        // considered. Deeper hits overwrite `owner`.
        for (bool descended = true; descended;) {
            descended = false;
            for (auto w = level->rbegin(); w != level->rend(); ++w) {
                if (!(*w)->IsVisible() || !Contains((*w)->GetVisibleFrameRect(), point)) continue;
                if ((*w)->hasOwnCursor || *w == this) owner = *w;
                level = &(*w)->GetChildren();
                descended = true;
                break;
            }
        }
    }
    if (owner == this) platform.SetCursor(shown);
}

// Leaves the "Cursor" property untouched. The flag is cleared first, yet SetCursor still counts
// this window as a candidate, so the default cursor can appear at once.
void Window::ResetCursor() {
    hasOwnCursor = false;
    SetCursor(CursorSpec(), false);
}

}  // namespace UI
