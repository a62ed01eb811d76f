#pragma once

// Liveness that signal connections can observe without owning the object. Any thread may test a tracker;
// the object itself is created and destroyed on one thread.

#include <memory>

namespace vn_signal_detail {

// Carries no data: only its owner count matters. The object holds the one owning reference, connections
// hold weak ones, so a connection of a destroyed receiver can never lock it again.
struct TrackableInternals {};

}  // namespace vn_signal_detail

class Trackable {
public:
    Trackable() : tracking(std::make_shared<vn_signal_detail::TrackableInternals>()) {}

    // A copy is another object: it gets its own liveness, and connections made for the original stay with it.
    Trackable(const Trackable&) : Trackable() {}
    Trackable& operator=(const Trackable&) noexcept { return *this; }

    /// A weak reference that expires when this object is destroyed.
    [[nodiscard]] std::weak_ptr<vn_signal_detail::TrackableInternals> GetTracker() const noexcept {
        return tracking;
    }

protected:
    // Not virtual: nothing is deleted through a Trackable pointer.
    ~Trackable() = default;

private:
    std::shared_ptr<vn_signal_detail::TrackableInternals> tracking;
};
