#include "dsp/engines/harmony/musical_scale.h"

#include <array>
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "dsp/framework/test_support/allocation_counter.h"
#include "vnbase/util/pool_allocator.h"

namespace MIDI {
namespace {

struct HeapScaleDeleter {
    void operator()(MusicalScale* scale) const noexcept { DestroyScale(scale, nullptr); }
};
using ScalePtr = std::unique_ptr<MusicalScale, HeapScaleDeleter>;

ScalePtr Make(ScaleType type, uint32_t key, const bool* mask = nullptr, float reference = 440.0f) {
    return ScalePtr(CreateScale(static_cast<uint32_t>(type), key, reference, nullptr, mask).scale);
}

constexpr std::array<bool, 12> kOnlyG = {false, false, false, false, false, false,
                                         false, true,  false, false, false, false};
constexpr std::array<bool, 12> kNone{};

TEST(MusicalScale, C0AndNoteFrequenciesFollowTheReference) {
    const auto scale = Make(ScaleType::kChromatic, 0);
    EXPECT_NEAR(scale->GetC0Frequency(), 16.3516f, 1e-4f);
    EXPECT_NEAR(scale->NoteFrequency(9, 4), 440.0f, 1e-3f);      // A4
    EXPECT_NEAR(scale->NoteFrequency(10, 4), 466.1638f, 1e-3f);  // A#4
    EXPECT_EQ(scale->NoteFrequency(12, 4), 0.0f);
    const auto high = Make(ScaleType::kChromatic, 0, nullptr, 480.0f);
    EXPECT_NEAR(high->NoteFrequency(9, 4), 480.0f, 1e-3f);
}

TEST(MusicalScale, FrequencyToNoteCoversFifteenHertzTo48Kilohertz) {
    const auto scale = Make(ScaleType::kChromatic, 0);
    EXPECT_EQ(scale->FrequencyToNote(445.0f), (Note{9, 4}));   // n = 57
    EXPECT_EQ(scale->FrequencyToNote(455.0f), (Note{10, 4}));  // n = 58
    EXPECT_EQ(scale->FrequencyToNote(15.0f), (Note{0, 0}));    // below C0 counts as C0
    EXPECT_TRUE(scale->FrequencyToNote(48000.0f).has_value());
    EXPECT_FALSE(scale->FrequencyToNote(14.9f).has_value());
    EXPECT_FALSE(scale->FrequencyToNote(48001.0f).has_value());
    EXPECT_FALSE(scale->FrequencyToNote(std::nanf("")).has_value());
}

struct QuantizeCase {
    const char* name;
    ScaleType type;
    uint32_t key;
    const bool* mask;
    float input, expected;
};

const QuantizeCase kQuantizeCases[] = {
    {"chromatic 445 Hz to A4", ScaleType::kChromatic, 0, nullptr, 445.0f, 440.0f},
    {"chromatic 455 Hz to A#4", ScaleType::kChromatic, 0, nullptr, 455.0f, 466.1638f},
    {"chromatic 15 Hz to C0", ScaleType::kChromatic, 0, nullptr, 15.0f, 16.3516f},
    {"chromatic 0 Hz to C0", ScaleType::kChromatic, 0, nullptr, 0.0f, 16.3516f},
    {"chromatic negative to C0", ScaleType::kChromatic, 0, nullptr, -5.0f, 16.3516f},
    {"C major sharp F#4 to G4", ScaleType::kMajor, 0, nullptr, 369.99f * 1.01f, 391.995f},
    {"C major E4 stays", ScaleType::kMajor, 0, nullptr, 331.0f, 329.628f},
    {"C major low C1 stays", ScaleType::kMajor, 0, nullptr, 32.9f, 32.7032f},
    {"A minor C5 stays", ScaleType::kMinor, 9, nullptr, 520.0f, 523.2511f},
    {"A minor 550 Hz to C5", ScaleType::kMinor, 9, nullptr, 550.0f, 523.2511f},
    // just below the next root: the octave entry lets it snap up
    {"C major B4 plus to C5", ScaleType::kMajor, 0, nullptr, 515.0f, 523.2511f},
    {"only G: 440 Hz to G4", ScaleType::kCustom, 0, kOnlyG.data(), 440.0f, 391.995f},
    {"only G: 300 Hz to G4", ScaleType::kCustom, 0, kOnlyG.data(), 300.0f, 391.995f},
    {"only G: 100 Hz to G2", ScaleType::kCustom, 0, kOnlyG.data(), 100.0f, 97.9989f},
    {"custom 0 Hz stays 0", ScaleType::kCustom, 0, kOnlyG.data(), 0.0f, 0.0f},
    {"empty scale passes 123.4", ScaleType::kCustom, 5, kNone.data(), 123.4f, 123.4f},
};

TEST(MusicalScale, QuantizesOntoTheScale) {
    for (const auto& c : kQuantizeCases) {
        SCOPED_TRACE(c.name);
        const auto scale = Make(c.type, c.key, c.mask);
        ASSERT_NE(scale, nullptr);
        EXPECT_NEAR(scale->QuantizeFrequency(c.input), c.expected, c.expected * 1e-5f + 1e-6f);
    }
}

TEST(MusicalScale, MembershipOfEachKind) {
    const auto major = Make(ScaleType::kMajor, 0);
    const auto minorA = Make(ScaleType::kMinor, 9);
    const auto onlyG = Make(ScaleType::kCustom, 3, kOnlyG.data());
    const auto chromatic = Make(ScaleType::kChromatic, 0);
    const auto empty = Make(ScaleType::kCustom, 0, kNone.data());
    std::array<bool, 12> majorNotes{}, minorNotes{}, onlyGNotes{};
    for (uint32_t pc = 0; pc < 12; ++pc) {
        majorNotes[pc] = major->ContainsNote(pc);
        minorNotes[pc] = minorA->ContainsNote(pc);
        onlyGNotes[pc] = onlyG->ContainsNote(pc);
        EXPECT_TRUE(chromatic->ContainsNote(pc));
        EXPECT_FALSE(empty->ContainsNote(pc));
    }
    EXPECT_EQ(majorNotes, (std::array<bool, 12>{1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1}));
    // A minor has the notes of C major
    EXPECT_EQ(minorNotes, majorNotes);
    EXPECT_EQ(onlyGNotes, kOnlyG);
    EXPECT_FALSE(major->ContainsNote(12));
    EXPECT_EQ(onlyG->GetKey(), 7u);  // the root is the first set pitch class, not the key argument
    EXPECT_EQ(empty->GetKey(), 0u);
}

TEST(MusicalScale, CreateScaleRefusesBadArguments) {
    for (uint32_t type = 0; type < 4; ++type) {
        SCOPED_TRACE(type);
        const auto created = CreateScale(type, 12, 440.0f, nullptr, kOnlyG.data());
        EXPECT_EQ(created.scale, nullptr);
        EXPECT_EQ(created.bytes, 0u);
    }
    EXPECT_EQ(CreateScale(4, 0, 440.0f, nullptr, nullptr).scale, nullptr);
    EXPECT_EQ(CreateScale(3, 0, 440.0f, nullptr, nullptr).scale, nullptr);  // custom without a mask
    const auto empty = Make(ScaleType::kCustom, 0, kNone.data(), 470.0f);
    EXPECT_EQ(empty->GetReferenceFrequency(), 440.0f);  // the empty scale ignores the reference
}

// A frequency at the log midpoint between two degrees goes to the upper one. Float arithmetic decides what
// "exactly half way" is, so the test looks near the geometric mean for a value whose two log distances
// (taken as the scale takes them, in the octave of its degrees) are equal; values just off it go to the
// nearer degree.
TEST(MusicalScale, ExactLogMidpointSnapsUp) {
    const auto scale = Make(ScaleType::kMajor, 0);
    const float lower = scale->QuantizeFrequency(66.0f);  // C2 and D2: the degrees C1, D1 one octave up
    const float upper = scale->QuantizeFrequency(73.0f);
    const float lnLower = std::log(lower / 2.0f), lnUpper = std::log(upper / 2.0f);
    const float mean = std::sqrt(lower * upper);
    bool found = false;
    for (int step = -64; step <= 64 && !found; ++step) {
        float candidate = mean;
        for (int k = 0; k < std::abs(step); ++k)
            candidate = std::nextafter(candidate, step < 0 ? 0.0f : 1e9f);
        const float ln = std::log(candidate / 2.0f);
        if (std::fabs(ln - lnLower) == std::fabs(ln - lnUpper)) {
            found = true;
            EXPECT_EQ(scale->QuantizeFrequency(candidate), upper);
        }
    }
    EXPECT_TRUE(found) << "no exact midpoint near the geometric mean";
    EXPECT_EQ(scale->QuantizeFrequency(mean * 0.999f), lower);
    EXPECT_EQ(scale->QuantizeFrequency(mean * 1.001f), upper);
}

// The harmony voices rebuild scales on the audio thread from a 512-byte pool: no heap call.
TEST(MusicalScale, ScalesFromAPoolTouchNoHeap) {
    for (uint32_t type = 0; type < 4; ++type) {
        SCOPED_TRACE(type);
        Util::PoolAllocator pool(String("ScaleHolder Allocator"), 512);
        DSP::Testing::StartCountingAllocations();
        const auto created = CreateScale(type, 2, 440.0f, &pool, kOnlyG.data());
        const float snapped = created.scale != nullptr ? created.scale->QuantizeFrequency(440.0f) : 0.0f;
        DestroyScale(created.scale, &pool);
        EXPECT_EQ(DSP::Testing::StopCountingAllocations(), 0u);
        EXPECT_GT(snapped, 0.0f);
        EXPECT_GE(created.bytes, sizeof(MusicalScale));
        EXPECT_LE(pool.UsedBytes(), 512u);
    }
}

}  // namespace
}  // namespace MIDI
