#pragma once

// The root object of one editor: every frame reaches it for what exists once per editor: the property
// serializer and the stylesheet, the standard widget factories, the command manager, the key-value children
// ("dsp", "meter"), fonts by id and the fallback fonts, the palette, the GUI settings, the resource override
// folder, the frames with the main and key frame, and the stack of windows being drawn. Fonts read the
// canvas through UI::FontHost. Each job keeps its state in a part of its own beside this header: the
// settings, the fonts, the tick and window timers, the tool-tip and the design links. UI thread only.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "controller/config_file.h"
#include "controller/config_file_params.h"
#include "controller/key_value_coding.h"
#include "properties/property_serializer.h"
#include "properties/style_sheet.h"
#include "ui/core/helpers/canvas_ui_code_token.h"
#include "ui/core/helpers/command_manager.h"
#include "ui/core/native/host_window.h"
#include "ui/core/window/canvas_design_links.h"
#include "ui/core/window/canvas_fonts.h"
#include "ui/core/window/canvas_settings.h"
#include "ui/core/window/canvas_tick.h"
#include "ui/core/window/canvas_tool_tip.h"
#include "ui/core/window/design_interface.h"
#include "ui/core/window/frame_watcher.h"
#include "ui/core/window/window_factory.h"
#include "vnbase/util/embedded_resources.h"
#include "vnbase/util/string.h"
#include "vnbase/util/trackable.h"

namespace Controller {
class EnumParam;
class FloatParam;
}  // namespace Controller

namespace UI {

class DesignAidLink;
class Frame;
class FocusIndicatorBase;
class Window;
class ToolTip;
class PushButton;
class ScrollBar;
class ComboBox;
class ComboBoxPopup;
class CheckBox;
class Splitter;
class SliderGroupBase;
namespace Native {
class HostWindow;
class Timer;
}

/// The eleven standard factories; every canvas copies the one static table. An empty slot makes nothing.
struct WidgetFactories {
    std::function<FocusIndicatorBase*(Frame*, Window*)> focusIndicator;                          // 0
    std::function<ToolTip*(Frame*, Window*)> toolTip;                                            // 1
    std::function<PushButton*(Frame*, Window*, const String&, const String&, const String&)> pushButton;  // 2
    std::function<ScrollBar*(Frame*, Window*, const String&, int32_t orientation)> scrollBar;    // 3
    std::function<ComboBox*(Frame*, Window*, const String&, const String&, Controller::EnumParam*)> comboBox;  // 4
    std::function<ComboBoxPopup*(Native::HostWindow*, ComboBox*)> comboBoxPopup;                // 5
    std::function<CheckBox*(Frame*, Window*, const String&, const String&)> checkBox;            // 6
    std::function<void()> unused7;                                                               // 7
    std::function<Splitter*(Frame*, Window*, const String&, int32_t orientation, bool)> splitter;  // 8
    std::function<void()> unused9;                                                               // 9
    std::function<SliderGroupBase*(Frame*, Window*, const String&, const String&, int32_t orientation,
                                   Controller::FloatParam*)> sliderGroup;                        // 10
};

struct StringWidthCacheOptions {
    bool enabled = false;
    std::optional<String> folder;
};

/// Sets the override folder of the resources to the path with a trailing separator; an empty path means no
/// override (the resources then find nothing on disk).
void SetResourceOverridePath(Util::EmbeddedResources& resources, const String& path);
/// True only for a real, non-empty override folder.
[[nodiscard]] bool HasResourceOverride(const Util::EmbeddedResources& resources);

class Canvas : public Controller::KeyValueCoding,
               public Trackable,
               public std::enable_shared_from_this<Canvas>,
               public FontHost {
public:
    static constexpr const char* kSettingsPath = "SOFTWARE/Velnora";
    static constexpr const char* kStyleSheetName = "UI/StyleSheet.json";

    /// `resources` null: the process's embedded resources.
    explicit Canvas(String name, int32_t version = 1, String resourceRootFolder = String(),
                    String layoutFolder = String("UI/Layout"), bool accessibilityEnabled = false,
                    StringWidthCacheOptions widthCacheOptions = {}, Util::EmbeddedResources* resources = nullptr);
    ~Canvas() override;
    // The tool-tip host is destroyed through its base.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    /// The table every new canvas copies.
    [[nodiscard]] static WidgetFactories& StaticWidgetFactories();

    // ---- key-value children -----------------------------------------------------------------------------
    /// A key already present keeps its first value.
    void SetKeyValueChild(const String& key, std::any value);
    std::any ValueForKey(const String& key) override;
    std::set<String> GetKeyMap() override;

    // ---- frames (maintained by UI::Frame) -----------------------------------------------------------------
    void AddFrame(Frame* frame) { frames.push_back(frame); }
    void RemoveFrame(Frame* frame);
    /// Not owned: a watcher removes itself before it goes. Added twice, it is told once.
    void AddFrameWatcher(FrameWatcher* watcher);
    void RemoveFrameWatcher(FrameWatcher* watcher);
    /// Tell the watchers in the order they were added; one removed meanwhile is skipped.
    void NotifyPointerEnteredFrame(Frame& frame);
    void NotifyFrameDestroyed(Frame& frame);
    [[nodiscard]] const std::vector<Frame*>& GetFrames() const noexcept { return frames; }

    // ---- the stack of windows being drawn -----------------------------------------------------------------
    void PushDrawingWindow(Window* window) { drawingWindows.push_back(window); }
    /// Pops only when `window` is the top entry.
    void PopDrawingWindow(Window* window);
    [[nodiscard]] Window* GetDrawingWindow() const { return drawingWindows.empty() ? nullptr : drawingWindows.back(); }
    /// Pushes a window for its drawing and pops it at the end of the scope, also when the drawing throws.
    /// A null canvas does nothing.
    class DrawingWindowScope {
    public:
        DrawingWindowScope(Canvas* canvas, Window* window) : canvas(canvas), window(window) {
            if (canvas != nullptr) canvas->PushDrawingWindow(window);
        }
        ~DrawingWindowScope() {
            if (canvas != nullptr) canvas->PopDrawingWindow(window);
        }
        // A copy would pop the window twice.
        DrawingWindowScope(const DrawingWindowScope&) = delete;
        DrawingWindowScope& operator=(const DrawingWindowScope&) = delete;

    private:
        Canvas* canvas;
        Window* window;
    };

    // ---- fonts ------------------------------------------------------------------------------------------
    /// The font under the id, else font 0; null while no font is registered.
    [[nodiscard]] Font* GetFont(const std::optional<uint32_t>& id);
    void SetFont(uint32_t id, std::shared_ptr<Font> font);
    [[nodiscard]] bool HasFonts() const noexcept { return !fonts.byId.empty(); }
    /// Loads the class first (classes 0 to 2).
    [[nodiscard]] Font* GetFallbackFont(const std::optional<uint32_t>& fallbackClass);
    void SetFallbackFont(uint32_t fallbackClass, std::shared_ptr<Font> font);
    /// Builds the fallback font of class 0, 1 or 2 once; other classes do nothing.
    void LoadFallbackFont(uint32_t fallbackClass);
    /// Makes the fonts 0, 1 and 2 ("Arial" 11) when none is registered; the first frame calls it.
    void EnsureDefaultFonts();

    // ---- font host --------------------------------------------------------------------------------------
    Font* GetFallbackFont(int32_t scriptClass) override;
    FreeTypeFontFaceCache& GetFontFaceCache() override;
    bool HasTextTransform() const override { return static_cast<bool>(textTransform); }
    String TransformText(const String& text) const override { return textTransform ? textTransform(text) : text; }
    StringWidthCache* GetStringWidthCache() override { return fonts.widthCache.get(); }
    const Window* GetPreRenderWindow() const override;
    PreRenderedTextCache& GetPreRenderedTextCache() override { return fonts.preRenderedText; }
    /// Registers a window whose text is pre-rendered; RemoveWindowTextCache drops it.
    void AddWindowTextCache(const Window* window);
    void RemoveWindowTextCache(const Window* window);

    // ---- palette ----------------------------------------------------------------------------------------
    void SetPaletteColor(const String& name, std::optional<Colour> colour);
    [[nodiscard]] std::optional<uint8_t> GetPaletteAlpha(const String& name) const;
    void SetPaletteAlpha(const String& name, uint8_t alpha);
    void SetPaletteBool(const String& name, std::optional<bool> value);
    void GetPaletteColorEntries(std::vector<String>& names) const;
    void GetPaletteAlphaEntries(std::vector<String>& names) const;
    void GetPaletteBoolEntries(std::vector<String>& names) const;
    void GetPaletteIntEntries(std::vector<String>& names) const;
    /// Forwards to Palette::SetEntry.
    void SetPaletteInt(const String& name, std::optional<int32_t> value);

    // Saved palettes (palette.cpp): values "Color.", "Alpha.", "Bool." and "Int." plus the entry name under
    // keyPath, and the enable value enableName; the editor's are "Palette/CustomPaletteEnable" and "Palette".
    /// Merges the saved entries into the palette (nothing is removed). False, and nothing read, while the
    /// enable value is missing or 0; else true when any value carried one of the four prefixes. Values of
    /// another registry type, and colour texts that do not parse, are skipped.
    bool LoadPalette(Util::ConfigFile& settings, const String& enableName, const String& keyPath);
    /// Sets the enable value and writes every entry; values of names no longer in the palette stay.
    void SavePalette(Util::ConfigFile& settings, const String& enableName, const String& keyPath) const;
    /// Clears the enable value and deletes every prefixed value under keyPath; other values stay.
    static void ClearSavedPalette(Util::ConfigFile& settings, const String& enableName, const String& keyPath);

    // ---- stylesheet -------------------------------------------------------------------------------------
    /// A new stylesheet from "UI/StyleSheet.json"; a missing or malformed file leaves it empty.
    void CreateStyleSheet();
    void ReloadStyleSheet();
    [[nodiscard]] const std::shared_ptr<Util::StyleSheet>& GetStyleSheet() const noexcept { return styleSheet; }
    [[nodiscard]] Util::PropertySerializer& GetSerializer() noexcept { return *serializer; }

    // ---- the rest ---------------------------------------------------------------------------------------
    [[nodiscard]] Command::CommandManager& GetCommandManager() noexcept { return commandManager; }
    [[nodiscard]] WidgetFactories& GetWidgetFactories() noexcept { return widgetFactories; }
    [[nodiscard]] Palette& GetPalette() noexcept { return *palette; }
    [[nodiscard]] const String& GetName() const noexcept { return settings.name; }
    [[nodiscard]] int32_t GetVersion() const noexcept { return settings.version; }
    [[nodiscard]] const String& GetLayoutFolder() const noexcept { return settings.layoutFolder; }
    [[nodiscard]] Util::ConfigFile& GetSettings() noexcept { return *settings.registry; }
    [[nodiscard]] Controller::StringParamConfigFile& GetResourceOverridePath() noexcept {
        return *settings.overridePath;
    }
    [[nodiscard]] Util::EmbeddedResources& GetResources() noexcept { return *settings.resources; }
    /// Why the last stylesheet read failed; empty after a success or a missing file.
    [[nodiscard]] const String& GetStyleSheetError() const noexcept { return styleSheetError; }
    /// The window types layout files create by name.
    [[nodiscard]] WindowFactory& GetWindowFactory() noexcept { return windowFactory; }

    // ---- tick, window timers, tool-tips and help (canvas_tick.cpp) --------------------------------------------
    /// A timer of `period` ms for the window (TimerFired with the id); ids start at 1, the lowest free first.
    /// A timer added while timers fire waits for the next tick.
    uint32_t AddTimer(Window* window, uint32_t period, bool oneShot);
    /// An unknown id changes nothing; safe inside any timer's callback.
    void RemoveTimer(uint32_t id);
    /// When tick timer wanted is set, starts the tick timer at the tick period (replacing the one before),
    /// through the platform's timers, under the owner token's lock; it ticks until the canvas goes. Without
    /// timers from the platform there is no tick.
    void StartTickTimer();
    /// What the tick timer runs: nothing while the tick hook runs, else the hook, then OnTick.
    void TickFromTimer();
    /// One tick: every frame's animator, live design and focus indicator, the due timers, the tool-tip and
    /// the dynamic help.
    void OnTick();
    void UpdateToolTip();
    /// Puts the tool-tip host the size of the tool-tip window 20 pixels below the pointer, inside the work
    /// area of the nearest monitor, and shows it in front without taking the focus.
    void PlaceToolTipHost();
    void UpdateDynamicHelp();
    /// The frame whose native window is under the pointer, or null.
    [[nodiscard]] Frame* FindFrameUnderCursor() const;
    /// The deepest window at the frame point with a tool-tip text, or one that blocks mouse clicks.
    [[nodiscard]] Window* FindToolTipWindow(Frame& frame, Window* window, const Point& point) const;
    [[nodiscard]] Window* FindHelpWindow(Window* window, const Point& point) const;
    [[nodiscard]] static bool IsCoveredAt(Frame& frame, Window* window, const Point& point);

    using TimerRecord = CanvasTick::TimerRecord;
    [[nodiscard]] const std::vector<TimerRecord>& GetTimers() const noexcept { return tick.timers; }
    CanvasTick tick;

    // ---- the tool-tip (the frames' mouse handling feeds it; the tick searches and shows) --------------
    /// Cancels a tip about to show; with a tool-tip window and host, hides a shown tip (noting when) and
    /// forgets the target, the hover start and the last pointer position.
    void HideToolTip();
    /// Makes the tool-tip window through slot 1 in a popup host window of its own, opened hidden; what the
    /// tick shows. True when both exist (also when they did already); false without slot 1 or windows.
    bool CreateToolTip();
    CanvasToolTip toolTip;

    // ---- the design tools' links --------------------------------------------------------------------------
    /// The console's "editpalette" and the design aid's command: nothing until an opener is installed.
    void ShowPaletteEditor() {
        if (design.paletteEditorOpener) design.paletteEditorOpener(*this);
    }
    /// The design aid, made on first use; showing it is the caller's. Null without a maker or an owner.
    std::shared_ptr<DesignAidLink> ShowDesignAid() {
        std::shared_ptr<DesignAidLink> aid = design.designAid.lock();
        if (aid == nullptr && design.designAidMaker) {
            aid = design.designAidMaker(*this);
            design.designAid = aid;
        }
        return aid;
    }
    /// The design aid made so far, or null (also while it is being destroyed); never makes one.
    [[nodiscard]] std::shared_ptr<DesignAidLink> GetDesignAid() const noexcept {
        return design.designAid.lock();
    }
    CanvasDesignLinks design;

    Frame* mainFrame = nullptr;
    Frame* keyFrame = nullptr;
    bool takeNativeFocus = true;
    bool accessibilityEnabled;
    std::function<String(const String&)> textTransform;
    std::shared_ptr<CanvasUICodeToken> ownerToken;

private:
    void ReadStyleSheet();

    CanvasSettings settings;
    std::unique_ptr<Util::PropertySerializer> serializer;
    WidgetFactories widgetFactories;
    Command::CommandManager commandManager;
    std::map<String, std::any> keyValueChildren;
    std::vector<Frame*> frames;
    std::vector<FrameWatcher*> frameWatchers;
    std::vector<Window*> drawingWindows;
    CanvasFonts fonts;
    std::unique_ptr<Palette> palette = std::make_unique<Palette>();
    std::shared_ptr<Util::StyleSheet> styleSheet;
    String styleSheetError;
    WindowFactory windowFactory;
};

}  // namespace UI
