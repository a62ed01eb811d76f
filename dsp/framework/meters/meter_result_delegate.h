#pragma once

// Lock-free delivery of meter results from the audio side to the UI. The delegate allocates a pool of
// results once, on the UI thread, when its first subscriber arrives. The audio side takes free results,
// fills them and lists them as produced (MeterResultManager). One perpetual command, the shuttle, travels
// between the element's queues: its audio step returns the results the UI is done with to the free list and
// picks up the produced ones; its UI step delivers them to the subscribers, and the element posts it again.
// When the last subscriber leaves, the shuttle is detached and a set-up command makes every result free.
//
// Threads: construction, subscriptions, DeliverResults and destruction on the UI thread; the commands' audio
// steps and the manager's lists on the audio side (or the UI thread holding the processing lock while
// processing is not live). Each result is owned by exactly one side at a time.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "dsp/framework/commands/dsp_command.h"
#include "dsp/framework/elements/element_impl.h"
#include "dsp/framework/meters/meter_dsp_holder_impl.h"
#include "dsp/framework/meters/meter_result_base.h"
#include "dsp/framework/meters/meter_result_provider.h"

namespace DSP::Meter {

template <class T>
class MeterResultDelegate;

/// The pool and the audio side's lists; shared by the delegate and the set-up commands in flight.
template <class T>
struct MeterResultManager {
    /// Swaps in fresh lists on the audio side: every pool entry free, nothing produced.
    class SetupResultsCommand final : public DSPCommand {
    public:
        /// UI thread: lists every pool entry, initialised and stamped with the manager's holder.
        explicit SetupResultsCommand(std::shared_ptr<MeterResultManager> manager)
            : manager(std::move(manager)) {
            MeterResultManager& m = *this->manager;
            newFree.reserve(m.poolSize);
            for (uint32_t i = 0; i < m.poolSize; ++i) {
                T& result = m.pool[i];
                if (m.initializer) m.initializer(result);
                result.source = m.holder;
                newFree.push_back(&result);
            }
            newProduced.reserve(m.poolSize);
        }

        /// The old lists leave with the command and are freed on the UI side.
        bool ExecuteOnDSP() override {
            newFree.swap(manager->freeList);
            newProduced.swap(manager->producedList);
            return false;
        }
        void Cancel() override {}

    private:
        std::vector<T*> newFree;
        std::vector<T*> newProduced;
        std::shared_ptr<MeterResultManager> manager;
    };

    /// UI thread.
    void PostSetup(const std::shared_ptr<MeterResultManager>& self) {
        holder->PostCommand(new SetupResultsCommand(self));
    }

    MeterDSPHolder* holder = nullptr;
    std::function<void(T&)> initializer;
    uint32_t poolSize = 0;
    std::vector<T*> freeList;      // audio side
    std::vector<T*> producedList;  // audio side, capacity poolSize
    std::unique_ptr<T[]> pool;     // UI thread, allocated once on the first subscription
};

/// The command that carries results between the two sides while its delegate is subscribed to.
template <class T>
class MeterDataShuttle final : public DSPCommand {
public:
    MeterDataShuttle(MeterResultDelegate<T>& delegate, uint32_t capacity) : delegate(&delegate) {
        carried.reserve(capacity);
    }

    /// Moves results only while this is the delegate's current shuttle, so a detached one still queued never
    /// writes results the UI may be reading.
    bool ExecuteOnDSP() override {
        MeterResultDelegate<T>* owner = delegate.load(std::memory_order_acquire);
        if (owner == nullptr || owner->currentShuttle.load(std::memory_order_acquire) != this) return true;
        owner->audioSideActive = true;
        MeterResultManager<T>& manager = *owner->manager;
        manager.freeList.insert(manager.freeList.end(), carried.begin(), carried.end());
        carried.assign(manager.producedList.begin(), manager.producedList.end());
        manager.producedList.clear();
        return true;
    }
    bool ExecuteOnGUI() override {
        MeterResultDelegate<T>* owner = delegate.load(std::memory_order_acquire);
        if (owner != nullptr && !carried.empty()) owner->DeliverResults(*this, carried);
        return true;
    }
    /// The shuttle stops only through its pending flag.
    void Cancel() override {}

    /// UI thread: the delegate is going; the next steps change nothing.
    void Detach() noexcept {
        pending = false;
        delegate.store(nullptr, std::memory_order_release);
    }

private:
    std::atomic<MeterResultDelegate<T>*> delegate;
    std::vector<T*> carried;  // capacity = pool size
};

template <class T>
class MeterResultDelegate final : public MeterResultProvider<T> {
public:
    /// The most bytes of results a pool holds, and its most entries.
    static constexpr uint32_t kMaxPoolBytes = 512000;
    static constexpr uint32_t kMaxPoolSize = 4096;

    /// Registers itself with `element` under `name`, replacing a meter of that name. UI thread.
    MeterResultDelegate(ElementImpl& element, String name, std::function<void(T&)> initializer = {})
        : element(element),
          initializer(std::move(initializer)),
          holder(std::make_unique<MeterDSPHolderImpl<ElementImpl>>(name, element)),
          name(std::move(name)) {
        element.GetMeterObjects()[this->name] = this;
        manager = std::make_shared<MeterResultManager<T>>();
        manager->holder = holder.get();
        manager->initializer = this->initializer;
    }
    // The element's meter map and the shuttle point at this object.
    MeterResultDelegate(const MeterResultDelegate&) = delete;
    MeterResultDelegate& operator=(const MeterResultDelegate&) = delete;

    /// Announces the end first, then detaches the shuttle; the element must not process concurrently.
    ~MeterResultDelegate() override {
        this->Destroying.Emit();
        if (MeterDataShuttle<T>* shuttle = currentShuttle.exchange(nullptr)) shuttle->Detach();
        // A key path resolved later must not reach a destroyed meter.
        auto& meters = element.GetMeterObjects();
        if (const auto found = meters.find(name); found != meters.end() && found->second == this) {
            meters.erase(found);
        }
    }

    // UI thread

    /// The first subscriber starts the delivery. Throws std::bad_alloc (pool or commands).
    void AddSubscriber() override {
        if (subscriberCount.fetch_add(1, std::memory_order_acq_rel) == 0) Start();
    }
    /// The last subscriber stops it: the shuttle is detached and every result made free again.
    void RemoveSubscriber() override {
        if (subscriberCount.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
        if (MeterDataShuttle<T>* shuttle = currentShuttle.exchange(nullptr, std::memory_order_acq_rel)) {
            shuttle->pending = false;
        }
        manager->PostSetup(manager);
    }

    [[nodiscard]] String GetName() const override { return name; }
    [[nodiscard]] int GetChannelLayout() const override { return holder->GetChannelLayout(); }
    /// The element's rate without its fraction.
    [[nodiscard]] float GetSampleRate() const override { return static_cast<float>(holder->GetSampleRate()); }
    [[nodiscard]] uint32_t GetDecimation() const override { return decimation; }
    /// min(kMaxPoolBytes / size of one initialised result, kMaxPoolSize).
    [[nodiscard]] uint32_t GetPoolSize() const {
        T probe;
        if (initializer) initializer(probe);
        return std::min(kMaxPoolBytes / std::max(probe.GetByteSize(), 1u), kMaxPoolSize);
    }
    /// The results in production order, to the provider's subscribers and then as ResultBase pointers.
    /// Nothing while the element is inactive: the results return to the free list on the next trip.
    void DeliverResults(MeterDataShuttle<T>& /*shuttle*/, const std::vector<T*>& results) {
        if (!holder->IsElementActive(Side::kGui)) return;
        this->Results.Emit(holder.get(), results);
        const std::vector<ResultBase*> base(results.begin(), results.end());
        this->ResultsDelivered.Emit(base);
    }

    [[nodiscard]] MeterDSPHolder& GetHolder() const noexcept { return *holder; }
    [[nodiscard]] uint32_t GetSubscriberCount() const noexcept {
        return subscriberCount.load(std::memory_order_relaxed);
    }

    // audio side (the metering processor)

    [[nodiscard]] MeterResultManager<T>& GetManager() noexcept { return *manager; }
    [[nodiscard]] bool IsAudioSideActive() const noexcept { return audioSideActive; }
    [[nodiscard]] bool IsEnabled() const noexcept { return enabled; }
    /// Counts the block; true when it is one of every `decimation`.
    [[nodiscard]] bool CountBlock() noexcept { return ++blockCounter % decimation == 0; }
    [[nodiscard]] std::optional<uint32_t> GetTag() const noexcept { return tag; }

private:
    friend class MeterDataShuttle<T>;

    void Start() {
        if (currentShuttle.load(std::memory_order_acquire) != nullptr) return;
        MeterResultManager<T>& m = *manager;
        if (!m.pool) {
            const uint32_t size = GetPoolSize();
            m.pool = std::make_unique<T[]>(size);
            m.poolSize = size;
        }
        auto shuttle = std::make_unique<MeterDataShuttle<T>>(*this, m.poolSize);
        currentShuttle.store(shuttle.get(), std::memory_order_release);
        m.PostSetup(manager);
        holder->PostCommand(shuttle.release());
    }

    ElementImpl& element;
    std::shared_ptr<MeterResultManager<T>> manager;
    std::atomic<MeterDataShuttle<T>*> currentShuttle{nullptr};
    std::function<void(T&)> initializer;
    std::unique_ptr<MeterDSPHolder> holder;
    String name;
    std::atomic<uint32_t> subscriberCount{0};
    std::optional<uint32_t> tag;
    uint32_t decimation = 1;
    uint32_t blockCounter = 0;
    bool enabled = true;
    bool audioSideActive = false;  // set by the shuttle's first audio step
};

}  // namespace DSP::Meter
