#pragma once

// Moves windows and drives their animated values over time. Animations have small ids (the smallest free
// one from 1), may carry a tag so a group can be cancelled together, may wait for another animation to end
// ("after"), and may run a callback when they end. The canvas's tick calls Tick; time is the platform's
// 32-bit millisecond count, always compared by wrap-safe difference. UI thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "ui/core/geometry/geometry.h"

namespace UI {

class Frame;
class Window;

class WindowAnimator {
public:
    using Callback = std::function<void()>;
    static constexpr uint32_t kValueDurationMs = 500;

    explicit WindowAnimator(Frame* frame) : frame(frame) {}
    WindowAnimator(const WindowAnimator&) = delete;
    WindowAnimator& operator=(const WindowAnimator&) = delete;

    /// Puts the window at `from` and animates it to `to`; 0 when it was placed at `to` at once (duration 0,
    /// or disabled without force) and onDone already ran. A passed but empty callback throws
    /// std::bad_function_call.
    uint32_t StartAnimation(std::optional<int32_t> tag, Window* window, uint32_t durationMs, const Rect& from,
                            const Rect& to, std::optional<uint32_t> after = std::nullopt,
                            std::optional<Callback> onDone = std::nullopt, bool force = false);
    /// Animates the window's animated value over 500 ms, whatever the enabled switch says.
    uint32_t StartValueAnimation(std::optional<int32_t> tag, Window* window, float from, float to,
                                 std::optional<uint32_t> after = std::nullopt,
                                 std::optional<Callback> onDone = std::nullopt);
    /// Ends one animation now, as if it had finished: followers start, the callback runs.
    void CancelAnimation(uint32_t id);
    /// Drops the tagged animations without callbacks, and every animation waiting for them.
    void CancelAnimationsWithTag(std::optional<int32_t> tag);
    /// Drops a window's animations without callbacks, and every animation waiting for them.
    void CancelAnimationsOfWindow(Window* window);
    void Tick();

    [[nodiscard]] bool IsRunning(uint32_t id) const { return animations.contains(id); }
    [[nodiscard]] std::size_t Count() const noexcept { return animations.size(); }

    bool enabled = true;
    bool focusAnimationEnabled = true;

private:
    struct Animation {
        std::optional<int32_t> tag;
        std::optional<uint32_t> after;
        uint32_t start = 0;
        uint32_t durationMs = 0;
        Window* window = nullptr;
        bool geometry = false;
        Rect from, to;
        float fromValue = 0, toValue = 0;
        std::optional<Callback> onDone;
    };

    [[nodiscard]] uint32_t GetFreeId() const;
    /// Under a free id, starting now.
    uint32_t Store(Animation animation);
    [[nodiscard]] uint32_t Now() const;
    /// Waits only for a live animation; an "after" naming none counts as absent.
    [[nodiscard]] bool IsWaiting(const Animation& a) const;
    void StartFollowers(uint32_t id);
    void RemoveFollowers(uint32_t id);
    /// Removes the matching animations without callbacks, then their followers.
    void RemoveWhere(const std::function<bool(const Animation&)>& match);
    void Step(Animation& a, uint32_t now);

    Frame* frame;
    std::map<uint32_t, Animation> animations;
};

}  // namespace UI
