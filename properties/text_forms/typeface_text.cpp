/*
 * Converts a font description to its one-line text and back. Writing turns each family into its
 * own piece, joins the pieces with blanks and puts style, weight and size in front. Reading moves
 * one cursor forward over the bytes and takes the parts in the same order; a missing size, "pt" or
 * first family ends the read without a value. Both directions use the same ASCII letter-or-digit
 * test to decide which names stand without quotes, and both leave the number format to the helpers
 * of number_text.h.
 */
#include "properties/text_forms/typeface_text.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "properties/text_forms/number_text.h"

namespace Plexa {
namespace {

// Reads the grammar of a font text over its bytes. Every scan either matches and moves on, or leaves the
// position where it was.
class TypefaceReader {
public:
    explicit TypefaceReader(std::string_view text) : text(text) {}

    std::optional<Typeface> Read() {
        // Starts from an explicitly empty list: a default Typeface already holds a sans-serif
        // entry, which would stay in front of the families read here.
        Typeface typeface(std::vector<FontFamily>{}, 0.0f);
        SkipSpace();
        // The two words may come in either order, each at most once. In "bold bold 12pt serif" the
        // second "bold" stays unread and the size scan then fails on it.
        if (Literal("italic")) {
            typeface.style = FontStyle::Italic;
            SkipSpace();
            if (Literal("bold")) typeface.weight = FontWeight::Bold;
        } else if (Literal("bold")) {
            typeface.weight = FontWeight::Bold;
            SkipSpace();
            if (Literal("italic")) typeface.style = FontStyle::Italic;
        }
        SkipSpace();
        const std::optional<float> size = ScanGrammarFloat(text, position);
        // No white space is skipped between number and unit, so "12 pt" is refused.
        if (!size || !Literal("pt")) return std::nullopt;
        typeface.size = *size;
        SkipSpace();
        std::optional<FontFamily> family = Family();
        if (!family) return std::nullopt;
        typeface.families.push_back(std::move(*family));
        // Further families each need white space before them; a failed one gives its white space back.
        while (true) {
            const std::size_t beforeSpace = position;
            SkipSpace();
            if (position == beforeSpace) break;
            family = Family();
            if (!family) {
                // The blank in "12pt serif monospace " is skipped before the missing family shows,
                // so the position returns to just behind "monospace".
                position = beforeSpace;
                break;
            }
            typeface.families.push_back(std::move(*family));
        }
        return typeface;
    }

private:
    void SkipSpace() { SkipAsciiSpace(text, position); }
    bool Literal(std::string_view literal) { return ScanLiteral(text, position, literal); }

    // The generic words are tried first and match as mere prefixes: "serifs" gives Serif and
    // leaves the "s", which ends the list as no white space precedes it. A failure leaves the
    // position unmoved.
    std::optional<FontFamily> Family() {
        if (Literal("sans-serif")) return FontType::SansSerif;
        if (Literal("monospace")) return FontType::Monospace;
        if (Literal("serif")) return FontType::Serif;
        if (position < text.size() && text[position] == '"') {
            const std::size_t close = text.find('"', position + 1);
            // With the opening quote at 5 and the closing one at 11, the name is the 5 bytes from
            // 6. Adjacent quotes would make an empty name and are refused.
            if (close == std::string_view::npos || close == position + 1) return std::nullopt;
            const std::string_view name = text.substr(position + 1, close - position - 1);
            position = close + 1;
            return MakeFontFamilyFromName(name);
        }
        const std::size_t begin = position;
        while (position < text.size() && IsAsciiAlnum(text[position]))
            ++position;
        if (position == begin) return std::nullopt;
        return MakeFontFamilyFromName(text.substr(begin, position - begin));
    }

    // A view only: the caller's bytes must outlive Read. Names are copied into the result.
    std::string_view text;
    std::size_t position = 0;
};

String FontTypeToText(FontType type) {
    switch (type) {
        case FontType::Serif:
            return "serif";
        case FontType::SansSerif:
            return "sans-serif";
        case FontType::Monospace:
            return "monospace";
    }
    return String::Format("[Unknown FontType: {}]", static_cast<int32_t>(type));
}

}  // namespace

String TypefaceToText(const Typeface& typeface) {
    std::vector<String> families;
    families.reserve(typeface.families.size());
    for (const FontFamily& family : typeface.families)
        families.push_back(FontFamilyToText(family));
    // An empty list joins to nothing, so the text ends in the blank after "pt", as in "12.0pt ".
    const String joined = String::Join(" ", families);
    return String::Format("{}{}{}pt {}", typeface.style == FontStyle::Italic ? "italic " : "",
                          typeface.weight == FontWeight::Bold ? "bold " : "",
                          FormatFloatShortest(typeface.size).Utf8(), joined.Utf8());
}

std::optional<Typeface> TypefaceFromText(const String& text) {
    return TypefaceReader(text.Utf8()).Read();
}

String FontFamilyToText(const FontFamily& family) {
    struct Visitor {
        String operator()(FontType type) const { return FontTypeToText(type); }
        String operator()(const FontName& name) const { return QuoteFontName(String(name.name)); }
        String operator()(const FontResource& resource) const { return QuoteFontName(String(resource.path)); }
    };
    return std::visit(Visitor{}, family);
}

String QuoteFontName(const String& name) {
    // all_of holds for zero bytes, so an empty name passes unquoted and a null one becomes the
    // empty string.
    if (std::ranges::all_of(name.Utf8(), IsAsciiAlnum)) return name.IsNull() ? String("") : name;
    return String::Format("\"{}\"", name.Utf8());
}

FontFamily MakeFontFamilyFromName(std::string_view name) {
    // Unquoted words hold no dot, so while reading only a quoted text can become a resource.
    if (name.size() > 3 && name.ends_with(".ttf")) return FontResource{std::string(name)};
    return FontName{std::string(name)};
}

}  // namespace Plexa
