// Test support: a font host with no canvas behind it. Fallback fonts, the text transform, the width cache and
// the pre-render window are whatever the test sets.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "ui/native/text/font.h"
#include "ui/native/text/font_host.h"
#include "ui/native/text/freetype_library.h"
#include "ui/native/text/pre_rendered_text_cache.h"
#include "ui/native/text/string_width_cache.h"

namespace UI {

class TestFontHost : public FontHost {
public:
    Font* GetFallbackFont(int32_t scriptClass) override {
        return scriptClass >= 0 && scriptClass < kFallbackClassCount ? fallbacks[scriptClass] : nullptr;
    }
    FreeTypeFontFaceCache& GetFontFaceCache() override { return faces; }
    bool HasTextTransform() const override { return static_cast<bool>(transform); }
    String TransformText(const String& text) const override { return transform(text); }
    StringWidthCache* GetStringWidthCache() override { return widthCache.get(); }
    const Window* GetPreRenderWindow() const override { return preRenderWindow; }
    PreRenderedTextCache& GetPreRenderedTextCache() override { return preRendered; }

    std::array<Font*, kFallbackClassCount> fallbacks{};
    std::function<String(const String&)> transform;
    std::unique_ptr<StringWidthCache> widthCache;
    const Window* preRenderWindow = nullptr;
    PreRenderedTextCache preRendered;
    FreeTypeFontFaceCache faces;
};

}  // namespace UI
