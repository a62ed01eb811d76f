#pragma once

// Text of several lines: broken at line feeds, at blanks and, inside a word too wide for the window, at the
// last character that fits; a tab marks a hanging indent for the wrapped lines that follow. Each line is a
// child Text window placed by the justification. A character alone wider than the window gets a line of its
// own, so breaking always ends. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "ui/native/text/text_layout.h"
#include "ui/widgets/basic/text.h"

namespace UI {

enum class Justification : int32_t { Left = 0, Center = 1, Right = 2 };

struct BrokenLine {
    String text;
    int32_t indent = 0;  ///< pixels; the width of the text before a tab, plus 2
    friend bool operator==(const BrokenLine&, const BrokenLine&) = default;
};

/// Breaks `text` into lines no wider than `width` (measured on the untrimmed prefix) unless `sizeToText`,
/// which splits only at line feeds. Lines are trimmed; width <= 0 gives the text as one line.
[[nodiscard]] std::vector<BrokenLine> BreakTextLines(const String& text, int32_t width, bool sizeToText,
                                                     const TextWidthFunction& measure);

class MultiText : public Window {
public:
    MultiText(Frame* frame, Window* parent, String name, String text,
              checked_value<uint32_t> font = checked_value<uint32_t>::Invalid(0), bool sizeToText = false,
              Justification justification = Justification::Left,
              checked_value<uint32_t> color = checked_value<uint32_t>::Invalid(0));
    ~MultiText() override;

    [[nodiscard]] String GetText() const;
    void SetText(const String& text);
    /// Replaces every line window by new ones for the current size.
    void RebuildLines();
    /// The widest line's width, or that of line `index`; nothing without lines or for an index past them.
    /// Lines that all still fit the narrower width are kept and placed again, not broken anew.
    void SizeWidthToText(std::optional<std::size_t> index = std::nullopt);
    /// Height for `count` lines (default: the current number): count x line height + (count - 1) x spacing.
    void SetHeightForLines(std::optional<int32_t> count = std::nullopt);
    /// Wrapping at the window width off (true: lines end only at line feeds) or on; a change rebuilds.
    void SetSizeToText(bool on);
    [[nodiscard]] const std::vector<std::unique_ptr<Text>>& GetLines() const noexcept { return lines; }

    void Resized() override;
    void ColorChanged() override;
    void AlphaChanged() override;
    void ScaleChanged() override;
    bool MouseDown(const Point&, unsigned) override;
    bool MouseDoubleClick(const Point&, unsigned) override;

    Signal<> mouseDownSignal;
    Signal<> doubleClickSignal;
    /// Pixels between two lines; takes effect at the next rebuild.
    int32_t lineSpacing = 0;

    static constexpr const char* kJustificationTypeName = "MultiTextJustification";

private:
    [[nodiscard]] int32_t LineHeight() const;
    [[nodiscard]] std::unique_ptr<Text> MakeLine(std::size_t index);
    /// Positions the line windows for the current width by the justification.
    void PlaceLines();

    String text;
    checked_value<uint32_t> fontId;
    bool sizeToText;
    std::vector<std::unique_ptr<Text>> lines;
    std::vector<int32_t> indents;  ///< per line, pixels
    Size builtSize{-1, -1};
    bool linesValid = false;
    Justification justification;
};

}  // namespace UI
