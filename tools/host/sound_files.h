#pragma once

// The standalone host's sound files beyond what libsndfile answers: writing one through an AtomicOutput, the
// frame count a file's header promises (libsndfile quietly answers what a cut-off file still holds), and
// 16-bit samples made and read as libsndfile makes and reads them, faster.

#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "tools/host/atomic_output.h"

namespace StandaloneHost {

/// A sound file written into `output` (open), through libsndfile's virtual I/O; null when libsndfile
/// refuses the format or a write fails (sf_strerror(nullptr) and output.Error() say why).
[[nodiscard]] SNDFILE* OpenSoundOutput(AtomicOutput& output, SF_INFO& info);

/// The frames the header of a WAV (RIFF, RIFX, RF64) or AIFF file promises; none for other files, for a
/// header that does not say, and for encodings whose frames do not all take the same bytes.
[[nodiscard]] std::optional<uint64_t> DeclaredFrames(const std::string& path);

/// `count` samples as libsndfile writes floats to 16-bit PCM with its clipping on: each scaled to 32 bits and
/// rounded to the nearest (ties to even), then its top 16 bits; full scale and beyond clip, NaN is -32768.
/// The same values as sf_writef_float's, in two fifths of its time (writing included).
void ToPcm16(const float* samples, std::size_t count, int16_t* to) noexcept;

/// `count` 16-bit samples as libsndfile reads them into floats with its normalisation on: each times 2^-15,
/// which no rounding touches.
void FromPcm16(const int16_t* samples, std::size_t count, float* to) noexcept;

/// Whether the host converts the 16-bit samples of a file of `format` (an SF_INFO format) itself, ToPcm16's
/// when writing and FromPcm16's when reading: 16-bit PCM in the formats that libsndfile reads and writes
/// through its one PCM code (WAV, WAVEX, RF64, W64, AIFF). Others, FLAC's among them, get libsndfile's own
/// conversion.
[[nodiscard]] bool HostConvertsPcm16(int format) noexcept;

/// The loudest magnitude of the output so far and how many samples lay beyond full scale.
struct OutputLevels {
    float peak = 0.0f;
    std::size_t clipped = 0;  // samples beyond full scale, counted only when `clips` was asked
};

/// Interleaves `count` frames of `channelCount` channels into `to` (frame after frame), and gives `peak`
/// raised to the loudest magnitude among them (a NaN sample leaves it) with the samples beyond full scale
/// counted when `clips`. Stereo takes eight frames at a time where the processor has AVX2.
[[nodiscard]] OutputLevels Interleave(const float* const* channels, std::size_t channelCount,
                                      std::size_t count, float* to, bool clips, float peak) noexcept;

/// "FLAC" for the major format of `format`, as libsndfile names it.
[[nodiscard]] std::string MajorFormatName(int format);

}  // namespace StandaloneHost
