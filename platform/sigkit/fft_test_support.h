/*
 * Constructing a PlannedFft sizes the buffers and plans the transform, and destroying it releases
 * the plans; setup stays null if planning fails, so check it before transforming.
 */
#pragma once

// Test helper: one planned transform of the kit with its buffers, released in the kit's order.

#include <cstring>

#include <gtest/gtest.h>

#include "platform/sigkit/fft.h"
#include "platform/sigkit/memory.h"

namespace SigKit {

class PlannedFft {
public:
    explicit PlannedFft(std::uint32_t order, FftDirections directions = FftDirections::kBoth) {
        const auto sizes = QueryRealFftSizes(order);
        if (!sizes) return;
        setupBuffer.reset(Malloc(sizes->setupBytes));
        // Scratch for planning only, freed when the constructor returns, whereas each transform
        // needs work.
        AlignedPtr<void> init{Malloc(sizes->initBytes)};
        work.reset(Malloc(sizes->workBytes));
        std::memset(setupBuffer.get(), 0, sizes->setupBytes);
        setup = InitRealFft(order, setupBuffer.get(), init.get(), directions);
    }
    // Runs before the members are destroyed, while the buffer holding the setup still exists.
    ~PlannedFft() { ReleaseRealFft(setup); }
    // A copy would release the same setup twice.
    PlannedFft(const PlannedFft&) = delete;
    PlannedFft& operator=(const PlannedFft&) = delete;

    void Forward(const float* source, float* destination) const {
        ASSERT_EQ(ForwardRealToPacked(source, destination, setup, work.get()), FftStatus::kOk);
    }
    void Inverse(const float* source, float* destination) const {
        ASSERT_EQ(InverseRealFromPacked(source, destination, setup, work.get()), FftStatus::kOk);
    }

    AlignedPtr<void> setupBuffer;
    AlignedPtr<void> work;
    RealFftSetup* setup = nullptr;
};

}  // namespace SigKit
