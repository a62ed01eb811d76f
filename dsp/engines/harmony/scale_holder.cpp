/*
 * Keeps one scale at a time in a fixed pool, replacing it by destroy, roll back, create.
 */
#include "dsp/engines/harmony/scale_holder.h"

namespace DSP::AutoHarmonize {

ScaleHolder::~ScaleHolder() {
    // This body runs before the pool member is destroyed, so the scale's memory is still there.
    MIDI::DestroyScale(scale, &pool);
}

const MIDI::MusicalScale* ScaleHolder::Rebuild(uint32_t type, uint32_t key, float referenceFrequency,
                                               const bool* mask) noexcept {
    if (scale != nullptr) {
        MIDI::DestroyScale(scale, &pool);
        scale = nullptr;
        pool.RollBack(mark);
    }
    mark = pool.UsedBytes();
    scale = MIDI::CreateScale(type, key, referenceFrequency, &pool, mask).scale;
    return scale;
}

}  // namespace DSP::AutoHarmonize
