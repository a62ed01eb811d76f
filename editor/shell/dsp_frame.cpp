/*
 * Finds the controllers behind the editor's controls and turns mouse events over them into host
 * gestures. A key path lookup goes through key-value coding, while an element lookup asks the DSP
 * set for the element and then that element's controller set. For a mouse event, InterceptMouse
 * collects the references under the point with GetControllers and passes them to the plug-in host,
 * unless the console gesture took the event. The host, set and main window are plain pointers that
 * may be null and are tested before use.
 */
#include "editor/shell/dsp_frame.h"

#include "controller/param_kinds.h"
#include "dsp/framework/elements/element.h"
#include "dsp/framework/sets/dsp_set_base.h"
#include "editor/shell/main_plugin_window.h"

namespace UI {

namespace {

// The console prompt: centred on (100, 10) of the frame, 150 pixels wide.
constexpr Point kPromptCentre{100, 10};
constexpr int32_t kPromptWidth = 150;
constexpr uint32_t kCornerSize = 20;

/// The element reference a controller carries, when it carries one.
std::optional<ControllerReference> ReferenceOf(Object* object) {
    // The three parameter kinds are tried in turn, and a null or other object leaves the
    // `std::any` empty. The pointer form of any_cast gives null for an empty or differently typed
    // descriptor, so a plain parameter ends as nullopt instead of throwing.
    std::any descriptor;
    if (auto* f = dynamic_cast<Controller::FloatParam*>(object)) descriptor = f->GetDescriptor();
    else if (auto* e = dynamic_cast<Controller::EnumParam*>(object)) descriptor = e->GetDescriptor();
    else if (auto* b = dynamic_cast<Controller::BoolParam*>(object)) descriptor = b->GetDescriptor();
    if (const auto* reference = std::any_cast<ControllerReference>(&descriptor)) return *reference;
    return std::nullopt;
}

}  // namespace

DSPFrame::DSPFrame(Canvas* canvas, const Point& origin, const Rect& frameRect, EditorHost* plugin,
                   DSP::DSPSetBase* dspSet, MainPluginWindow* mainWindow)
    : ControllerSetFrame(canvas, origin, frameRect), plugin(plugin), dspSet(dspSet), mainWindow(mainWindow) {
    // With no platform the callback still runs, with nothing, so the caller sees the same outcome
    // as a cancelled prompt. Otherwise `done` is moved into the platform's entry.
    editTextInPlace = [](Frame& frame, const Point& centre, std::function<void(std::optional<String>)> done) {
        auto* platform = Native::PlatformSupportFactoryImpl::Instance();
        if (platform == nullptr) return done(std::nullopt);
        platform->BeginEditTextInPlace(frame, centre, String(), kPromptWidth, String(), 0, std::move(done));
    };
}

Controller::FloatParam* DSPFrame::GetFloatController(const String& keyPath) {
    return Controller::KeyValueCoding::GetObjectForKeyPath<Controller::FloatParam>(*this, keyPath);
}
Controller::BoolParam* DSPFrame::GetBoolController(const String& keyPath) {
    return Controller::KeyValueCoding::GetObjectForKeyPath<Controller::BoolParam>(*this, keyPath);
}
Controller::EnumParam* DSPFrame::GetEnumController(const String& keyPath) {
    return Controller::KeyValueCoding::GetObjectForKeyPath<Controller::EnumParam>(*this, keyPath);
}

// The `shared_ptr` ends here, so the raw pointer returned does not keep the element alive.
Controller::ControllerSet* DSPFrame::ElementControllers(const String& element) {
    if (dspSet == nullptr) return nullptr;
    const std::shared_ptr<DSP::Element> found = dspSet->FindElement(element);
    return found ? found->GetControllerSet() : nullptr;
}

Controller::FloatParam* DSPFrame::FindFloatController(const String& element, const String& key) {
    Controller::ControllerSet* set = ElementControllers(element);
    return set ? set->GetFloatController(key) : nullptr;
}
Controller::BoolParam* DSPFrame::FindBoolController(const String& element, const String& key) {
    Controller::ControllerSet* set = ElementControllers(element);
    return set ? set->GetBoolController(key) : nullptr;
}
Controller::EnumParam* DSPFrame::FindEnumController(const String& element, const String& key) {
    Controller::ControllerSet* set = ElementControllers(element);
    return set ? set->GetEnumController(key) : nullptr;
}

std::vector<ControllerReference> DSPFrame::GetControllers(const Point& framePoint) {
    std::vector<Object*> found;
    // Stops at the first visited window that reports a controller, so windows after it contribute
    // nothing. The frame point is made relative to the window's corner first: (130, 45) over a
    // window at left 100, top 40 becomes (30, 5).
    FunctionWindowVisitor visitor([&](Window* window) {
        const Rect r = window->GetFrameRect();
        found = window->GetControllersAtPoint(Point{framePoint.x - r.left, framePoint.y - r.top});
        return found.empty() ? VisitResult::Continue : VisitResult::Stop;
    });
    if (!VisitWindowsAt(framePoint, visitor)) return {};
    // Filtering happens after the visit: a window whose controllers are all plain parameters still
    // ends the search and gives an empty list.
    std::vector<ControllerReference> references;
    for (Object* object : found)
        if (auto reference = ReferenceOf(object)) references.push_back(std::move(*reference));
    return references;
}

bool DSPFrame::InterceptMouse(int type, const Point& p, unsigned modifiers, float, float) {
    const MouseEventKind kind = ToMouseEventKind(type);
    const bool doubleClick =
        kind == MouseEventKind::LeftDoubleClick || kind == MouseEventKind::RightDoubleClick;
    if (doubleClick && Modifiers::FromBits(modifiers).Has(ModifierFlag::Ctrl | ModifierFlag::Shift)) {
        auto* platform = Native::PlatformSupportFactoryImpl::Instance();
        // Unsigned, so that a point left of or above the frame is outside the corner.
        const bool inCorner = static_cast<uint32_t>(p.x) < kCornerSize && static_cast<uint32_t>(p.y) < kCornerSize;
        if (inCorner && platform != nullptr && platform->IsAltKeyDown()) {
            // The line runs when it is accepted; a prompt cancelled by the frame's end touches nothing.
            if (editTextInPlace)
                editTextInPlace(*this, kPromptCentre, [this](std::optional<String> line) {
                    if (line && mainWindow != nullptr) mainWindow->ExecuteConsoleCommand(*line);
                });
            // The event counts as taken even if no prompt could be opened, so this double click is
            // not passed on as a gesture on the controls below.
            return true;
        }
    }
    const std::vector<ControllerReference> controllers = GetControllers(p);
    if (controllers.empty() || plugin == nullptr) return false;
    return plugin->RequestControlGesture(type, modifiers, controllers);
}

}  // namespace UI
