/*
 * Checks how window trees are written to and read from XML layout files, and the window factory
 * and property serializer that reading relies on. The Layout fixture builds a canvas over a
 * scratch folder, then a frame and a root window. Tests put layout files in that folder or pass
 * text straight to the reader, then compare rects, visibility, keys, properties and created
 * windows. LayoutTree adds a prepared tree for the writer. Saving needs a layout key and an
 * override folder, so tests set a key before they save or load by it. Windows made by a read stay
 * in the tree until they are purged, which is why several tests purge between reads.
 */
#include "ui/core/layout/layout_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "controller/memory_params.h"
#include "properties/property_test_support.h"
#include "ui/core/native/scripted_platform_test_support.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/core/window/window.h"
#include "vnbase/util/embedded_resources.h"
#include "vnbase/util/scratch_folder_test_support.h"

namespace UI {
namespace {

using LayoutFile::SaveFlags;
using Tamsel::DesignInterface;

// A window class the factory creates by the type name "Panel".
class PanelWindow : public Window {
public:
    using Window::Window;
};

// Rect holds inclusive edges in the order left, right, top, bottom, so At(5, 6, 100, 80) equals
// Rect{5, 104, 6, 85}. Expectations written with bare braces below use that order.
Rect At(int32_t x, int32_t y, int32_t width, int32_t height) {
    return Rect::FromXYWH(x, y, width, height);
}

// A frame over a canvas whose resources have an override folder of their own ("res" in the scratch folder)
// and an empty archive; "Panel" is registered with the canvas's window factory.
class Layout : public ::testing::Test {
protected:
    // The order matters: the environment variable and the folders are set up before the canvas
    // exists, the canvas before the frame that points to it, and the frame before the root window.
    Layout() {
        setenv("VN_REGISTRY_DIR", scratch.Root().c_str(), 1);
        std::filesystem::create_directories(scratch.Root() / "res/UI/Layout");
        canvas = std::make_shared<Canvas>("Layout", 1, String(), String("UI/Layout"), false,
                                          StringWidthCacheOptions{}, &resources);
        // The canvas was given a pointer to these same resources, so setting the override folder
        // after its construction still reaches it.
        SetResourceOverridePath(resources, String(scratch.PathOf("res").Utf8()));
        frame = std::make_unique<Frame>(canvas.get(), Point{0, 0}, Rect{0, 399, 0, 399});
        canvas->GetWindowFactory().Register(
            "Panel",
            [](Frame& f, DesignInterface* parent, const String& name) -> DesignInterface* {
                // A null parent makes a top-level window of the frame. The caller gets the design
                // interface rather than the window, and reaches the window through GetWindow().
                return (new PanelWindow(&f, parent != nullptr ? parent->GetWindow() : nullptr, name))
                    ->GetDesignInterface();
            },
            typeid(PanelWindow));
        root = Make(nullptr, "Root", At(5, 6, 100, 80));
    }
    // The frame is released by hand so that it and its windows go while VN_REGISTRY_DIR still
    // names the scratch folder. The canvas is destroyed later, with the other members.
    ~Layout() override {
        frame.reset();
        unsetenv("VN_REGISTRY_DIR");
    }

    // Save mode defaults to SaveChildrenOnly, so a window made without a mode gets no geometry in
    // its parent's file. Tests pass Save where they expect X, Y, Width and Height.
    Window* Make(Window* parent, const char* name, Rect rect,
                 LayoutSaveMode mode = LayoutSaveMode::SaveChildrenOnly) {
        auto* window = new Window(frame.get(), parent, name);
        // The edges are inclusive, hence the + 1: left 5 and right 104 give a width of 100.
        window->SetGeometry(rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1);
        window->layoutSaveMode = mode;
        return window;
    }
    /// A property set from text as a layout would set it, so that it counts as overridden; an "Int" one is
    /// added when the window has none of the name.
    void SetText(Window* window, const char* name, const char* type, const String& text) {
        // The added property is an int whatever type is passed, so a "Color" or "UInt" text needs
        // a window that already has a property of that name.
        if (window->FindProperty(name) == nullptr) (void)window->AddProperty<int>(name, "Int", 0);
        (void)canvas->GetSerializer().DeserializeProperty(*window, name, type, text);
    }
    void SetInt(Window* window, const char* name, int value) {
        SetText(window, name, "Int", String::FromInt(value));
    }
    // The key may hold folders, as in "Panels/Sub". The ".layout" ending is added here, as it is
    // in LayoutText, so tests use the same key for the file and for the window.
    void PutLayout(const std::string& key, const std::string& text) const {
        scratch.Put("res/UI/Layout/" + key + ".layout", text);
    }
    std::string LayoutText(const std::string& key) const {
        return scratch.Contents("res/UI/Layout/" + key + ".layout");
    }
    // Reads the text onto root under an empty path, as if it came from no file. Layout references
    // inside it are still looked up in the override folder.
    bool Read(const std::string& text) {
        return LayoutFile::ReadText(FilePath(), text, *frame, root->GetDesignInterface());
    }
    FilePath OverrideFolder() const { return resources.GetOverrideFolder(); }
    // Counts the given window too, then its whole subtree. Called on root, a plain Window, it
    // gives the number of windows the factory or a test made as panels.
    std::size_t CountPanels(const Window* window) const {
        std::size_t count = dynamic_cast<const PanelWindow*>(window) != nullptr ? 1 : 0;
        for (const Window* child : window->GetChildren())
            count += CountPanels(child);
        return count;
    }

    // Members are destroyed in reverse order, so the canvas goes before the resources it points to
    // and the scratch folder outlives them both. Keep this order when adding members.
    ScratchFolder scratch;
    Native::ScriptedPlatform platform;
    Util::EmbeddedResources resources;
    std::shared_ptr<Canvas> canvas;
    std::unique_ptr<Frame> frame;
    // A plain pointer into the frame's tree; it dangles once the frame is reset.
    Window* root = nullptr;
};

// The tree the writer tests use: every save mode, a hidden window, a created one and a sub-layout.
class LayoutTree : public Layout {
protected:
    LayoutTree() {
        // "alpha" is added here as a new int, while "Alpha" below is the window's own property.
        // Names differ by case, and both turn up in the written file.
        SetInt(root, "alpha", 3);
        SetText(root, "Color", "Color", "#123456");
        SetText(root, "Alpha", "UInt", "128");
        (void)root->AddProperty<int>("Untouched", "Int", 9);  // never set from a layout: not written
        // Hidden and flagged as hidden by a layout, the state in which the writer is expected to
        // put Hidden="true" on the element.
        a = Make(root, "A", At(1, 2, 10, 20), LayoutSaveMode::Save);
        a->Hide();
        a->hiddenByLayout = true;
        SetInt(a, "Level", 4);
        // Group saves its children only, so it appears as a bare element without geometry, needed
        // just to hold B.
        Window* group = Make(root, "Group", At(0, 0, 1, 1));
        b = Make(group, "B", At(3, 4, 5, 6), LayoutSaveMode::Save);
        // Neither this window nor its child C has anything to save, so the expected text has no
        // element for either.
        Window* empty = Make(root, "Empty", At(0, 0, 1, 1));
        (void)Make(empty, "C", At(0, 0, 1, 1));
        // With X and width switched off, only Y and height are left. The expected text has no
        // element for this window at all.
        Window* onlyY = Make(root, "OnlyY", At(0, 0, 1, 1), LayoutSaveMode::Save);
        (void)onlyY->SetProperty<bool>("SaveXPosition", false);
        (void)onlyY->SetProperty<bool>("SaveWidth", false);
        (void)Make(root, "Quiet", At(0, 0, 1, 1), LayoutSaveMode::NoSave);
        // Built directly because Make creates plain windows. The writer needs a class the factory
        // knows to fill in Type="Panel", and createdByLayout to choose NewChild over Child.
        auto* made = new PanelWindow(frame.get(), root, "Made");
        made->SetGeometry(7, 8, 9, 10);
        made->createdByLayout = true;
        sub = Make(root, "Sub", At(0, 0, 50, 50), LayoutSaveMode::Save);
        // The key sends the children of this window to a file of their own; the parent's file
        // keeps its geometry and the reference.
        sub->layoutKey = "Panels/Sub";
        d = Make(sub, "D", At(11, 12, 13, 14), LayoutSaveMode::Save);
        // Saving does not create missing folders, so the one for "Panels/Sub" has to exist
        // beforehand.
        std::filesystem::create_directories(scratch.Root() / "res/UI/Layout/Panels");
        root->layoutKey = "Main";
    }

    Window* a = nullptr;
    Window* b = nullptr;
    Window* sub = nullptr;
    Window* d = nullptr;
};

// Pins the exact output: CRLF line ends, four spaces per level, children in tree order and
// properties sorted by byte value, so "Alpha" and "Color" come before "alpha". The color set as
// "#123456" is written without its hash sign.
TEST_F(LayoutTree, WritesTheDocumentByteForByte) {
    ASSERT_TRUE(root->SaveLayout(true));
    EXPECT_EQ(
        LayoutText("Main"),
        "<?xml version=\"1.0\" standalone=\"yes\" ?>\r\n"
        "<VnCanvasLayout-1 X=\"5\" Y=\"6\" Width=\"100\" Height=\"80\">\r\n"
        "    <Property Name=\"Alpha\" Type=\"UInt\" Value=\"128\" />\r\n"
        "    <Property Name=\"Color\" Type=\"Color\" Value=\"123456\" />\r\n"
        "    <Property Name=\"alpha\" Type=\"Int\" Value=\"3\" />\r\n"
        "    <Child Name=\"A\" X=\"1\" Y=\"2\" Width=\"10\" Height=\"20\" Hidden=\"true\">\r\n"
        "        <Property Name=\"Level\" Type=\"Int\" Value=\"4\" />\r\n"
        "    </Child>\r\n"
        "    <Child Name=\"Group\">\r\n"
        "        <Child Name=\"B\" X=\"3\" Y=\"4\" Width=\"5\" Height=\"6\" />\r\n"
        "    </Child>\r\n"
        "    <NewChild Name=\"Made\" Type=\"Panel\" X=\"7\" Y=\"8\" Width=\"9\" Height=\"10\" />\r\n"
        "    <Child Name=\"Sub\" X=\"0\" Y=\"0\" Width=\"50\" Height=\"50\" Layout=\"Panels/Sub\" />\r\n"
        "</VnCanvasLayout-1>\r\n");
    // The sub-layout's root carries neither geometry nor properties.
    EXPECT_EQ(LayoutText("Panels/Sub"),
              "<?xml version=\"1.0\" standalone=\"yes\" ?>\r\n"
              "<VnCanvasLayout-1>\r\n"
              "    <Child Name=\"D\" X=\"11\" Y=\"12\" Width=\"13\" Height=\"14\" />\r\n"
              "</VnCanvasLayout-1>\r\n");
    // Without `all` the root's own geometry and properties stay out.
    ASSERT_TRUE(root->SaveLayout(false));
    // The XML declaration has 39 characters and its line end two, so the root element starts at
    // offset 41. Finding it there with A right behind it shows that no attribute or property came
    // between.
    EXPECT_EQ(LayoutText("Main").find("<VnCanvasLayout-1>\r\n    <Child Name=\"A\""), 41U);
}

// Saves the tree, changes each value that was written, then loads. A value that still matches at
// the end must therefore have come from the files.
TEST_F(LayoutTree, ReadsBackWhatItWrote) {
    ASSERT_TRUE(root->SaveLayout(true));
    root->SetGeometry(0, 0, 1, 1);
    a->SetGeometry(50, 50, 2, 2);
    a->Show();
    a->hiddenByLayout = false;
    b->SetGeometry(0, 0, 1, 1);
    d->SetGeometry(0, 0, 1, 1);
    SetText(root, "Color", "Color", "654321");  // as the design tools change it
    SetInt(a, "Level", 40);
    root->PurgeDeletedChildren();  // as the design tools do: the created window is made again
    // Makes sure the created window is really gone, since otherwise the count of one after loading
    // would prove nothing.
    ASSERT_EQ(CountPanels(root), 0U);

    ASSERT_TRUE(root->LoadLayout());
    EXPECT_EQ(root->GetRect(), At(5, 6, 100, 80));
    EXPECT_EQ(a->GetRect(), At(1, 2, 10, 20));
    // layoutRect starts at 0, 0 and carries the size that was read, not the position within the
    // parent.
    EXPECT_EQ(a->layoutRect, At(0, 0, 10, 20));
    EXPECT_FALSE(a->IsVisible());
    EXPECT_TRUE(a->hiddenByLayout);
    EXPECT_EQ(b->GetRect(), At(3, 4, 5, 6));
    // D is written only in the sub-layout's file, so its restored rect shows that the reference on
    // Sub was followed.
    EXPECT_EQ(d->GetRect(), At(11, 12, 13, 14));
    // The six digits hold no alpha, so the color comes back opaque. The window's own alpha of 128
    // is a separate property.
    EXPECT_EQ(root->GetColor(), 0xFF123456U);
    EXPECT_EQ(root->GetOwnAlpha(), 128);
    EXPECT_EQ(a->GetProperty<int>("Level"), 4);
    // Sub was set up with the mode Save; reading a Layout reference changes the mode of the window
    // that carries it.
    EXPECT_EQ(sub->layoutSaveMode, LayoutSaveMode::SaveChildrenSeparately);
    ASSERT_EQ(CountPanels(root), 1U);
    Window* made = root->FindChild("Made");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetRect(), At(7, 8, 9, 10));
    EXPECT_TRUE(made->createdByLayout);
    // The window read back is a new object, so its flag and its save mode were both set by the
    // reader.
    EXPECT_EQ(made->layoutSaveMode, LayoutSaveMode::Save);
}

TEST_F(LayoutTree, ReportsEveryFileThatCouldNotBeWritten) {
    // With every flag on, the missing folder is the reason for the failure and not an empty
    // selection.
    const SaveFlags all{true, true, true, true, true};
    // A folder that does not exist: false, and nothing is created.
    EXPECT_FALSE(LayoutFile::SaveFile(scratch.PathOf("nowhere"), "UI/Layout/Main.layout", *frame,
                                      root->GetDesignInterface(), all));
    EXPECT_FALSE(std::filesystem::exists(scratch.Root() / "nowhere"));
    // A sub-layout whose folder is missing: the main file is written, the save still answers false.
    sub->layoutKey = "Missing/Sub";
    // A failed sub-layout does not stop the rest: the parent's file is still written, and the
    // result only reports that something is missing.
    EXPECT_FALSE(root->SaveLayout(true));
    EXPECT_NE(LayoutText("Main").find("Name=\"Sub\""), std::string::npos);
    // A key that would leave the layout folder writes nothing there and fails the save.
    sub->layoutKey = "../Escaped";
    EXPECT_FALSE(root->SaveLayout(true));
    // From res/UI/Layout the key "../Escaped" would lead to this path, so its absence shows that
    // the key was refused.
    EXPECT_FALSE(std::filesystem::exists(scratch.Root() / "res/UI/Escaped.layout"));
    // The refused key is not written as a reference either, so a later load has nothing to follow.
    EXPECT_EQ(LayoutText("Main").find("Layout="), std::string::npos);
    // Without a key, or while no override folder is set, nothing is written at all.
    root->layoutKey = String();
    EXPECT_FALSE(root->SaveLayout(true));
    root->layoutKey = "Main";
    SetResourceOverridePath(resources, String(""));
    // The saves above left this file behind. It is removed so that the last check can tell whether
    // the final save wrote it.
    std::filesystem::remove(scratch.Root() / "res/UI/Layout/Main.layout");
    EXPECT_FALSE(root->SaveLayout(true));
    EXPECT_FALSE(std::filesystem::exists(scratch.Root() / "res/UI/Layout/Main.layout"));
}

// A frame writes its top-level windows as children of a root element without geometry. Root was
// made with the children-only mode and has to be switched to Save to appear.
TEST_F(Layout, AFrameWritesAndReadsItsTopLevelWindows) {
    Window* other = Make(nullptr, "Other", At(1, 2, 3, 4), LayoutSaveMode::Save);
    root->layoutSaveMode = LayoutSaveMode::Save;
    EXPECT_FALSE(frame->SaveLayout());  // no key
    frame->layoutKey = "Frame";
    ASSERT_TRUE(frame->SaveLayout());
    EXPECT_EQ(LayoutText("Frame"),
              "<?xml version=\"1.0\" standalone=\"yes\" ?>\r\n"
              "<VnCanvasLayout-1>\r\n"
              "    <Child Name=\"Root\" X=\"5\" Y=\"6\" Width=\"100\" Height=\"80\" />\r\n"
              "    <Child Name=\"Other\" X=\"1\" Y=\"2\" Width=\"3\" Height=\"4\" />\r\n"
              "</VnCanvasLayout-1>\r\n");
    // Moved away so that the rect found after loading can only come from the file.
    other->SetGeometry(0, 0, 1, 1);
    ASSERT_TRUE(frame->LoadLayout());
    EXPECT_EQ(other->GetRect(), At(1, 2, 3, 4));
}

// A key is a relative path with forward slashes, and ".." is refused as a whole segment only. So
// "a..b" and "..." pass, while "a/.." fails although it does not climb above the folder.
TEST(LayoutKey, StaysBelowTheLayoutFolder) {
    struct KeyCase {
        std::string key;
        bool valid;
    };
    // The last key is built with an explicit length of 3; from a plain literal the string would
    // end at the zero byte and be just "a".
    const KeyCase cases[] = {
        {"Main", true},       {"Panels/Main", true}, {"a..b", true},  {"...", true},
        {"", false},          {"/etc/x", false},     {"..", false},   {"../x", false},
        {"a/../../x", false}, {"a/..", false},       {"a\\b", false}, {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(IsValidLayoutKey(String(c.key)), c.valid);
    }
}

// One text to read and the state expected after it. hiddenByLayoutBefore hides the window first,
// as an earlier layout would have, and the remaining fields are results.
struct ReadCase {
    const char* name;
    std::string body;  // the root element's content, or a whole text when it starts with "!"
    bool hiddenByLayoutBefore;
    bool result;
    Rect windowRect;
    bool visible;
    Rect rootRect;
};

// Each case reads one text onto a new window W below root. An absent attribute keeps the window's
// value, while one that is present but unreadable counts as 0. Text that is blank, malformed or of
// another document type changes nothing, even where a complete child comes before the break.
TEST_F(Layout, ReadsOntoTheTree) {
    const Rect start = At(10, 10, 20, 20);
    const Rect rootStart = At(5, 6, 100, 80);
    // Spans are held at the range's edge: from x = -5 a width of 2147483647 ends at -5 +
    // 2147483647 - 1, which is INT32_MAX - 6, while the same height from y = 10 would pass the
    // range and ends at INT32_MAX. A width read as 0 puts the right edge one pixel left of the
    // left one, hence 0 and -1.
    const ReadCase cases[] = {
        {"another document type", "!<VnCanvasLayout-2><Child Name=\"W\" X=\"1\"/></VnCanvasLayout-2>", false,
         false, start, true, rootStart},
        {"an empty file", "!", false, false, start, true, rootStart},
        {"a blank file", "! \r\n\t ", false, false, start, true, rootStart},
        {"malformed XML", "!<VnCanvasLayout-1><Child Name=\"W\" X=\"1\">", false, false, start, true,
         rootStart},
        {"unparsable X reads 0", R"(<Child Name="W" X="abc"/>)", false, true, At(0, 10, 20, 20), true,
         rootStart},
        {"X with blanks", R"(<Child Name="W" X=" 12 "/>)", false, true, At(12, 10, 20, 20), true, rootStart},
        {"Y alone applies to a child", R"(<Child Name="W" Y="3"/>)", false, true, At(10, 3, 20, 20), true,
         rootStart},
        {"Width and Height", R"(<Child Name="W" Width="7" Height="8"/>)", false, true, At(10, 10, 7, 8), true,
         rootStart},
        {"Hidden true hides", R"(<Child Name="W" Hidden="true"/>)", false, true, start, false, rootStart},
        {"Hidden false changes nothing", R"(<Child Name="W" Hidden="false"/>)", false, true, start, true,
         rootStart},
        {"Hidden false leaves a layout-hidden window hidden", R"(<Child Name="W" Hidden="false"/>)", true,
         true, start, false, rootStart},
        {"no Hidden shows a layout-hidden window", R"(<Child Name="W"/>)", true, true, start, true,
         rootStart},
        {"an unknown child is passed over with its subtree, its siblings read",
         R"(<Child Name="Nope"><Child Name="W" X="1"/></Child><Child Name="W" X="2"/>)", false, true,
         At(2, 10, 20, 20), true, rootStart},
        {"unknown elements and attributes are passed over", R"(<Thing/><Child Name="W" X="3" Colour="red"/>)",
         false, true, At(3, 10, 20, 20), true, rootStart},
        {"the name as the element's text", R"(<Child X="4">W</Child>)", false, true, At(4, 10, 20, 20), true,
         rootStart},
        {"names match byte for byte", R"(<Child Name="w" X="4"/>)", false, true, start, true, rootStart},
        {"a NewChild without a type creates nothing", R"(<NewChild Name="W" X="4"/>)", false, true, start,
         true, rootStart},
        {"root Y and Height alone are not applied", "!<VnCanvasLayout-1 Y=\"50\" Height=\"5\"/>", false, true,
         start, true, rootStart},
        {"root X applies, Y with it", "!<VnCanvasLayout-1 X=\"7\" Y=\"8\"/>", false, true, start, true,
         At(7, 8, 100, 80)},
        // Spans near 2^31 end at the range's edge: no corner, width or frame position overflows.
        {"a root width near 2^31 at x = 5", "!<VnCanvasLayout-1 Width=\"2147483647\"/>", false, true, start,
         true, Rect{5, INT32_MAX, 6, 85}},
        {"a child width near 2^31 from x = -5, a height past the range",
         R"(<Child Name="W" X="-5" Width="2147483647" Height="2147483647"/>)", false, true,
         Rect{-5, INT32_MAX - 6, 10, INT32_MAX}, true, rootStart},
        {"the widest span from the first pixel", R"(<Child Name="W" X="-2147483648" Width="2147483647"/>)",
         false, true, Rect{INT32_MIN, -2, 10, 29}, true, rootStart},
        {"numbers past 32 bits read as 0", R"(<Child Name="W" X="-3000000000" Width="3000000000"/>)", false,
         true, Rect{0, -1, 10, 29}, true, rootStart},
        {"moved to the last pixel", R"(<Child Name="W" X="2147483647"/>)", false, true,
         Rect{INT32_MAX, INT32_MAX, 10, 29}, true, rootStart},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A case may move or resize root, so its rect is restored before the next one.
        root->SetGeometry(5, 6, 100, 80);
        Window* w = Make(root, "W", start);
        if (c.hiddenByLayoutBefore) {
            w->Hide();
            w->hiddenByLayout = true;
        }
        // A leading "!" is cut off and the rest used as the whole text, which lets a case choose
        // its own root element or have none.
        const std::string text = c.body.starts_with('!')
                                     ? c.body.substr(1)
                                     : "<VnCanvasLayout-1>" + c.body + "</VnCanvasLayout-1>";
        EXPECT_EQ(Read(text), c.result);
        EXPECT_EQ(w->GetRect(), c.windowRect);
        EXPECT_EQ(w->IsVisible(), c.visible);
        EXPECT_EQ(root->GetRect(), c.rootRect);
        // No case may create a window, which covers the NewChild without a type.
        EXPECT_EQ(CountPanels(root), 0U);
        // W is removed so that the next case finds a single child of that name, with none of this
        // one's state.
        delete w;
    }
    // The design tools set a rect of the whole range: its width does not fit in 32 bits.
    root->GetDesignInterface()->SetRect(Rect{INT32_MIN, INT32_MAX, 0, 0});
    // The span would be 2^32 pixels wide. It is cut to 2147483647, and from INT32_MIN that ends at
    // -2.
    EXPECT_EQ(root->GetRect(), (Rect{INT32_MIN, -2, 0, 0}));
}

// The file lists Second before First, yet the signals come in the order the properties were added.
// Both handlers already see 1 and 2, so all values are set before the first signal goes out.
TEST_F(Layout, SetsPropertiesBeforeAnnouncingThemInRegistrationOrder) {
    Window* w = Make(root, "W", At(0, 0, 10, 10));
    (void)w->AddProperty<int>("First", "Int", 0);
    (void)w->AddProperty<int>("Second", "Int", 0);
    struct Receiver : Trackable {
    } receiver;
    std::vector<std::string> seen;
    for (const char* name : {"First", "Second"}) {
        // The name is captured by value because the loop variable is gone when the signal fires;
        // the window and the list outlive the read and are captured by reference.
        w->GetPropertyChangedSignal(name).Connect(receiver, [&, name] {
            seen.push_back(std::string(name) + " " + std::to_string(*w->GetProperty<int>("First")) + "," +
                           std::to_string(*w->GetProperty<int>("Second")));
        });
    }
    ASSERT_TRUE(Read(R"(<VnCanvasLayout-1><Child Name="W">
        <Property Name="Second" Type="Int" Value="2"/>
        <Property Name="Missing" Type="Int" Value="5"/>
        <Property Name="First" Type="Int" Value="1"/>
        <Property Name="First" Type="Float" Value="1"/>
    </Child></VnCanvasLayout-1>)"));
    // Just two entries: the unknown property is passed over, and the second entry for First, with
    // a type that does not match, neither changes the value nor announces it again.
    EXPECT_EQ(seen, (std::vector<std::string>{"First 1,2", "Second 1,2"}));
}

TEST_F(Layout, FollowsStyleSheetVariablesAndSetsNothingForAMissingOne) {
    scratch.Put("res/UI/StyleSheet.json", R"({"Variables": {"size": "5"}, "Classes": []})");
    // The canvas exists before the file is put in place, so the sheet has to be loaded again for
    // the variable to be known.
    canvas->ReloadStyleSheet();
    Window* w = Make(root, "W", At(0, 0, 10, 10));
    (void)w->AddProperty<int>("Size", "Int", 1);
    (void)w->AddProperty<int>("Other", "Int", 1);
    ASSERT_TRUE(Read(R"xml(<VnCanvasLayout-1><Child Name="W">
        <Property Name="Size" Type="Int" Value="var(size)"/>
        <Property Name="Other" Type="Int" Value="var(missing)"/>
    </Child></VnCanvasLayout-1>)xml"));
    EXPECT_EQ(w->GetProperty<int>("Size"), 5);
    EXPECT_EQ(w->GetProperty<int>("Other"), 1);
    // The property keeps its reference, so it is written back as the variable.
    const auto written = canvas->GetSerializer().SerializeProperties(*w);
    // Other is not listed: its variable was missing, so it was never set and does not count as
    // overridden.
    ASSERT_EQ(written.size(), 1U);
    EXPECT_EQ(written[0].valueText, "var(size)");
}

TEST_F(Layout, SubLayoutsStayInsideTheFolderAndEndOnACycle) {
    Window* w = Make(root, "W", At(10, 10, 20, 20));
    // A key climbing out of the layout folder is neither read nor kept.
    scratch.Put("res/outside.layout", R"(<VnCanvasLayout-1 X="1"/>)");
    // From res/UI/Layout this key leads to res/outside.layout, which exists. W staying at x = 10
    // therefore shows a refused key, not a missing file.
    ASSERT_TRUE(Read(R"(<VnCanvasLayout-1><Child Name="W" Layout="../../outside"/></VnCanvasLayout-1>)"));
    EXPECT_EQ(w->GetRect(), At(10, 10, 20, 20));
    EXPECT_TRUE(w->layoutKey.IsEmpty());
    EXPECT_EQ(w->layoutSaveMode, LayoutSaveMode::SaveChildrenOnly);

    // A file naming itself is read once; two files naming each other once each.
    PutLayout("Self",
              R"(<VnCanvasLayout-1 Layout="Self"><NewChild Name="N" Type="Panel"/></VnCanvasLayout-1>)");
    EXPECT_TRUE(root->LoadLayoutFrom("Self"));
    // A second reading of the file would have made another N.
    EXPECT_EQ(CountPanels(root), 1U);
    root->PurgeDeletedChildren();
    PutLayout("Ping",
              R"(<VnCanvasLayout-1><NewChild Name="N" Type="Panel" Layout="Pong"/></VnCanvasLayout-1>)");
    PutLayout("Pong",
              R"(<VnCanvasLayout-1><NewChild Name="N" Type="Panel" Layout="Ping"/></VnCanvasLayout-1>)");
    EXPECT_TRUE(root->LoadLayoutFrom("Ping"));
    // Ping makes one N, and Pong makes another inside it. That one names Ping, which is still
    // being read, so the chain ends at two.
    EXPECT_EQ(CountPanels(root), 2U);
    root->PurgeDeletedChildren();

    // A chain of distinct files ends at the depth limit.
    for (int i = 0; i < 40; ++i) {
        // Each file makes one window and names the next, so the number of windows equals the
        // number of files read. The 40 files show the limit only while kMaxSubLayoutDepth is below
        // 39.
        PutLayout("Chain" + std::to_string(i),
                  "<VnCanvasLayout-1><NewChild Name=\"N\" Type=\"Panel\" Layout=\"Chain" +
                      std::to_string(i + 1) + "\"/></VnCanvasLayout-1>");
    }
    EXPECT_TRUE(root->LoadLayoutFrom("Chain0"));
    // The first file is not a sub-layout itself, hence one more window than the depth limit.
    EXPECT_EQ(CountPanels(root), static_cast<std::size_t>(LayoutFile::kMaxSubLayoutDepth) + 1);
    root->PurgeDeletedChildren();

    // The same sub-layout under two siblings is read for each.
    PutLayout("Leaf", R"(<VnCanvasLayout-1><NewChild Name="N" Type="Panel"/></VnCanvasLayout-1>)");
    (void)Make(root, "P", At(0, 0, 1, 1));
    ASSERT_TRUE(Read(
        R"(<VnCanvasLayout-1><Child Name="W" Layout="Leaf"/><Child Name="P" Layout="Leaf"/></VnCanvasLayout-1>)"));
    // The guard against cycles covers files still being read, not ones already finished, so
    // siblings may share a sub-layout.
    EXPECT_EQ(CountPanels(root), 2U);
    EXPECT_EQ(w->layoutKey, "Leaf");
}

// Files whose roots name other layouts, hand-written: the window keeps its own key, every reference is
// written back, and reading and writing again gives the same text.
TEST_F(Layout, ARootsLayoutReferenceIsWrittenBack) {
    // Save mode on these three puts their geometry into the written files, where the expected
    // texts look for it.
    Window* a = Make(root, "A", At(0, 0, 1, 1), LayoutSaveMode::Save);
    Window* w = Make(root, "W", At(0, 0, 1, 1), LayoutSaveMode::Save);
    Window* b = Make(w, "B", At(0, 0, 1, 1), LayoutSaveMode::Save);
    // Two levels of reference: Main's root names Base, which places A, and W reads Inner, whose
    // root names InnerBase, which places B.
    PutLayout("Main",
              R"(<VnCanvasLayout-1 Layout="Base"><Child Name="W" Layout="Inner"/></VnCanvasLayout-1>)");
    PutLayout("Base",
              R"(<VnCanvasLayout-1><Child Name="A" X="3" Y="4" Width="5" Height="6"/></VnCanvasLayout-1>)");
    PutLayout("Inner", R"(<VnCanvasLayout-1 Layout="InnerBase"/>)");
    PutLayout("InnerBase",
              R"(<VnCanvasLayout-1><Child Name="B" X="7" Y="8" Width="9" Height="10"/></VnCanvasLayout-1>)");
    root->layoutKey = "Main";
    ASSERT_TRUE(root->LoadLayout());
    EXPECT_EQ(a->GetRect(), At(3, 4, 5, 6));
    EXPECT_EQ(b->GetRect(), At(7, 8, 9, 10));
    // Reading through a root's reference must not replace the key, or the next save would go to
    // Base instead of Main.
    EXPECT_EQ(root->layoutKey, "Main");
    EXPECT_EQ(w->layoutKey, "Inner");

    ASSERT_TRUE(root->SaveLayout(false));
    const std::string main = LayoutText("Main"), inner = LayoutText("Inner");
    // A came from Base but is written into Main, beside the kept reference. W has no geometry in
    // the files and shows the rect it was made with.
    EXPECT_EQ(main,
              "<?xml version=\"1.0\" standalone=\"yes\" ?>\r\n"
              "<VnCanvasLayout-1 Layout=\"Base\">\r\n"
              "    <Child Name=\"A\" X=\"3\" Y=\"4\" Width=\"5\" Height=\"6\" />\r\n"
              "    <Child Name=\"W\" X=\"0\" Y=\"0\" Width=\"1\" Height=\"1\" Layout=\"Inner\" />\r\n"
              "</VnCanvasLayout-1>\r\n");
    EXPECT_EQ(inner,
              "<?xml version=\"1.0\" standalone=\"yes\" ?>\r\n"
              "<VnCanvasLayout-1 Layout=\"InnerBase\">\r\n"
              "    <Child Name=\"B\" X=\"7\" Y=\"8\" Width=\"9\" Height=\"10\" />\r\n"
              "</VnCanvasLayout-1>\r\n");
    // The second round reads the files just written instead of the hand-written ones; equal text
    // shows that saving has settled.
    ASSERT_TRUE(root->LoadLayout());
    ASSERT_TRUE(root->SaveLayout(false));
    EXPECT_EQ(LayoutText("Main"), main);
    EXPECT_EQ(LayoutText("Inner"), inner);
}

// Two windows that read one sub-layout: the first in tree order writes it. A later one that differs fails
// the save instead of overwriting the first one's edits.
TEST_F(Layout, ASubLayoutTwoWindowsReadIsWrittenByTheFirst) {
    Window* left = Make(root, "Left", At(0, 0, 10, 10), LayoutSaveMode::Save);
    Window* right = Make(root, "Right", At(20, 0, 10, 10), LayoutSaveMode::Save);
    // Both knobs share a name but have different parents, so one entry in the shared file fits
    // each of them.
    Window* leftKnob = Make(left, "Knob", At(0, 0, 1, 1), LayoutSaveMode::Save);
    Window* rightKnob = Make(right, "Knob", At(0, 0, 1, 1), LayoutSaveMode::Save);
    PutLayout(
        "Panel",
        R"(<VnCanvasLayout-1><Child Name="Knob" X="3" Y="3" Width="4" Height="4"/></VnCanvasLayout-1>)");
    PutLayout(
        "Main",
        R"(<VnCanvasLayout-1><Child Name="Left" Layout="Panel"/><Child Name="Right" Layout="Panel"/></VnCanvasLayout-1>)");
    root->layoutKey = "Main";
    ASSERT_TRUE(root->LoadLayout());
    ASSERT_EQ(rightKnob->GetRect(), At(3, 3, 4, 4));
    // Both windows would write the same content, so sharing the file is no failure.
    EXPECT_TRUE(root->SaveLayout(false)) << "both agree";

    // Only the left knob moves, so the two windows now disagree about the content of "Panel".
    leftKnob->SetGeometry(5, 5, 4, 4);
    EXPECT_FALSE(root->SaveLayout(false)) << "the right panel no longer agrees";
    EXPECT_NE(LayoutText("Panel").find(R"(<Child Name="Knob" X="5" Y="5" Width="4" Height="4" />)"),
              std::string::npos)
        << LayoutText("Panel");
    // The conflict concerns the shared file alone: Main is still written and keeps the reference
    // on Right.
    EXPECT_NE(LayoutText("Main").find(
                  R"(<Child Name="Right" X="20" Y="0" Width="10" Height="10" Layout="Panel" />)"),
              std::string::npos)
        << LayoutText("Main");
    // A window that names its own file again inside it cannot be written there twice either.
    leftKnob->layoutKey = "Main";
    EXPECT_FALSE(root->SaveLayout(false));
    // Main is already being written for root when the knob asks for it. The save fails, and Left
    // still being listed shows that root's content was not replaced by the knob's.
    EXPECT_NE(LayoutText("Main").find(R"(Name="Left")"), std::string::npos);
}

// Reads 400 damaged variants of a valid file and checks no results, since a variant may or may not
// still parse. The test passes if the reads return and W is still in place.
TEST_F(Layout, MutatedFilesNeverCrash) {
    Window* w = Make(root, "W", At(10, 10, 20, 20));
    (void)w->AddProperty<int>("Size", "Int", 1);
    // Refers to itself from both its root and a new child, so damaged texts that keep a reference
    // also run into the guard against cycles.
    PutLayout(
        "Self",
        R"(<VnCanvasLayout-1 Layout="Self"><NewChild Name="N" Type="Panel" Layout="Self"/></VnCanvasLayout-1>)");
    // Combines the parts with the most edge cases: a root reference, a hidden child with a
    // sub-layout, an unknown variable and a span at the limits of 32 bits.
    const std::string seed =
        "<?xml version=\"1.0\" standalone=\"yes\" ?>\r\n<VnCanvasLayout-1 X=\"5\" Width=\"9\" "
        "Layout=\"Self\">\r\n"
        "    <Property Name=\"Size\" Type=\"Int\" Value=\"3\" />\r\n"
        "    <Child Name=\"W\" X=\"1\" Y=\"2\" Width=\"10\" Height=\"20\" Hidden=\"true\" "
        "Layout=\"Self\">\r\n"
        "        <Property Name=\"Size\" Type=\"Int\" Value=\"var(x)\" />\r\n"
        "        <NewChild Name=\"N\" Type=\"Panel\" X=\"-2147483648\" Width=\"2147483647\" />\r\n"
        "    </Child>\r\n</VnCanvasLayout-1>\r\n";
    const std::string alphabet =
        "<>/=\"' \r\n!?-&;VnCanvasLayout-1ChildNewPropertyNameTypeXYWidthHeightLayout0123456789";
    // The fixed seed gives the same variants on each run of a build, so a failure can be repeated.
    std::mt19937 random(32);
    for (int i = 0; i < 400; ++i) {
        std::string text = seed;
        const int edits = 1 + static_cast<int>(random() % 6);
        // Stops once the text is empty, because the remainder by its size below would divide by
        // zero.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t at = random() % text.size();
            switch (random() % 3) {
                case 0:
                    text[at] = alphabet[random() % alphabet.size()];
                    break;
                case 1:
                    // Removes one to eight characters; erase stops at the end of the text by
                    // itself.
                    text.erase(at, 1 + random() % 8);
                    break;
                default:
                    // Copies up to 39 characters from one place of the text to another, which
                    // produces repeated attributes and elements. substr returns a copy, so
                    // inserting into the same string is fine.
                    text.insert(at, text.substr(random() % text.size(), random() % 40));
                    break;
            }
        }
        (void)Read(text);
        // Windows made by this variant are removed, or the tree would grow with each round.
        root->PurgeDeletedChildren();
    }
    // W was not created by a layout, so neither the reads nor the purges may remove or replace it.
    EXPECT_EQ(root->FindChild("W"), w);
}

TEST_F(Layout, ReloadPurgesDynamicChildrenThenReadsTheKeysFile) {
    Window* made = Make(root, "Made", At(0, 0, 10, 10));
    Window* kept = Make(root, "Kept", At(0, 0, 10, 10));
    // Marks the window as one a reload may discard; Kept lacks the mark and has to survive.
    made->GetDesignInterface()->SetCreatedDynamically(true);
    DesignInterface& d = *root->GetDesignInterface();
    // Without a key nothing is read, yet the dynamic children go.
    EXPECT_TRUE(d.ReloadLayout());
    // The purge has removed the window behind made, so that pointer is not used from here on.
    EXPECT_EQ(root->GetChildren(), (std::vector<Window*>{kept}));

    PutLayout("Main", "<VnCanvasLayout-1>\r\n    <Child Name=\"Kept\" X=\"7\" Y=\"8\" Width=\"10\" Height=\"10\" />\r\n"
                      "</VnCanvasLayout-1>\r\n");
    ASSERT_TRUE(d.SetLayoutKey(String("Main")));
    EXPECT_TRUE(d.ReloadLayout());
    EXPECT_EQ(kept->GetRect().left, 7);
    EXPECT_EQ(kept->GetRect().top, 8);

    // A key that does not load reports it.
    ASSERT_TRUE(d.SetLayoutKey(String("Missing")));
    EXPECT_FALSE(d.ReloadLayout());
}

// Registration is refused for a taken name, an empty creator or a class that already has a name. A
// created window is placed under the given parent and marked as dynamic, which is what later
// purges go by.
TEST_F(Layout, TheFactoryCreatesRegisteredTypesUnderTheirParent) {
    WindowFactory& factory = canvas->GetWindowFactory();
    EXPECT_FALSE(factory.Register(
        "Panel", [](Frame&, DesignInterface*, const String&) { return nullptr; },
        typeid(Window)));                                         // the name is taken
    EXPECT_FALSE(factory.Register("Other", {}, typeid(Window)));  // no creator
    EXPECT_FALSE(factory.Register(
        "Again", [](Frame&, DesignInterface*, const String&) { return nullptr; },
        typeid(PanelWindow)));  // the class is named already
    DesignInterface* made = factory.CreateWindow("Panel", *frame, root->GetDesignInterface(), "P");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetWindow()->GetParent(), root);
    EXPECT_TRUE(made->IsCreatedDynamically());
    EXPECT_EQ(factory.GetTypeName(made), String("Panel"));
    // Root is a plain Window. The refused registrations above used that class, so finding no name
    // for it shows that they left nothing behind.
    EXPECT_EQ(factory.GetTypeName(root->GetDesignInterface()), std::nullopt);
    EXPECT_EQ(factory.CreateWindow("panel", *frame, nullptr, "P"), nullptr);  // names are exact
    const auto [begin, end] = factory.GetTypes();
    ASSERT_NE(begin, end);
    EXPECT_EQ(begin->first, "Panel");
}

TEST_F(Layout, TheCanvasSerializerKeepsTheClassicTypesAndBindsThroughTheCanvas) {
    Util::PropertySerializer& serializer = canvas->GetSerializer();
    serializer.AddRegisteredTypes();  // as the main plug-in window does
    // Parses the text and writes the value out again. An empty result means that one of the two
    // steps refused it.
    const auto roundTrip = [&](const char* type, const char* text) -> std::optional<std::string> {
        const auto read = serializer.DeserializeValue(type, text);
        if (!read) return std::nullopt;
        const auto written = serializer.SerializeValue(type, read->value, read->scratch);
        return written ? std::optional<std::string>(written->Utf8()) : std::nullopt;
    };
    EXPECT_EQ(roundTrip("Float", "0.5"), "0.500000");
    // Int and Bool stay strict after the registered types were added, while "Optional: Int"
    // accepts the same hexadecimal text and writes 0x10 as 16.
    EXPECT_EQ(roundTrip("Int", "0x10"), std::nullopt);
    EXPECT_EQ(roundTrip("Bool", "1"), std::nullopt);
    EXPECT_EQ(roundTrip("Optional: Int", "0x10"), "16");

    Controller::FloatParamMemory param{0.5F, {0.0F, 1.0F}, ""};
    Util::Testing::TestReporter<Controller::FloatParam*> reporter{&param};
    // std::any gives a value back only under its exact type, so the pointer is cast to KVCObject*
    // before it is stored.
    canvas->SetKeyValueChild("reporter", std::any(static_cast<Controller::KVCObject*>(&reporter)));
    (void)root->AddProperty<Controller::FloatParam*>("Controller", "FloatController", nullptr);
    // The name in the expression is looked up among the canvas's children, and the property
    // receives what the reporter there reports: the address of param.
    EXPECT_TRUE(serializer.DeserializeProperty(*root, "Controller", "FloatController", "$react(reporter)")
                    .Succeeded());
    EXPECT_EQ(root->GetProperty<Controller::FloatParam*>("Controller"), &param);
}

}  // namespace
}  // namespace UI
