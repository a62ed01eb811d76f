#pragma once

// The instance's copy of the host's 136-byte transport record. The host's record is valid only during its
// process call, so the instance copies it at the start of every call and answers every transport query
// from the copy, also between calls (the last record seen). Within a call the copy's sample position
// advances chunk by chunk when the host marked it valid.
//
// Threads: written on the processing thread inside the process call; read by the elements there.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace Instance {

struct TransportState {
    bool playing = false;
    bool valid = false;
    std::optional<int64_t> position;
};

struct TransportExtras {
    std::optional<bool> flag;
    std::optional<float> first;
    std::optional<double> second;
};

class TransportSnapshot {
public:
    static constexpr size_t kRecordBytes = 136;

    /// Copies the host's record (null: no record, every query answers nothing).
    void CopyFrom(const void* hostRecord) noexcept;
    /// Advances the copy's sample position by `frames` when the host marked the position valid.
    void Advance(uint32_t frames) noexcept;

    [[nodiscard]] bool HasRecord() const noexcept { return hasRecord; }
    [[nodiscard]] std::optional<double> GetTempo() const noexcept;
    /// 1 to 4; 0 for any other code or without a record.
    [[nodiscard]] int32_t GetTransportStateCode() const noexcept;
    [[nodiscard]] TransportState GetTransportState() const noexcept;
    /// Rounded half away from zero; nothing unless the host marked it valid.
    [[nodiscard]] std::optional<int64_t> GetTransportSamplePosition() const noexcept;
    /// Both, only when both are non-zero.
    [[nodiscard]] std::optional<std::array<int32_t, 2>> GetTimeSignature() const noexcept;
    /// The host's own value when given, else computed from position, tempo and `sampleRate`.
    [[nodiscard]] std::optional<double> GetSamplesToNextBeat(double sampleRate) const noexcept;
    /// The four opaque values, index 1 to 4, passed on unchanged.
    [[nodiscard]] std::optional<double> GetTransportValue(int index) const noexcept;
    [[nodiscard]] TransportExtras GetTransportExtras() const noexcept;

private:
    template <class T>
    [[nodiscard]] T Read(size_t offset) const noexcept;
    [[nodiscard]] bool Flag(size_t offset) const noexcept { return Read<int32_t>(offset) != 0; }

    alignas(8) std::array<std::byte, kRecordBytes> record{};
    bool hasRecord = false;
};

}  // namespace Instance
