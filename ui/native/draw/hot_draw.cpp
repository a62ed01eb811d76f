/*
 * Decides whether a paint gets marked, supplies the colours of the marks and passes text draws on
 * to one observer. The mode is read anew on each call to HotDrawActive, which asks the installed
 * HotDrawInput only in modes 1 and 2. The colour generator keeps one state for the whole process,
 * seeded from the clock at most once.
 */
#include "ui/native/draw/hot_draw.h"

#include <ctime>
#include <mutex>

namespace UI {

std::atomic<uint32_t> HotdrawMode{0};
std::atomic<bool> HotdrawTextOnly{false};

namespace {

std::atomic<HotDrawInput*> hotDrawInput{nullptr};

struct Observer {
    TextDrawObserver callback = nullptr;
    void* context = nullptr;
};
Observer textDrawObserver;

std::once_flag generatorSeeded;
uint32_t generatorState = 0;

}  // namespace

void SetHotDrawInput(HotDrawInput* input) noexcept {
    hotDrawInput.store(input, std::memory_order_relaxed);
}

bool HotDrawActive() noexcept {
    HotDrawInput* input = hotDrawInput.load(std::memory_order_relaxed);
    switch (HotdrawMode.load(std::memory_order_relaxed)) {
        case 0:
            return false;
        case 1:
            return input != nullptr && input->IsCapsLockToggled();
        case 2: {
            const auto position = input ? input->GetPointerScreenPosition() : std::nullopt;
            if (!position) return true;
            // Compared unsigned, so a pointer left of or above the screen is outside the corner.
            return static_cast<uint32_t>(position->x) <= 19u && static_cast<uint32_t>(position->y) <= 19u;
        }
        default:
            return true;
    }
}

void SetTextDrawObserver(TextDrawObserver observer, void* context) noexcept {
    textDrawObserver = {observer, context};
}

void NotifyTextDrawn(int textBytes) noexcept {
    if (textDrawObserver.callback) textDrawObserver.callback(textDrawObserver.context, 0, textBytes);
}

uint32_t NextHotDrawColour() noexcept {
    std::call_once(generatorSeeded, [] {
        if (generatorState == 0) generatorState = static_cast<uint32_t>(std::time(nullptr));
    });
    generatorState = generatorState * 214013u + 2531011u;
    const uint32_t k = (generatorState >> 16) & 0x7FFFu;
    // From state 0 the next state is 2531011, whose upper bits give k = 38, so the red byte is 50
    // + 38 = 88 (0xFF580000).
    return 0xFF000000u | ((50u + k % 205u) << 16);
}

void SeedHotDrawColours(uint32_t state) noexcept {
    // Spends the once flag, so that a first NextHotDrawColour after this cannot replace a state of
    // 0 with the clock.
    std::call_once(generatorSeeded, [] {});
    generatorState = state;
}

}  // namespace UI
