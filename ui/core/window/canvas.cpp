/*
 * Builds, serves and takes down the state that the frames of one editor share. The constructor
 * works in dependency order: settings and the resource override first, then the serializer, then
 * the stylesheet that is read through both. Afterwards frames and fonts call in for lookups, where
 * an unknown font id falls back to entry 0 and script-class fonts are built on first request.
 * Calls that run foreign code, such as telling watchers or restyling windows, work on snapshots
 * and recheck each entry, because that code may change the lists. The destructor releases parts by
 * hand, since several of them point back into the canvas.
 */
#include "ui/core/window/canvas.h"

#include <algorithm>

#include "properties/classic_value_types.h"
#include "ui/core/native/platform_support.h"
#include "ui/core/window/frame.h"
#include "ui/core/window/tool_tip.h"
#include "ui/core/window/window.h"
#include "ui/native/draw/debug_trace.h"
#include "ui/native/text/font.h"

namespace UI {

namespace {
// Indexed by script class, so the order matters: class 1 gets "New Gulim". The length matches the
// range check in LoadFallbackFont and the fallbackLoaded array.
constexpr const char* kFallbackFaces[3] = {"Arial Unicode MS", "New Gulim", "Microsoft JhengHei"};
}

void SetResourceOverridePath(Util::EmbeddedResources& resources, const String& path) {
    resources.SetOverrideFolder(FilePath(path));
}

bool HasResourceOverride(const Util::EmbeddedResources& resources) {
    // The resources count a blank folder as an override; a blank folder would read relative to whatever the
    // host's working directory is.
    return resources.IsOverrideEnabled() && !resources.GetOverrideFolder().Trim().IsEmpty();
}

// Handed out by reference so that slots can be filled before a canvas exists. The constructor
// copies the table, so a slot changed later reaches only canvases made after the change.
WidgetFactories& Canvas::StaticWidgetFactories() {
    static WidgetFactories table;
    return table;
}

Canvas::Canvas(String name, int32_t version, String resourceRootFolder, String layoutFolder, bool accessibilityEnabled,
               StringWidthCacheOptions widthCacheOptions, Util::EmbeddedResources* resources)
    : accessibilityEnabled(accessibilityEnabled),
      settings{.name = std::move(name),
               .version = version,
               .resourceRootFolder = std::move(resourceRootFolder),
               .layoutFolder = std::move(layoutFolder),
               .resources = resources != nullptr ? resources : &Util::EmbeddedResources::Instance(),
               .registry = nullptr,
               .overridePath = nullptr},
      serializer(std::make_unique<Util::PropertySerializer>()) {
    {
        // A short-lived reader of its own, because settings.registry is still null at this point.
        const Util::ConfigFile probe(kSettingsPath);
        const bool forceSystemRenderer = probe.GetBool("ForceSystemFontRenderer", false);
        // When the cache is not requested, or the setting forces the system renderer,
        // fonts.widthCache stays null and GetStringWidthCache returns null.
        if (widthCacheOptions.enabled && !forceSystemRenderer) {
            fonts.widthCache = widthCacheOptions.folder
                                   ? std::make_unique<StringWidthCache>(FilePath(*widthCacheOptions.folder), true)
                                   : std::make_unique<StringWidthCache>(FilePath(), false);
            fonts.widthCache->Load();
        }
    }
    settings.registry = std::make_shared<Util::ConfigFile>(kSettingsPath);
    settings.overridePath = std::make_unique<Controller::StringParamConfigFile>(
        settings.registry.get(), String("ResourceOverridePath.") + settings.name,
        Controller::ConfigWriteMode::AtChange, String(""));
    settings.overridePath->GetChangedSignal().Connect(
        *this, [this](const String& path) { SetResourceOverridePath(*settings.resources, path); });
    // Applies the stored path once by hand; the handler above deals with later changes. This has
    // to come before CreateStyleSheet, which looks for the stylesheet through these resources.
    SetResourceOverridePath(*settings.resources, settings.overridePath->GetValue());
    RegisterPropertyTypes(*serializer);
    serializer->SetContext<Controller::KeyValueCoding*>(this);
    serializer->SetContext<std::function<std::span<const uint8_t>(const std::string&)>>(
        [this](const std::string& resourceName) -> std::span<const uint8_t> {
            // An empty span stands for both an empty name and a resource without data. Otherwise
            // the span points straight at the resource's bytes and owns nothing.
            if (resourceName.empty()) return {};
            const auto resource = settings.resources->GetResource(String(resourceName));
            return resource.data != nullptr ? std::span<const uint8_t>(resource.data, resource.size)
                                            : std::span<const uint8_t>();
        });
    CreateStyleSheet();
    widgetFactories = StaticWidgetFactories();
}

Canvas::~Canvas() {
    // The palette editor's window holds a frame of this canvas.
    design.paletteEditorOpener = nullptr;
    design.designAidMaker = nullptr;
    // No tick may reach the frames and windows while they go.
    tick.timer.reset();
    // The tip's frame is one of this canvas's: it goes while the canvas is whole.
    toolTip.window = nullptr;
    // The window pointer is cleared first because the tip is the root window of this host's frame.
    // A HideToolTip call arriving during the teardown then sets the cancel flag and returns
    // without touching the host.
    toolTip.host.reset();
    // Fonts refer to the canvas as their host; they go before anything they might read.
    fonts.fallbacks.clear();
    // Left to the implicit destruction, both font maps would outlive the width cache and the face
    // cache, because members are destroyed in reverse order of declaration.
    fonts.byId.clear();
}

void Canvas::HideToolTip() {
    // Cancelled even without a tip: a tool-tip request handler hides the tip before it is shown.
    toolTip.cancel = true;
    if (toolTip.window == nullptr || !toolTip.host) return;
    // The time is noted only when a visible tip is really hidden, so repeated calls do not move
    // hiddenAt forward.
    if (toolTip.host->IsShown()) {
        toolTip.host->Hide();
        toolTip.hiddenAt = Native::Platform().GetTickCount();
    }
    // The next rest starts the delay afresh, wherever the pointer stands.
    toolTip.target = nullptr;
    toolTip.hoverStart.reset();
    toolTip.lastPointerPosition.reset();
}

bool Canvas::CreateToolTip() {
    if (toolTip.host) return true;
    if (!widgetFactories.toolTip) return false;
    // Kept in a local until everything has worked. An early return destroys the half-built host
    // and leaves toolTip untouched, so a later call can start again.
    std::unique_ptr<Native::HostWindow> host =
        Native::Platform().CreateHostWindow(this, String("ToolTip Host Window"), nullptr, nullptr);
    if (!host || host->GetFrame() == nullptr) return false;
    Frame& frame = *host->GetFrame();
    // Never designed, and it never feeds the tip itself.
    frame.toolFrame = true;
    frame.GetDesign().suppressed = true;
    frame.GetDesign().UpdateActiveState();
    frame.paintEnabled = true;
    ToolTip* tip = widgetFactories.toolTip(&frame, nullptr);
    if (tip == nullptr) return false;
    frame.SetRootWindow(tip);
    // A popup: on X11 an override-redirect window that never takes the focus; shown by the tick.
    host->Open(nullptr, nullptr, String("ToolTip"), Rect{0, 0, 0, 0}, false, Native::HostWindowOptions{.popup = true},
               false);
    Native::Platform().PreparePopupWindow(*host);
    // Window and host are stored together, at the very end; the check at the top can therefore
    // take a present host as proof that the tip exists too.
    toolTip.window = tip;
    toolTip.host = std::move(host);
    return true;
}

// ---- key-value children -----------------------------------------------------------------------------------

void Canvas::SetKeyValueChild(const String& key, std::any value) { keyValueChildren.try_emplace(key, std::move(value)); }

// An unknown key gives an empty std::any, so callers test has_value() before casting.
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

void Canvas::AddFrameWatcher(FrameWatcher* watcher) {
    if (watcher != nullptr && std::ranges::find(frameWatchers, watcher) == frameWatchers.end())
        frameWatchers.push_back(watcher);
}

void Canvas::RemoveFrameWatcher(FrameWatcher* watcher) { std::erase(frameWatchers, watcher); }

namespace {

// A copy: a watcher may remove itself or another one while it is told.
template <typename Tell>
void TellWatchers(const std::vector<FrameWatcher*>& watchers, Tell tell) {
    // The copy keeps the loop valid while callbacks edit the list, and the search in the live list
    // compares pointers only, so a removed watcher is never dereferenced. With A, B and C
    // registered, if A removes B and adds D, then C is told next; B is skipped and D waits for the
    // next notification.
    const std::vector<FrameWatcher*> copy = watchers;
    for (FrameWatcher* watcher : copy)
        if (std::ranges::find(watchers, watcher) != watchers.end()) tell(*watcher);
}

}  // namespace

void Canvas::NotifyPointerEnteredFrame(Frame& frame) {
    TellWatchers(frameWatchers, [&frame](FrameWatcher& w) { w.PointerEnteredFrame(frame); });
}

void Canvas::NotifyFrameDestroyed(Frame& frame) {
    TellWatchers(frameWatchers, [&frame](FrameWatcher& w) { w.FrameDestroyed(frame); });
}

// AddFrameWatcher ignores duplicates, so two scopes for the same watcher share one entry and the
// first to end removes it. Use one scope per watcher and canvas at a time.
ScopedFrameWatch::ScopedFrameWatch(Canvas* canvas, FrameWatcher* watcher) : canvas(canvas), watcher(watcher) {
    if (canvas != nullptr) canvas->AddFrameWatcher(watcher);
}

ScopedFrameWatch::~ScopedFrameWatch() {
    if (canvas != nullptr) canvas->RemoveFrameWatcher(watcher);
}

// Pops must mirror the pushes. With A and then B on the stack, popping A changes nothing; B has to
// go first.
void Canvas::PopDrawingWindow(Window* window) {
    if (!drawingWindows.empty() && drawingWindows.back() == window) drawingWindows.pop_back();
}

// ---- fonts ------------------------------------------------------------------------------------------------

namespace {
// A missing id and an unregistered id are treated alike. With fonts 0 and 2 registered, id 2 gives
// font 2, while id 7 or no id gives font 0. The map is not const because the indexing below may
// insert. The result is a borrowed pointer: the map's entry holds the font, so replacing that
// entry can end its life.
Font* Lookup(std::map<uint32_t, std::shared_ptr<Font>>& map, const std::optional<uint32_t>& id) {
    if (map.empty()) return nullptr;
    const uint32_t key = id && map.contains(*id) ? *id : 0;
    return map[key].get();  // an empty entry under 0 when not even 0 is registered
}
}  // namespace

Font* Canvas::GetFont(const std::optional<uint32_t>& id) { return Lookup(fonts.byId, id); }

void Canvas::SetFont(uint32_t id, std::shared_ptr<Font> font) { fonts.byId[id] = std::move(font); }

Font* Canvas::GetFallbackFont(const std::optional<uint32_t>& fallbackClass) {
    // Classes above 2 load nothing and then fall back to entry 0 in the lookup: class 5 gives the
    // class 0 font if that one is present, else null.
    LoadFallbackFont(fallbackClass.value_or(0));
    return Lookup(fonts.fallbacks, fallbackClass);
}

void Canvas::SetFallbackFont(uint32_t fallbackClass, std::shared_ptr<Font> font) {
    fonts.fallbacks[fallbackClass] = std::move(font);
}

void Canvas::LoadFallbackFont(uint32_t fallbackClass) {
    // The range check also guards the three-element flag array. The flag decides, not the presence
    // of a map entry, because Lookup may already have left an empty entry under 0.
    if (fallbackClass > 2 || fonts.fallbackLoaded[fallbackClass]) return;
    FontDescription description(kFallbackFaces[fallbackClass], 12.0f);
    description.fallbackFaceName = "Arial";
    fonts.fallbacks[fallbackClass] = std::make_shared<Font>(*this, description);
    fonts.fallbackLoaded[fallbackClass] = true;
}

void Canvas::EnsureDefaultFonts() {
    // A single font registered under any id suppresses the defaults. Whoever registers only id 5
    // gets null from GetFont(0), so a custom set should include 0, the id that lookups fall back
    // to.
    if (!fonts.byId.empty()) return;
    FontDescription description("Arial", 11.0f);
    auto font = std::make_shared<Font>(*this, description);
    // The three ids share one Font object, not three equal ones.
    for (uint32_t id : {0u, 1u, 2u}) fonts.byId[id] = font;
}

Font* Canvas::GetFallbackFont(int32_t scriptClass) {
    // Checked before the cast, which would turn -1 into 4294967295. Unlike the overload taking an
    // optional, this one answers null for an out-of-range class instead of falling back to class
    // 0.
    if (scriptClass < 0 || scriptClass > 2) return nullptr;
    // The explicit optional selects the other overload. A plain uint32_t would convert to int32_t
    // in preference and call this function again without end.
    return GetFallbackFont(std::optional<uint32_t>(static_cast<uint32_t>(scriptClass)));
}

FreeTypeFontFaceCache& Canvas::GetFontFaceCache() {
    if (!fonts.faceCache) fonts.faceCache = std::make_unique<FreeTypeFontFaceCache>();
    return *fonts.faceCache;
}

const Window* Canvas::GetPreRenderWindow() const {
    const Window* drawing = GetDrawingWindow();
    if (drawing == nullptr) return nullptr;
    // Registration order decides: when registered windows are nested, the one added first wins,
    // not the innermost.
    for (const Window* registered : fonts.textCacheWindows)
        if (drawing->IsWithin(registered)) return registered;
    return nullptr;
}

void Canvas::AddWindowTextCache(const Window* window) {
    // The window list and the pre-rendered cache are kept in step, so a repeated registration must
    // reach neither of them.
    if (std::ranges::find(fonts.textCacheWindows, window) != fonts.textCacheWindows.end()) return;
    fonts.textCacheWindows.push_back(window);
    fonts.preRenderedText.AddWindow(window);
}

void Canvas::RemoveWindowTextCache(const Window* window) {
    std::erase(fonts.textCacheWindows, window);
    fonts.preRenderedText.RemoveWindow(window);
}

// ---- palette ----------------------------------------------------------------------------------------------

void Canvas::SetPaletteColor(const String& entry, std::optional<Colour> colour) {
    // No value means removal of the entry, so the name also disappears from
    // GetPaletteColorEntries.
    if (colour) palette->colours[entry] = *colour;
    else palette->colours.erase(entry);
}

std::optional<uint8_t> Canvas::GetPaletteAlpha(const String& entry) const {
    const auto found = palette->alphas.find(entry);
    // An empty result means that no alpha is set, which differs from a stored alpha of 0.
    return found == palette->alphas.end() ? std::nullopt : std::optional<uint8_t>(found->second);
}

void Canvas::SetPaletteAlpha(const String& entry, uint8_t alpha) { palette->alphas[entry] = alpha; }

void Canvas::SetPaletteBool(const String& entry, std::optional<bool> value) {
    if (value) palette->bools[entry] = *value;
    else palette->bools.erase(entry);
}

namespace {
template <class Map>
void AppendNames(const Map& map, std::vector<String>& names) {
    // Appends without clearing, so one vector can collect names from several maps; a name present
    // in two of them then appears twice.
    for (const auto& [entry, value] : map) names.push_back(entry);
}
}  // namespace

void Canvas::GetPaletteColorEntries(std::vector<String>& names) const { AppendNames(palette->colours, names); }
void Canvas::GetPaletteAlphaEntries(std::vector<String>& names) const { AppendNames(palette->alphas, names); }
void Canvas::GetPaletteBoolEntries(std::vector<String>& names) const { AppendNames(palette->bools, names); }
void Canvas::GetPaletteIntEntries(std::vector<String>& names) const { AppendNames(palette->integers, names); }

// ---- stylesheet -------------------------------------------------------------------------------------------

void Canvas::ReadStyleSheet() {
    // Reset before the early returns, so a missing file does not keep the error of an earlier
    // read.
    styleSheetError = String();
    if (!settings.resources->IsLoaded() && !HasResourceOverride(*settings.resources)) return;
    const Util::EmbeddedResources::Resource file = settings.resources->GetResource(kStyleSheetName);
    if (file.data == nullptr || file.size == 0) return;
    // Built from pointer and size, so the resource data needs no terminating zero.
    const std::string json(reinterpret_cast<const char*>(file.data), file.size);
    if (!styleSheet->AddPropertiesFromJSONString(json, serializer.get())) {
        // Half a stylesheet would style some windows and not others: a malformed file counts as none.
        styleSheet->Clear();
        styleSheetError = String("UI/StyleSheet.json could not be read; the stylesheet stays empty");
        DebugTrace(styleSheetError);
    }
}

void Canvas::CreateStyleSheet() {
    // Makes a new object, so holders of the earlier pointer keep the old sheet. ReloadStyleSheet
    // refills the existing object instead, and its holders see the new values.
    styleSheet = std::make_shared<Util::StyleSheet>();
    ReadStyleSheet();
}

void Canvas::ReloadStyleSheet() {
    // Cleared first, so properties dropped from the file do not linger. If the read then finds
    // nothing, the windows are still updated, against an empty sheet.
    styleSheet->Clear();
    ReadStyleSheet();
    const auto restyle = [](Window* w) {
        for (auto& [propertyName, entry] : w->GetProperties()) w->UpdatePropertyEntryFromStyleSheet(propertyName, entry);
    };
    // Change handlers run for every property: any of them may open or close windows and frames.
    const Walk<Frame> frameWalk(frames);
    for (std::size_t f = 0; f < frameWalk.Size(); ++f) {
        Frame* frame = frameWalk.At(f);
        // The walk gives null for an entry that went away in the meantime, so each one is fetched
        // by index and tested just before use.
        if (frame == nullptr) continue;
        const WindowWalk windowWalk(*frame);
        for (std::size_t i = 0; i < windowWalk.Size(); ++i) {
            Window* top = windowWalk.At(i);
            if (top == nullptr) continue;
            restyle(top);
            // Restyling the top window ran its change handlers, which may have destroyed it. It is
            // fetched again before its children are visited.
            if ((top = windowWalk.At(i)) == nullptr) continue;
            top->TraverseChildren([&](Window* w) {
                restyle(w);
                return Window::TraversalControl::Continue;
            });
        }
    }
}

}  // namespace UI
