// The window core's timers on the layer back ends: a UI::SimpleTimer on the calling thread's loop, which the
// window core cannot name itself (it lies below this library).

#include <utility>

#include "ui/native/host/platform_support_factory.h"
#include "ui/native/host/simple_timer.h"

namespace UI::Native {

namespace {
class LoopTimer final : public Timer {
public:
    template <typename... Args>
    explicit LoopTimer(Args&&... args) : timer(std::forward<Args>(args)...) {}

private:
    UI::SimpleTimer timer;
};
}  // namespace

std::unique_ptr<Timer> PlatformSupportFactoryLayer::CreateTimer(std::function<void()>&& callback, uint32_t periodMs,
                                                                bool nonBlocking,
                                                                const std::shared_ptr<UI::CanvasUICodeToken>& owner,
                                                                int mode,
                                                                const std::optional<uint32_t>& heartbeatLimitMs) {
    return std::make_unique<LoopTimer>(std::move(callback), periodMs, nonBlocking, owner, mode, heartbeatLimitMs);
}

}  // namespace UI::Native
