// What a canvas and a layout load cost in the property model: merging the static type registry into a new
// serializer, styling a holder from a stylesheet, and assigning a layout's property texts.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "properties/classic_value_types.h"
#include "properties/property_holder.h"
#include "properties/property_serializer.h"
#include "properties/style_sheet.h"

namespace {

// The sheet and the holders share this count, so each property a holder adds has a value in all
// three classes.
constexpr int kProperties = 40;

std::string PropertyName(int i) {
    return "Property " + std::to_string(i);
}

// Three classes, each giving every property an "Int" value.
std::string StyleSheetText() {
    std::string text = R"json({"Variables": {"base": "7"}, "Classes": [)json";
    for (int c = 0; c < 3; ++c) {
        if (c > 0) text += ",";
        text += R"json({"ClassName": "c)json" + std::to_string(c) + R"json(", "Properties": [)json";
        for (int i = 0; i < kProperties; ++i) {
            if (i > 0) text += ",";
            // The json delimiter is needed: the text has a closing parenthesis right before a
            // quote, after base, which would end a plain raw string early.
            text += R"json({"PropertyName": ")json" + PropertyName(i) +
                    R"json(", "PropertyType": "Int", "Value": "var(base)"})json";
        }
        text += "]}";
    }
    return text + "]}";
}

void BM_MergeRegistry(benchmark::State& state) {
    for (auto _ : state) {
        // Built anew on each pass, since a second merge into the same serializer would find the
        // types already there.
        Util::PropertySerializer serializer;
        UI::RegisterPropertyTypes(serializer);
        serializer.AddRegisteredTypes();
        benchmark::DoNotOptimize(serializer.GetTypeCount());
    }
}
BENCHMARK(BM_MergeRegistry);

void BM_StyleHolder(benchmark::State& state) {
    Util::PropertySerializer serializer;
    UI::RegisterPropertyTypes(serializer);
    // Parsed once ahead of the timed loop and shared by the holders of all passes, so parsing is
    // not measured.
    auto sheet = std::make_shared<Util::StyleSheet>();
    (void)sheet->AddPropertiesFromJSONString(StyleSheetText(), &serializer);
    for (auto _ : state) {
        Util::PropertyHolder holder;
        holder.SetStyleSheet(sheet);
        for (int i = 0; i < kProperties; ++i)
            (void)holder.AddProperty<int>(PropertyName(i), "Int", 0);
        // All three classes set the same names, so 3 × 40 = 120 class entries compete for 40
        // properties.
        holder.AddClass("c0");
        holder.AddClass("c1");
        holder.AddClass("c2");
        holder.UpdatePropertiesFromStyleSheet();
        benchmark::DoNotOptimize(holder.GetProperty<int>(PropertyName(0)));
    }
}
BENCHMARK(BM_StyleHolder);

void BM_AssignLayoutTexts(benchmark::State& state) {
    Util::PropertySerializer serializer;
    UI::RegisterPropertyTypes(serializer);
    serializer.AddRegisteredTypes();
    // Converted before the loop, unlike the names in BM_StyleHolder, whose string building is
    // timed.
    std::vector<String> names;
    for (int i = 0; i < kProperties; ++i)
        names.emplace_back(PropertyName(i));
    for (auto _ : state) {
        // A new holder starts every property at nullopt, so each text changes a value; a reused
        // one would get 12.5 over 12.5 from the second pass on.
        Util::PropertyHolder holder;
        for (const String& name : names)
            (void)holder.AddProperty<std::optional<float>>(name, "Optional: Float", std::nullopt);
        std::vector<Util::PropertyChangeNotice> notices;
        notices.reserve(names.size());
        for (const String& name : names)
            notices.push_back(serializer.DeserializeProperty(holder, name, "Optional: Float", "12.5"));
        benchmark::DoNotOptimize(notices.data());
    }
}
BENCHMARK(BM_AssignLayoutTexts);

}  // namespace
