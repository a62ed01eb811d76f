#pragma once

// The harmony voices' current scale, built inside one 512-byte pool so that a change of scale, key, custom
// notes or reference pitch on the processing thread touches no heap: each rebuild ends the old scale and
// rolls the pool back to where it started before creating the new one. Processing side only.

#include <cstdint>

#include "dsp/engines/harmony/musical_scale.h"
#include "vnbase/util/pool_allocator.h"

namespace DSP::AutoHarmonize {

class ScaleHolder {
public:
    static constexpr uint32_t kPoolBytes = 512;

    ScaleHolder() = default;
    // The scale lives in this object's pool.
    ScaleHolder(const ScaleHolder&) = delete;
    ScaleHolder& operator=(const ScaleHolder&) = delete;
    ~ScaleHolder();

    /// Replaces the scale by MIDI::CreateScale (type, key, reference, mask); none for invalid arguments.
    const MIDI::MusicalScale* Rebuild(uint32_t type, uint32_t key, float referenceFrequency,
                                      const bool* mask) noexcept;
    [[nodiscard]] const MIDI::MusicalScale* Get() const noexcept { return scale; }

private:
    Util::PoolAllocator pool{String("ScaleHolder Allocator"), kPoolBytes};
    MIDI::MusicalScale* scale = nullptr;
    uint32_t mark = 0;  // the pool's fill position before the scale was made
};

}  // namespace DSP::AutoHarmonize
