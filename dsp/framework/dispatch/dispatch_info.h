#pragma once

// The per-parameter link between the GUI side and the audio side of an element dispatcher. A GUI-side set
// is clamped, stored, posted to the audio side as a command, signalled and reported to the host; an
// audio-side change is found by the GUI side's poll and delivered after the element's whole poll. Polls of a
// parameter hold back while commands for it are in flight.
//
// Threads: SetValue with side 1, PostValue, Poll, Deliver and the signal belong to the GUI thread; SetValue
// with side 0 and the command's audio step to the audio side (or the GUI thread under the processing lock).
// The audio variable, the last audio tag and the in-flight count cross threads, as atomics.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "dsp/framework/commands/dsp_command.h"
#include "dsp/framework/params/change_tag.h"
#include "dsp/framework/params/element_param.h"
#include "dsp/framework/params/value_range.h"
#include "vnbase/util/signal.h"

namespace DSP {

template <class T>
inline constexpr ParamKind kParamKindOf = std::is_same_v<T, float>  ? ParamKind::kFloat
                                          : std::is_same_v<T, bool> ? ParamKind::kBool
                                                                    : ParamKind::kEnum;

class DispatchInfoBase {
public:
    explicit DispatchInfoBase(ParamKind kind) noexcept : kind(kind) {}
    // Commands in flight point at the record.
    DispatchInfoBase(const DispatchInfoBase&) = delete;
    DispatchInfoBase& operator=(const DispatchInfoBase&) = delete;
    virtual ~DispatchInfoBase() = default;

    /// GUI side: takes over an audio-side difference unless commands are in flight; true when one was found.
    [[nodiscard]] virtual bool Poll() noexcept = 0;
    /// GUI side: signals what the last Poll found, and tells the host unless the change came from it.
    virtual void Deliver() = 0;
    /// Once, at the end of registration: the audio listener and every link see the audio value with tag 0.
    virtual void BroadcastInitialValue() = 0;

    [[nodiscard]] ParamKind GetKind() const noexcept { return kind; }
    void IncrementCommandsInFlight() noexcept { commandsInFlight.fetch_add(1, std::memory_order_relaxed); }
    // Release: a poll that sees the count fall sees the audio-side store before it.
    void DecrementCommandsInFlight() noexcept { commandsInFlight.fetch_sub(1, std::memory_order_release); }
    [[nodiscard]] int32_t GetCommandsInFlight() const noexcept {
        return commandsInFlight.load(std::memory_order_acquire);
    }

private:
    std::atomic<int32_t> commandsInFlight{0};
    const ParamKind kind;
};

template <class T>
class DispatchInfo final : public DispatchInfoBase {
public:
    using Listener = std::function<void(T, ChangeTag)>;
    using Link = std::function<void(int, T, ChangeTag)>;

    /// `audioValue` is the element's variable and must outlive the record.
    DispatchInfo(T* audioValue, value_range<T> range, Listener audioListener, Listener guiOverride,
                 std::function<void()> hostNotify, DSPCommandMailbox* mailbox);

    /// Clamps, runs the links, then stores on that side; true when the value changed there. A float that is
    /// not finite is refused and changes nothing. Side 0 allocates nothing.
    bool SetValue(int side, T value, ChangeTag tag);
    /// GUI side: stores the value and posts it to the audio side as a command.
    void PostValue(T value, ChangeTag tag);
    /// GUI side: only the GUI-side value changes (unclamped); signal and host, no command. A float that is
    /// not finite is refused.
    void SetGuiValueOnly(T value);
    void AddLink(Link link) { links.push_back(std::move(link)); }

    [[nodiscard]] bool Poll() noexcept override;
    void Deliver() override;
    void BroadcastInitialValue() override;

    /// The audio variable, readable from any thread.
    [[nodiscard]] T LoadAudioValue() const noexcept {
        return std::atomic_ref<T>(*audioValue).load(std::memory_order_relaxed);
    }
    [[nodiscard]] T GetGuiValue() const noexcept { return guiValue; }
    [[nodiscard]] ChangeTag GetLastAudioTag() const noexcept {
        return lastAudioTag.load(std::memory_order_relaxed);
    }
    [[nodiscard]] value_range<T> GetRange() const noexcept { return range; }
    /// The GUI-side change signal (with the new GUI value).
    [[nodiscard]] const std::shared_ptr<Signal<T>>& GetChangedSignal() const noexcept {
        return changedSignal;
    }

private:
    [[nodiscard]] T Clamp(T value) const noexcept;
    void StoreAudioValue(T value) noexcept {
        std::atomic_ref<T>(*audioValue).store(value, std::memory_order_relaxed);
    }

    T* audioValue;
    std::atomic<ChangeTag> lastAudioTag{0};
    T guiValue;
    value_range<T> range;
    Listener audioListener;
    Listener guiOverride;
    std::vector<Link> links;
    std::function<void()> hostNotify;
    DSPCommandMailbox* mailbox;
    std::shared_ptr<Signal<T>> changedSignal = std::make_shared<Signal<T>>();
    bool changePending = false;
};

extern template class DispatchInfo<float>;
extern template class DispatchInfo<bool>;
extern template class DispatchInfo<unsigned>;

/// The records of one element, by parameter index, and the mailbox their commands go to.
struct DispatchList {
    DSPCommandMailbox* mailbox = nullptr;
    std::vector<std::unique_ptr<DispatchInfoBase>> records;

    /// The record at `index` when it is of kind T, else null.
    template <class T>
    [[nodiscard]] DispatchInfo<T>* Find(uint32_t index) const noexcept {
        if (index >= records.size() || records[index]->GetKind() != kParamKindOf<T>) return nullptr;
        return static_cast<DispatchInfo<T>*>(records[index].get());
    }
    [[nodiscard]] DispatchInfoBase* FindAny(uint32_t index) const noexcept {
        return index < records.size() ? records[index].get() : nullptr;
    }
};

}  // namespace DSP
