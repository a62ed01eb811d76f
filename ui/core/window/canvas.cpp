#include "ui/core/window/canvas.h"

#include <algorithm>

namespace UI {

WidgetFactories& Canvas::StaticWidgetFactories() {
    static WidgetFactories table;
    return table;
}

Canvas::Canvas(String name) : name(std::move(name)), widgetFactories(StaticWidgetFactories()) {}

Canvas::~Canvas() = default;

void Canvas::SetKeyValueChild(const String& key, std::any value) { keyValueChildren.try_emplace(key, std::move(value)); }

std::any Canvas::ValueForKey(const String& key) {
    const auto found = keyValueChildren.find(key);
    return found == keyValueChildren.end() ? std::any() : found->second;
}

std::set<String> Canvas::GetKeyMap() {
    std::set<String> keys;
    for (const auto& [key, value] : keyValueChildren) keys.insert(key);
    return keys;
}

void Canvas::RemoveFrame(Frame* frame) { std::erase(frames, frame); }

void Canvas::PopDrawingWindow(Window* window) {
    if (!drawingWindows.empty() && drawingWindows.back() == window) drawingWindows.pop_back();
}

}  // namespace UI
