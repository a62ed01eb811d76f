#pragma once

// A one-line strip of items, each a small coloured bar (the swatch) with a text label, laid out left to
// right; it sizes itself to its content. Each item has an on/off bool parameter: an item switched off draws
// only a white outline. Clicks report the item's index; the owner decides what to switch. The legend starts
// disabled (taking no clicks) until its owner enables it. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "ui/core/window/window.h"
#include "vnbase/util/signal.h"

namespace Controller {
class BoolParamMemory;
}

namespace UI {

class Text;

class Legend : public Window {
public:
    static constexpr Colour kDefaultTextColour = 0xFFAAAAAAu;

    struct Item {
        Colour colour;
        Text* text;  ///< child window
        Rect swatch;
    };

    Legend(Frame* frame, Window* parent, String name);
    ~Legend() override;

    void AddItem(Colour colour, const String& text, std::optional<Colour> textColour = std::nullopt);
    /// Places the labels and swatches and sizes the legend to its natural width.
    void Layout();
    [[nodiscard]] const std::vector<Item>& GetItems() const noexcept { return items; }
    [[nodiscard]] int32_t GetNaturalWidth() const noexcept { return naturalWidth; }

    void Draw(DrawContext& dc) override;
    bool MouseDown(const Point& p, unsigned modifiers) override;

    Signal<unsigned> ItemClicked;

    int32_t swatchWidth = 15;
    int32_t swatchHeight = 4;
    int32_t gap = 8;  ///< between swatch and text
    bool rightAligned = true;
    Colour backgroundColour = 0;
    /// One per item, made when first needed and kept.
    std::vector<std::shared_ptr<Controller::BoolParamMemory>> parameters;

private:
    [[nodiscard]] bool TextOnLeft() const;

    std::vector<Item> items;
    int32_t naturalWidth = 0;
};

}  // namespace UI
