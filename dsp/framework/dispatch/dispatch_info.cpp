#include "dsp/framework/dispatch/dispatch_info.h"

#include <cmath>

namespace DSP {

namespace {

// Carries one GUI-side change to the audio side. Created and deleted on the GUI side.
template <class T>
class DispatcherCommand final : public DSPCommand {
public:
    DispatcherCommand(DispatchInfo<T>* record, T value, ChangeTag tag)
        : record(record), value(value), tag(tag) {}

    bool ExecuteOnDSP() override {
        record->SetValue(kAudioSide, value, tag);
        // After the store and the audio listener: a poll that sees the count fall sees the new value.
        record->DecrementCommandsInFlight();
        return false;
    }

private:
    DispatchInfo<T>* record;
    T value;
    ChangeTag tag;
};

template <class T>
[[nodiscard]] bool IsRefused(T value) noexcept {
    if constexpr (std::is_same_v<T, float>)
        return !std::isfinite(value);
    else
        return false;
}

}  // namespace

template <class T>
DispatchInfo<T>::DispatchInfo(T* audioValue, value_range<T> range, Listener audioListener,
                              Listener guiOverride, std::function<void()> hostNotify,
                              DSPCommandMailbox* mailbox)
    : DispatchInfoBase(kParamKindOf<T>),
      audioValue(audioValue),
      guiValue(*audioValue),
      range(std::is_same_v<T, bool> ? value_range<T>{T(false), T(true)} : range),
      audioListener(std::move(audioListener)),
      guiOverride(std::move(guiOverride)),
      hostNotify(std::move(hostNotify)),
      mailbox(mailbox) {}

template <class T>
T DispatchInfo<T>::Clamp(T value) const noexcept {
    if constexpr (std::is_same_v<T, bool>)
        return value;  // a bool is already in [false, true]
    else
        return ClampValue(range, value);
}

template <class T>
bool DispatchInfo<T>::SetValue(int side, T value, ChangeTag tag) {
    // A non-finite float would pass every clamp and count as a change on every poll.
    if (IsRefused(value)) return false;
    const T clamped = Clamp(value);
    // Before the change test: links see every set, also one that changes nothing here.
    for (const Link& link : links)
        link(side, clamped, tag);
    if (side != kAudioSide) {
        if (clamped == guiValue) return false;
        guiValue = clamped;
        if (guiOverride)
            guiOverride(clamped, tag);
        else
            PostValue(clamped, tag);
        changedSignal->Emit(guiValue);
        if (hostNotify && !TagIsFromHost(tag)) hostNotify();
        return true;
    }
    if (clamped == LoadAudioValue()) return false;
    StoreAudioValue(clamped);
    lastAudioTag.store(tag, std::memory_order_relaxed);
    if (audioListener) audioListener(clamped, tag);
    return true;
}

template <class T>
void DispatchInfo<T>::PostValue(T value, ChangeTag tag) {
    guiValue = value;
    auto command = std::make_unique<DispatcherCommand<T>>(this, value, tag);
    IncrementCommandsInFlight();
    mailbox->PostCommand(command.release());
}

template <class T>
void DispatchInfo<T>::SetGuiValueOnly(T value) {
    if (IsRefused(value) || value == guiValue) return;
    guiValue = value;
    changedSignal->Emit(guiValue);
    if (hostNotify) hostNotify();
}

template <class T>
bool DispatchInfo<T>::Poll() noexcept {
    if (GetCommandsInFlight() != 0) return false;
    const T audio = LoadAudioValue();
    if (audio == guiValue) return false;
    guiValue = audio;
    changePending = true;
    return true;
}

template <class T>
void DispatchInfo<T>::Deliver() {
    if (!changePending) return;
    changePending = false;
    changedSignal->Emit(guiValue);
    if (hostNotify && !TagIsFromHost(GetLastAudioTag())) hostNotify();
}

template <class T>
void DispatchInfo<T>::BroadcastInitialValue() {
    if (audioListener) audioListener(LoadAudioValue(), 0);
    for (const Link& link : links)
        link(kAudioSide, LoadAudioValue(), 0);
}

template class DispatchInfo<float>;
template class DispatchInfo<bool>;
template class DispatchInfo<unsigned>;

}  // namespace DSP
