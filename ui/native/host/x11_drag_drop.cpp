// The drop target of a host window fed from XDND, and the drag layer's data offered over it. A drag from
// elsewhere names MIME types; the types of ours among them become a data object whose values are promised
// until the drop, when they are fetched and decoded (desktop_types.h). Every call into the frame runs as
// GUI code of that window. UI thread only.

#include "ui/native/host/x11_drag_drop.h"

#include <algorithm>
#include <map>

#include "ui/native/dnd/data_object.h"
#include "ui/native/dnd/data_types.h"
#include "ui/native/dnd/desktop_types.h"
#include "ui/native/dnd/drop_target.h"
#include "ui/native/host/host_window_layer.h"
// Last: it brings Xlib, whose macros must not meet the window tree's headers.
#include "platform/windowing/x11/x11_xdnd.h"

namespace UI::Native {
namespace {

// The one action a drop target's effect stands for, among those the source allows: copy when it may.
uint32_t ActionFor(uint32_t effect, uint32_t allowed) {
    const uint32_t both = effect & allowed;
    if (both == 0) return 0;
    if (both & DragInfo::kCopy) return DragInfo::kCopy;
    return both & (~both + 1);  // the lowest bit
}

// The type name a data object's format stands for.
std::optional<String> TypeOfFormat(uint32_t format) {
    if (format == kTextFormat) return String("String");
    if (format == kFileListFormat) return String("FilePaths");
    const std::optional<String> registered = RegisteredFormatName(format);
    const String prefix(kDataTypeFormatPrefix);
    if (!registered || !registered->StartsWith(prefix)) return std::nullopt;
    return registered->Mid(prefix.Length());
}

class X11DragDrop final : public DragDropBridge, public Windowing::XdndReceiver {
public:
    explicit X11DragDrop(Windowing::X11WindowSystem& system) : xdnd(system) { xdnd.SetReceiver(this); }
    ~X11DragDrop() override { xdnd.SetReceiver(nullptr); }

    void Register(LayerHostWindow& window) override {
        windows[window.WindowId()] = &window;
        xdnd.SetAware(window.WindowId(), true);
    }

    void Unregister(LayerHostWindow& window) override {
        for (auto it = windows.begin(); it != windows.end();) {
            if (it->second != &window) {
                ++it;
                continue;
            }
            xdnd.SetAware(it->first, false);
            if (current.window == it->first) current = {};
            it = windows.erase(it);
        }
    }

    bool StartDrag(LayerHostWindow& window, std::shared_ptr<DataObject> data, std::function<void()> ended) override {
        Windowing::XdndDrag drag;
        std::shared_ptr<FormatEnumerator> formats;
        std::vector<FormatEntry> entries;
        if (data->EnumFormats(kDirectionGet, &formats) == kOk) (void)formats->Next(UINT32_MAX, entries, nullptr);
        for (const FormatEntry& entry : entries) {
            const std::optional<String> type = TypeOfFormat(entry.format);
            const std::optional<Block> block = type ? ReadBlock(*data, entry.format) : std::nullopt;
            const std::optional<std::vector<uint8_t>> wire = block ? WireFromBlock(*type, *block) : std::nullopt;
            if (!wire) continue;
            for (const std::string& mime : MimeTypesForType(*type)) drag.offers.emplace_back(mime, *wire);
        }
        return xdnd.StartDrag(window.WindowId(), std::move(drag),
                              [source = &window, alive = window.GetTracker(), ended = std::move(ended)](Windowing::XdndOutcome) {
                                  if (!alive.expired() && ended) source->Core().RunAsGui(ended);
                              });
    }

    // ---- XdndReceiver -----------------------------------------------------------------------------------

    void DragEntered(Windowing::WindowId window, const std::vector<std::string>& types) override {
        current = {window, std::make_shared<DataObject>(), false, types};
        for (const std::string& mime : types) {
            const std::optional<String> type = TypeForMime(mime);
            // Promised: there, but without a value until the drop fetches it.
            if (type) (void)current.data->SetData(EntryForFormat(FormatForType(*type)), Medium{}, true);
        }
    }

    uint32_t DragMoved(Windowing::WindowId window, Windowing::Point screen, uint32_t actions) override {
        LayerHostWindow* host = Find(window);
        if (host == nullptr || window != current.window) return 0;
        uint32_t effect = 0;
        host->Core().RunAsGui([&] {
            HostWindowDropTarget* target = host->GetDropTarget();
            if (target == nullptr) return;
            effect = actions;
            if (!current.entered) {
                current.entered = true;
                (void)target->DragEnter(current.data, 0, {screen.x, screen.y}, &effect);
            } else {
                (void)target->DragOver(0, {screen.x, screen.y}, &effect);
            }
        });
        return ActionFor(effect, actions);
    }

    void DragLeft(Windowing::WindowId window) override {
        LayerHostWindow* host = Find(window);
        const bool entered = current.entered && current.window == window;
        if (current.window == window) current = {};
        if (host == nullptr || !entered) return;
        host->Core().RunAsGui([host] {
            if (HostWindowDropTarget* target = host->GetDropTarget()) (void)target->DragLeave();
        });
    }

    std::vector<std::string> TypesToFetch(Windowing::WindowId window) override {
        LayerHostWindow* host = Find(window);
        std::vector<std::string> wanted;
        const HostWindowDropTarget* target = host != nullptr ? host->GetDropTarget() : nullptr;
        if (target == nullptr || target->GetDrag() == nullptr || window != current.window) return wanted;
        for (const String& type : target->GetDrag()->GetTypes()) {
            // One name per type: the first the source offers in our order of preference.
            for (const std::string& mime : MimeTypesForType(type))
                if (std::find(current.mimes.begin(), current.mimes.end(), mime) != current.mimes.end()) {
                    wanted.push_back(mime);
                    break;
                }
        }
        return wanted;
    }

    uint32_t Dropped(Windowing::WindowId window, Windowing::Point screen, uint32_t actions,
                     const std::map<std::string, std::vector<uint8_t>>& data) override {
        LayerHostWindow* host = Find(window);
        if (host == nullptr || window != current.window) return 0;
        const Drag dropped = std::exchange(current, {});
        for (const auto& [mime, bytes] : data) {
            const std::optional<String> type = TypeForMime(mime);
            // Bytes that hold no value (a uri-list of no local file) leave the type promised and unreadable.
            if (const std::optional<Block> block = type ? BlockFromWire(*type, bytes) : std::nullopt)
                dropped.data->Put(FormatForType(*type), *block);
        }
        uint32_t effect = 0;
        host->Core().RunAsGui([&] {
            HostWindowDropTarget* target = host->GetDropTarget();
            if (target == nullptr) return;
            effect = actions;
            (void)target->Drop(dropped.data, 0, {screen.x, screen.y}, &effect);
        });
        return ActionFor(effect, actions);
    }

private:
    struct Drag {
        Windowing::WindowId window = 0;
        std::shared_ptr<DataObject> data;
        bool entered = false;
        std::vector<std::string> mimes;
    };

    [[nodiscard]] LayerHostWindow* Find(Windowing::WindowId window) const {
        const auto found = windows.find(window);
        return found != windows.end() ? found->second : nullptr;
    }

    Windowing::X11Xdnd xdnd;
    std::map<Windowing::WindowId, LayerHostWindow*> windows;
    Drag current;
};

}  // namespace

std::unique_ptr<DragDropBridge> MakeX11DragDrop(Windowing::X11WindowSystem& system) {
    return std::make_unique<X11DragDrop>(system);
}

}  // namespace UI::Native
