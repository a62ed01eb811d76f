/*
 * Turns one parameter at a time into a table row, a drawn value and a set of comparisons, writing
 * to the parameter only when asked. The three typed entry points share one template, and Kind<T>
 * supplies what differs by type: the type word, the text form and the step from a draw to a value.
 * Rows, counts and first mismatches add up in a results object held by reference, so a series of
 * visitors can fill the same one.
 */
#include "diagnostics/console/param_randomization.h"

#include <cmath>

#include "dsp/framework/params/element_param.h"

namespace ConsoleCommand {

RandGeneratorDelegate::RandGeneratorDelegate(std::optional<uint32_t> seed) {
    if (seed) generator.emplace(0.0f, 1.0f, *seed);
}

float RandGeneratorDelegate::GetRandomValue() {
    return generator ? generator->Next() : 0.0f;
}

uint32_t RandGeneratorDelegate::GetSeed() const {
    return generator ? generator->GetSeed() : 0u;
}

namespace {

template <class T>
struct Kind;

template <>
struct Kind<float> {
    static constexpr const char* kName = "float";
    static String Text(float value) { return String::FromDouble(value); }
    static float Draw(float r, float min, float max) { return (max - min) * r + min; }
};

template <>
struct Kind<bool> {
    static constexpr const char* kName = "bool";
    static String Text(bool value) { return String(value ? "1" : "0"); }
    // The range plays no part: the upper half of the draws, from 0.5 on, gives true.
    static bool Draw(float r, bool, bool) { return r >= 0.5f; }
};

template <>
struct Kind<unsigned> {
    static constexpr const char* kName = "enum";
    static String Text(unsigned value) { return String::FromUInt(value); }
    static unsigned Draw(float r, unsigned min, unsigned max) {
        // The subtraction is done in float so that a maximum below the minimum gives a negative
        // span instead of wrapping. For 0 to 3, a draw of 0.2 gives 0.6 and rounds to 1. Rounding
        // leaves each end of the range half the share of a value between them.
        const float f = (static_cast<float>(max) - static_cast<float>(min)) * r + static_cast<float>(min);
        // Half away from zero, then toward zero.
        return static_cast<unsigned>(std::trunc(f >= 0.0f ? f + 0.5f : f - 0.5f));
    }
};

const char* StorageWord(uint32_t storage) {
    switch (storage) {
    case DSP::ParamDescription::kStorageInstanceState: return "param";
    case DSP::ParamDescription::kStorageRegistry: return "config";
    default: return "none";
    }
}

}  // namespace

template <class T>
void ParamRandomizationVisitor::Visit(const String& name, DSP::ElementParam<T>& param) {
    const uint32_t storage = param.GetDisplayInfo().storage;
    // These three returns must stay ahead of the draw. A skipped parameter uses up no random
    // value, so a change in what is skipped shifts the values of the parameters after it.
    if (storage == DSP::ParamDescription::kStorageNowhere) return;
    if (storage == DSP::ParamDescription::kStorageInstanceState && options.skipSession) return;
    if (storage == DSP::ParamDescription::kStorageRegistry && options.skipConfig) return;

    auto* gui = param.Get();
    const T d = gui != nullptr ? gui->GetDefault() : T{};
    const DSP::value_range<T> range = gui != nullptr ? gui->GetRange() : DSP::value_range<T>{};
    // Read before the write below, as the reference for the "changed" column.
    const T o = gui != nullptr ? gui->GetValue(DSP::kGuiSide) : T{};
    const T min = range.min, max = range.max;
    using K = Kind<T>;
    results.table += elementName + "\t" + K::kName + "\t" + name + "\t" + StorageWord(storage) + "\t" +
                     K::Text(min) + "\t" + K::Text(max) + "\t" + K::Text(d) + "\t" + K::Text(o) + "\t";

    // Drawn even when nothing is written, since comparing with a seed needs the value that a
    // scramble would have used.
    T v = K::Draw(random->GetRandomValue(), min, max);
    // With a range of 0 to 10, a drawn default of 5 becomes 0, and a drawn default of 0 becomes
    // 10. When minimum and maximum are equal the default stays.
    if (options.nondefault && v == d) {
        if constexpr (std::is_same_v<T, bool>)
            v = !d;
        else
            v = v == min ? max : min;
    }
    if (options.set && gui != nullptr)
        gui->SetValue(DSP::kGuiSide, options.scramble ? v : d, DSP::MakeChangeTag(DSP::kAudioSide, true));
    // Reads the parameter again instead of assuming the write took effect as given; the
    // comparisons below use this value.
    const T n = gui != nullptr ? gui->GetValue(DSP::kGuiSide) : T{};

    results.table += K::Text(n) + "\t" + (n != o ? "1" : "0") + "\t" + (n == d ? "1" : "0") + "\t" + K::Text(v) +
                     "\t" + (n == v ? "1" : "0") + "\n";
    const String head = String("Element ") + elementName + " " + K::kName + " param " + name + " value " + K::Text(n);
    if (n != d && results.firstDefaultMismatch.IsEmpty()) results.firstDefaultMismatch = head + " default " + K::Text(d);
    if (n != v && results.firstSeedMismatch.IsEmpty()) results.firstSeedMismatch = head + " seed " + K::Text(v);

    ++results.counts.visited;
    if constexpr (std::is_same_v<T, float>) {
        if (min >= max) ++results.counts.singleValued;
    } else {
        if (static_cast<unsigned>(min) >= static_cast<unsigned>(max)) ++results.counts.singleValued;
    }
    if (n == d) ++results.counts.equalDefault;
    if (n == v) ++results.counts.equalDrawn;
}

void ParamRandomizationVisitor::VisitFloatParam(const String& name, DSP::ElementParam<float>& param) {
    Visit(name, param);
}
void ParamRandomizationVisitor::VisitBoolParam(const String& name, DSP::ElementParam<bool>& param) {
    Visit(name, param);
}
void ParamRandomizationVisitor::VisitEnumParam(const String& name, DSP::ElementParamEnum& param) {
    Visit<unsigned>(name, param);
}

}  // namespace ConsoleCommand
