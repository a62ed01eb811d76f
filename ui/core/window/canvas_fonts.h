#pragma once

// The canvas's fonts and what its text drawing shares: fonts by id, the fallback fonts of the three script
// classes, the FreeType face cache, the string width cache and the pre-rendered text of registered windows.
// The canvas serves them to fonts as their UI::FontHost. UI thread only.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// Fonts are only held here; their header (and the renderers behind it) stays with canvas.cpp.
#include "ui/native/text/font_host.h"
#include "ui/native/text/freetype_library.h"
#include "ui/native/text/pre_rendered_text_cache.h"
#include "ui/native/text/string_width_cache.h"

namespace UI {

class Window;

struct CanvasFonts {
    std::map<uint32_t, std::shared_ptr<Font>> byId;
    std::map<uint32_t, std::shared_ptr<Font>> fallbacks;
    std::array<bool, 3> fallbackLoaded{};
    /// Made on first use.
    std::unique_ptr<FreeTypeFontFaceCache> faceCache;
    /// Null unless the canvas was made with the cache enabled.
    std::unique_ptr<StringWidthCache> widthCache;
    std::vector<const Window*> textCacheWindows;
    PreRenderedTextCache preRenderedText;
};

}  // namespace UI
