/*
 * Turns widget property values into text and back, and hands each writer and reader pair to a
 * property serializer under a type name. Readers of composite values cut the text into an exact
 * number of comma-separated fields, pass each to the scalar reader, and refuse the whole text when
 * one field fails. A refusal travels as an invalid checked_value holding the type's fallback, so
 * no half-read value gets out. Colours are read by position instead of by field, and the checked
 * types wrap the plain converters, turning a refusal into a value of its own.
 */
#include "properties/classic_value_types.h"

#include <iterator>
#include <optional>
#include <vector>

namespace UI {
namespace {

constexpr Point kPointFallback{0, 0};
constexpr Size kSizeFallback{-1, -1};
// The empty rectangle: its right and bottom lie one below left and top, so RectToText writes it
// with width and height 0.
constexpr Rect kRectFallback{};
// A successful range read puts its bounds in order, so a minimum above the maximum cannot be
// mistaken for one.
constexpr Controller::value_range<float> kFloatRangeFallback{1.0F, 0.0F};
constexpr Controller::value_range<unsigned> kUIntRangeFallback{1U, 0U};
constexpr uint32_t kOpaque = 0xFF;

// The comma-separated fields of a composite text, when there are exactly `count` of them. Every comma
// separates, and the text after the last one is a field even when empty.
[[nodiscard]] std::optional<std::vector<String>> Fields(const String& text, std::size_t count) {
    // "1,2," splits into three fields and is refused as a point, while "1," gives "1" and an empty
    // field and passes the count.
    std::vector<String> fields;
    text.Split(',', fields);
    if (fields.size() != count) return std::nullopt;
    return fields;
}

// Rectangles keep 32-bit corners; an extent that runs past them wraps as the 32-bit arithmetic of stored
// files always did, instead of overflowing.
[[nodiscard]] int32_t Wrapped(int64_t value) noexcept {
    // The conversion reduces modulo 2^32, so 2147483648 becomes -2147483648.
    return static_cast<int32_t>(value);
}

// "%f" with "." as the decimal point, whatever the program's separator ({fmt} ignores every locale).
[[nodiscard]] String FixedWithPoint(float value) {
    return String::Format("{:f}", static_cast<double>(value));
}

template <class T>
[[nodiscard]] checked_value<T> FromOptional(std::optional<T> read, T fallback) {
    // An empty optional is the only sign of failure here; the fallback is then stored but flagged
    // invalid.
    return read ? checked_value<T>(*read) : checked_value<T>::Invalid(fallback);
}

// Point and Size: two comma-separated Int fields, in the order of the pair's members.
template <class Pair>
[[nodiscard]] checked_value<Pair> IntPairFromText(const String& text, Pair fallback) {
    const auto fields = Fields(text, 2);
    if (!fields) return checked_value<Pair>::Invalid(fallback);
    // An empty field reads as 0 through IntFromText, so "1," gives the pair (1, 0).
    const auto first = IntFromText((*fields)[0]);
    const auto second = IntFromText((*fields)[1]);
    if (!first.IsValid() || !second.IsValid()) return checked_value<Pair>::Invalid(fallback);
    return Pair{first.Value(), second.Value()};
}

[[nodiscard]] String HexPair(uint32_t byte) {
    // The mask lets callers pass a colour that is merely shifted: 0x80FF0000 >> 16 is 0x80FF, and
    // only FF is written. The minimum of two digits keeps small channels aligned, so 0 becomes
    // "00".
    return String::FromUInt(byte & 0xFFU, 16, 2U);
}

// Plain character ranges keep the result independent of any locale; 'C' gives 12.
[[nodiscard]] std::optional<uint32_t> HexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<uint32_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<uint32_t>(c - 'A' + 10);
    return std::nullopt;
}

// Exactly two hexadecimal digits. String::ToUInt would also take a blank, a sign or a NUL inside the pair,
// so " F" or "+F" would read as a channel.
[[nodiscard]] std::optional<uint32_t> ReadHexPair(const String& pair) {
    const std::string& bytes = pair.Utf8();
    // This counts UTF-8 bytes, so a single two-byte character passes here, but its bytes then fail
    // HexDigit.
    if (bytes.size() != 2) return std::nullopt;
    const auto high = HexDigit(bytes[0]);
    const auto low = HexDigit(bytes[1]);
    if (!high || !low) return std::nullopt;
    // Shifting binds tighter than |, so "80" gives 8 << 4 | 0, which is 0x80.
    return *high << 4 | *low;
}

}  // namespace

String IntToText(int value) {
    return String::FromInt(value);
}
checked_value<int> IntFromText(const String& text) {
    return FromOptional<int>(text.ToInt(), 0);
}
String UIntToText(unsigned value) {
    return String::FromUInt(value);
}
checked_value<unsigned> UIntFromText(const String& text) {
    return FromOptional<unsigned>(text.ToUInt(10), 0U);
}

String PointToText(const Point& value) {
    return String("%1, %2").Arg(IntToText(value.x)).Arg(IntToText(value.y));
}

checked_value<Point> PointFromText(const String& text) {
    return IntPairFromText(text, kPointFallback);
}

String SizeToText(const Size& value) {
    return String("%1, %2").Arg(IntToText(value.width)).Arg(IntToText(value.height));
}

checked_value<Size> SizeFromText(const String& text) {
    return IntPairFromText(text, kSizeFallback);
}

String RectToText(const Rect& value) {
    // Corners are inclusive, hence the + 1: left 10 and right 39 give width 30, and left 10 with
    // right 9 gives 0. Widening to 64 bits first keeps the subtraction from overflowing. With left
    // 2147483647 and right -3 the sum is -2147483649, which wraps back to the width 2147483647.
    const int32_t width = Wrapped(int64_t{value.right} - value.left + 1);
    const int32_t height = Wrapped(int64_t{value.bottom} - value.top + 1);
    return String("%1, %2, %3, %4")
        .Arg(IntToText(value.left))
        .Arg(IntToText(value.top))
        .Arg(IntToText(width))
        .Arg(IntToText(height));
}

checked_value<Rect> RectFromText(const String& text) {
    const auto fields = Fields(text, 4);
    if (!fields) return checked_value<Rect>::Invalid(kRectFallback);
    int32_t numbers[4] = {};
    // All four numbers must read before a rectangle is built, so one bad field yields the fallback
    // and not a partly filled rectangle.
    for (std::size_t i = 0; i < 4; ++i) {
        const auto read = IntFromText((*fields)[i]);
        if (!read.IsValid()) return checked_value<Rect>::Invalid(kRectFallback);
        numbers[i] = read.Value();
    }
    const auto [left, top, width, height] = numbers;
    // The extents become inclusive corners: "10, 20, 30, 40" gives right 39 and bottom 59.
    return Rect::FromXYWH(left, top, width, height);
}

String StringToText(const String& value) {
    // A null text is written as an empty one, so a null String does not leave through the writer
    // or, since StringFromText uses it too, through the reader.
    return value.IsNull() ? String("") : value;
}
checked_value<String> StringFromText(const String& text) {
    return StringToText(text);
}

String FloatToText(float value) {
    return String::FromDouble(static_cast<double>(value));
}
checked_value<float> FloatFromText(const String& text) {
    return FromOptional<float>(text.ToFloat(), 0.0F);
}

String BoolToText(bool value) {
    return String(value ? "true" : "false");
}

checked_value<bool> BoolFromText(const String& text) {
    // Letter case is folded but blanks are not trimmed, so "TRUE" reads and " true" is refused.
    const String lower = text.ToLower();
    if (lower == "true") return true;
    if (lower == "false") return false;
    return checked_value<bool>::Invalid(false);
}

String FloatRangeToText(const Controller::value_range<float>& value) {
    return String("%1, %2").Arg(FixedWithPoint(value.min)).Arg(FixedWithPoint(value.max));
}

checked_value<Controller::value_range<float>> FloatRangeFromText(const String& text) {
    using Range = Controller::value_range<float>;
    // The comma separates fields before any number is read, so a decimal comma cannot be used
    // inside a range: "1,5, 2" makes three fields and is refused.
    const auto fields = Fields(text, 2);
    if (!fields) return checked_value<Range>::Invalid(kFloatRangeFallback);
    const auto first = FloatFromText((*fields)[0]);
    const auto second = FloatFromText((*fields)[1]);
    if (!first.IsValid() || !second.IsValid()) return checked_value<Range>::Invalid(kFloatRangeFallback);
    // Bounds that compare equal keep their order: "0, -0" swapped would write "-0, 0" and flip on every save.
    if (second.Value() < first.Value()) return Range{second.Value(), first.Value()};
    return Range{first.Value(), second.Value()};
}

String UIntRangeToText(const Controller::value_range<unsigned>& value) {
    return String("%1, %2").Arg(UIntToText(value.min)).Arg(UIntToText(value.max));
}

checked_value<Controller::value_range<unsigned>> UIntRangeFromText(const String& text) {
    using Range = Controller::value_range<unsigned>;
    const auto fields = Fields(text, 2);
    if (!fields) return checked_value<Range>::Invalid(kUIntRangeFallback);
    const auto first = UIntFromText((*fields)[0]);
    const auto second = UIntFromText((*fields)[1]);
    if (!first.IsValid() || !second.IsValid()) return checked_value<Range>::Invalid(kUIntRangeFallback);
    // Swapping equal unsigned bounds changes nothing, so >= is harmless here, unlike in the float
    // reader, where 0 and -0 compare equal but are written differently.
    if (first.Value() >= second.Value()) return Range{second.Value(), first.Value()};
    return Range{first.Value(), second.Value()};
}

String ColorToString(Colour colour, bool withHash) {
    // Alpha sits in the top byte, above red, green and blue, although the text puts it last.
    const uint32_t alpha = colour >> 24;
    String text = String("%1%2%3%4")
                      .Arg(withHash ? "#" : "")
                      .Arg(HexPair(colour >> 16))
                      .Arg(HexPair(colour >> 8))
                      .Arg(HexPair(colour));
    // An opaque colour leaves alpha out: 0xFF00007F is written "00007F", while 0x80FF0000 becomes
    // "FF0000.80". The reader supplies 0xFF again when the suffix is absent.
    if (alpha < kOpaque) text += "." + HexPair(alpha);
    return text;
}

checked_value<Colour> ColorFromString(const String& text) {
    String digits = text.Trim();
    // A single "#" goes; "##FF0000" keeps its second one, is then seven long and fails the length
    // test. A null remainder is replaced by an empty text.
    if (digits.StartsWith("#")) digits = digits.Mid(1).IsNull() ? String("") : digits.Mid(1);
    if (digits.Length() != 6 && digits.Length() != 9) return checked_value<Colour>::Invalid(0);
    // The position counts from the text after trimming and dropping the hash, because the lambda
    // refers to digits itself.
    const auto pair = [&digits](uint32_t at) { return ReadHexPair(digits.Mid(at, 2)); };
    const auto red = pair(0);
    const auto green = pair(2);
    const auto blue = pair(4);
    // Alpha starts at 7 because position 6 holds the separator, so "FF0000x80" reads like
    // "FF0000.80".
    const auto alpha = digits.Length() == 9 ? pair(7) : std::optional<uint32_t>(kOpaque);
    if (!red || !green || !blue || !alpha) return checked_value<Colour>::Invalid(0);
    // "FF0000.80" is put together as 0x80FF0000.
    return *alpha << 24 | *red << 16 | *green << 8 | *blue;
}

String ColorToText(Colour colour) {
    // Registration needs a writer with one argument, so this fixes the hash choice to none.
    return ColorToString(colour, false);
}
checked_value<Colour> ColorFromText(const String& text) {
    return ColorFromString(text);
}

String CheckedColorToText(const checked_value<Colour>& value) {
    return CheckedToText<Colour>{&ColorToText}(value);
}

checked_value<checked_value<Colour>> CheckedColorFromText(const String& text) {
    // The outer value is valid even for unreadable text; whether a colour was read shows in the
    // inner one, which holds 0 if not.
    return CheckedFromText<Colour>{&ColorFromText, 0U}(text);
}

String FontIdToText(unsigned id) {
    // The bounds test also guards the array access: id 16 is the last with a name, and 17 is
    // written "17".
    return id < std::size(kDefaultFontNames) ? String(kDefaultFontNames[id]) : UIntToText(id);
}

checked_value<unsigned> FontIdFromText(const String& text) {
    // Names are tried before numbers, with both sides lowered. Text matching no name falls to the
    // unsigned reader, so "2" gives id 2 while an unknown name or an empty text is refused.
    const String lower = text.ToLower();
    for (std::size_t i = 0; i < std::size(kDefaultFontNames); ++i)
        if (String(kDefaultFontNames[i]).ToLower() == lower) return checked_value<unsigned>(static_cast<unsigned>(i));
    return UIntFromText(text);
}

void RegisterPropertyTypes(Util::PropertySerializer& serializer) {
    using Util::PropertySerializer;
    // These type names share one pair of converters and differ by name alone. The result is
    // discarded because a name that is already taken is not an error here.
    const auto registerText = [&serializer](const char* name) {
        (void)serializer.RegisterType<String>(name, &StringToText, &StringFromText);
    };
    (void)serializer.RegisterType<int>("Int", &IntToText, &IntFromText);
    (void)serializer.RegisterType<unsigned>("UInt", &UIntToText, &UIntFromText);
    (void)serializer.RegisterType<Point>("Point", &PointToText, &PointFromText);
    (void)serializer.RegisterType<Size>("Size", &SizeToText, &SizeFromText);
    (void)serializer.RegisterType<Rect>("Rect", &RectToText, &RectFromText);
    (void)serializer.RegisterType<checked_value<Rect>>("Checked Rect", CheckedToText<Rect>{&RectToText},
                                                       CheckedFromText<Rect>{&RectFromText, kRectFallback});
    registerText("String");
    registerText("KeyPath");
    registerText("Image");
    (void)serializer.RegisterType<float>("Float", &FloatToText, &FloatFromText);
    (void)serializer.RegisterType<checked_value<unsigned>>(
        "Checked UInt", CheckedToText<unsigned>{&UIntToText}, CheckedFromText<unsigned>{&UIntFromText, 0U});
    (void)serializer.RegisterType<checked_value<int>>("Checked Int", CheckedToText<int>{&IntToText},
                                                      CheckedFromText<int>{&IntFromText, 0});
    (void)serializer.RegisterType<checked_value<Point>>(
        "Checked Point", CheckedToText<Point>{&PointToText},
        CheckedFromText<Point>{&PointFromText, kPointFallback});
    (void)serializer.RegisterType<checked_value<float>>("Checked Float", CheckedToText<float>{&FloatToText},
                                                        CheckedFromText<float>{&FloatFromText, 0.0F});
    (void)serializer.RegisterType<bool>("Bool", &BoolToText, &BoolFromText);
    (void)serializer.RegisterType<Controller::value_range<float>>("Float Range", &FloatRangeToText,
                                                                  &FloatRangeFromText);
    (void)serializer.RegisterType<Controller::value_range<unsigned>>("UInt Range", &UIntRangeToText,
                                                                     &UIntRangeFromText);
    (void)serializer.RegisterType<Colour>("Color", &ColorToText, &ColorFromText);
    (void)serializer.RegisterType<checked_value<Colour>>("Checked Color", &CheckedColorToText,
                                                         &CheckedColorFromText);
    // Registration order is part of the contract, so this stays apart from the other text types
    // above.
    registerText("CommandID");
    (void)serializer.RegisterType<unsigned>("Font", &FontIdToText, &FontIdFromText);
}

}  // namespace UI
