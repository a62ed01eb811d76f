/*
 * Shows a set of child windows through a scrolling view, placed in a column, in a row or at
 * positions the caller gives. Each item record holds a position in content coordinates, and a
 * window's place in the view is that position minus scrollOffset. Changes to items, content size,
 * offset or view size lead to UpdateLayout, which measures the content, settles the scroll bars,
 * assigns item positions and then moves, shows or hides the windows. The bars report back through
 * their value signals to SetScrollPosition, which clamps the offset and runs the layout again.
 * While layoutSuspended is set, the records still change but the windows wait for a later
 * UpdateLayout.
 */
#include "ui/widgets/scroll/scroll_view.h"

#include <algorithm>
#include <utility>

#include "ui/core/helpers/rect_ops.h"
#include "ui/core/native/platform_support.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/native/draw/draw_context.h"
#include "ui/native/draw/saved_clip_and_origin.h"
#include "ui/widgets/basic/text_template.h"
#include "ui/widgets/scroll/scroll_bar.h"
#include "ui/widgets/scroll/splitter.h"

namespace UI {

namespace {

// Inclusive ranges that share at least one pixel.
bool Meets(int32_t a0, int32_t a1, int32_t b0, int32_t b1) { return a0 <= b1 && b0 <= a1; }

// One axis of ScrollRectIntoView: the new offset for the span a..b seen through `visible` pixels at s.
int32_t RevealSpan(int32_t a, int32_t b, int32_t s, int32_t visible) {
    // Both ends are inclusive, hence the + 1. With s = 100 and visible = 50, the span 80..89 gives
    // 80, and 145..160 gives 161 - 50 = 111. A span at least as long as the view is aligned by its
    // nearer end, so the view moves no further than needed. A span that lies inside the view or
    // covers it leaves s alone.
    const int32_t n = b - a + 1;
    if (a < s && b + 1 < s + visible) return n < visible ? a : b + 1 - visible;
    if (a > s && b + 1 > s + visible) return n < visible ? b + 1 - visible : a;
    return s;
}

}  // namespace

ScrollView::ScrollView(Frame* frame, Window* parent, String name, Layout layout, Policy horizontalPolicy,
                       std::optional<Colour> borderColour)
    : Window(frame, parent, std::move(name)),
      horizontalPolicy(horizontalPolicy),
      layout(layout),
      borderColour(borderColour),
      borders(this, Borders::BorderStyle::Outline, borderColour, Rect::FromXYWH(0, 0, Width(), Height())) {
    // Without a canvas or a scroll bar factory both bars stay null, so code that uses a bar has to
    // test it first.
    if (Canvas* canvas = GetCanvas(); canvas != nullptr && canvas->GetWidgetFactories().scrollBar) {
        const auto& make = canvas->GetWidgetFactories().scrollBar;
        bars[0] = make(frame, this, SubstituteArgs("%1 Horizontal ScrollBar", {GetName()}), 0);
        bars[1] = make(frame, this, SubstituteArgs("%1 Vertical ScrollBar", {GetName()}), 1);
    }
    // Each handler passes the current offset for the other axis, so moving one bar leaves the
    // other direction where it was.
    if (bars[0] != nullptr)
        bars[0]->ValueChangedSignal.Connect(*this, [this](int32_t v) { SetScrollPosition(v, scrollOffset.y); });
    if (bars[1] != nullptr)
        bars[1]->ValueChangedSignal.Connect(*this, [this](int32_t v) { SetScrollPosition(scrollOffset.x, v); });
    UpdateScrollBars();
    SetSize(100, 100);
}

ScrollView::~ScrollView() = default;

// ---- items ------------------------------------------------------------------------------------------------

ScrollView::Item* ScrollView::FindItem(const Window* window) {
    const auto found = std::find_if(items.begin(), items.end(), [&](const Item& i) { return i.window == window; });
    return found != items.end() ? &*found : nullptr;
}

void ScrollView::InsertWindow(std::size_t index, Window* window, std::optional<int32_t> minimumExtent,
                              std::optional<int32_t> maximumExtent) {
    // An index equal to the item count appends. A larger one is ignored, as is a null window, so
    // later code can use the window of a record without a test.
    if (index > items.size() || window == nullptr) return;
    items.insert(items.begin() + std::ptrdiff_t(index), Item{window, {}, minimumExtent, maximumExtent, true});
    if (auto* splitter = dynamic_cast<Splitter*>(window))
        splitter->MovedSignal.Connect(*this, [this](Splitter* s, int32_t p) { SplitterMoved(s, p); });
    UpdateLayout();
}

void ScrollView::AddWindow(Window* window, Point position, bool included) {
    if (window == nullptr) return;
    items.push_back(Item{window, position, std::nullopt, std::nullopt, included});
    UpdateLayout();
}

void ScrollView::ClearItems() {
    // Only the records go. The windows are neither destroyed nor hidden here, and UpdateLayout no
    // longer reaches them.
    items.clear();
    UpdateLayout();
}

void ScrollView::SetItemPosition(Window* window, Point position) {
    Item* item = FindItem(window);
    if (item == nullptr) return;
    // This lasts only in the Free layout. In the others the next unsuspended layout pass
    // overwrites it in LayoutItems.
    item->position = position;
    UpdateLayout();
}

void ScrollView::SetItemIncluded(Window* window, bool included) {
    Item* item = FindItem(window);
    if (item == nullptr || item->included == included) return;
    // An excluded item keeps its record and its place in the order, but UpdateLayout hides it and
    // the row or column leaves no room for it.
    item->included = included;
    UpdateLayout();
}

// ---- scrolling --------------------------------------------------------------------------------------------

int32_t ScrollView::BarWidthIfVisible(const ScrollBar* bar, bool vertical) const {
    if (bar == nullptr || !bar->IsVisible()) return 0;
    return vertical ? bar->Width() : bar->Height();
}

int32_t ScrollView::VisibleWidth() const { return Width() - 2 * inset - BarWidthIfVisible(bars[1], true); }
int32_t ScrollView::VisibleHeight() const { return Height() - 2 * inset - BarWidthIfVisible(bars[0], false); }

Point ScrollView::ClampScrollPosition(Point offset) const {
    // The inner max keeps the upper bound from dropping below 0, which std::clamp requires.
    // Content 300 wide in a 100 pixel view allows 0..200; content 80 wide allows only 0.
    return {std::clamp(offset.x, 0, std::max(0, contentSize.width - VisibleWidth())),
            std::clamp(offset.y, 0, std::max(0, contentSize.height - VisibleHeight()))};
}

void ScrollView::SetScrollPosition(int32_t x, int32_t y) {
    const Point clamped = ClampScrollPosition({x, y});
    // Stopping on an unchanged offset also ends the round trip in which UpdateScrollBars hands a
    // bar the offset and the bar reports that same value back.
    if (clamped == scrollOffset) return;
    scrollOffset = clamped;
    UpdateLayout();
    // The windows have just shifted under a cursor that may not have moved, so the hover state is
    // worked out again from the present cursor position.
    if (Frame* frame = GetFrame())
        frame->UpdateHover(Native::PlatformSupportFactoryImpl::Instance()->GetCursorPosInFrame(*frame), 0, false);
}

void ScrollView::ScrollToWindow(Window* window) {
    const Item* item = FindItem(window);
    if (item == nullptr) return;
    const Point p = item->position;
    ScrollRectIntoView(Rect::FromXYWH(p.x, p.y, window->Width(), window->Height()));
}

void ScrollView::ScrollRectIntoView(const Rect& r) {
    SetScrollPosition(RevealSpan(r.left, r.right, scrollOffset.x, VisibleWidth()),
                      RevealSpan(r.top, r.bottom, scrollOffset.y, VisibleHeight()));
}

void ScrollView::SetContentSize(int32_t width, int32_t height) {
    // The size given here holds in the Free layout; otherwise ComputeContentSize replaces it with
    // one derived from the items.
    contentSize = {width, height};
    scrollOffset = ClampScrollPosition(scrollOffset);
    UpdateLayout();
}

// ---- layout -----------------------------------------------------------------------------------------------

void ScrollView::UpdateLayout() {
    if (layoutSuspended) return;
    ComputeContentSize();
    UpdateScrollBars();
    LayoutItems();
    // The edges are inclusive to suit Meets: offset 0 with 100 visible pixels and no reserve gives
    // 99. An item that shows even one pixel stays visible.
    const int32_t right = scrollOffset.x + VisibleWidth() - rightReserve.value_or(0) - 1;
    const int32_t bottom = scrollOffset.y + VisibleHeight() - 1;
    // By index and by value: showing or hiding a window may run code that changes the items.
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item item = items[i];
        Window* w = item.window;
        const bool shown = item.included &&
                           Meets(item.position.x, item.position.x + w->Width() - 1, scrollOffset.x, right) &&
                           Meets(item.position.y, item.position.y + w->Height() - 1, scrollOffset.y, bottom);
        if (shown) {
            // The window is moved before it is shown, so that it does not appear at its old place
            // first.
            w->SetPosition(item.position.x - scrollOffset.x, item.position.y - scrollOffset.y);
            w->Show();
        } else {
            w->Hide();
        }
    }
}

// Adds up the items along the layout direction and derives the other dimension from the view.
// Three included items 20 high with a gap of 5 give 60 + 10 = 70, plus extraContentHeight.
void ScrollView::ComputeContentSize() {
    if (layoutSuspended || layout == Layout::Free) return;
    const int32_t inner = (layout == Layout::Vertical ? Width() : Height()) - 2 * inset;
    int32_t sum = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!items[i].included) continue;
        if (layout == Layout::Vertical) {
            // The gap goes before every included item but the first record's, so with the first record
            // excluded the first shown item still counts one gap.
            if (i != 0) sum += itemGap;
            sum += items[i].window->Height();
        } else {
            sum += items[i].window->Width();
        }
    }
    if (layout == Layout::Vertical) {
        contentSize.height = sum + extraContentHeight;
        const int32_t bar = bars[1] != nullptr && Height() < contentSize.height ? bars[1]->Width() : 0;
        // INT32_MIN stands for no minimum, since max then always picks the other value. A set
        // minimum can make the content wider than the view, which is what calls for sideways
        // scrolling in a column.
        contentSize.width = std::max(inner - bar - rightReserve.value_or(0), minimumItemExtent.value_or(INT32_MIN));
    } else {
        contentSize.width = sum + extraContentWidth;
        const int32_t bar = bars[0] != nullptr && Width() < contentSize.width ? bars[0]->Height() : 0;
        contentSize.height = std::max(inner - bar - bottomReserve.value_or(0), minimumItemExtent.value_or(INT32_MIN));
    }
    scrollOffset = ClampScrollPosition(scrollOffset);
}

// Returns the need as {horizontal, vertical}. A missing bar counts as zero thickness but can still
// be reported as needed, so callers test the pointer too.
std::pair<bool, bool> ScrollView::NeedScrollBars() const {
    const int32_t iw = Width() - 2 * inset;
    const int32_t ih = Height() - 2 * inset;
    const int32_t vThickness = bars[1] != nullptr ? bars[1]->Width() : 0;
    const int32_t hThickness = bars[0] != nullptr ? bars[0]->Height() : 0;
    const bool hAuto = horizontalPolicy == Policy::WhenNeeded;
    const bool vAuto = verticalPolicy == Policy::WhenNeeded;
    if (hAuto && vAuto) {
        // Each bar takes room from the other axis. With 100 x 100 inside, bars 16 thick and
        // content 90 x 150, the vertical bar leaves 84 across, so 90 no longer fits and both are
        // needed. One round is enough, because a bar is only forced by another that is needed
        // anyway.
        const int32_t v = contentSize.height > ih ? vThickness : 0;
        const int32_t h = contentSize.width > iw ? hThickness : 0;
        return {contentSize.width > iw - v, contentSize.height > ih - h};
    }
    if (hAuto) {
        const bool needV = verticalPolicy == Policy::Always;
        return {contentSize.width > iw - (needV ? vThickness : 0), needV};
    }
    if (vAuto) {
        const bool needH = horizontalPolicy == Policy::Always;
        return {needH, contentSize.height > ih - (needH ? hThickness : 0)};
    }
    return {horizontalPolicy == Policy::Always, verticalPolicy == Policy::Always};
}

void ScrollView::UpdateScrollBars() {
    const auto [needH, needV] = NeedScrollBars();
    ScrollBar* h = bars[0];
    ScrollBar* v = bars[1];
    // Worked out from the fresh decision, not from VisibleWidth, because the bars have not been
    // shown or hidden yet at this point.
    const int32_t vw = Width() - 2 * inset - (needV && v != nullptr ? v->Width() : 0);
    const int32_t vh = Height() - 2 * inset - (needH && h != nullptr ? h->Height() : 0);
    if (h != nullptr) {
        if (needH) {
            h->Show();
            h->BringToFront();
            h->SetGeometry(inset + barMargin, Height() - h->Height() - inset - barMargin,
                           vw - 2 * barMargin - horizontalBarShortening, h->Height());
            // The range ends at the largest offset that ClampScrollPosition allows: content 300
            // wide with vw = 84 gives 0..216.
            h->SetRange({0, contentSize.width - vw}, scrollOffset.x, vw - horizontalBarShortening - inset);
        } else {
            h->Hide();
        }
    }
    if (v != nullptr) {
        if (needV) {
            v->Show();
            v->BringToFront();
            v->SetGeometry(Width() - v->Width() - inset - barMargin, inset + barMargin, v->Width(),
                           vh - 2 * barMargin - verticalBarShortening);
            v->SetRange({0, contentSize.height - vh}, scrollOffset.y, vh - inset - verticalBarShortening);
        } else {
            v->Hide();
        }
    }
}

void ScrollView::LayoutItems() {
    if (layoutSuspended || layout == Layout::Free) return;
    if (layout == Layout::Vertical) {
        const int32_t cross = std::max(Width() - 2 * inset - BarWidthIfVisible(bars[1], true) - rightReserve.value_or(0),
                                       minimumItemExtent.value_or(INT32_MIN));
        int32_t y = inset;
        for (Item& item : items) {
            Window* w = item.window;
            // Only the size across the layout direction changes here. Left and top are kept
            // because UpdateLayout sets the scrolled position afterwards.
            w->SetGeometry(w->GetRect().left, w->GetRect().top, cross, w->Height());
            item.position = {inset, y};
            // An excluded item gets a position but does not advance y, so the next item takes the
            // same spot. With inset 0, gap 5 and heights 20 and 30, the items start at 0 and 25.
            if (item.included) y += w->Height() + itemGap;
        }
    } else {
        const int32_t cross = std::max(Height() - 2 * inset - BarWidthIfVisible(bars[0], false) - bottomReserve.value_or(0),
                                       minimumItemExtent.value_or(INT32_MIN));
        int32_t x = 0;
        for (Item& item : items) {
            Window* w = item.window;
            w->SetGeometry(w->GetRect().left, w->GetRect().top, w->Width(), cross);
            item.position = {x, inset};
            if (item.included) x += w->Width() + itemGap;
        }
    }
}

// Resizes the item just before the splitter by the distance the splitter was dragged, then lays
// out again so that the later items follow. A splitter in first place has nothing to resize.
void ScrollView::SplitterMoved(Splitter* splitter, int32_t position) {
    if (layout == Layout::Free) return;
    const auto found = std::find_if(items.begin(), items.end(), [&](const Item& i) { return i.window == splitter; });
    if (found == items.end() || found == items.begin()) return;
    const bool vertical = layout == Layout::Vertical;
    const auto extent = [vertical](const Window* w) { return vertical ? w->Height() : w->Width(); };
    const Item& previous = *(found - 1);
    const int32_t d = vertical ? found->position.y - scrollOffset.y : found->position.x - scrollOffset.x;
    const int32_t c = extent(previous.window) - 1;
    // c is the old extent less one and d the splitter's present place in the view, so e is the old
    // extent plus the movement. With extent 50, d = 50 and position 70, e = 70 + 49 - 50 + 1 = 70.
    int32_t e = position + c - d + 1;
    if (keepItemsInView) {
        int32_t s = 0;
        for (const Item& item : items) s += extent(item.window);
        const int32_t f = (vertical ? Height() : Width()) - 1;
        // f - s + 1 is the room left over in the view, and growth is cut to it. In a view of 200
        // with items totalling 190, a 20 pixel drag of an item of 50 gives 49 + 199 - 190 + 2 =
        // 60.
        if (f - s + 1 < position - d) e = c + f - s + 2;
    }
    // The limits come after the room check, so a minimum wins over keeping the items in view, and
    // a maximum wins over both.
    e = std::max(e, previous.minimumExtent.value_or(1));
    if (previous.maximumExtent) e = std::min(e, *previous.maximumExtent);
    if (e == c + 1) return;
    if (vertical) previous.window->SetHeight(e);
    else previous.window->SetWidth(e);
    UpdateLayout();
}

// ---- look and hooks ---------------------------------------------------------------------------------------

void ScrollView::SetBorderColor(std::optional<Colour> colour) {
    borderColour = colour;
    borders.colour = colour;
    // Only a coloured ShadowFromTop border takes space from the content; with the other styles or
    // no colour the items reach the edge.
    inset = colour && borders.style == Borders::BorderStyle::ShadowFromTop ? 2 : 0;
    Invalidate();
}

void ScrollView::Draw(DrawContext& dc) {
    if (!borderColour || borders.style == Borders::BorderStyle::None) {
        Window::Draw(dc);
        return;
    }
    const Point offset = GetFrame() != nullptr ? GetFrame()->drawingOffset : Point{};
    const Point o = GetFrameOrigin() + offset;
    {
        // The narrower clip keeps the child windows off the inset border. The block ends the life
        // of `saved` before the borders are drawn, since they may lie outside that clip.
        const SavedClipAndOrigin saved(dc);
        dc.SetClipRect(Intersect(saved.Clip(), Rect::FromEdges(o.x + inset, o.x + Width() - inset,
                                                               o.y + inset, o.y + Height() - inset)));
        Window::Draw(dc);
    }
    borders.Draw(dc);
}

void ScrollView::Resized() {
    // A larger view lowers the greatest valid offset, so the old one could point past the end of
    // the content.
    scrollOffset = ClampScrollPosition(scrollOffset);
    UpdateLayout();
    borders.rect = Rect::FromXYWH(0, 0, Width(), Height());
}

void ScrollView::EnabledChanged(bool enabled) {
    for (ScrollBar* bar : bars)
        if (bar != nullptr) bar->SetEnabled(enabled);
}

void ScrollView::ChildRemoved(Window* child) {
    if (GetFrame() != nullptr && GetFrame()->IsClosing()) return;
    // Clearing the pointer makes the later null tests skip a bar that is no longer a child.
    for (ScrollBar*& bar : bars)
        if (bar == child) bar = nullptr;
    const auto found = std::find_if(items.begin(), items.end(), [&](const Item& i) { return i.window == child; });
    if (found == items.end()) return;
    items.erase(found);
    UpdateLayout();
}

bool ScrollView::MouseWheelPrecise(const Point& p, float dx, float dy, unsigned modifiers) {
    if (ignoreCtrlShiftWheel && Modifiers::FromBits(modifiers).Has(ModifierFlag::Ctrl | ModifierFlag::Shift))
        return false;
    ScrollBar* bar = bars[1];
    if (bar == nullptr || verticalPolicy == Policy::Never) return false;
    // Converts the point from this view's coordinates to the bar's through their frame origins.
    // With the view at (100, 100) and the bar at (184, 100), (10, 20) becomes (-74, 20).
    const Point local = p + GetFrameOrigin() - bar->GetFrameOrigin();
    const bool handled = bar->MouseWheelPrecise(local, dx, dy, modifiers);
    // Sent after the bar has had the event, so listeners get the offset as it then stands, even
    // when the bar did not handle the wheel.
    ScrolledSignal.Emit(scrollOffset);
    return handled;
}

}  // namespace UI
