/*
 * Keeps a private copy of the host's transport record and answers questions from it. CopyFrom
 * replaces the copy, Advance moves its sample position on by a number of frames, and the getters
 * decode single fields at fixed byte offsets. Most fields count only when their flag in the record
 * is set, and without a record the getters report nothing or a neutral default.
 */
#include "plugin/instance/transport_snapshot.h"

#include <cmath>
#include <cstring>

namespace Instance {

namespace {

// Offsets in the host's record.
constexpr size_t kTempo = 0, kStateCode = 8, kNumerator = 12, kDenominator = 16, kPosition = 24;
constexpr size_t kPositionFlag = 32, kValue1 = 40, kValue1Flag = 48, kValue2 = 56, kValue3 = 64;
constexpr size_t kSamplesToNextBeat = 72, kValue4 = 80, kValue2Flag = 88, kValue3Flag = 92;
constexpr size_t kSamplesToNextBeatFlag = 96, kValue4Flag = 100, kExtraFlag = 104, kExtraFlagValid = 108;
constexpr size_t kExtraFirst = 112, kExtraSecond = 120, kExtraFirstValid = 128, kExtraSecondValid = 132;

}  // namespace

// Copies the bytes instead of casting a pointer, which avoids alignment and aliasing trouble in
// the raw record. The offset plus the size of T must stay inside the record.
template <class T>
T TransportSnapshot::Read(size_t offset) const noexcept {
    T value{};
    std::memcpy(&value, record.data() + offset, sizeof(T));
    return value;
}

// A non-null pointer must give access to kRecordBytes readable bytes. Null clears the copy, so no
// old values or flags remain.
void TransportSnapshot::CopyFrom(const void* hostRecord) noexcept {
    hasRecord = hostRecord != nullptr;
    if (hasRecord) {
        std::memcpy(record.data(), hostRecord, kRecordBytes);
    } else {
        record.fill(std::byte{0});
    }
}

// Without a valid position there is nothing to move. Otherwise a position of 1000 and 256 frames
// give 1256.
void TransportSnapshot::Advance(uint32_t frames) noexcept {
    if (!hasRecord || !Flag(kPositionFlag)) return;
    const double position = Read<double>(kPosition) + static_cast<double>(frames);
    std::memcpy(record.data() + kPosition, &position, sizeof(position));
}

std::optional<double> TransportSnapshot::GetTempo() const noexcept {
    const double tempo = Read<double>(kTempo);
    // The comparison is also false for NaN, so such a tempo counts as missing.
    return hasRecord && tempo > 0.0 ? std::optional<double>(tempo) : std::nullopt;
}

int32_t TransportSnapshot::GetTransportStateCode() const noexcept {
    const int32_t code = Read<int32_t>(kStateCode);
    // Codes outside 1 to 4 become 0, which GetTransportState leaves at the defaults.
    return hasRecord && code >= 1 && code <= 4 ? code : 0;
}

TransportState TransportSnapshot::GetTransportState() const noexcept {
    TransportState state;
    state.position = GetTransportSamplePosition();
    switch (GetTransportStateCode()) {
        case 1:
        case 4:
            state.valid = true;
            break;
        case 2:
        case 3:
            state.valid = true;
            state.playing = true;
            break;
        default:
            break;
    }
    return state;
}

std::optional<int64_t> TransportSnapshot::GetTransportSamplePosition() const noexcept {
    if (!hasRecord || !Flag(kPositionFlag)) return std::nullopt;
    const double position = Read<double>(kPosition);
    // A position no 64-bit count can hold (or NaN) is no position.
    if (!(std::fabs(position) < 9.2e18)) return std::nullopt;
    // Rounds to the nearest sample, with halves going away from zero: 99.5 becomes 100.
    return static_cast<int64_t>(std::round(position));
}

std::optional<std::array<int32_t, 2>> TransportSnapshot::GetTimeSignature() const noexcept {
    const int32_t numerator = Read<int32_t>(kNumerator);
    const int32_t denominator = Read<int32_t>(kDenominator);
    if (!hasRecord || numerator == 0 || denominator == 0) return std::nullopt;
    return std::array<int32_t, 2>{numerator, denominator};
}

// Prefers the host's own figure and otherwise derives it from tempo and position, counting beats
// from sample 0. At 120 beats per minute and 48000 Hz a beat has 24000 samples; position 30000 is
// 6000 into its beat, so 18000 remain.
std::optional<double> TransportSnapshot::GetSamplesToNextBeat(double sampleRate) const noexcept {
    if (!hasRecord) return std::nullopt;
    if (Flag(kSamplesToNextBeatFlag)) return Read<double>(kSamplesToNextBeat);
    const auto tempo = GetTempo();
    if (!tempo || !Flag(kPositionFlag)) return std::nullopt;
    const double samplesPerBeat = 60.0 / *tempo * sampleRate;
    const double intoBeat = std::fmod(Read<double>(kPosition), samplesPerBeat);
    // Exactly on a beat the answer is 0, not a whole beat.
    return intoBeat == 0.0 ? intoBeat : samplesPerBeat - intoBeat;
}

std::optional<double> TransportSnapshot::GetTransportValue(int index) const noexcept {
    if (!hasRecord) return std::nullopt;
    switch (index) {
        case 1:
            return Flag(kValue1Flag) ? std::optional<double>(Read<double>(kValue1)) : std::nullopt;
        case 2:
            return Flag(kValue2Flag) ? std::optional<double>(Read<double>(kValue2)) : std::nullopt;
        case 3:
            return Flag(kValue3Flag) ? std::optional<double>(Read<double>(kValue3)) : std::nullopt;
        case 4:
            return Flag(kValue4Flag) ? std::optional<double>(Read<double>(kValue4)) : std::nullopt;
        default:
            return std::nullopt;
    }
}

TransportExtras TransportSnapshot::GetTransportExtras() const noexcept {
    TransportExtras extras;
    if (!hasRecord) return extras;
    // Validity and value are separate flags, so a valid false differs from no value.
    if (Flag(kExtraFlagValid)) extras.flag = Flag(kExtraFlag);
    if (Flag(kExtraFirstValid)) extras.first = static_cast<float>(Read<double>(kExtraFirst));
    if (Flag(kExtraSecondValid)) extras.second = Read<double>(kExtraSecond);
    return extras;
}

}  // namespace Instance
