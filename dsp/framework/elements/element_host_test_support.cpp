/*
 * Keeps the test host's books on commands and block offsets and guards the growth of its memory
 * pool. Posted commands are appended to a list and taken off it as they finish, at little cost
 * while they finish in posting order.
 */
#include "dsp/framework/elements/element_host_test_support.h"

#include <algorithm>

namespace DSP {

TestElementHost::TestElementHost() = default;

void TestElementHost::Reserve(uint32_t bytes) {
    Atomic::ScopedLock lock(processingLock);
    memory.Reserve(bytes);
}

// The order is compared with 32 before the shift, because shifting a 32-bit value by 32 or more is
// undefined; such orders go straight to the pool.
void TestElementHost::PrepareFFT(uint32_t order) {
    // A prepared order is known from the mask without taking the pool's lock.
    if (order < 32 && (fftPool.GetPreparedMask() & (1u << order)) != 0) return;
    fftPool.Prepare(order);
}

void TestElementHost::OnCommandPosted(Element* element, DSPCommand* command) {
    if (element == nullptr || command == nullptr) return;
    outstanding.emplace_back(element, command);
}

void TestElementHost::OnCommandFinished(Element* element, DSPCommand* command) {
    ++commandsFinished;
    const auto first = outstanding.begin() + static_cast<std::ptrdiff_t>(firstOutstanding);
    const auto found = std::find(first, outstanding.end(), std::make_pair(element, command));
    if (found == outstanding.end()) return;
    if (found != first) {
        outstanding.erase(found);
        return;
    }
    ++firstOutstanding;
    // Cutting the finished front off only when the list is used up or 4096 entries are dead avoids
    // shifting the whole vector for each command.
    if (firstOutstanding == outstanding.size() || firstOutstanding >= 4096) {
        outstanding.erase(outstanding.begin(),
                          outstanding.begin() + static_cast<std::ptrdiff_t>(firstOutstanding));
        firstOutstanding = 0;
    }
}

void TestElementHost::SetBlockOffset(uint32_t frames) {
    blockOffset = frames;
    if (blockOffsetCount < blockOffsets.size()) blockOffsets[blockOffsetCount++] = frames;
}

std::vector<uint32_t> TestElementHost::GetBlockOffsets() const {
    return {blockOffsets.begin(), blockOffsets.begin() + static_cast<std::ptrdiff_t>(blockOffsetCount)};
}

}  // namespace DSP
