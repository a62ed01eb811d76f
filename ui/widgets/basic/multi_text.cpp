/*
 * Breaks a text into lines and shows them as a stack of child Text windows. The Text, Font and
 * Justification properties feed it: their slots copy a changed value into the matching member and
 * call RebuildLines, while a new geometry comes in through Resized. RebuildLines calls
 * BreakTextLines, makes the line windows, has PlaceLines position them and passes on colour and
 * alpha. builtSize and linesValid record what the present lines were built for, so code that
 * changes the width but wants to keep the lines must update builtSize before it calls SetGeometry.
 */
#include "ui/widgets/basic/multi_text.h"

#include <algorithm>
#include <string>
#include <utility>

#include "ui/core/window/canvas.h"
#include "ui/native/text/font.h"
#include "ui/widgets/basic/text_template.h"

namespace UI {

namespace {

// Bytes of a multi-byte UTF-8 character are 0x80 or above, so none of them can pass for a blank.
bool IsBreakByte(uint8_t byte) { return byte == 0x20 || (byte >= 0x09 && byte <= 0x0D); }

}  // namespace

// Works on a shrinking copy: `rest` holds what has not been emitted, and p is the byte length of
// the prefix being tried. When that prefix is too wide, a line is cut off the front and p starts
// again at 0. The result has at least one entry for every input, and RebuildLines relies on that.
std::vector<BrokenLine> BreakTextLines(const String& text, int32_t width, bool sizeToText,
                                       const TextWidthFunction& measure) {
    if (width <= 0) return {{text, 0}};
    if (text.IsEmpty()) return {{String(""), 0}};
    std::vector<BrokenLine> lines;
    std::string rest = text.Utf8();
    int32_t lineIndent = 0;
    int32_t wrapIndent = 0;
    const auto emit = [&](std::size_t end) { lines.push_back({String(std::string_view(rest).substr(0, end)).Trim(), lineIndent}); };
    std::size_t p = 0;
    // The pass with p at the end measures the complete remainder: at 10 pixels a character and
    // width 50, "abcdef" turns out too wide only at p = 6.
    while (p <= rest.size()) {
        if (p < rest.size()) {
            const auto byte = static_cast<uint8_t>(rest[p]);
            if (!StartsCharacter(byte)) {
                ++p;
                continue;
            }
            if (byte == '\n') {
                emit(p);
                rest.erase(0, p + 1);
                lineIndent = wrapIndent = 0;
                p = 0;
                continue;
            }
            if (byte == '\t') {
                // The tab is removed and p stays, now on the byte that followed it. Only
                // wrapIndent changes, so the line holding the tab keeps its own indent; 20 pixels
                // of text before the tab indent the wrapped lines by 22.
                rest.erase(p, 1);
                wrapIndent = measure(String(std::string_view(rest).substr(0, p))) + 2;
                continue;
            }
        }
        if (sizeToText || p == 0 || measure(String(std::string_view(rest).substr(0, p))) <= width) {
            ++p;
            continue;
        }
        // Too wide at p: break at the last blank before it, else before the last character.
        std::size_t f = p;
        std::optional<std::size_t> first;
        std::optional<std::size_t> blank;
        while (f > 0) {
            --f;
            if (!StartsCharacter(static_cast<uint8_t>(rest[f]))) continue;
            if (!first) first = f;
            if (IsBreakByte(static_cast<uint8_t>(rest[f]))) {
                blank = f;
                break;
            }
        }
        // A blank at position 0 cannot serve as the cut, because nothing would leave `rest`; the
        // cut then falls before the last character tried.
        std::size_t cut = blank && *blank > 0 ? *blank : first.value_or(0);
        if (cut == 0) {
            // A single character wider than the window: it gets a line of its own.
            cut = 1;
            while (cut < rest.size() && !StartsCharacter(static_cast<uint8_t>(rest[cut]))) ++cut;
            if (cut == rest.size()) break;  // the last character: the final line below holds it
        }
        emit(cut);
        // The blank at the cut stays at the front of `rest`, so its width counts towards the next
        // line although Trim drops it from the text.
        rest.erase(0, cut);
        lineIndent = wrapIndent;
        p = 0;
    }
    emit(rest.size());
    return lines;
}

MultiText::MultiText(Frame* frame, Window* parent, String name, String initialText, checked_value<uint32_t> font,
                     bool sizeToText, Justification justification, checked_value<uint32_t> color)
    : Window(frame, parent, std::move(name)),
      text(std::move(initialText)),
      fontId(font),
      sizeToText(sizeToText),
      justification(justification) {
    if (color.IsValid()) SetColor(color.Value());
    SetEnabled(false);
    SetGeometry(GetRect().left, GetRect().top, 100, 30);  // its Resized builds the lines
    if (sizeToText) {
        SizeWidthToText();
        SetHeightForLines();
    }
    (void)AddProperty<String>("Text", "String", text);
    // SetText writes only the property; this slot brings the value into `text`, the copy the lines
    // are built from. The comparison saves a rebuild when both already agree.
    GetPropertyChangedSignal("Text").Connect(*this, [this] {
        const String value = GetText();
        if (value.Utf8() == text.Utf8()) return;
        text = value;
        RebuildLines();
    });
    (void)AddProperty<unsigned>("Font", "UInt", 0u);
    GetPropertyChangedSignal("Font").Connect(*this, [this] {
        const checked_value<uint32_t> value = GetProperty<uint32_t>("Font");
        // Two invalid ids count as equal, and Value() is read only when both are valid.
        const bool same = value.IsValid() == fontId.IsValid() && (!value.IsValid() || value.Value() == fontId.Value());
        if (same) return;
        fontId = value;
        RebuildLines();
    });
    if (Canvas* canvas = GetCanvas()) RegisterThreeNameType<Justification>(canvas->GetSerializer(), kJustificationTypeName);
    (void)AddProperty<Justification>("Justification", kJustificationTypeName, justification);
    // The member needs `this->` here because the constructor's parameter has the same name. The
    // direct call below adopts whatever the property holds after registration and rebuilds only if
    // that differs.
    const auto readJustification = [this] {
        const Justification value = GetProperty<Justification>("Justification").value_or(Justification::Left);
        if (value == this->justification) return;
        this->justification = value;
        RebuildLines();
    };
    GetPropertyChangedSignal("Justification").Connect(*this, readJustification);
    readJustification();
}

// The line windows have this window as their parent, so they go first, while it is still whole.
MultiText::~MultiText() { lines.clear(); }

String MultiText::GetText() const { return GetProperty<String>("Text").value_or(String()); }

void MultiText::SetText(const String& value) { (void)SetProperty<String>("Text", value); }

int32_t MultiText::LineHeight() const {
    Canvas* canvas = GetCanvas();
    Font* font = canvas != nullptr ? canvas->GetFont(fontId.IsValid() ? std::optional<uint32_t>(fontId.Value()) : std::nullopt)
                                   : nullptr;
    return font != nullptr ? font->GetLineHeight() : 0;
}

std::unique_ptr<Text> MultiText::MakeLine(std::size_t index) {
    auto line = std::make_unique<Text>(GetFrame(), this, SubstituteArgs("Text %1", {String::FromUInt(uint32_t(index))}),
                                       String(""));
    line->ownedByParent = false;  // this window owns its lines through `lines`
    line->SetFont(fontId);
    return line;
}

void MultiText::RebuildLines() {
    // Recorded before the work starts, so a Resized at the same width during the build returns
    // early and does not start another one.
    builtSize = {Width(), Height()};
    linesValid = true;
    // Pointers and references taken from GetLines() end here, even if the new lines read the same.
    lines.clear();
    lines.push_back(MakeLine(0));
    Text* measurer = lines.front().get();
    const int32_t w = Width();
    const std::vector<BrokenLine> broken =
        BreakTextLines(text, w, sizeToText, [measurer](const String& s) { return measurer->MeasureString(s); });
    indents.clear();
    for (std::size_t i = 0; i < broken.size(); ++i) {
        if (i > 0) lines.push_back(MakeLine(i));
        lines[i]->SetText(broken[i].text);
        indents.push_back(broken[i].indent);
    }
    PlaceLines();
    ColorChanged();
    AlphaChanged();
}

// Needs one entry in `indents` for each line, as RebuildLines leaves it.
void MultiText::PlaceLines() {
    const int32_t w = Width();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Text& line = *lines[i];
        const int32_t lw = line.Width();
        const int32_t lh = line.Height();
        int32_t x = indents[i];
        switch (justification) {
            case Justification::Left: break;
            case Justification::Center: x = w / 2 - lw / 2; break;
            case Justification::Right: x = indents[i] + w - lw; break;
        }
        line.SetGeometry(x, static_cast<int32_t>(i) * (lh + lineSpacing), lw, lh);
    }
}

void MultiText::SizeWidthToText(std::optional<std::size_t> index) {
    if (lines.empty()) return;
    int32_t width = 0;
    if (index) {
        if (*index >= lines.size()) return;
        width = lines[*index]->Width();
    } else {
        for (const auto& line : lines) width = std::max(width, line->Width());
    }
    // Narrowed to lines that all still fit, the lines stay and are only placed again: broken anew at the
    // widest line's width, a line's untrimmed blank would push its last word onto a line of its own.
    int32_t widest = 0;
    // The indent counts here but not in `width`: lines of 60 without indent and 80 indented by 22
    // give width 80 but widest 102, so they are broken anew. `line` must stay a reference, since
    // its address yields the index.
    for (const auto& line : lines) widest = std::max(widest, line->Width() + indents[&line - lines.data()]);
    const bool keep = linesValid && builtSize.width == Width() && width >= widest && width <= Width();
    // Set ahead of SetGeometry, so that Resized sees a matching width and leaves the lines alone.
    if (keep) builtSize.width = width;
    SetGeometry(GetRect().left, GetRect().top, width, Height());
    if (keep) PlaceLines();
}

void MultiText::SetHeightForLines(std::optional<int32_t> count) {
    const int32_t n = count.value_or(static_cast<int32_t>(lines.size()));
    SetGeometry(GetRect().left, GetRect().top, Width(), lineSpacing * (n - 1) + n * LineHeight());
}

void MultiText::SetSizeToText(bool on) {
    if (on == sizeToText) return;
    sizeToText = on;
    RebuildLines();
}

void MultiText::Resized() {
    // The lines depend on the width alone; a new height keeps them.
    if (linesValid && builtSize.width == Width()) {
        builtSize.height = Height();
        return;
    }
    RebuildLines();
}

void MultiText::ColorChanged() {
    for (const auto& line : lines) line->SetColor(GetColor());
}

void MultiText::AlphaChanged() {
    for (const auto& line : lines) line->SetAlpha(GetOwnAlpha());
}

void MultiText::ScaleChanged() {
    SizeWidthToText();
    const auto n = static_cast<int32_t>(lines.size());
    SetGeometry(GetRect().left, GetRect().top, Width(), n * LineHeight() + (n - 1) * lineSpacing);
    // Cleared last, because a rebuild set off by the calls above would set it again. The next
    // Resized then rebuilds even at an unchanged width.
    linesValid = false;
}

bool MultiText::MouseDown(const Point&, unsigned) {
    mouseDownSignal.Emit();
    return true;
}

bool MultiText::MouseDoubleClick(const Point&, unsigned) {
    doubleClickSignal.Emit();
    return true;
}

}  // namespace UI
