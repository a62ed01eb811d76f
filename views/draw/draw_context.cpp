/*
 * Turns a view's state fields and its shape, image and text calls into canvas calls on the pixels
 * of a memory drawing surface. The constructor wraps the surface's bitmap and sets the canvas
 * matrix and clip once; if that is not possible the canvas stays null, and the drawing calls test
 * for this. Fill and stroke calls build a fresh paint from the fields at the moment of the call,
 * so a field changed later affects only later drawing. Text given with a typeface first passes a
 * glyph check that may swap the face and compose the text through ICU, loaded at run time; both
 * text paths then meet in one shared routine.
 */
#include "views/draw/draw_context.h"

#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <cmath>
#include <new>
#include <string>

#include "platform/kernel/loaded_library.h"
#include "platform/raster2d/font.h"
#include "ui/core/geometry/rect_conversions.h"
#include "ui/native/draw/memory_draw_context.h"
#include "views/draw/typeface_resolution.h"

namespace Plexa {

namespace {

// Both range tests come before the cast, because converting a NaN or a value outside unsigned's
// range is undefined. For 0.5 the product is 127.5, adding 0.5 gives 128, and the result is 0x80.
unsigned Component(float c) noexcept {
    const float v = c * 255.0f;
    if (!(v > 0)) return 0;  // NaN too
    if (v >= 255) return 255;
    return static_cast<unsigned>(v + 0.5f);
}

// NaN fails the first comparison and becomes 0, so a NaN opacity makes the drawing fully
// transparent.
float Clamp01(float v) noexcept { return v > 0 ? (v < 1 ? v : 1) : 0; }

Raster2D::Rect ToLibrary(const Rect& r) noexcept {
    return Raster2D::Rect::FromXYWH(r.origin.x, r.origin.y, r.size.width, r.size.height);
}

// A single radius applies to every corner; an array gives each corner its own circular radius, in
// the index order of the library's radii. The pointer form of boost::get returns null for a type
// the variant does not hold, so the tests cannot throw.
Raster2D::RRect Rounded(const Rect& rect, const Float4Dim& radii) {
    Raster2D::RRect rr{ToLibrary(rect), {}};
    if (const float* one = boost::get<float>(&radii)) {
        rr = Raster2D::RRect::FromRectXY(rr.rect, *one, *one);
    } else if (const auto* four = boost::get<std::array<float, 4>>(&radii)) {
        for (std::size_t i = 0; i < 4; ++i) rr.radii[i] = Raster2D::Point{(*four)[i], (*four)[i]};
    }
    return rr;
}

}  // namespace

// Opacity is clamped before it multiplies alpha: alpha 0.5 with opacity 3 stays 0.5, where
// clamping only the product would give 1. Red, green and blue are not scaled, so the result is not
// premultiplied.
uint32_t ToLibraryColor(const Color& color, float opacity) noexcept {
    return Raster2D::ColorSetARGB(Component(color.alpha * Clamp01(opacity)), Component(color.red),
                                  Component(color.green), Component(color.blue));
}

namespace {

// ICU's names carry its version (unorm2_normalize is unorm2_normalize_72): the name as the header spells it.
#define VN_ICU_NAME_TEXT(name) #name
// The second macro is needed because # does not expand its argument. Passing through this one
// first lets ICU's own renaming macro run, so the text gets the version suffix.
#define VN_ICU_NAME(name) VN_ICU_NAME_TEXT(name)

// ICU's common library is opened when a text first needs its composed form, not with the module: a render
// never draws, and most texts have every glyph.
struct IcuApi {
    // True only when all four functions were found. The search stops at the first one missing, so
    // when this is false some pointers may be set and must not be used.
    bool loaded = false;
    // decltype does not evaluate its operand, so the pointer types follow ICU's headers without
    // the module needing these functions at link time.
    decltype(&u_strFromUTF8WithSub) fromUtf8 = nullptr;
    decltype(&u_strToUTF8WithSub) toUtf8 = nullptr;
    decltype(&unorm2_getNFCInstance) nfcInstance = nullptr;
    decltype(&unorm2_normalize) normalize = nullptr;
};

const IcuApi& Icu() noexcept {
    // Initialised once, on the first call, even when threads race for it. A failed load is
    // remembered too: later calls see loaded as false and do not try again.
    static const IcuApi api = [] {
        const auto library = Platform::LoadedLibrary::Open(VN_ICU_UC_SONAME);
        IcuApi found;
        found.loaded = library.Find(found.fromUtf8, VN_ICU_NAME(u_strFromUTF8WithSub)) &&
                       library.Find(found.toUtf8, VN_ICU_NAME(u_strToUTF8WithSub)) &&
                       library.Find(found.nfcInstance, VN_ICU_NAME(unorm2_getNFCInstance)) &&
                       library.Find(found.normalize, VN_ICU_NAME(unorm2_normalize));
        return found;
    }();
    return api;
}

#undef VN_ICU_NAME
#undef VN_ICU_NAME_TEXT

// Ill-formed input comes out with U+FFFD in its place, as it is drawn.
constexpr UChar32 kReplacement = 0xFFFD;

// NFC of utf8 into buffer; false (buffer unspecified) when ICU is missing or refuses.
bool ComposeUtf8(std::string_view utf8, std::string& buffer) {
    const IcuApi& icu = Icu();
    if (!icu.loaded) return false;
    UErrorCode status = U_ZERO_ERROR;
    // No check is needed straight after this call. ICU functions return at once when the status
    // passed in already holds a failure, so the test after the conversion covers both calls.
    const UNormalizer2* nfc = icu.nfcInstance(&status);
    // UTF-16 never takes more units than UTF-8 takes bytes.
    std::u16string wide(utf8.size(), u'\0');
    int32_t wideLength = 0;
    // Text of ASCII only fills the buffer and leaves no room for a terminator. ICU reports that as
    // a warning, which U_FAILURE does not count, and the length travels separately in wideLength.
    icu.fromUtf8(wide.data(), static_cast<int32_t>(wide.size()), &wideLength, utf8.data(),
                 static_cast<int32_t>(utf8.size()), kReplacement, nullptr, &status);
    if (U_FAILURE(status)) return false;
    // Composing mostly shortens; the few characters whose canonical forms are longer ask for a second try.
    std::u16string composed(static_cast<std::size_t>(wideLength) + 1, u'\0');
    int32_t composedLength = icu.normalize(nfc, wide.data(), wideLength, composed.data(),
                                           static_cast<int32_t>(composed.size()), &status);
    // The overflowing call still returns the full length needed, so the second try is sized
    // exactly. The status has to be reset first, or ICU would refuse to run again.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        composed.assign(static_cast<std::size_t>(composedLength), u'\0');
        composedLength = icu.normalize(nfc, wide.data(), wideLength, composed.data(),
                                       static_cast<int32_t>(composed.size()), &status);
    }
    if (U_FAILURE(status)) return false;
    int32_t bytes = 0;
    // One UTF-16 unit takes at most 3 bytes in UTF-8, and a surrogate pair takes 4 for its two
    // units, so this cannot overflow. U+4E2D followed by U+00E9 is 2 units: 6 bytes are set aside,
    // 5 are written, and the resize below drops the rest.
    buffer.assign(static_cast<std::size_t>(composedLength) * 3, '\0');
    icu.toUtf8(buffer.data(), static_cast<int32_t>(buffer.size()), &bytes, composed.data(), composedLength,
               kReplacement, nullptr, &status);
    if (U_FAILURE(status)) return false;
    buffer.resize(static_cast<std::size_t>(bytes));
    return true;
}

}  // namespace

// The caller can tell a fallback from the returned pointer: utf8's own data comes back when the
// face covers the text, buffer's data otherwise, even if composing changed nothing. The buffer
// must outlive the result and must not be the storage behind utf8.
std::string_view DisplayText(std::string_view utf8, bool italic, Raster2D::Paint& paint, std::string& buffer) {
    if (Raster2D::Font(paint.typeface, paint.textSize).HasAllGlyphs(utf8)) return utf8;
    // Composed forms have the best chance of a glyph in the fallback face.
    if (!ComposeUtf8(utf8, buffer)) buffer.assign(utf8);
    // Weight is fixed at Normal, so bold is lost here while the slant is kept. This also runs when
    // composing failed; buffer then holds a plain copy of the text.
    paint.typeface = ResolveTypeface(
        Typeface(FontName{"Microsoft JhengHei"}, paint.textSize, FontWeight::Normal, italic ? FontStyle::Italic : FontStyle::Normal));
    return buffer;
}

}  // namespace Plexa

namespace Tamsel {

// Member order matters: the raster surface writes straight into the bitmap's memory, so it is
// declared after the bitmap and destroyed before it. The canvas is borrowed from the raster
// surface, and null means there is nothing to draw into.
struct DrawContext::Surface {
    std::shared_ptr<UI::Native::DIBSection> bitmap;
    std::unique_ptr<Raster2D::Surface> surface;
    Raster2D::Canvas* canvas = nullptr;
};

// The Surface object is made even when dc is no memory context, so that GetCanvas can read its
// null canvas without a further test. The early returns below rely on that.
DrawContext::DrawContext(UI::DrawContext& dc) : classic(dc), surface(std::make_unique<Surface>()) {
    auto* memory = dynamic_cast<UI::BaseMemoryDrawContext*>(&dc);
    if (memory == nullptr) return;
    surface->bitmap = memory->GetBitmap();
    if (!surface->bitmap || surface->bitmap->Bits() == nullptr) return;
    const UI::Size pixels = surface->bitmap->GetSize();
    // The stride is multiplied by 4 to give the row length in bytes, at four bytes a pixel.
    surface->surface = Raster2D::Surface::MakeRasterDirect(pixels.width, pixels.height, surface->bitmap->Bits(),
                                                           static_cast<size_t>(surface->bitmap->Stride()) * 4);
    if (!surface->surface) return;
    Raster2D::Canvas& canvas = surface->surface->GetCanvas();
    // Scale, clip and origin are read once. Changing them on dc afterwards does not reach this
    // canvas, so they must be set before the context is built.
    const float scale = dc.GetScale();
    const UI::Rect clip = dc.GetClipRect();
    const UI::Point origin = dc.GetOrigin();
    // The order counts: the clip is applied under the scale but before the translation, so the
    // origin moves the drawing and not the clip. At scale 2 with origin (3, 1), a 2 by 2 rectangle
    // at (0, 0) covers device pixels 6 to 10 across and 2 to 6 down.
    canvas.SetMatrix(Raster2D::Matrix::Scale(scale, scale));
    canvas.ClipRect(UI::ToRaster2DRect(clip));
    canvas.Translate(static_cast<float>(origin.x), static_cast<float>(origin.y));
    surface->canvas = &canvas;
}

DrawContext::~DrawContext() = default;

Raster2D::Canvas* DrawContext::GetCanvas() { return surface->canvas; }

// Forwarded to the wrapped context and not to the canvas, so the canvas clip does not limit it and
// it runs even when the canvas is null.
void DrawContext::Clear() { classic.Clear(); }

Raster2D::Paint DrawContext::FillPaint() const {
    Raster2D::Paint paint;
    paint.antiAlias = antiAlias;
    paint.color = Plexa::ToLibraryColor(fillColor, opacity);
    paint.style = Raster2D::Paint::Style::Fill;
    return paint;
}

std::optional<Raster2D::Paint> DrawContext::StrokePaint() const {
    // The negated comparison catches NaN as well as negative widths, and isfinite catches
    // infinity. A width of 0 passes.
    if (!(strokeWidth >= 0) || !std::isfinite(strokeWidth)) return std::nullopt;
    Raster2D::Paint paint;
    paint.antiAlias = antiAlias;
    paint.color = Plexa::ToLibraryColor(strokeColor, opacity);
    paint.style = Raster2D::Paint::Style::Stroke;
    paint.strokeWidth = strokeWidth;
    return paint;
}

void DrawContext::FillRect(const Plexa::Rect& rect) {
    if (auto* c = GetCanvas()) c->DrawRect(Plexa::ToLibrary(rect), FillPaint());
}

void DrawContext::FillRoundedRect(const Plexa::Rect& rect, const Plexa::Float4Dim& radii) {
    if (auto* c = GetCanvas()) c->DrawRRect(Plexa::Rounded(rect, radii), FillPaint());
}

void DrawContext::FillRectWithGradient(const Plexa::Rect& rect, Plexa::Point start, Plexa::Point end,
                                       std::vector<Plexa::Color> stops) {
    auto* c = GetCanvas();
    if (c == nullptr) return;
    Raster2D::Paint paint = FillPaint();
    // Without stops the rectangle is filled plainly with fillColor.
    if (!stops.empty()) {
        Raster2D::LinearGradient gradient{{start.x, start.y}, {end.x, end.y}, {}};
        // Stops are converted without the opacity, because the paint's colour already carries it.
        // Passing it here too would apply it twice, turning 0.5 into 0.25.
        for (const Plexa::Color& stop : stops) gradient.colors.push_back(Plexa::ToLibraryColor(stop));
        paint.gradient = std::move(gradient);
    }
    c->DrawRect(Plexa::ToLibrary(rect), paint);
}

void DrawContext::FillOval(const Plexa::Rect& rect) {
    if (auto* c = GetCanvas()) c->DrawOval(Plexa::ToLibrary(rect), FillPaint());
}

void DrawContext::StrokeRect(const Plexa::Rect& rect) {
    auto* c = GetCanvas();
    if (auto paint = StrokePaint(); c != nullptr && paint) c->DrawRect(Plexa::ToLibrary(rect), *paint);
}

void DrawContext::StrokeRoundedRect(const Plexa::Rect& rect, const Plexa::Float4Dim& radii) {
    auto* c = GetCanvas();
    if (auto paint = StrokePaint(); c != nullptr && paint) c->DrawRRect(Plexa::Rounded(rect, radii), *paint);
}

void DrawContext::StrokeOval(const Plexa::Rect& rect) {
    auto* c = GetCanvas();
    if (auto paint = StrokePaint(); c != nullptr && paint) c->DrawOval(Plexa::ToLibrary(rect), *paint);
}

void DrawContext::DrawPoint(Plexa::Point point) {
    auto* c = GetCanvas();
    if (auto paint = StrokePaint(); c != nullptr && paint) c->DrawPoint({point.x, point.y}, *paint);
}

void DrawContext::DrawLine(Plexa::Point from, Plexa::Point to) {
    auto* c = GetCanvas();
    if (auto paint = StrokePaint(); c != nullptr && paint) c->DrawLine({from.x, from.y}, {to.x, to.y}, *paint);
}

void DrawContext::DrawLines(const std::vector<std::pair<Plexa::Point, Plexa::Point>>& segments) {
    auto* c = GetCanvas();
    const auto paint = StrokePaint();
    if (c == nullptr || !paint) return;
    for (const auto& [from, to] : segments) c->DrawLine({from.x, from.y}, {to.x, to.y}, *paint);
}

void DrawContext::DrawImage(Plexa::Image& image, const Plexa::Rect& source, const Plexa::Rect& destination) {
    auto* c = GetCanvas();
    // Also guards the division by the width below; written negated so that a NaN width is refused
    // too.
    if (c == nullptr || !(image.GetSize().width > 0)) return;
    const float d = classic.GetScale();
    const std::optional<Raster2D::Image> bitmap = image.GetSkImage(d);
    if (!bitmap) return;
    // Bitmap pixels per view unit: an 80-pixel bitmap for an image 40 units wide gives 2. It is
    // taken from the width and used for both axes.
    const float ratio = static_cast<float>(bitmap->Width()) / image.GetSize().width;
    // The scale set below is meant for this image only. Without putting this matrix back at the
    // end, every later call would draw at the wrong size; the early returns all come before it.
    const Raster2D::Matrix kept = c->GetTotalMatrix();
    // The bitmap at its own density: a 2x variant on a 2x display is drawn pixel for pixel.
    c->Scale(1 / ratio, 1 / ratio);
    Raster2D::Paint paint;
    paint.sampling = Raster2D::Sampling::Nearest;
    // Only the alpha counts here: images follow opacity, while fillColor and strokeColor play no
    // part.
    paint.color = Raster2D::ColorSetARGB(Plexa::Component(Plexa::Clamp01(opacity)), 0, 0, 0);
    // Multiplying by the display scale offsets the 1/ratio just applied. With both at 2, a width
    // of 60 units becomes 120, is halved by the canvas scale and doubled by the surface's own, and
    // ends as 120 device pixels.
    const Raster2D::Rect dst{destination.origin.x * d, destination.origin.y * d,
                             (destination.origin.x + destination.size.width) * d,
                             (destination.origin.y + destination.size.height) * d};
    if (image.tint) paint.tint = Raster2D::ColorTint{image.tint->red, image.tint->green, image.tint->blue};
    if (image.ninePatch) {
        const auto& n = *image.ninePatch;
        // Insets are in view units, right and bottom counted from the far edges. An inset of 4 at
        // ratio 2 on an 80-pixel bitmap gives a centre from 8 to 72. The source rectangle is not
        // used for a nine-patch.
        const Raster2D::IRect centre{static_cast<int32_t>(static_cast<float>(n.left) * ratio),
                                     static_cast<int32_t>(static_cast<float>(n.top) * ratio),
                                     static_cast<int32_t>(static_cast<float>(bitmap->Width()) - static_cast<float>(n.right) * ratio),
                                     static_cast<int32_t>(static_cast<float>(bitmap->Height()) - static_cast<float>(n.bottom) * ratio)};
        c->DrawImageNine(*bitmap, centre, dst, paint);
    } else {
        const Raster2D::Rect src{source.origin.x * ratio, source.origin.y * ratio,
                                 (source.origin.x + source.size.width) * ratio,
                                 (source.origin.y + source.size.height) * ratio};
        c->DrawImageRect(*bitmap, src, dst, paint, Raster2D::SrcRectConstraint::Strict);
    }
    c->SetMatrix(kept);
}

void DrawContext::DrawImage(Plexa::Image& image, const Plexa::Rect& source, Plexa::Point at) {
    DrawImage(image, source, Plexa::Rect{at, image.GetSize()});
}

void DrawContext::DrawImage(Plexa::Image& image, Plexa::Point at) {
    DrawImage(image, Plexa::Rect{{0, 0}, image.GetSize()}, Plexa::Rect{at, image.GetSize()});
}

void DrawContext::DrawText(const Plexa::FontDescription& font, const std::string& text, Plexa::Point at,
                           Plexa::TextAlignment align) {
    Raster2D::Paint paint;
    paint.textSize = font.size;
    // A given name wins over the generic family. The cast relies on Plexa::FontType numbering its
    // values as Generic does.
    const std::string family =
        font.name ? *font.name : Plexa::GenericFamilyName(static_cast<Plexa::FontType>(font.generic));
    paint.typeface = Plexa::MakeTypeface(family, font.bold, font.italic);
    DrawTextWith(std::move(paint), text, at, align);
}

void DrawContext::DrawText(const Plexa::Typeface& font, const std::string& utf8, Plexa::Point at,
                           Plexa::TextAlignment align) {
    Raster2D::Paint paint;
    paint.textSize = font.size;
    paint.typeface = Plexa::ResolveTypeface(font);
    // The view may point into scratch, a member, so it stays valid until the text is drawn and the
    // storage is reused by the next call.
    const std::string_view text = Plexa::DisplayText(utf8, font.style == Plexa::FontStyle::Italic, paint, scratch);
    const bool fellBack = text.data() != utf8.data();  // the fallback face draws at normal weight
    lastBold = font.weight == Plexa::FontWeight::Bold && !fellBack;
    // Recorded before the canvas is tested, so family and weight are updated even when nothing can
    // be drawn. The other DrawText overload leaves both alone.
    lastFamily = paint.typeface != nullptr ? paint.typeface->FamilyName() : std::string();
    DrawTextWith(std::move(paint), text, at, align);
}

void DrawContext::DrawTextWith(Raster2D::Paint paint, std::string_view utf8, Plexa::Point at,
                               Plexa::TextAlignment align) {
    auto* c = GetCanvas();
    if (c == nullptr) return;
    // Text departs from the fields on purpose of legible glyphs only in this routine's paint: it
    // is smoothed whatever antiAlias says, and it is filled, yet with strokeColor. An alignment
    // other than Center or Right counts as Left.
    paint.antiAlias = true;
    paint.color = Plexa::ToLibraryColor(strokeColor, opacity);
    paint.style = Raster2D::Paint::Style::Fill;
    paint.textAlign = align == Plexa::TextAlignment::Center  ? Raster2D::TextAlign::Center
                      : align == Plexa::TextAlignment::Right ? Raster2D::TextAlign::Right
                                                             : Raster2D::TextAlign::Left;
    c->DrawText(utf8, at.x, at.y, paint);
}

Plexa::Size DrawContext::MeasureText(const Plexa::Typeface& font, const std::string& utf8) {
    // Needs no canvas, and the result is in view units because the display scale does not enter.
    const Raster2D::Rect ink = Raster2D::Font(Plexa::ResolveTypeface(font), font.size).Measure(utf8).inkBounds;
    return {ink.Width(), ink.Height()};
}

}  // namespace Tamsel
