/*
 * Paints a frame twice to get its picture without the design overlay: the memory context is
 * snapshotted after the first paint, and the second brings the frame back to its former look. The
 * wanted rect is then scaled from logical to snapshot pixels and handed to the clipboard helper.
 */
#include "ui/native/host/frame_snapshot.h"

#include "ui/core/helpers/rect_ops.h"
#include "ui/core/window/frame.h"
#include "ui/native/draw/memory_draw_context.h"
#include "ui/native/host/host_window_support.h"

namespace UI::Native {

namespace {

// The area starts at 0, 0 wherever the frame stands, as invalidation takes frame coordinates.
void RepaintWhole(UI::Frame& frame) {
    const UI::Rect r = frame.GetFrameRect();
    frame.Invalidate(nullptr, Rect::FromXYWH(0, 0, UI::Width(r), UI::Height(r)), false);
    frame.Paint(true);
}

}  // namespace

void CopyFrameSnapshotToClipboard(UI::Frame& frame, std::optional<UI::Rect> capture) {
    auto* memory = dynamic_cast<UI::BaseMemoryDrawContext*>(frame.GetDrawContext());
    const UI::Rect frameRect = frame.GetFrameRect();
    const UI::Rect logical =
        capture.value_or(UI::Rect::FromXYWH(0, 0, UI::Width(frameRect), UI::Height(frameRect)));
    if (memory == nullptr || !UI::IsValid(logical)) return;

    // The picture is painted again without the design overlay, and once more with it afterwards.
    UI::Design& design = frame.GetDesign();
    // Remembered rather than assumed false, so an overlay that was already suppressed stays so.
    const bool wasSuppressed = design.suppressed;
    design.suppressed = true;
    design.UpdateActiveState();
    RepaintWhole(frame);
    const std::shared_ptr<UI::DIBits> snapshot = memory->Snapshot();
    design.suppressed = wasSuppressed;
    design.UpdateActiveState();
    RepaintWhole(frame);

    // Tested only after the restore, so that a failed snapshot does not leave the overlay
    // suppressed.
    if (!snapshot || !snapshot->HasPixels()) return;
    const UI::Rect pixels = logical.Scale(snapshot->scale);
    // The snapshot's stride counts 4-byte pixels, the view's counts bytes. The view borrows the
    // pixels, which snapshot keeps alive during the call.
    const Windowing::PixelView view{reinterpret_cast<const uint8_t*>(snapshot->pixels.get()),
                                    snapshot->size.width, snapshot->size.height, snapshot->stride * 4};
    CopySnapshotToClipboard(&frame, view, {pixels.left, pixels.right, pixels.top, pixels.bottom});
}

}  // namespace UI::Native
