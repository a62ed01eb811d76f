#pragma once

// What a drawing context needs of a font: drawing a text into its pixel buffer. The font class implements it;
// tests use doubles. UI thread only.

#include <cstdint>
#include <memory>

#include "ui/core/geometry/geometry.h"
#include "vnbase/util/string.h"

namespace UI {

namespace Native {
class DIBSection;
}

class TextDrawer {
public:
    virtual ~TextDrawer() = default;

    /// Draws text anchored at point (logical pixels) within clip into target, converting by the target's
    /// scale itself. hAlign and vAlign are 0 start, 1 centre, 2 end within alignBox (which may be empty).
    /// Returns the logical rectangle the text occupies, or the empty rectangle when nothing was drawn.
    virtual Rect DrawTextThroughHandle(const Point& point, const String& text, uint32_t colour, uint8_t alpha,
                                       const Rect& clip, const std::shared_ptr<Native::DIBSection>& target,
                                       int hAlign, int vAlign, const Rect& alignBox) = 0;
};

}  // namespace UI
