/*
 * Ties a font to one renderer at construction and converts between the logical pixels callers use
 * and the device pixels the renderer works in. Drawing and measuring both pass the text through
 * PrepareText, so a width belongs to the text that is drawn. The scale is state inside the
 * renderer, shared by both, so it is set again ahead of each use. GetStringWidth puts the host's
 * cache in front of MeasureText, and ElideText builds on GetStringWidth.
 */
#include "ui/native/text/font.h"

#include <cmath>

#include "controller/config_file.h"
#include "ui/native/draw/dib_bits.h"
#include "ui/native/text/font_host.h"
#include "ui/native/text/freetype_font.h"
#include "ui/native/text/string_width_cache.h"
#include "ui/native/text/system_font.h"
#include "ui/native/text/text_layout.h"

namespace UI {
namespace {

bool SystemRendererForced() {
    return Util::ConfigFile(String("SOFTWARE/Velnora")).GetBool(String("ForceSystemFontRenderer"), false);
}

// A scale that cannot be one (0, negative, NaN) draws and measures as 1.
float UsableScale(float scale) {
    // Infinity is caught as well. DrawText and MeasureText divide by the result, so zero must not
    // leave here.
    return std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
}

}  // namespace

// In the body, description means the caller's object; the member was copied from it beforehand.
// What MakeFreeTypeRenderer writes back therefore reaches the caller and not the member.
Font::Font(FontHost& host, FontDescription& description) : host(host), description(description) {
    if (!SystemRendererForced() && description.useSystemRenderer == 0) {
        Adopt(MakeFreeTypeRenderer(host, description));
    }
    // Still null if the system renderer was forced or requested, or if Adopt turned the FreeType
    // candidate down.
    if (!renderer) {
        auto system = std::make_unique<SystemFont>(host, this->description);
        // A refused size is replaced by the system renderer's 12 points; the description says so.
        this->description.size = system->GetDescription().size;
        const FontMetrics metrics = system->GetMetrics();
        ascent = static_cast<int32_t>(metrics.ascent);
        descent = static_cast<int32_t>(metrics.descent);
        lineHeight = static_cast<int32_t>(metrics.lineHeight);
        renderer = std::move(system);
    }
}

// There is no system fallback here. With a refused candidate the font has no renderer: its metrics
// stay 1, drawing yields an empty rectangle and non-empty text measures 10.
Font::Font(FontHost& host, const FontDescription& description, std::unique_ptr<FontRenderer> candidate)
    : host(host), description(description) {
    Adopt(std::move(candidate));
}

Font::~Font() = default;

void Font::Adopt(std::unique_ptr<FontRenderer> candidate) {
    if (!candidate || !candidate->IsValid()) return;
    // Metrics are read before the move, which leaves candidate empty.
    const FontMetrics metrics = candidate->GetMetrics();
    ascent = static_cast<int32_t>(metrics.ascent);
    descent = static_cast<int32_t>(metrics.descent);
    lineHeight = static_cast<int32_t>(metrics.lineHeight);
    renderer = std::move(candidate);
}

FreeTypeFont* Font::GetFreeTypeRenderer() const {
    return renderer ? renderer->GetFreeTypeFont() : nullptr;
}

String Font::PrepareText(const String& text) const {
    return host.HasTextTransform() ? host.TransformText(text) : text;
}

Rect Font::DrawText(const Point& point, const String& text, Colour colour, uint8_t alpha, const Rect& clip,
                    const PixelTarget& target, int hAlign, int vAlign, const Rect& alignBox) {
    const String prepared = PrepareText(text);
    if (!renderer || target.pixels == nullptr) return Rect{};
    const float scale = UsableScale(target.scale);
    renderer->SetScale(scale);
    const Rect drawn = renderer->DrawDevice(point.Scale(scale), prepared, colour, alpha, clip.Scale(scale), target,
                                            hAlign, vAlign, alignBox.Scale(scale));
    // At scale 2, a point (10, 20) is drawn at device (20, 40), and a result 100 device pixels
    // wide is returned as 50.
    return drawn.Scale(1.0f / scale);
}

Rect Font::DrawTextThroughHandle(const Point& point, const String& text, uint32_t colour, uint8_t alpha,
                                 const Rect& clip, const std::shared_ptr<Native::DIBSection>& target, int hAlign,
                                 int vAlign, const Rect& alignBox) {
    if (!target) return Rect{};
    const PixelTarget pixels{target->Bits(), target->GetSize(), target->Stride(), target->GetScale()};
    return DrawText(point, text, colour, alpha, clip, pixels, hAlign, vAlign, alignBox);
}

int32_t Font::MeasureText(const String& text, float scale) {
    const String prepared = PrepareText(text);
    if (!renderer) return prepared.IsEmpty() ? 0 : 10;
    if (renderer->IsSystemRenderer()) {
        // System text is measured at scale 1 whatever scale was asked for, so the result needs no
        // division.
        renderer->SetScale(1.0f);
        return prepared.IsEmpty() ? 0 : renderer->MeasureDevice(prepared);
    }
    const float usable = UsableScale(scale);
    renderer->SetScale(usable);
    const int32_t device = renderer->MeasureDevice(prepared);
    // Rounding up keeps the text from being wider than its reported width: 101 device pixels at
    // scale 1.5 are 67.3 logical, returned as 68.
    return static_cast<int32_t>(std::ceil(static_cast<float>(device) / usable));
}

int32_t Font::GetStringWidth(const String& text, float scale) {
    StringWidthCache* cache = host.GetStringWidthCache();
    if (cache == nullptr || host.HasTextTransform()) return MeasureText(text, scale);
    // A FreeType renderer's own description is the key; otherwise it is the member, whose size the
    // constructor has set to the system renderer's.
    const FontDescription& key =
        renderer && !renderer->IsSystemRenderer() ? renderer->GetDescription() : description;
    if (const auto width = cache->Lookup(text, key, scale)) return static_cast<int32_t>(*width);
    const int32_t width = MeasureText(text, scale);
    // A width the renderer could not measure is answered, never remembered across runs.
    const bool failed = renderer ? renderer->LastWidthFailed() : !text.IsEmpty();
    // The sign alone would not reveal a failure, since rounding up turns -1 at scale 2 into 0.
    // Without a renderer the placeholder 10 is kept out too.
    if (!failed && width >= 0) cache->Insert(text, key, scale, static_cast<uint32_t>(width));
    return width;
}

String Font::ElideText(Font& font, const String& text, int32_t maxWidth, int mode, String* ellipsis) {
    // The qualifier is needed: a bare ElideText would find this member instead of the free
    // function.
    return UI::ElideText([&font](const String& part) { return font.GetStringWidth(part, 1.0f); }, text, maxWidth,
                         mode, ellipsis);
}

}  // namespace UI
