/*
 * Builds host transport records field by field and checks what TransportSnapshot answers from its
 * own copy. Apart from the test without a record, a test fills a zeroed record at the offsets it
 * needs, hands it to CopyFrom and then queries the snapshot. A field that was not put reads as
 * zero and its flag as clear. The offsets written here must agree with those the snapshot reads,
 * so a change of the record's layout has to be made on both sides.
 */
#include "plugin/instance/transport_snapshot.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>

namespace {

using Instance::TransportSnapshot;

// Put copies raw bytes, so the type of the value decides how many are written: the template
// argument must match the field's width. The offset plus that width must stay within the 136
// bytes.
struct Record {
    std::array<std::byte, TransportSnapshot::kRecordBytes> bytes{};
    template <class T>
    Record& Put(size_t offset, T value) {
        std::memcpy(bytes.data() + offset, &value, sizeof(T));
        return *this;
    }
};

TEST(TransportSnapshot, StateCodes) {
    struct Case {
        int32_t code;
        bool valid;
        bool playing;
    };
    // The codes just outside the range, 0 and 5, and a negative one must be refused; within it, 2
    // and 3 count as playing.
    constexpr Case kCases[] = {{0, false, false}, {1, true, false},  {2, true, true},   {3, true, true},
                               {4, true, false},  {5, false, false}, {-1, false, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.code);
        Record record;
        record.Put<int32_t>(8, c.code);
        TransportSnapshot snapshot;
        snapshot.CopyFrom(record.bytes.data());
        EXPECT_EQ(snapshot.GetTransportState().valid, c.valid);
        EXPECT_EQ(snapshot.GetTransportState().playing, c.playing);
        // An unknown code is not passed on: 5 and -1 both come back as 0.
        EXPECT_EQ(snapshot.GetTransportStateCode(), c.valid ? c.code : 0);
    }
}

TEST(TransportSnapshot, PositionRoundsHalfAwayFromZeroAndAdvancesOnlyWhenValid) {
    struct Case {
        double position;
        int64_t rounded;
    };
    // The halves pin the rounding rule: half to even would turn 2.5 into 2, and adding 0.5 and
    // flooring would turn -2.5 into -2.
    constexpr Case kCases[] = {{0.49, 0}, {0.5, 1}, {2.5, 3}, {2.49, 2}, {-2.5, -3}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.position);
        Record record;
        record.Put<double>(24, c.position).Put<int32_t>(32, 1);
        TransportSnapshot snapshot;
        snapshot.CopyFrom(record.bytes.data());
        EXPECT_EQ(snapshot.GetTransportSamplePosition(), c.rounded);
    }
    Record flagged;
    flagged.Put<double>(24, 1000.0).Put<int32_t>(32, 1);
    TransportSnapshot snapshot;
    snapshot.CopyFrom(flagged.bytes.data());
    snapshot.Advance(8192);
    EXPECT_EQ(snapshot.GetTransportSamplePosition(), 9192);
    Record unflagged;
    // The position is filled in but its flag at 32 stays zero. Copying into the same snapshot also
    // shows that the earlier record's flag does not linger.
    unflagged.Put<double>(24, 1000.0);
    snapshot.CopyFrom(unflagged.bytes.data());
    snapshot.Advance(8192);
    EXPECT_FALSE(snapshot.GetTransportSamplePosition());
}

TEST(TransportSnapshot, NeverReadsTheHostsRecordAfterTheCopy) {
    auto hostRecord = std::make_unique<Record>();
    hostRecord->Put<double>(0, 120.0).Put<int32_t>(12, 3).Put<int32_t>(16, 4);
    TransportSnapshot snapshot;
    snapshot.CopyFrom(hostRecord->bytes.data());
    hostRecord.reset();  // the host's call returned; ASan reports any read of it
    EXPECT_EQ(snapshot.GetTempo(), 120.0);
    EXPECT_EQ(snapshot.GetTimeSignature(), (std::array<int32_t, 2>{3, 4}));
}

TEST(TransportSnapshot, SamplesToNextBeat) {
    Record record;
    // 120 BPM at 48 kHz: 24000 samples a beat; 1000 samples into the beat leaves 23000.
    record.Put<double>(0, 120.0).Put<double>(24, 25000.0).Put<int32_t>(32, 1);
    TransportSnapshot snapshot;
    snapshot.CopyFrom(record.bytes.data());
    EXPECT_DOUBLE_EQ(*snapshot.GetSamplesToNextBeat(48000.0), 23000.0);
    // 48000 is exactly two beats of 24000, so the answer must be 0 and not a whole beat.
    record.Put<double>(24, 48000.0);
    snapshot.CopyFrom(record.bytes.data());
    EXPECT_DOUBLE_EQ(*snapshot.GetSamplesToNextBeat(48000.0), 0.0);  // on the beat
    // The position still stands on the beat and would compute to 0, so 7 can come from the host's
    // field alone.
    record.Put<double>(72, 7.0).Put<int32_t>(96, 1);
    snapshot.CopyFrom(record.bytes.data());
    EXPECT_DOUBLE_EQ(*snapshot.GetSamplesToNextBeat(48000.0), 7.0);  // the host's own answer wins
}

TEST(TransportSnapshot, WithoutARecordNothingIsValid) {
    TransportSnapshot snapshot;
    snapshot.CopyFrom(nullptr);
    EXPECT_FALSE(snapshot.GetTempo());
    EXPECT_FALSE(snapshot.GetTransportState().valid);
    EXPECT_FALSE(snapshot.GetTimeSignature());
    EXPECT_FALSE(snapshot.GetSamplesToNextBeat(48000.0));
    EXPECT_FALSE(snapshot.GetTransportValue(1));
    EXPECT_FALSE(snapshot.GetTransportExtras().flag);
}

TEST(TransportSnapshot, ValuesAndExtrasPassThroughUnderTheirFlags) {
    Record record;
    record.Put<double>(40, 1.5).Put<int32_t>(48, 1).Put<double>(56, 2.5).Put<double>(80, 4.5).Put<int32_t>(
        100, 1);
    record.Put<int32_t>(104, 1).Put<int32_t>(108, 1).Put<double>(112, 0.25).Put<int32_t>(128, 1).Put<double>(
        120, 9.0);
    TransportSnapshot snapshot;
    snapshot.CopyFrom(record.bytes.data());
    EXPECT_EQ(snapshot.GetTransportValue(1), 1.5);
    // The record does hold 2.5 at offset 56; without the flag it must not be answered.
    EXPECT_FALSE(snapshot.GetTransportValue(2));  // its flag is clear
    EXPECT_EQ(snapshot.GetTransportValue(4), 4.5);
    const auto extras = snapshot.GetTransportExtras();
    EXPECT_EQ(extras.flag, true);
    // Written as a double and answered as a float; 0.25 is exact in both, so plain equality holds.
    EXPECT_EQ(extras.first, 0.25f);
    EXPECT_FALSE(extras.second);
}

}  // namespace
