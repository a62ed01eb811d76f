/*
 * Checks the drag layer from its block layouts up to whole drags. The first tests feed hand-built
 * and random blocks to the decoders, then values go out to MIME bytes and back. Later ones drive
 * DataObject, InProcessDragInfo and HostWindowDropTarget directly, in the order a real drag would
 * call them: enter, over, then drop or leave. DropWindow writes the hooks it hears to a shared
 * log, and DropFixture records the target's signals, so a test can compare both the order and the
 * content of what happened.
 */
#include <gtest/gtest.h>

#include <random>

#include "ui/core/window/window_test_support.h"
#include "ui/native/dnd/data_types.h"
#include "ui/native/dnd/desktop_types.h"
#include "ui/native/dnd/drag_source.h"
#include "ui/native/dnd/drop_target.h"

namespace UI::Native {
namespace {

using Bytes = std::vector<uint8_t>;

// A byte value's block: the length as eight little-endian bytes, then the payload. The two are set
// independently so that a block can lie about itself: LengthPrefixed(10, 9) claims ten bytes and
// holds nine.
Bytes LengthPrefixed(uint64_t length, size_t payload) {
    Bytes block(8 + payload, 0x5A);
    for (int i = 0; i < 8; ++i) block[i] = static_cast<uint8_t>(length >> (8 * i));
    return block;
}

/// A file list as another program writes it: the header, then each path and a NUL, then an empty path.
Bytes FileList(const std::vector<std::u16string>& paths, bool wide = true) {
    Bytes block(kFileListHeaderSize, 0);
    // Byte 0 holds the offset of the first path and byte 16 tells 16-bit paths from 8-bit ones.
    // The decoding cases spoil these fields one at a time.
    block[0] = kFileListHeaderSize;
    block[16] = wide ? 1 : 0;
    // Writes one unit, low byte first. An 8-bit list keeps only the low byte, so its paths must
    // stay below U+0100.
    auto put = [&](char16_t c) {
        block.push_back(static_cast<uint8_t>(c & 0xFF));
        if (wide) block.push_back(static_cast<uint8_t>(c >> 8));
    };
    for (const auto& path : paths) {
        for (char16_t c : path) put(c);
        put(0);
    }
    put(0);
    return block;
}

TEST(DataTypes, TwoStandardFormatsAndPrefixedRegisteredNames) {
    EXPECT_EQ(FormatForType("String"), 13u);
    EXPECT_EQ(FormatForType("FilePaths"), 15u);
    // "string" is not the standard "String": it gets a registered format of its own under the
    // prefixed name, and asking again must give the same number.
    const uint32_t lower = FormatForType("string");  // names compare with case
    EXPECT_NE(lower, 13u);
    EXPECT_EQ(RegisteredFormatName(lower), String("com.velnora.string"));
    EXPECT_EQ(FormatForType("string"), lower);
    EXPECT_NE(FormatForType("Preset"), lower);
    // Standard formats have no registered name.
    EXPECT_FALSE(RegisteredFormatName(13));
}

TEST(Payloads, StringValuesAndOddBlocks) {
    const String text("Gain \xE2\x80\x93 \xF0\x9D\x84\x9E");  // a dash and a surrogate pair
    const Bytes block = EncodeStringValue(text);
    // Five units for "Gain ", one for the dash, one for the space and two for the surrogate pair
    // make nine. With the terminator that is ten units, or 20 bytes.
    EXPECT_EQ(block.size(), 2u * (9 + 1));
    EXPECT_EQ(DecodeStringValue(block), text);
    struct Case { const char* name; Bytes block; const char* expected; };
    // The last unit counts as the terminator whatever it holds. That is why A, B without a
    // terminator reads as "A" and a single byte as an empty string.
    const Case cases[] = {
        // Three bytes hold two units, the second half outside the block: read as zero, never past it.
        {"odd size", {'A', 0, 'B'}, "A"},
        {"one byte", {'A'}, ""},
        {"no terminator", {'A', 0, 'B', 0}, "A"},
        {"empty", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto exact = std::make_unique<uint8_t[]>(c.block.size() + 1);
        std::copy(c.block.begin(), c.block.end(), exact.get());
        EXPECT_EQ(DecodeStringValue({exact.get(), c.block.size()}), c.expected);
    }
}

TEST(Payloads, ByteValuesReadOnlyWhatTheBlockHolds) {
    struct Case { const char* name; Bytes block; std::optional<size_t> length; };
    // The claimed length must fit in what follows the eight-byte field. A longer block is fine and
    // its tail is ignored. The two huge lengths plus 8 would wrap to 1 and 7, both below the
    // block's 12 bytes.
    const Case cases[] = {
        {"exact", LengthPrefixed(10, 10), 10},
        {"longer block", LengthPrefixed(10, 14), 10},
        {"empty value", LengthPrefixed(0, 0), 0},
        {"short block", LengthPrefixed(10, 9), std::nullopt},
        {"no length field", Bytes(7, 0), std::nullopt},
        // L + 8 wraps to a small number and would pass a check written as L + 8 <= size.
        {"length near 2^64", LengthPrefixed(~uint64_t{0} - 6, 4), std::nullopt},
        {"length 2^64 - 1", LengthPrefixed(~uint64_t{0}, 4), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = DecodeByteValue(c.block);
        // Fatal on a mismatch, because the next check reads c.length whenever got holds a value.
        ASSERT_EQ(got.has_value(), c.length.has_value());
        if (got) {
            EXPECT_EQ(got->size(), *c.length);
        }
    }
    const Bytes value{1, 2, 3};
    EXPECT_EQ(DecodeByteValue(EncodeByteValue(value)), value);
}

TEST(Payloads, FileListsWholeAndInOrder) {
    const std::u16string longPath = u"/" + std::u16string(300, u'x');
    struct Case { const char* name; Bytes block; std::optional<std::vector<String>> paths; };
    // A list of no files decodes to an empty vector, while a malformed one decodes to nothing, and
    // callers can tell the two apart. FileList({u"/a"}) is 28 bytes long: 20 of header, 4 of path
    // and two 2-byte NULs. Cutting 4 leaves the path without any terminator, an offset of 200
    // points past the end, and an offset of 4 points into the header itself.
    const Case cases[] = {
        {"three files", FileList({u"/a/one.wav", u"/b/tw\u00F6.wav", u"/c"}), std::vector<String>{"/a/one.wav", "/b/tw\xC3\xB6.wav", "/c"}},
        // A path cut to 259 units would name another file: it arrives whole.
        {"long path", FileList({longPath}), std::vector<String>{String("/" + std::string(300, 'x'))}},
        {"8-bit list", FileList({u"/n"}, false), std::vector<String>{"/n"}},
        {"no files", FileList({}), std::vector<String>{}},
        {"short header", Bytes(19, 0), std::nullopt},
        {"unterminated", [] { Bytes b = FileList({u"/a"}); b.resize(b.size() - 4); return b; }(), std::nullopt},
        {"offset past the end", [] { Bytes b = FileList({u"/a"}); b[0] = 200; return b; }(), std::nullopt},
        {"offset inside the header", [] { Bytes b = FileList({u"/a"}); b[0] = 4; return b; }(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeFileList(c.block), c.paths);
    }
}

TEST(Payloads, RandomBlocksNeverReadOutsideThemselves) {
    // A fixed seed gives the same blocks on each run, so a failing round can be repeated.
    std::mt19937 random(34);
    for (int round = 0; round < 3000; ++round) {
        // Sizes run from 0 to 47, on both sides of the eight-byte length field and the 20-byte
        // list header.
        const size_t size = random() % 48;
        const auto block = std::make_unique<uint8_t[]>(size == 0 ? 1 : size);
        // About three bytes in four are 0, 1 or 2, so terminators and small lengths turn up often.
        // Evenly random bytes would nearly all fail at the first check and leave the rest of the
        // decoders untried.
        for (size_t i = 0; i < size; ++i) block[i] = static_cast<uint8_t>(random() % 4 == 0 ? random() : random() % 3);
        // Half of the blocks that can hold a header get a plausible path offset, 20 to 27, with
        // its upper bytes cleared, so decoding gets past the offset check and into the paths.
        if (size >= kFileListHeaderSize && random() % 2 == 0) block[0] = static_cast<uint8_t>(kFileListHeaderSize + random() % 8), block[1] = block[2] = block[3] = 0;
        const std::span<const uint8_t> view(block.get(), size);
        (void)DecodeStringValue(view);
        if (const auto bytes = DecodeByteValue(view)) {
            // The length field takes eight bytes of the block, so a value can have at most size -
            // 8.
            ASSERT_LE(bytes->size() + 8, size);
        }
        if (const auto paths = DecodeFileList(view)) {
            // A 16-bit unit takes two bytes in the block and at most three as UTF-8, so a path of
            // this length can't have come from the block alone.
            for (const auto& path : *paths) ASSERT_LT(path.Length(), 3 * size);
        }
    }
}

TEST(DesktopTypes, EveryTypeHasItsMimeNamesAndBack) {
    struct Case { const char* type; std::vector<std::string> mimes; };
    // "String" and "string" stand side by side on purpose: one goes out as standard text, the
    // other under the application prefix, and neither may come back as the other.
    for (const Case& c : {Case{"FilePaths", {"text/uri-list"}}, Case{"String", {"UTF8_STRING", "text/plain;charset=utf-8"}},
                          Case{"Preset", {"application/x-com.velnora.Preset"}},
                          Case{"string", {"application/x-com.velnora.string"}}}) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(MimeTypesForType(c.type), c.mimes);
        for (const std::string& mime : c.mimes) EXPECT_EQ(TypeForMime(mime), String(c.type));
    }
    EXPECT_EQ(TypeForMime("TEXT/URI-LIST"), String("FilePaths"));  // MIME names ignore case
    EXPECT_EQ(TypeForMime("text/plain;charset=UTF-8"), String("String"));
    // Near misses: plain text without its charset, an unrelated text name, the prefix with no type
    // behind it, a foreign type and an empty name.
    for (const char* other : {"text/plain", "STRING", "application/x-com.velnora.", "image/png", ""})
        EXPECT_FALSE(TypeForMime(other)) << other;
}

TEST(DesktopTypes, UriListsKeepTheirLocalFilesWhole) {
    struct Case { const char* name; std::string list; std::vector<String> paths; };
    // Several cases put a good line beside bad ones, to show that a refused line costs only
    // itself. In "bad escapes" the first lacks a digit, the second has digits that are not
    // hexadecimal and the third decodes to a NUL. The last still yields "/okA", as %41 is "A". In
    // "hosts", localhost and a missing authority both mean this machine, while a path without a
    // leading slash is refused.
    const Case cases[] = {
        {"escapes and UTF-8", "file:///tmp/a%20b/caf%C3%A9.wav\r\nfile:///tmp/%e2%82%ac.wav\r\n",
         {String("/tmp/a b/café.wav"), String("/tmp/€.wav")}},
        {"bytes as they are", "file:///tmp/caf\xC3\xA9 \xE9t\xE9.wav\n", {String("/tmp/caf\xC3\xA9 \xE9t\xE9.wav")}},
        {"hosts", "file://localhost/a\r\nFILE:/b\r\nfile://far.example/c\r\nfile:relative\r\n", {String("/a"), String("/b")}},
        {"comments, blanks and other schemes", "# x\r\n\r\n  file:///spaced  \r\nhttp://x/y\r\nsmb://h/s\r\n",
         {String("/spaced")}},
        {"bad escapes", "file:///a%2\r\nfile:///b%zz\r\nfile:///c%00d\r\nfile:///ok%41\r\n", {String("/okA")}},
        {"query and fragment", "file:///a.wav?x=1#y\r\n", {String("/a.wav")}},
        {"nothing", "", {}},
        {"garbage", std::string("\x01\x02\xFF\r\n%%%%\r\nfile://", 16), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PathsOfUriList(c.list), c.paths);
    }
}

TEST(DesktopTypes, ValuesGoOutAsTheyComeIn) {
    // A file drag goes out as escaped URIs and comes back as the same paths.
    const Bytes files = EncodeFileList(String("/tmp/vn out/take é #2.wav"));
    const std::optional<Bytes> wire = WireFromBlock("FilePaths", files);
    ASSERT_TRUE(wire);
    EXPECT_EQ(std::string(wire->begin(), wire->end()), "file:///tmp/vn%20out/take%20%C3%A9%20%232.wav\r\n");
    // The block that returns holds 8-bit paths, so the decoded paths are compared rather than the
    // two blocks.
    const std::optional<Block> back = BlockFromWire("FilePaths", *wire);
    ASSERT_TRUE(back);
    EXPECT_EQ(DecodeFileList(*back), (std::vector<String>{String("/tmp/vn out/take é #2.wav")}));
    EXPECT_FALSE(BlockFromWire("FilePaths", Bytes{'x'}));  // no local file: no value

    // Text travels as UTF-8; a NUL some programs add is no part of it.
    const Bytes hello{'h', 0xC3, 0xA9, 0};
    const std::optional<Block> text = BlockFromWire("String", hello);
    ASSERT_TRUE(text);
    EXPECT_EQ(DecodeStringValue(*text), String("h\xC3\xA9"));
    // The terminator of the string block stays behind: the wire carries three bytes and no NUL.
    EXPECT_EQ(WireFromBlock("String", *text), (Bytes{'h', 0xC3, 0xA9}));

    // Our own types keep their blocks, so a byte value keeps its length.
    const Bytes value = EncodeByteValue(Bytes{1, 2, 3});
    EXPECT_EQ(WireFromBlock("Preset", value), value);
    EXPECT_EQ(BlockFromWire("Preset", value), value);
}

TEST(DataObject, EntriesCopiesAndFormatEnumeration) {
    DataObject data;
    // The order of the Put calls matters further down, where the formats are listed as 13, 15 and
    // then 20.
    data.Put(13, EncodeStringValue("a"));
    data.Put(15, FileList({u"/f"}));
    Medium medium;
    ASSERT_EQ(data.GetData(EntryForFormat(13), medium), kOk);
    const Block* first = medium.block.get();
    Medium again;
    ASSERT_EQ(data.GetData(EntryForFormat(13), again), kOk);
    EXPECT_NE(again.block.get(), first);  // each reader gets its own copy

    // The format alone doesn't make a match. Another aspect, or a medium the entry wasn't stored
    // under, is refused just like an unknown format.
    FormatEntry otherAspect = EntryForFormat(13);
    otherAspect.aspect = 4;
    FormatEntry streamOnly = EntryForFormat(13);
    streamOnly.media = kMediumStream;
    EXPECT_EQ(data.QueryGetData(otherAspect), kBadFormat);
    EXPECT_EQ(data.QueryGetData(streamOnly), kBadFormat);
    EXPECT_EQ(data.QueryGetData(EntryForFormat(99)), kBadFormat);
    EXPECT_EQ(data.GetDataHere(EntryForFormat(13), medium), kBadFormat);
    EXPECT_EQ(data.Advise(), kAdviseNotSupported);
    FormatEntry canonical;
    // Filled beforehand to show that the call empties the target device even though it answers
    // kNotImplemented.
    canonical.targetDevice = {1, 2};
    EXPECT_EQ(data.GetCanonicalFormat(EntryForFormat(13), canonical), kNotImplemented);
    EXPECT_TRUE(canonical.targetDevice.empty());
    // Refused with false as the last argument. The stream below is taken with true.
    EXPECT_EQ(data.SetData(EntryForFormat(13), medium, false), kNotImplemented);

    auto stream = std::make_shared<int>(7);
    FormatEntry streamEntry = EntryForFormat(20);
    streamEntry.media = kMediumStream;
    streamEntry.targetDevice = {9, 9, 9};
    ASSERT_EQ(data.SetData(streamEntry, Medium{kMediumStream, nullptr, stream, nullptr}, true), kOk);
    ASSERT_EQ(data.GetData(streamEntry, medium), kOk);
    EXPECT_EQ(medium.object, stream);  // the same stream, one more owner

    std::shared_ptr<FormatEnumerator> formats;
    EXPECT_EQ(data.EnumFormats(2, &formats), kNotImplemented);
    EXPECT_EQ(data.EnumFormats(kDirectionGet, nullptr), kInvalidArg);
    ASSERT_EQ(data.EnumFormats(kDirectionGet, &formats), kOk);
    std::vector<FormatEntry> listed;
    uint32_t fetched = 0;
    // Exactly as many as are stored, so this is still kOk. The next call finds nothing left and
    // reports kFalse with a count of 0.
    EXPECT_EQ(formats->Next(3, listed, &fetched), kOk);
    EXPECT_EQ(fetched, 3u);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[2].targetDevice, (std::vector<uint8_t>{9, 9, 9}));
    EXPECT_EQ(formats->Next(1, listed, &fetched), kFalse);
    EXPECT_EQ(fetched, 0u);

    formats->Reset();
    listed.clear();
    // The count pointer may be null, here with a request for one entry. This leaves the enumerator
    // at its second format, the position the clone takes over.
    EXPECT_EQ(formats->Next(1, listed, nullptr), kOk);
    std::shared_ptr<FormatEnumerator> clone;
    EXPECT_EQ(formats->Clone(nullptr), kInvalidArg);
    ASSERT_EQ(formats->Clone(&clone), kOk);
    listed.clear();
    // Five asked for and two left: kFalse, yet the two are delivered and counted.
    EXPECT_EQ(clone->Next(5, listed, &fetched), kFalse);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(listed[0].format, 15u);  // the clone starts at the second format
    // Reading through the clone has not moved the original. It still has two formats to skip, and
    // only the skip after them fails.
    EXPECT_EQ(formats->Skip(2), kOk);
    EXPECT_EQ(formats->Skip(1), kFalse);
}

TEST(DragInfo, ReadsTypedValuesOfAStartedDrag) {
    DragData drag;
    drag.bytes["Preset"] = [](std::vector<uint8_t>& out) { out.assign(10, 7); };
    drag.strings["String"] = [] { return String("hello"); };
    drag.bytes["String"] = [](std::vector<uint8_t>& out) { out.assign(3, 1); };  // the string provider wins
    const std::shared_ptr<DataObject> data = MakeDragData(drag);
    // The extra bit 0x80 is no known effect and must be dropped, which leaves 3. The names are
    // passed out of order and come back sorted.
    InProcessDragInfo info(data, DragInfo::kCopy | DragInfo::kMove | 0x80, {"String", "Preset"});
    EXPECT_EQ(info.GetAllowedEffects(), 3u);
    EXPECT_EQ(info.GetTypes(), (std::vector<String>{"Preset", "String"}));
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(info.GetBytes("Preset", bytes));
    EXPECT_EQ(bytes, std::vector<uint8_t>(10, 7));
    std::array<uint8_t, 9> nine{};
    std::array<uint8_t, 10> ten{};
    // The buffer must match the value's size exactly, so nine bytes for a value of ten is a
    // failure and not a partial copy.
    EXPECT_FALSE(info.GetBytesInto("Preset", nine));
    EXPECT_TRUE(info.GetBytesInto("Preset", ten));
    EXPECT_EQ(info.GetByteCount("Preset"), 10u);
    String text;
    EXPECT_TRUE(info.GetString("String", text));
    EXPECT_EQ(text, "hello");
    EXPECT_FALSE(info.GetString("Missing", text));
    EXPECT_EQ(info.GetByteCount("Missing"), 0u);

    // The drop hooks get a plain DragInfo reference, so From has to find the typed object behind
    // it, and must return null for a DragInfo that is nothing more.
    DragInfo& plain = info;
    EXPECT_EQ(InProcessDragInfo::From(plain), &info);
    DragInfo other;
    EXPECT_EQ(InProcessDragInfo::From(other), nullptr);
}

/// Logs its drag hooks, answers `effect`, takes drops when told.
class DropWindow : public Window {
public:
    DropWindow(Frame* frame, const char* name, Rect r, std::vector<std::string>* log) : Window(frame, nullptr, name), log(log) {
        // The edges are inclusive, hence the + 1: from 0 to 49 is a width of 50.
        SetGeometry(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
    }
    uint32_t DragEnter(const Point& p, DragInfo& info) override { return Note("Enter", p, info); }
    uint32_t DragOver(const Point& p, DragInfo& info) override { return Note("Over", p, info); }
    void DragLeave() override { log->push_back(GetName().Utf8() + ":Leave"); }
    bool Drop(const Point& p, DragInfo& info) override {
        Note("Drop", p, info);
        // The value is read during the drop itself, through the reference the hook was given. A
        // drag without a "Note" string makes GetString fail and leaves received as it was.
        if (InProcessDragInfo* typed = InProcessDragInfo::From(info)) typed->GetString("Note", received);
        return takesDrop;
    }
    uint32_t effect = DragInfo::kMove;
    bool takesDrop = true;
    String received;

private:
    // One log entry per hook, such as "lower:Enter@10,10 1": window, hook, position and the number
    // of types the drag offers. The configured effect is returned, and Drop ignores it.
    uint32_t Note(const char* hook, const Point& p, DragInfo& info) {
        log->push_back(GetName().Utf8() + ":" + hook + "@" + std::to_string(p.x) + "," + std::to_string(p.y) + " " +
                       std::to_string(info.types.size()));
        return effect;
    }
    std::vector<std::string>* log;
};

// A frame with a drop target on it and a record of the target's three signals. Enter and Over
// expect kOk and return only the effect.
struct DropFixture : Testing::FrameFixture {
    HostWindowDropTarget target{*frame};
    std::vector<std::vector<String>> dropped;
    std::vector<Point> moved;
    int left = 0;
    DropFixture() {
        target.droppedFiles.Connect(target, [this](std::vector<String> paths) { dropped.push_back(paths); });
        target.fileDragMoved.Connect(target, [this](Point p) { moved.push_back(p); });
        target.dragLeft.Connect(target, [this] { ++left; });
    }
    // The effect pointer works both ways: it brings in what the source allows and takes back what
    // the target chose. allowed is a copy, so the caller's value is untouched.
    uint32_t Enter(std::shared_ptr<DataObject> data, Point p, uint32_t allowed = DragInfo::kCopy) {
        EXPECT_EQ(target.DragEnter(data, kKeyLeftButton, p, &allowed), kOk);
        return allowed;
    }
    uint32_t Over(Point p, uint32_t allowed = DragInfo::kCopy) {
        EXPECT_EQ(target.DragOver(kKeyLeftButton, p, &allowed), kOk);
        return allowed;
    }
    // Returns the result code instead of expecting kOk, since some drops are meant to fail. The
    // key state is 0 because the button has been released.
    std::pair<ResultCode, uint32_t> Drop(std::shared_ptr<DataObject> data, Point p, uint32_t allowed = DragInfo::kCopy) {
        const ResultCode result = target.Drop(data, 0, p, &allowed);
        return {result, allowed};
    }
};

// Files with a text beside them, as one object can offer several formats. The tests expect the
// files to be taken and the text to play no part.
std::shared_ptr<DataObject> Files(const std::vector<std::u16string>& paths) {
    auto data = std::make_shared<DataObject>();
    data->Put(kFileListFormat, FileList(paths));
    data->Put(kTextFormat, EncodeStringValue("text too"));
    return data;
}

TEST(DropTarget, PlainTextWithoutAnAcceptingWindowGetsNoEffectAnywhere) {
    DropFixture f;
    // The target accepts a type, but not the one on offer, so no drag begins. The calls that
    // follow must still answer kOk: refusing a drag is no error, and no signal may fire for it.
    f.target.AcceptType("Preset");
    auto text = std::make_shared<DataObject>();
    text->Put(kTextFormat, EncodeStringValue("x"));
    EXPECT_EQ(f.Enter(text, {5, 5}), kEffectNone);
    EXPECT_FALSE(f.target.HasDrag());
    EXPECT_EQ(f.Over({6, 6}), kEffectNone);
    EXPECT_EQ(f.Drop(text, {6, 6}), (std::pair<ResultCode, uint32_t>{kOk, kEffectNone}));
    EXPECT_EQ(f.target.DragLeave(), kOk);
    EXPECT_TRUE(f.dropped.empty() && f.moved.empty());
    EXPECT_EQ(f.left, 0);
}

TEST(DropTarget, FilesFromOutsideAreCollectedWholeOrTheLeaveIsSignalledOnce) {
    DropFixture f;
    f.target.EnableFileDrop();
    auto files = Files({u"/a/1.wav", u"/b/2.wav", u"/c/3.wav"});
    EXPECT_EQ(f.Enter(files, {5, 5}), DragInfo::kCopy);
    EXPECT_EQ(f.Over({10, 20}), DragInfo::kCopy);
    EXPECT_EQ(f.Over({11, 21}), DragInfo::kCopy);
    // Only the two Over calls are signalled, neither the point of entry nor that of the drop.
    EXPECT_EQ(f.moved, (std::vector<Point>{{10, 20}, {11, 21}}));
    EXPECT_EQ(f.Drop(files, {11, 21}), (std::pair<ResultCode, uint32_t>{kOk, DragInfo::kCopy}));
    // One signal carries all three paths, in their order.
    EXPECT_EQ(f.dropped, (std::vector<std::vector<String>>{{"/a/1.wav", "/b/2.wav", "/c/3.wav"}}));
    EXPECT_FALSE(f.target.HasDrag());
    // A completed drop is not a leave.
    EXPECT_EQ(f.left, 0);

    EXPECT_EQ(f.Enter(files, {5, 5}), DragInfo::kCopy);
    EXPECT_EQ(f.target.DragLeave(), kOk);
    EXPECT_EQ(f.target.DragLeave(), kOk);  // no drag any more: nothing
    EXPECT_EQ(f.left, 1);
    EXPECT_EQ(f.dropped.size(), 1u);
}

TEST(DropTarget, BadFileListsFailAndEndTheDrag) {
    struct Case { const char* name; Bytes block; const char* diagnostic; };
    const Case cases[] = {
        {"no files", FileList({}), "Invalid file count for drop operation: 0"},
        {"corrupt list", Bytes(12, 0), "Invalid file count for drop operation: 0"},
        {"empty block", Bytes{}, "Can't get OLE drag and drop data: 0x80004005"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DropFixture f;
        f.target.EnableFileDrop();
        auto data = std::make_shared<DataObject>();
        data->Put(kFileListFormat, c.block);
        f.Enter(data, {1, 1});
        // A failed drop reports kFail with no effect and still ends the drag, so the target is
        // ready for the next one. The 12-byte block is too short for a header and counts as zero
        // files, while an empty block fails earlier, with a message of its own.
        EXPECT_EQ(f.Drop(data, {1, 1}), (std::pair<ResultCode, uint32_t>{kFail, kEffectNone}));
        EXPECT_TRUE(f.dropped.empty());
        EXPECT_FALSE(f.target.HasDrag());
        ASSERT_EQ(f.target.diagnostics.size(), 1u);
        EXPECT_EQ(f.target.diagnostics[0], c.diagnostic);
    }
    DropFixture f;
    uint32_t effect = DragInfo::kCopy;
    // Missing data and a missing effect pointer are both refused with kPointer.
    EXPECT_EQ(f.target.DragEnter(nullptr, 0, {}, &effect), kPointer);
    EXPECT_EQ(f.target.DragEnter(Files({u"/a"}), 0, {}, nullptr), kPointer);
    EXPECT_EQ(f.target.DragOver(0, {}, nullptr), kPointer);
    EXPECT_EQ(f.target.Drop(nullptr, 0, {}, &effect), kPointer);
}

TEST(DropTarget, WindowsThatAcceptATypeGetTheDragInFrameCoordinates) {
    DropFixture f;
    f.target.AcceptType("Note");
    f.target.EnableFileDrop();
    // The two windows share the frame: lower covers x from 0 to 49 and upper x from 50 to 99. They
    // are deleted by hand further down, because the test needs them gone at chosen moments.
    auto* lower = new DropWindow(f.frame.get(), "lower", {0, 49, 0, 99}, &f.log);
    auto* upper = new DropWindow(f.frame.get(), "upper", {50, 99, 0, 99}, &f.log);
    lower->dropTypes = {"Note"};
    upper->dropTypes = {"Note", "FilePaths"};
    DragData drag;
    drag.strings["Note"] = [] { return String("C#4"); };
    auto data = MakeDragData(drag);

    // The caller allowed only kCopy, so kMove can come only from the window.
    EXPECT_EQ(f.Enter(data, {10, 10}), DragInfo::kMove);  // the window's answer
    EXPECT_EQ(f.target.GetDropWindow(), lower);
    // Crossing from one window to the other does three things in a single call: lower hears Leave,
    // then upper hears Enter and Over at the same point.
    EXPECT_EQ(f.Over({60, 10}), DragInfo::kMove);
    EXPECT_EQ(f.Over({61, 10}), DragInfo::kMove);
    upper->takesDrop = true;
    // A drop the window takes reports kCopy, although the same window answered kMove while the
    // drag was over it.
    EXPECT_EQ(f.Drop(data, {61, 10}), (std::pair<ResultCode, uint32_t>{kOk, DragInfo::kCopy}));
    EXPECT_EQ(upper->received, "C#4");
    // Positions stay in frame coordinates: upper starts at x = 50 and still hears 60, not 10.
    EXPECT_EQ(f.log, (std::vector<std::string>{"lower:Enter@10,10 1", "lower:Leave", "upper:Enter@60,10 1",
                                               "upper:Over@60,10 1", "upper:Over@61,10 1", "upper:Drop@61,10 1"}));
    EXPECT_TRUE(f.dropped.empty());

    // A window that refuses the drop lets file drop collect the files instead.
    f.log.clear();
    auto files = Files({u"/x.wav"});
    upper->takesDrop = false;
    f.Enter(files, {70, 70});
    EXPECT_EQ(f.Drop(files, {70, 70}), (std::pair<ResultCode, uint32_t>{kOk, DragInfo::kCopy}));
    EXPECT_EQ(f.dropped, (std::vector<std::vector<String>>{{"/x.wav"}}));

    // Leaving the windows for the frame's bare area: the window hears it, the file drag goes on.
    f.log.clear();
    delete lower;
    f.Enter(files, {70, 70});
    auto* bare = new DropWindow(f.frame.get(), "bare", {0, 49, 0, 99}, &f.log);  // accepts nothing
    // The window under this point accepts no type, so the drag falls back to file drop, which
    // answers kCopy and signals the move.
    EXPECT_EQ(f.Over({10, 10}), DragInfo::kCopy);
    EXPECT_EQ(f.moved, (std::vector<Point>{{10, 10}}));
    // The count is 1 although the object also holds text: a format that is not accepted adds
    // nothing.
    EXPECT_EQ(f.log, (std::vector<std::string>{"upper:Enter@70,70 1", "upper:Leave"}));
    // The window under the drag goes away: the target forgets it instead of calling it.
    f.Over({70, 70});
    delete upper;
    EXPECT_EQ(f.target.GetDropWindow(), nullptr);
    EXPECT_EQ(f.target.DragLeave(), kOk);
    // The file drag outlived its window, so leaving the frame is still signalled.
    EXPECT_EQ(f.left, 1);
    delete bare;
}

TEST(DragSource, FileDragsAndTheSourcesAnswers) {
    struct Loop : DragLoop {
        // Takes the place of the current drag loop and keeps the one it replaced. The destructor
        // puts it back, even when a fatal assertion ends the test early.
        Loop() : previous(SetInstance(this)) {}
        ~Loop() override { SetInstance(previous); }
        // Records its arguments and returns at once, so StartDrag and StartFileDrag can be checked
        // without a mouse or a desktop.
        void Run(std::shared_ptr<DataObject> d, uint32_t allowed, const DragImage* image, const Point& hot) override {
            data = std::move(d), effects = allowed, hadImage = image != nullptr, hotSpot = hot;
        }
        std::shared_ptr<DataObject> data;
        uint32_t effects = 0;
        bool hadImage = false;
        Point hotSpot;
        DragLoop* previous;
    } loop;

    // The doubled slash and the ".." step must be resolved before the path is handed over, giving
    // "/tmp/a b.wav".
    StartFileDrag("/tmp//presets/../a b.wav");
    ASSERT_TRUE(loop.data);
    EXPECT_EQ(loop.effects, DragInfo::kCopy);
    const auto block = ReadBlock(*loop.data, kFileListFormat);
    ASSERT_TRUE(block);
    const size_t n = std::string("/tmp/a b.wav").size();
    // The path has 12 characters: 20 bytes of header, 24 of path and three zero units make 50.
    // Decoding stops at the first empty path, so the last zero unit adds no file.
    EXPECT_EQ(block->size(), 20 + 2 * n + 6);
    EXPECT_EQ((Bytes(block->begin(), block->begin() + 20)), (Bytes{20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ((Bytes(block->end() - 4, block->end())), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(DecodeFileList(*block), (std::vector<String>{"/tmp/a b.wav"}));

    DragData drag;
    drag.bytes["Preset"] = [](std::vector<uint8_t>& out) { out = {1}; };
    drag.image = DragImage{std::make_shared<std::vector<uint32_t>>(4, 0xFFFFFFFF), 2, 2, 2};
    drag.hotSpot = {1, 1};
    StartDrag(drag);
    EXPECT_TRUE(loop.hadImage);
    EXPECT_EQ(loop.hotSpot, (Point{1, 1}));
    EXPECT_EQ(loop.data->QueryGetData(EntryForFormat(FormatForType("Preset"))), kOk);

    struct Case { bool escape; uint32_t keys; ResultCode expected; };
    // Escape cancels even with the button held. Otherwise a held button goes on with the drag and
    // a released one drops.
    for (const Case& c : {Case{true, kKeyLeftButton, kDragCancel}, Case{false, kKeyLeftButton, kOk}, Case{false, 0, kDragDrop}})
        EXPECT_EQ(QueryContinueDrag(c.escape, c.keys), c.expected);
    EXPECT_EQ(GiveFeedback(0), kDragDefaultCursors);
}

}  // namespace
}  // namespace UI::Native
