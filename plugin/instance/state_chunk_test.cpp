/*
 * Exercises the state chunk from both ends: what a written chunk contains, and what reading it
 * does to a live set. The fixture holds one set with one element; tests write a chunk, move the
 * element to other values and then check whether a restore brought the old ones back. A derived
 * fixture keeps an intact chunk, damages copies of it and expects each to be refused with the
 * element unchanged. Free helpers encode arbitrary text, so that well-formed chunks with unusable
 * content can be tested too.
 */
#include "plugin/instance/state_chunk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "controller/typed_value_json.h"
#include "dsp/framework/elements/element_host_test_support.h"
#include "dsp/framework/records/element_param_records.h"
#include "dsp/framework/records/record_elements_test_support.h"

namespace {

using DSP::Testing::RecordElement;
using Instance::StateChunkError;
using Instance::StateKind;
using Util::TypedValue;
using Util::TypedValueDictionary;

using Bytes = std::vector<std::byte>;

// A failed encoding is recorded as a test failure and yields an empty chunk, so the calling test
// runs on.
Bytes Encode(const std::string& text) {
    auto chunk = Instance::EncodeStateChunk(text);
    EXPECT_TRUE(chunk.has_value());
    return chunk.value_or(Bytes{});
}

// Reads the prefix without the code under test, so a mistake in its byte handling cannot hide
// itself. The chunk must hold at least four bytes.
uint32_t PrefixOf(const Bytes& chunk) {
    uint32_t value = 0;
    std::memcpy(&value, chunk.data(), 4);  // x86-64 is little-endian, as the chunk
    return value;
}

// One set with one "Mixer" element, as an instance holds it.
class StateChunkTest : public ::testing::Test {
protected:
    StateChunkTest() { set.elements.emplace("Mixer", mixer); }

    [[nodiscard]] Bytes Written(std::optional<bool> hostDefault = std::nullopt) const {
        auto chunk = Instance::EncodeSetState(set, hostDefault);
        EXPECT_TRUE(chunk.has_value());
        return chunk.value_or(Bytes{});
    }
    // Moves three parameters of different types, float, bool and unsigned, so that a restore has
    // something to bring back in each.
    void Change() {
        mixer->Set("Gain", 7.5f);
        mixer->Set("On", true);
        mixer->Set("Mode", 3u);
    }

    // Must stay above the mixer, whose initializer takes this host's address; members are
    // initialized in the order of declaration.
    DSP::TestElementHost host;
    std::shared_ptr<RecordElement> mixer = std::make_shared<RecordElement>(&host);
    DSP::Testing::MapSet set;
};

TEST_F(StateChunkTest, HoldsExactlyTheFourKeysAndAPrefixOfTheTextLength) {
    for (const std::optional<bool> hostDefault : {std::optional<bool>{}, std::optional<bool>{true}}) {
        const Bytes chunk = Written(hostDefault);
        const auto text = Instance::DecodeStateChunk(chunk);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(PrefixOf(chunk), text->size());
        // Even with its prefix the chunk is shorter than the text, so the equality above cannot
        // hold by accident for a prefix that counts compressed bytes.
        EXPECT_LT(chunk.size(), text->size());  // the prefix is not the compressed length
        const auto tree = Util::TypedValueJson::FromJsonText(text->data(), text->size());
        ASSERT_TRUE(tree.has_value());
        std::set<std::string> keys;
        for (const auto& [key, value] : *tree)
            keys.insert(key.ToStdString());
        std::set<std::string> expected{"Context State", "DSP State", "Major Version", "Minor Version"};
        if (hostDefault) expected.insert("PT Default State");
        EXPECT_EQ(keys, expected);
        EXPECT_EQ(*tree->at("Major Version").Get<uint32_t>(), 1u);
        EXPECT_EQ(*tree->at("Minor Version").Get<uint32_t>(), 1u);
    }
}

TEST_F(StateChunkTest, RoundTripsIntoAFreshSetWithTheSameText) {
    Change();
    const Bytes chunk = Written();
    DSP::TestElementHost otherHost;
    // The new element has its own host and never saw Change, so the 7.5 expected below can only
    // come from the chunk.
    auto fresh = std::make_shared<RecordElement>(&otherHost);
    DSP::Testing::MapSet other;
    other.elements.emplace("Mixer", fresh);
    const auto restored = Instance::RestoreSetState(other, chunk);
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->kind, StateKind::kVersion1);
    EXPECT_EQ(std::get<float>(fresh->Value("Gain")), 7.5f);
    const auto again = Instance::EncodeSetState(other, std::nullopt);
    ASSERT_TRUE(again.has_value());
    // The two fallbacks differ on purpose: if both chunks failed to decode, the comparison would
    // still fail.
    EXPECT_EQ(Instance::DecodeStateChunk(*again).value_or(""),
              Instance::DecodeStateChunk(chunk).value_or("-"));
    EXPECT_EQ(Instance::CompareStateChunk(other, chunk, 0.0f).equal, true);
}

TEST_F(StateChunkTest, CompareSeesEveryParameterOfThisVersionsChunk) {
    const Bytes chunk = Written();
    const auto same = Instance::CompareStateChunk(set, chunk, 0.0f);
    EXPECT_TRUE(same.answered);
    EXPECT_TRUE(same.equal);
    // Changes one parameter at a time and puts it back afterwards, so each difference found has a
    // single cause.
    for (const char* name : {"Gain", "On", "Mode"}) {
        SCOPED_TRACE(name);
        RecordElement& element = *mixer;
        const DSP::ParamValue before = element.Value(name);
        if (std::string(name) == "Gain") element.Set(name, 6.0f);
        if (std::string(name) == "On") element.Set(name, true);
        if (std::string(name) == "Mode") element.Set(name, 2u);
        const auto differs = Instance::CompareStateChunk(set, chunk, 0.0f);
        EXPECT_TRUE(differs.answered);
        EXPECT_FALSE(differs.equal);
        element.Set(name, before);
    }
}

TEST_F(StateChunkTest, CompareOfDamagedChunks) {
    // Three bytes cannot hold the prefix, so decoding fails before any text exists.
    EXPECT_EQ(Instance::CompareStateChunk(set, Bytes(3), 0.0f).equal, true);  // no answer, result stays 1
    EXPECT_FALSE(Instance::CompareStateChunk(set, Bytes(3), 0.0f).answered);
    // This chunk inflates correctly and fails only at the JSON stage, which gives the other answer
    // for equality.
    const auto notJson = Instance::CompareStateChunk(set, Encode("not json {"), 0.0f);
    EXPECT_FALSE(notJson.answered);
    EXPECT_FALSE(notJson.equal);
}

TEST_F(StateChunkTest, ALegacyChunkRestoresItsTopLevelRecords) {
    Change();
    // Encoding the records without BuildStateTree leaves out "Major Version", and that absence is
    // what marks a state as legacy.
    TypedValueDictionary legacy = DSP::WriteElementStates(set);  // "DSP Elements" at the top
    // Moves the live value away from the saved 7.5, so the final check proves that the records
    // were applied.
    mixer->Set("Gain", 1.0f);
    const auto restored = Instance::RestoreSetState(set, Encode(Util::TypedValueJson::ToJsonText(legacy)));
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->kind, StateKind::kLegacy);
    EXPECT_EQ(std::get<float>(mixer->Value("Gain")), 7.5f);
}

TEST_F(StateChunkTest, ANewerMajorVersionChangesNothingAndIsNoError) {
    Change();
    TypedValueDictionary tree =
        Instance::BuildStateTree({DSP::WriteElementStates(set), TypedValueDictionary{}, std::nullopt});
    // Replaces the version 1 that BuildStateTree wrote. The records still hold a Gain of 7.5, so a
    // Gain that stays at 1 shows they were ignored.
    tree.insert_or_assign("Major Version", TypedValue(std::in_place_type<uint32_t>, 2u));
    mixer->Set("Gain", 1.0f);
    const auto restored = Instance::RestoreSetState(set, Encode(Util::TypedValueJson::ToJsonText(tree)));
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->kind, StateKind::kUnknownVersion);
    EXPECT_EQ(std::get<float>(mixer->Value("Gain")), 1.0f);
}

TEST_F(StateChunkTest, PtDefaultStateAndContextStateAreHandedBack) {
    const auto restored = Instance::RestoreSetState(set, Written(true));
    ASSERT_TRUE(restored.has_value());
    EXPECT_TRUE(restored->hostDefaultState);
    // The context state was written as an empty dictionary, yet it counts as present.
    EXPECT_TRUE(restored->contextState.has_value());
    // Here the key exists with the value false, which reads back the same as a missing key.
    EXPECT_FALSE(Instance::RestoreSetState(set, Written(false))->hostDefaultState);
}

TEST(StateChunkWrite, OnlyTheExactSizeWritesAndOtherSizesWriteNothing) {
    const Bytes chunk = Encode("{}");
    // One byte larger than the chunk and filled with a marker, so a write by either refused call
    // would show in the comparison below.
    Bytes buffer(chunk.size() + 1, std::byte{0xAB});
    EXPECT_FALSE(Instance::WriteChunkInto(chunk, static_cast<uint32_t>(chunk.size() + 1), buffer.data()));
    EXPECT_FALSE(Instance::WriteChunkInto(chunk, static_cast<uint32_t>(chunk.size() - 1), buffer.data()));
    EXPECT_EQ(buffer, Bytes(chunk.size() + 1, std::byte{0xAB}));
    EXPECT_FALSE(Instance::WriteChunkInto(chunk, static_cast<uint32_t>(chunk.size()), nullptr));
    EXPECT_TRUE(Instance::WriteChunkInto(chunk, static_cast<uint32_t>(chunk.size()), buffer.data()));
    EXPECT_TRUE(std::equal(chunk.begin(), chunk.end(), buffer.begin()));
}

// Every damaged chunk restores nothing and reports why.
class CorruptChunkTest : public StateChunkTest {
protected:
    // The base constructor has already put the mixer into the set. The good chunk stores a Gain of
    // 7.5 while the live value becomes 1, so even a partly applied chunk would be noticed.
    CorruptChunkTest() {
        Change();
        good = Written();
        mixer->Set("Gain", 1.0f);
    }
    void ExpectRefused(const Bytes& chunk, const std::string& what) {
        SCOPED_TRACE(what);
        const auto restored = Instance::RestoreSetState(set, chunk);
        EXPECT_FALSE(restored.has_value());
        EXPECT_EQ(std::get<float>(mixer->Value("Gain")), 1.0f);
    }
    Bytes good;
};

// Lengths 0 to 3 lack a full prefix. From 4 on the prefix is intact but the stream is cut, down to
// the last case, where only one byte of the checksum is missing.
TEST_F(CorruptChunkTest, TruncatedAtEveryLength) {
    for (size_t length = 0; length < good.size(); ++length)
        ExpectRefused(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length)),
                      "length " + std::to_string(length));
}

TEST_F(CorruptChunkTest, EveryByteFlipped) {
    // Starts from a fresh copy each time, so exactly one byte is wrong. A flip in the first four
    // bytes changes the declared length; later ones hit the zlib stream, which carries a header
    // check and a checksum of the text.
    for (size_t index = 0; index < good.size(); ++index) {
        Bytes flipped = good;
        flipped[index] ^= std::byte{0xFF};
        ExpectRefused(flipped, "byte " + std::to_string(index));
    }
}

TEST_F(CorruptChunkTest, RandomBytes) {
    // The fixed seed makes a failing round repeatable.
    std::mt19937 random(17);
    std::uniform_int_distribution<int> byte(0, 255);
    // Sizes start at 0 so that chunks too short for a prefix occur as well.
    std::uniform_int_distribution<size_t> size(0, 300);
    for (int round = 0; round < 200; ++round) {
        Bytes noise(size(random));
        for (auto& b : noise)
            b = static_cast<std::byte>(byte(random));
        ExpectRefused(noise, "round " + std::to_string(round));
    }
}

struct BadChunkCase {
    const char* name;
    Bytes chunk;
    StateChunkError::Code code;
};

TEST_F(CorruptChunkTest, NamedCases) {
    Bytes hugePrefix = good;
    for (int i = 0; i < 4; ++i)
        hugePrefix[static_cast<size_t>(i)] = std::byte{0xFF};  // would reserve 4 GiB
    Bytes justOverCap = good;
    // The smallest length over the limit, 67108865 bytes, which pins the boundary itself.
    const uint32_t over = Instance::kMaxStateTextBytes + 1;
    std::memcpy(justOverCap.data(), &over, 4);
    Bytes shortPrefix = good;
    // The stream stays intact and only the declared length is one too small, so the decoder needs
    // its spare byte to notice.
    const uint32_t shorter = PrefixOf(good) - 1;  // inflates one byte past its prefix
    std::memcpy(shortPrefix.data(), &shorter, 4);
    // The last three cases are well-formed chunks that decode without error and are refused by
    // ParseStateText; the ones before fail while decoding.
    const BadChunkCase cases[] = {
        {"empty", Bytes{}, StateChunkError::kTooShort},
        {"three bytes", Bytes(3), StateChunkError::kTooShort},
        {"prefix 0xFFFFFFFF", hugePrefix, StateChunkError::kTooLong},
        {"prefix over 64 MiB", justOverCap, StateChunkError::kTooLong},
        {"longer than its prefix", shortPrefix, StateChunkError::kLongerThanPrefix},
        {"prefix only", Bytes(good.begin(), good.begin() + 4), StateChunkError::kCorruptStream},
        {"non-JSON text", Encode("this is no state {"), StateChunkError::kNotAState},
        {"JSON but no typed values", Encode("{\"DSP State\": 3}"), StateChunkError::kNotAState},
        {"empty text", Encode(""), StateChunkError::kNotAState},
    };
    for (const BadChunkCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto restored = Instance::RestoreSetState(set, c.chunk);
        ASSERT_FALSE(restored.has_value());
        // The code matters as much as the refusal, since each case is meant to fail at its own
        // stage.
        EXPECT_EQ(restored.error().GetCode(), c.code);
        EXPECT_EQ(std::get<float>(mixer->Value("Gain")), 1.0f);
    }
}

}  // namespace
