/*
 * Registers 213 parameters with the dispatcher framework and gives each one a slot in this
 * object's arrays, so a test can set a parameter through the dispatcher and read the result back
 * by index. The indices written here must match the generator's own table, since the harmonizer
 * addresses both with the same numbers. The public latency fields feed the latency overrides, and
 * the reset counter rises with each ResetState call.
 */
#pragma once

// A stand-in for the harmony generator in the harmonizer's tests: the generator's parameter table (names,
// kinds, ranges and defaults the harmonizer relies on) with no audio of its own; blocks pass unchanged.
// Latency, maximum latency and resets are the test's to set and read.

#include <array>
#include <memory>

#include "dsp/framework/dispatch/element_dispatcher.h"

namespace DSP::Testing {

class HarmonyEngineStandIn final : public ElementDispatcher {
public:
    // One past the highest index: the last parameter is voice 12's override switch at 200 + 12 =
    // 212. The arrays are sized from it, so a higher index needs a larger count.
    static constexpr uint32_t kParamCount = 213;

    HarmonyEngineStandIn(ElementHost* host, float sampleRate, int channelLayout)
        : ElementDispatcher(host, "AutoHarmonize", sampleRate, channelLayout) {
        RegisterEnumParam(0, "Scale", {0, 3}, 0, nullptr, &enums[0]);
        RegisterEnumParam(1, "Root Note", {0, 11}, 0, nullptr, &enums[1]);
        // note is one-based, so the twelve switches land on indices 2 to 13, right after the root
        // note at 1.
        for (uint32_t note = 1; note <= 12; ++note)
            RegisterBoolParam(1 + note, String("Custom Note %1").Arg(note), true, &bools[1 + note]);
        RegisterFloatParam(14, "Lead Gain", {-60.0f, 12.0f}, 0.0f, &floats[14]);
        RegisterEnumParam(15, "Active Voices", {0, 12}, 2, nullptr, &enums[15]);
        RegisterBoolParam(16, "Learn Key", false, &bools[16]);
        RegisterFloatParam(17, "Formant Scaling", {0.0f, 1.0f}, 0.0f, &floats[17]);
        RegisterEnumParam(18, "Vocal Range", {0, 2}, 1, nullptr, &enums[18]);
        RegisterBoolParam(19, "Low Latency", false, &bools[19]);
        RegisterFloatParam(20, "Reference Pitch", {400.0f, 480.0f}, 440.0f, &floats[20]);
        struct FloatRow {
            // One below voice 1's index: base 32 gives 33 to 44, and the next row's base 44
            // carries on at 45.
            uint32_t base;
            const char* name;
            float lo, hi, defaultValue;
        };
        constexpr FloatRow kRows[] = {
            {32, "Voice %1 Gain", -60.0f, 12.0f, -12.0f},
            {44, "Voice %1 Pan", -100.0f, 100.0f, 0.0f},
            {56, "Voice %1 Delay", 0.0f, 100.0f, 0.0f},
            {68, "Voice %1 Correction", -100.0f, 100.0f, 100.0f},
            {80, "Voice %1 Smoothing", 0.0f, 100.0f, 40.0f},
            {92, "Voice %1 Formant Shift", -12.0f, 12.0f, 0.0f},
            {104, "Voice %1 Detune", -100.0f, 100.0f, 0.0f},
            {116, "Voice %1 Pitch LFO Rate", 0.1f, 6.0f, 1.0f},
            {128, "Voice %1 Pitch LFO Amount", 0.0f, 100.0f, 0.0f},
            {140, "Voice %1 Pitch LFO Phase", 0.0f, 360.0f, 0.0f},
            {152, "Voice %1 Time LFO Rate", 0.05f, 1.0f, 0.3f},
            {164, "Voice %1 Time LFO Amount", 0.0f, 100.0f, 0.0f},
            {176, "Voice %1 Time LFO Phase", 0.0f, 360.0f, 0.0f},
            {188, "Voice %1 Pitch Override", 40.0f, 8000.0f, 440.0f},
        };
        // Intervals take 21 to 32, the fourteen float rows 33 to 200 and the override switches 201
        // to 212, with no gap or overlap.
        for (uint32_t e = 1; e <= 12; ++e) {
            RegisterEnumParam(20 + e, String("Voice %1 Interval").Arg(e), {0, 24}, 0, nullptr,
                              &enums[20 + e]);
            for (const FloatRow& row : kRows) {
                RegisterFloatParam(row.base + e, String(row.name).Arg(e), {row.lo, row.hi}, row.defaultValue,
                                   &floats[row.base + e]);
            }
            RegisterBoolParam(200 + e, String("Voice %1 Enable Override").Arg(e), false, &bools[200 + e]);
        }
        FinishParamRegistration();
    }

    /// The audio-side value of parameter `index`, of whichever kind it is.
    [[nodiscard]] float Float(uint32_t index) const { return floats[index]; }
    [[nodiscard]] bool Bool(uint32_t index) const { return bools[index]; }
    [[nodiscard]] unsigned Enum(uint32_t index) const { return enums[index]; }

    uint32_t latency = 0;
    uint32_t maxLatency = 0;
    int resets = 0;

protected:
    [[nodiscard]] uint32_t ComputeLatency(Side) const override { return latency; }
    [[nodiscard]] uint32_t ComputeMaxLatency() const override { return maxLatency; }
    void ResetState() noexcept override { ++resets; }

private:
    // Each array covers the whole index range, but only the one matching a parameter's kind is
    // registered for it; the slots at that index in the other two stay zero or false.
    std::array<float, kParamCount> floats{};
    std::array<bool, kParamCount> bools{};
    std::array<unsigned, kParamCount> enums{};
};

}  // namespace DSP::Testing
