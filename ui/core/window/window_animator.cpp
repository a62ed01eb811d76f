/*
 * Moves windows and their animated values over time, from one ordered map of animations keyed by
 * id. A start puts the window in its first state and stores an entry, unless the window is placed
 * at its target at once. Tick steps the entries that are due and not waiting, then ends the
 * finished ones through CancelAnimation, which releases followers, runs the callback and frees the
 * id. Dropping by tag or window goes through RemoveWhere instead, which runs no callbacks and
 * takes followers along. Window hooks and callbacks can re-enter these methods and change the map,
 * so entries are looked up again by id after such calls.
 */
#include "ui/core/window/window_animator.h"

#include <set>

#include "platform/kernel/clock.h"
#include "ui/core/helpers/rect_ops.h"
#include "ui/core/native/platform_support.h"
#include "ui/core/window/window.h"

namespace UI {

namespace {

// from + elapsed / span * (to - from), in float; from itself for an empty span.
float Interpolate(uint32_t elapsed, uint32_t span, float from, float to) {
    // Guards the division; animations are stored with a non-zero duration, so Step itself passes a
    // span of at least 1.
    if (span == 0) return from;
    return from + static_cast<float>(elapsed) / static_cast<float>(span) * (to - from);
}

int32_t InterpolateEdge(uint32_t elapsed, uint32_t span, int32_t from, int32_t to) {
    // An edge that does not move skips the trip through float, which cannot hold every integer
    // above 16,777,216.
    if (from == to) return from;
    return RoundHalfAway(Interpolate(elapsed, span, static_cast<float>(from), static_cast<float>(to)));
}

}  // namespace

uint32_t WindowAnimator::Now() const { return Native::Platform().GetTickCount(); }

// Walks the ids in ascending order to the first gap: with 1, 2 and 4 live it stops at 4 and
// returns 3. It never returns 0, which StartAnimation uses for "nothing stored".
uint32_t WindowAnimator::GetFreeId() const {
    uint32_t candidate = 1;
    for (const auto& [id, a] : animations) {
        if (id != candidate) break;
        ++candidate;
    }
    return candidate;
}

// An "after" of 0 does not wait, so the 0 returned for a window placed at once can be passed
// straight on to the next start.
bool WindowAnimator::IsWaiting(const Animation& a) const {
    return a.after && *a.after != 0 && animations.contains(*a.after);
}

uint32_t WindowAnimator::Store(Animation animation) {
    const uint32_t id = GetFreeId();
    animation.start = Now();
    animations.emplace(id, std::move(animation));
    return id;
}

uint32_t WindowAnimator::StartAnimation(std::optional<int32_t> tag, Window* window, uint32_t durationMs,
                                        const Rect& from, const Rect& to, std::optional<uint32_t> after,
                                        std::optional<Callback> onDone, bool force) {
    if ((enabled || force) && durationMs != 0) {
        // Happens even when the animation has to wait, so the window sits at its start position
        // meanwhile.
        window->SetGeometry(from.left, from.top, Width(from), Height(from));
        return Store({tag, after, 0, durationMs, window, true, from, to, 0, 0, std::move(onDone)});
    }
    window->SetGeometry(to.left, to.top, Width(to), Height(to));
    if (onDone) (*onDone)();  // an empty one throws std::bad_function_call
    return 0;
}

uint32_t WindowAnimator::StartValueAnimation(std::optional<int32_t> tag, Window* window, float from, float to,
                                             std::optional<uint32_t> after, std::optional<Callback> onDone) {
    window->animatedValue = from;
    window->AnimatedValueChanged();
    return Store({tag, after, 0, kValueDurationMs, window, false, {}, {}, from, to, std::move(onDone)});
}

void WindowAnimator::Step(Animation& a, uint32_t now) {
    // Relative to the start, so the comparison survives the roll-over of the 32-bit count.
    const uint32_t elapsed = Kernel::TicksElapsed(a.start, now);
    // A late tick stretches the span, so the ratio stops at 1: 200 ms into a 125 ms animation
    // gives 200 / 200, the target itself, with no overshoot.
    const uint32_t span = std::max(a.durationMs, elapsed);
    if (a.geometry) {
        const int32_t left = InterpolateEdge(elapsed, span, a.from.left, a.to.left);
        const int32_t right = InterpolateEdge(elapsed, span, a.from.right, a.to.right);
        const int32_t top = InterpolateEdge(elapsed, span, a.from.top, a.to.top);
        const int32_t bottom = InterpolateEdge(elapsed, span, a.from.bottom, a.to.bottom);
        // Edges are inclusive, hence the + 1: left 26 and right 35 make a width of 10.
        a.window->SetGeometry(left, top, right - left + 1, bottom - top + 1);
    } else {
        a.window->animatedValue = Interpolate(elapsed, span, a.fromValue, a.toValue);
        a.window->AnimatedValueChanged();
    }
}

void WindowAnimator::Tick() {
    if (animations.empty()) return;
    const uint32_t now = Now();
    // Ending waits until the pass is over, so a follower still counts as waiting throughout it and
    // first moves on a later tick.
    std::vector<uint32_t> ended;
    // Ids in ascending order; hooks may start or cancel animations, so look each one up afresh.
    std::vector<uint32_t> ids;
    for (const auto& [id, a] : animations) ids.push_back(id);
    for (uint32_t id : ids) {
        const auto found = animations.find(id);
        if (found == animations.end()) continue;
        Animation& a = found->second;
        // "Start not after now" as a wrap-safe difference: a start up to 2^31 ms ahead counts as later.
        if (static_cast<int32_t>(Kernel::TicksElapsed(a.start, now)) < 0 || IsWaiting(a)) continue;
        Step(a, now);
        // Hooks called by Step may have erased this entry and left `a` dangling, so only the fresh
        // lookup is used from here.
        const auto still = animations.find(id);
        if (still != animations.end() && Kernel::TicksElapsed(still->second.start, now) >= still->second.durationMs)
            ended.push_back(id);
    }
    for (uint32_t id : ended) CancelAnimation(id);
}

void WindowAnimator::StartFollowers(uint32_t id) {
    const uint32_t now = Now();
    for (auto& [otherId, a] : animations) {
        if (a.after && *a.after == id && otherId != id) {
            // Clearing the link stops the follower from waiting again when the id is reused; the
            // new start gives it its full duration, not one shortened by the wait.
            a.after.reset();
            a.start = now;
        }
    }
}

void WindowAnimator::CancelAnimation(uint32_t id) {
    if (id == 0) return;
    StartFollowers(id);
    const auto found = animations.find(id);
    if (found == animations.end()) return;
    if (found->second.onDone) {
        // Moved out: the callback may start animations, which can reuse this id once it is gone.
        Callback done = std::move(*found->second.onDone);
        found->second.onDone.reset();
        // The entry is still in the map here, so an animation started by the callback gets another
        // id and survives the erase below.
        done();
    }
    animations.erase(id);
}

void WindowAnimator::RemoveFollowers(uint32_t id) {
    // Breadth first over a worklist with a visited set, so a cycle of "after" ends.
    std::vector<uint32_t> work{id};
    std::set<uint32_t> seen{id};
    while (!work.empty()) {
        // Taken from the back, so the follower found last is expanded first; the order does not
        // change which animations are removed.
        const uint32_t current = work.back();
        work.pop_back();
        for (auto it = animations.begin(); it != animations.end();) {
            if (it->second.after && *it->second.after == current && !seen.contains(it->first)) {
                seen.insert(it->first);
                work.push_back(it->first);
                it = animations.erase(it);
            } else {
                ++it;
            }
        }
    }
}

void WindowAnimator::RemoveWhere(const std::function<bool(const Animation&)>& match) {
    std::vector<uint32_t> removed;
    for (auto it = animations.begin(); it != animations.end();) {
        if (match(it->second)) {
            removed.push_back(it->first);
            it = animations.erase(it);
        } else {
            ++it;
        }
    }
    // Followers of a dropped animation would otherwise wait for whatever later takes its id.
    for (uint32_t id : removed) RemoveFollowers(id);
}

// std::nullopt compares equal to an absent tag, so passing it drops every untagged animation.
void WindowAnimator::CancelAnimationsWithTag(std::optional<int32_t> tag) {
    RemoveWhere([&](const Animation& a) { return a.tag == tag; });
}

// Entries hold a bare Window pointer that Step uses unchecked, so they have to go before the
// window does.
void WindowAnimator::CancelAnimationsOfWindow(Window* window) {
    RemoveWhere([&](const Animation& a) { return a.window == window; });
}

}  // namespace UI
