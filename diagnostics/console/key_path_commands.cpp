// "set" and "get": one value of the running editor by key path in the canvas's key-value coding.

#include <charconv>
#include <cmath>
#include <string>

#include "controller/key_value_coding.h"
#include "controller/param_kinds.h"
#include "controller/value_reporter.h"
#include "diagnostics/console/console_command.h"
#include "ui/core/window/canvas.h"

namespace ConsoleCommand {

namespace {

using Controller::KeyValueCoding;

// A null root and a path that leads to no T both come back as null. Callers read null as "not this
// kind" and go on to their next lookup, so a console without a canvas ends in the invalid path
// box.
template <class T>
T* Find(KeyValueCoding* root, const String& path) {
    return root != nullptr ? KeyValueCoding::GetObjectForKeyPath<T>(*root, path) : nullptr;
}

// The text after the command word and one more character, split into tokens.
std::optional<std::vector<String>> Arguments(const String& line) {
    // Four characters cover `set ` or `get `, so `set a.b 3` leaves `a.b 3`. The length test comes
    // first because substr throws when it starts past the end, as it would for a bare `set`.
    return SplitCommandLine(line.Length() > 4 ? std::string_view(line.Utf8()).substr(4) : std::string_view());
}

// Without the locale: the normalized text must be one finite number from its first byte to its last.
std::optional<float> ParseFiniteNumber(const String& value) {
    if (value.IsEmpty()) return std::nullopt;
    const std::string text = value.NormalizeNumberText().ToStdString();
    double number = 0.0;
    // from_chars skips no leading space and stops at the first character it can't use. For `3.3x`
    // it succeeds but `end` points at the x, so only the comparison with the end of the text
    // rejects it.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    // The finite check has to follow the narrowing: 1e39 is a good double but too large for a
    // float. It also turns away `inf` and `nan`, which from_chars reads as numbers.
    const float narrowed = static_cast<float>(number);
    if (!std::isfinite(narrowed)) return std::nullopt;
    return narrowed;
}

// Compares exactly, so the caller must lower the text first. An empty result means the word is
// unknown, which is different from false.
std::optional<bool> TruthWord(const String& lowered) {
    if (lowered == "true" || lowered == "1" || lowered == "yes") return true;
    if (lowered == "false" || lowered == "0" || lowered == "no") return false;
    return std::nullopt;
}

}  // namespace

// The path is looked up as one kind of parameter after another, and the first kind found decides
// how the value is read. A value that doesn't suit that kind ends in a box; the later kinds aren't
// tried.
void Manager::SetValue(const String& line) {
    const auto tokens = Arguments(line);
    if (!tokens || tokens->size() != 2) {
        ShowBox(String("Command Syntax Error"),
                String::Format("Expected something like `set dsp.processor.param 3`, got `{}`", line), 0);
        return;
    }
    const String& path = (*tokens)[0];
    const String& value = (*tokens)[1];
    // Only for comparing words and enum names. A text parameter gets `value` with its case kept.
    const String lowered = value.ToLower();
    KeyValueCoding* root = GetCanvas();
    if (auto* param = Find<Controller::BoolParam>(root, path)) {
        // Tests whether the word was recognized, not whether it is true: `no` also enters the
        // branch and sets false.
        if (const auto truth = TruthWord(lowered)) {
            param->SetValue(*truth);
            return;
        }
        ShowBox(String("Invalid Value Error"),
                String::Format("{} requires a true or false value, buid I don't know whether `{}` is true or "
                               "false.  Try something like `true` or `false`.",
                               path, value),
                0);
        return;
    }
    if (auto* param = Find<Controller::FloatParam>(root, path)) {
        if (const auto number = ParseFiniteNumber(value)) {
            param->ChangeValue(*number);
            return;
        }
        ShowBox(String("Invalid Value Error"),
                String::Format("{} requires a numeric value, but don't understand `{}` as a number.  Try "
                               "something like `3.3` or `8`.",
                               path, value),
                0);
        return;
    }
    if (auto* param = Find<Controller::EnumParam>(root, path)) {
        const auto range = param->GetRange();
        std::vector<String> names;
        // The 64-bit index lets the loop end even when range.max is the largest uint32_t, where a
        // 32-bit index would wrap to 0 and go on. An empty range gives no names, so any value is
        // then refused.
        for (uint64_t index = range.min; !range.IsEmpty() && index <= range.max; ++index)
            names.push_back(param->GetValueName(static_cast<uint32_t>(index)));
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i].ToLower() == lowered) {
                // Names are numbered from 0 while values start at range.min: in a range of 2 to 5
                // the second name, i = 1, sets 3. If two names differ only in case, the lower
                // value wins.
                param->SetValue(range.min + static_cast<uint32_t>(i));
                return;
            }
        String list("`");
        for (size_t i = 0; i < names.size(); ++i)
            list += (i == 0 ? String("") : String("`, `")) + names[i];
        list += "`";
        ShowBox(String("Invalid Value Error"),
                String::Format("`{}` isn't an allowed value for `{}`. Possible values are {}", value, path, list),
                0);
        return;
    }
    if (auto* param = Find<Controller::Param<String>>(root, path)) {
        param->SetValue(value);
        return;
    }
    ShowBox(String("Invalid Path Error"), String::Format("I couldn't find a value to set at path `{}`", path), 0);
}

// Tries the readable kinds in turn and leaves `text` unset when none is found. An enum is tried
// before a plain uint32_t, so it shows its name, the form that `set` takes, rather than a number.
void Manager::GetValue(const String& line) {
    const auto tokens = Arguments(line);
    if (!tokens || tokens->size() != 1) {
        ShowBox(String("Command Syntax Error"),
                String::Format("Expected something like `get dsp.processor.param`, got `{}`", line), 0);
        return;
    }
    const String& path = tokens->front();
    KeyValueCoding* root = GetCanvas();
    std::optional<String> text;
    if (auto* reporter = Find<Controller::ValueReporter<bool>>(root, path)) {
        text = String(reporter->GetValue() ? "true" : "false");
    } else if (auto* reporter = Find<Controller::ValueReporter<float>>(root, path)) {
        // "%f" of the C locale whatever locale the host set: six decimals after a full stop, as "set" reads.
        char buffer[400];
        // The largest float has 39 digits before the point, so sign, point and six decimals fit
        // easily. to_chars writes no terminating zero, which is why the string is built from the
        // two pointers.
        const auto written = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(reporter->GetValue()),
                                           std::chars_format::fixed, 6);
        text = String(std::string(buffer, written.ptr));
    } else if (auto* param = Find<Controller::EnumParam>(root, path)) {
        text = param->GetValueName(param->GetValue());
    } else if (auto* reporter = Find<Controller::ValueReporter<uint32_t>>(root, path)) {
        text = String::FromUInt(reporter->GetValue());
    } else if (auto* reporter = Find<Controller::ValueReporter<String>>(root, path)) {
        text = reporter->GetValue();
    }
    // Tests that a value was found, not that it has characters: an empty text parameter is still
    // shown, as an empty pair of quotes.
    if (text)
        ShowBox(String("Get Value"), String::Format("`{}` is `{}`", path, *text), 0);
    else
        ShowBox(String("Invalid Path Error"), String::Format("I couldn't find a value to get at path `{}`", path), 0);
}

}  // namespace ConsoleCommand
