#pragma once

// The standalone host's sound files beyond what libsndfile answers: writing one through an AtomicOutput, and
// the frame count a file's header promises (libsndfile quietly answers what a cut-off file still holds).

#include <sndfile.h>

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

/// "FLAC" for the major format of `format`, as libsndfile names it.
[[nodiscard]] std::string MajorFormatName(int format);

}  // namespace StandaloneHost
