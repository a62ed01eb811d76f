// The scroll view's hot paths on a list of 10000 rows: one full layout (content size, bars, row places and
// visibility; aim: under 2 ms) and scrolling by one page, which lays out again (aim: under 1 ms).

#include <benchmark/benchmark.h>

#include <vector>

#include "ui/core/window/window_test_support.h"
#include "ui/widgets/scroll/scroll_bar.h"
#include "ui/widgets/scroll/scroll_view.h"

namespace {

constexpr int kRows = 10000;
constexpr int kRowHeight = 20;

// A 300 x 400 vertical list of 10000 rows 20 pixels high, with its bars from the scroll-bar factory.
struct RowList : UI::Testing::FrameFixture {
    UI::ScrollView* view = nullptr;

    RowList() : FrameFixture({0, 499, 0, 499}) {
        canvas->GetWidgetFactories().scrollBar = [](UI::Frame* f, UI::Window* parent, const String& name,
                                                    int32_t orientation) -> UI::ScrollBar* {
            return new UI::SimpleScrollBar(f, parent, name, orientation);
        };
        view = new UI::ScrollView(frame.get(), nullptr, "rows");
        view->SetLayoutSuspended(true);
        for (int i = 0; i < kRows; ++i) {
            auto* row = new UI::Window(frame.get(), view, "row");
            row->SetGeometry(0, 0, 10, kRowHeight);
            view->InsertWindow(view->GetItems().size(), row);
        }
        view->SetLayoutSuspended(false);
        view->SetGeometry(0, 0, 300, 400);
        view->UpdateLayout();
    }
};

void BM_ScrollViewLayoutTenThousandRows(benchmark::State& state) {
    RowList list;
    for (auto _ : state) list.view->UpdateLayout();
}
BENCHMARK(BM_ScrollViewLayoutTenThousandRows)->Unit(benchmark::kMicrosecond);

void BM_ScrollViewScrollOnePage(benchmark::State& state) {
    RowList list;
    const int32_t page = list.view->VisibleHeight();
    int32_t y = 0;
    for (auto _ : state) {
        // Down a page at a time, back to the top at the end.
        y = y + page > kRows * kRowHeight - page ? 0 : y + page;
        list.view->SetScrollPosition(0, y);
    }
}
BENCHMARK(BM_ScrollViewScrollOnePage)->Unit(benchmark::kMicrosecond);

}  // namespace
