// UI::FontHost: what a font reads of the canvas that owns it. The canvas implements it; fonts keep a plain
// pointer to their host, which outlives them. UI thread only.
#pragma once

#include <cstdint>

#include "vnbase/util/string.h"

namespace UI {

class Font;
class FreeTypeFontFaceCache;
class PreRenderedTextCache;
class StringWidthCache;
class Window;

class FontHost {
public:
    /// Script classes of the fallback fonts, tried in this order for a character the font's own face lacks.
    static constexpr int32_t kFallbackClassCount = 3;

    /// The fallback font of script class 0, 1 or 2, created on first use; null when there is none.
    [[nodiscard]] virtual Font* GetFallbackFont(int32_t scriptClass) = 0;

    /// The host's cache of opened faces, created on first use.
    [[nodiscard]] virtual FreeTypeFontFaceCache& GetFontFaceCache() = 0;

    /// Whether a text-transform function is set; fonts then draw and measure TransformText of every text and
    /// never use the width cache.
    [[nodiscard]] virtual bool HasTextTransform() const = 0;
    [[nodiscard]] virtual String TransformText(const String& text) const = 0;

    /// The string-width cache; null when the host has none or it is switched off.
    [[nodiscard]] virtual StringWidthCache* GetStringWidthCache() = 0;

    /// The window registered for pre-rendered text that is the window being drawn or one of its ancestors
    /// (the first such in registration order); null when no drawing is in progress or none is registered.
    [[nodiscard]] virtual const Window* GetPreRenderWindow() const = 0;
    /// The host's pre-rendered text cache. The host adds a window's entry when it registers the window and
    /// removes it when the window goes (RemoveWindow), so entries never outlive their window.
    [[nodiscard]] virtual PreRenderedTextCache& GetPreRenderedTextCache() = 0;

protected:
    // Fonts never own their host.
    ~FontHost() = default;
};

}  // namespace UI
