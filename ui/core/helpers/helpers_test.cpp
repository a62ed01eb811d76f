/*
 * Checks the small helpers of the window core: rect arithmetic, work-area clamping, modal
 * disabling, message boxes, commands, cursors, key state and the clipboard. Tests that reach the
 * window system first build a ScriptedPlatform, set its fields to describe the screen or the
 * windows, call the helper and then read back what the platform recorded. The rect and command
 * tests need no platform. Cursor handles and drawings are cached for the whole process, so cursor
 * tests must not count on being the first to ask for one.
 */
#include <gtest/gtest.h>

#include "ui/core/helpers/command_manager.h"
#include "ui/core/helpers/cursor_spec.h"
#include "ui/core/helpers/rect_ops.h"
#include "ui/core/helpers/window_system.h"
#include "ui/core/native/scripted_platform_test_support.h"
#include "vnbase/util/clipboard.h"

namespace UI {
namespace {

// Rect values are written left, right, top, bottom, here and in the tables below.
struct RectPairCase {
    const char* name;
    Rect a, b, unionRect, intersection;
};

// In the first row the larger left is 10 and the smaller right is -1, which Intersect raises to 10
// - 1 = 9; the vertical side goes the same way.
constexpr RectPairCase kRectPairs[] = {
    {"empty left side gives the other", {0, -1, 0, -1}, {10, 20, 10, 20}, {10, 20, 10, 20}, {10, 9, 10, 9}},
    {"empty right side gives this one", {1, 5, 1, 5}, {0, -1, 0, -1}, {1, 5, 1, 5}, {1, 0, 1, 0}},
    {"overlapping", {0, 9, 0, 9}, {5, 14, 5, 14}, {0, 14, 0, 14}, {5, 9, 5, 9}},
    // An empty intersection keeps right = left - 1 at the crossing point, so it still says where they met.
    {"apart", {0, 9, 0, 9}, {20, 29, 30, 39}, {0, 29, 0, 39}, {20, 19, 30, 29}},
};

TEST(RectOps, UnionAndIntersection) {
    for (const auto& c : kRectPairs) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Union(c.a, c.b), c.unionRect);
        EXPECT_EQ(Intersect(c.a, c.b), c.intersection);
    }
}

TEST(RectOps, TextForm) {
    EXPECT_EQ(ToString(Rect{0, 99, 0, 49}), "[(0,0)-(99,49) 100x50]");
    // Columns -5 to -1 are five pixels and row 3 alone is one, since both ends belong to the rect.
    EXPECT_EQ(ToString(Rect{-5, -1, 3, 3}), "[(-5,3)-(-1,3) 5x1]");
}

TEST(RectOps, AreaDoesNotOverflow) {
    // 100000 x 100000 does not fit in 32 bits.
    EXPECT_EQ(Area(Rect{0, 99999, 0, 99999}), int64_t{10'000'000'000});
    // Right = left - 1 means width 0, so the height of 6 does not count.
    EXPECT_EQ(Area(Rect{0, -1, 0, 5}), 0);
}

struct ClampCase {
    const char* name;
    Rect rect, expected;
};

// An area of 1920 x 1040 pixels.
constexpr Rect kWorkArea{0, 1919, 0, 1039};
// The third case is 100 wide: its right edge comes back from 1999 to 1919 and its left follows
// from 1900 to 1820. Only the second, 3050 x 2020, is larger than the area and loses size.
constexpr ClampCase kClampCases[] = {
    {"inside stays", {100, 199, 100, 199}, {100, 199, 100, 199}},
    {"oversized is cut and placed at the area's corner", {-50, 2999, -20, 1999}, {0, 1919, 0, 1039}},
    {"off the right edge is only moved", {1900, 1999, 10, 109}, {1820, 1919, 10, 109}},
    {"off the top is moved down", {10, 109, -30, 69}, {10, 109, 0, 99}},
};

TEST(WorkArea, ClampFitsWithoutResizingWhatFits) {
    Native::ScriptedPlatform platform;
    platform.workArea = kWorkArea;
    for (const auto& c : kClampCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClampRectToWorkArea(c.rect), c.expected);
    }
}

TEST(WorkArea, UnknownMonitorLeavesTheRect) {
    Native::ScriptedPlatform platform;
    // With no work area set, the query answers with the rect it was given, so clamping has nothing
    // to move it into.
    EXPECT_EQ(GetMonitorWorkArea(Rect{5, 6, 7, 8}), (Rect{5, 6, 7, 8}));
    EXPECT_EQ(ClampRectToWorkArea(Rect{-100, 5000, 0, 10}), (Rect{-100, 5000, 0, 10}));
}

TEST(ModalWindowDisabler, DisablesOthersAndRestoresOnlyWhatItDisabled) {
    Native::ScriptedPlatform platform;
    // The handles are plain numbers cast to pointers: they can be compared and used as keys but
    // must not be dereferenced.
    auto* owner = reinterpret_cast<Native::NativeWindow>(1);
    auto* other = reinterpret_cast<Native::NativeWindow>(2);
    auto* alreadyOff = reinterpret_cast<Native::NativeWindow>(3);
    auto* destroyed = reinterpret_cast<Native::NativeWindow>(4);
    platform.threadWindows = {{owner, true}, {other, true}, {alreadyOff, false}, {destroyed, true}};
    {
        const ModalWindowDisabler disabler(owner);
        EXPECT_TRUE(platform.threadWindows[owner]);
        EXPECT_FALSE(platform.threadWindows[other]);
        EXPECT_FALSE(platform.threadWindows[destroyed]);
        // This window goes away while the disabler still lists it as one to restore.
        platform.threadWindows.erase(destroyed);
    }
    // The disabler ended with the block above, which is when it enables windows again.
    EXPECT_TRUE(platform.threadWindows[other]);
    EXPECT_FALSE(platform.threadWindows[alreadyOff]);  // it was off before: left alone
    // Restoring must not bring the erased window back. The test asks with contains because
    // operator[] would insert the key itself.
    EXPECT_FALSE(platform.threadWindows.contains(destroyed));
}

TEST(ShowMessageBox, RunsWithTheOwnersSiblingsDisabled) {
    Native::ScriptedPlatform platform;
    auto* owner = reinterpret_cast<Native::NativeWindow>(1);
    auto* sibling = reinterpret_cast<Native::NativeWindow>(2);
    platform.threadWindows = {{owner, true}, {sibling, true}};
    ShowMessageBox(owner, "Caption", "Text", true, 2);
    // 9 is an icon number the helper does not know; the second recorded box shows what becomes of
    // it.
    ShowMessageBox(owner, "Caption", "Text", false, 9);
    ASSERT_EQ(platform.messageBoxes.size(), 2u);
    // windowsDuring holds the enabled states while the box was up, so the sibling is off here and
    // on again in the last check.
    EXPECT_FALSE(platform.messageBoxes[0].windowsDuring[sibling]);
    EXPECT_TRUE(platform.messageBoxes[0].windowsDuring[owner]);
    EXPECT_EQ(platform.messageBoxes[0].icon, 2);
    EXPECT_TRUE(platform.messageBoxes[0].systemModal);
    EXPECT_EQ(platform.messageBoxes[1].icon, 0);  // an unknown icon shows none
    EXPECT_TRUE(platform.threadWindows[sibling]);
}

class CommandManagerTest : public ::testing::Test {
protected:
    // The receiver is declared after the manager, so it is destroyed before the manager and its
    // signals.
    struct Receiver : Trackable {};
    Command::CommandManager manager;
    Receiver receiver;
};

TEST_F(CommandManagerTest, HandlersDecideAndUnknownCommandsAreNotHandled) {
    int calls = 0;
    manager.GetCommandSignal("Copy", String("Copy")).Connect(receiver, [&](const Command::CommandInvocation& inv, bool* handled) {
        ++calls;
        EXPECT_EQ(inv.commandId, "Copy");
        *handled = true;
    });
    // This handler runs but leaves *handled alone, so Invoke still reports the command as not
    // taken.
    manager.GetCommandSignal("Paste").Connect(receiver, [&](const Command::CommandInvocation&, bool*) { ++calls; });
    EXPECT_TRUE(manager.Invoke(Command::CommandInvocation("Copy", nullptr)));
    EXPECT_FALSE(manager.Invoke(Command::CommandInvocation("Paste", nullptr)));
    EXPECT_FALSE(manager.Invoke(Command::CommandInvocation("Cut", nullptr)));
    // One call each from Copy and Paste; Cut has no entry and reaches no handler.
    EXPECT_EQ(calls, 2);
    // The first request's name stays.
    (void)manager.GetCommandSignal("Paste", String("Later"));
    EXPECT_FALSE(manager.FindEntry("Paste")->name.has_value());
    EXPECT_TRUE(manager.FindEntry("Paste")->createdWithoutName);
    EXPECT_TRUE(manager.FindEntry("Paste")->enabled.GetValue());
}

TEST_F(CommandManagerTest, ACommandDoesNotRunInsideItself) {
    std::vector<bool> inner;
    manager.GetCommandSignal("Again").Connect(receiver, [&](const Command::CommandInvocation& inv, bool* handled) {
        // The inner call finds the entry emitting and returns false without running this handler
        // again, which would otherwise recurse without end.
        inner.push_back(manager.Invoke(inv));
        *handled = true;
    });
    EXPECT_TRUE(manager.Invoke(Command::CommandInvocation("Again", nullptr)));
    // Must be checked before the second outer run, which adds another element.
    EXPECT_EQ(inner, std::vector<bool>{false});
    // After the outer run the command can run again.
    EXPECT_TRUE(manager.Invoke(Command::CommandInvocation("Again", nullptr)));
}

// Pixel (x, y) of a built-in cursor: 'T' transparent, 'B' black, 'W' white (AND/XOR as the window system
// reads them).
char CursorPixel(const Native::CursorImage& image, int x, int y) {
    const int byte = y * 4 + x / 8;
    const int bit = 0x80 >> (x % 8);
    const bool andBit = (image.andMask[byte] & bit) != 0, xorBit = (image.xorMask[byte] & bit) != 0;
    // A pixel with both bits set would also read as 'T'; the module's drawings set at most one of
    // the two.
    return andBit ? 'T' : xorBit ? 'W' : 'B';
}

TEST(CursorSpec, BuiltInShapesHaveTheirHotSpotsAndInkThere) {
    struct Case { Cursor::CursorShape shape; Point hotSpot; };
    const Case cases[] = {
        {Cursor::CursorShape::HBeam, {8, 3}},       {Cursor::CursorShape::ZoomIn, {5, 5}},
        {Cursor::CursorShape::ZoomOut, {5, 5}},     {Cursor::CursorShape::CustomIBeam, {4, 7}},
        {Cursor::CursorShape::CustomHBeam, {7, 3}}, {Cursor::CursorShape::CustomCross, {6, 6}},
        {Cursor::CursorShape::HandGrabOpen, {8, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.shape));
        const Native::CursorImage image = GetBuiltInCursorImage(c.shape);
        // Stops the test before a null mask is read.
        ASSERT_NE(image.andMask, nullptr);
        EXPECT_EQ(image.hotSpot, c.hotSpot);
        // The hot spot is where the cursor points, so it lies on the drawing, not in the air.
        EXPECT_EQ(CursorPixel(image, c.hotSpot.x, c.hotSpot.y), 'B');
        // No drawing comes near the far corner, so it must stay see-through.
        EXPECT_EQ(CursorPixel(image, 31, 31), 'T');
    }
    const Native::CursorImage blank = GetBuiltInCursorImage(Cursor::CursorShape::Blank);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(CursorPixel(blank, x, y), 'T');
    // Hand is a system shape, so the module has no drawing for it.
    EXPECT_EQ(GetBuiltInCursorImage(Cursor::CursorShape::Hand).andMask, nullptr);
}

TEST(CursorSpec, ShapesWithoutACursorFallBackToTheArrow) {
    Native::ScriptedPlatform platform;
    // The module carries no Lasso or Magic Wand resources, and Custom has no cursor of its own.
    for (auto shape : {Cursor::CursorShape::Lasso, Cursor::CursorShape::MagicWand}) {
        const CursorSpec spec(shape);
        // Compared with GetArrowCursor because that handle is kept for the process and may have
        // been loaded under an earlier test's platform.
        EXPECT_EQ(spec.GetNativeCursor(), GetArrowCursor());
    }
    const CursorSpec custom(Cursor::CursorShape::Custom);
    // Custom gives no handle at all, so the constructor changes the shape as well as the cursor.
    EXPECT_EQ(custom.GetShape(), Cursor::CursorShape::Arrow);
    const CursorSpec hand(Cursor::CursorShape::Hand);
    EXPECT_EQ(hand.GetShape(), Cursor::CursorShape::Hand);
    EXPECT_NE(hand.GetNativeCursor(), GetArrowCursor());
    // The two grab shapes share one resource.
    EXPECT_EQ(GetCustomCursorResource(Cursor::CursorShape::HandGrabOpen),
              GetCustomCursorResource(Cursor::CursorShape::HandGrabClosed));
    EXPECT_EQ(GetCustomCursorResource(Cursor::CursorShape::Arrow), nullptr);
}

TEST(ScopedCursor, RestoresOnlyWhenAsked) {
    Native::ScriptedPlatform platform;
    const CursorSpec arrow(Cursor::CursorShape::Arrow);
    { const ScopedCursor scope(arrow, false); }
    // Neither the start nor the end of this scope may set a cursor.
    EXPECT_TRUE(platform.cursorsSet.empty());
    { const ScopedCursor scope(arrow); }
    // Exactly one handle: the second scope sets nothing when it starts and the arrow when it ends.
    EXPECT_EQ(platform.cursorsSet, std::vector<Native::NativeCursor>{arrow.GetNativeCursor()});
}

TEST(KeyState, ForwardsToThePlatformAndAFailedPointerQueryIsTheOrigin) {
    Native::ScriptedPlatform platform;
    platform.ctrl = true;
    platform.alt = true;
    platform.cursorScreen = Point{12, 34};
    EXPECT_TRUE(IsControlKeyDown());
    EXPECT_FALSE(IsShiftKeyDown());
    EXPECT_TRUE(IsAltKeyDown());
    EXPECT_EQ(GetMouseScreenPosition(), (Point{12, 34}));
    // An empty position makes the pointer query fail.
    platform.cursorScreen.reset();
    EXPECT_EQ(GetMouseScreenPosition(), (Point{0, 0}));
}

TEST(Clipboard, SetTextPutsOnlyTheText) {
    Util::Clipboard::SetText("copied");
    EXPECT_EQ(Util::Clipboard::GetText(nullptr, 1000), "copied");
}

}  // namespace
}  // namespace UI
