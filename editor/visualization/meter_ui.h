#pragma once

// The editor's side of a meter: a client listens to one or more result providers, keeps them subscribed
// (through subscriber sentries) and hands every delivered batch to its owner's callbacks. Each named input
// gets a window property "<input> Result Delegate" of type "KeyPath" through which a layout, the stylesheet
// or the design tools point the input at another provider.
//
// UI thread only: providers emit their batches inside the canvas's idle processing. Nothing here throws
// except std::bad_alloc while subscribing.

#include <algorithm>
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "controller/key_value_coding.h"
#include "dsp/framework/meters/meter_result_provider.h"
#include "dsp/framework/meters/meter_subscriber_sentry.h"
#include "properties/checked_value.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/window.h"
#include "vnbase/util/signal.h"
#include "vnbase/util/string.h"

namespace UI {

/// The suffix of an input's key-path property.
inline constexpr const char* kResultDelegateSuffix = " Result Delegate";

template <class T>
class MeterUI {
public:
    using Provider = DSP::Meter::MeterResultProvider<T>;
    /// Oldest first; valid only during the call.
    using Batch = std::vector<T*>;
    using Callback = std::function<void(const Batch&, checked_value<uint32_t>)>;

    /// Empty callbacks call this client's own OnResults, OnSeveralResults and Deliver. The window carries
    /// the input's property and must outlive the client; it needs no canvas until a key path is set.
    MeterUI(Window& window, String inputName, Callback results = {}, Callback severalResults = {},
            Callback deliverCallback = {})
        : window(&window),
          onResults(results ? std::move(results) : Callback([this](const Batch& b, checked_value<uint32_t> i) {
              OnResults(b, i);
          })),
          onSeveralResults(severalResults ? std::move(severalResults)
                                          : Callback([this](const Batch& b, checked_value<uint32_t> i) {
                                                OnSeveralResults(b, i);
                                            })),
          deliver(deliverCallback ? std::move(deliverCallback)
                                  : Callback([this](const Batch& b, checked_value<uint32_t> i) { Deliver(b, i); })) {
        inputs.emplace(std::move(inputName), nullptr);
        BuildInputProperties();
        Resubscribe();
    }
    // Slots on the providers' and the window's signals point at this object.
    MeterUI(const MeterUI&) = delete;
    MeterUI& operator=(const MeterUI&) = delete;

    virtual ~MeterUI() { Unsubscribe(); }

    /// Replaces every provider (null entries allowed and skipped) and subscribes afresh.
    void SetProviders(std::vector<Provider*> newProviders) {
        Unsubscribe();
        providers = std::move(newProviders);
        Resubscribe();
        ProvidersChanged(std::vector<Provider*>(providers));
    }

    /// Binds the input to `provider`: in place of its old provider in the list, else appended.
    void ReplaceInputProvider(const String& inputName, Provider* provider) {
        Unsubscribe();
        Provider*& bound = inputs[inputName];
        if (bound != nullptr) {
            std::replace(providers.begin(), providers.end(), bound, provider);
        } else {
            providers.push_back(provider);
        }
        bound = provider;
        Resubscribe();
        ProvidersChanged(std::vector<Provider*>(providers));
    }

    [[nodiscard]] const std::vector<Provider*>& GetProviders() const noexcept { return providers; }
    /// The provider bound to the input, or null (also for an unknown input).
    [[nodiscard]] Provider* GetInputProvider(const String& inputName) const {
        const auto found = inputs.find(inputName);
        return found != inputs.end() ? found->second : nullptr;
    }

protected:
    virtual void ProvidersChanged(std::vector<Provider*> /*providers*/) {}
    virtual void OnSeveralResults(const Batch& /*batch*/, checked_value<uint32_t> /*info*/) {}
    virtual void OnResults(const Batch& /*batch*/, checked_value<uint32_t> /*info*/) {}

    /// What a provider's results signal calls: several-results first for two or more, then results.
    virtual void Deliver(const Batch& batch, checked_value<uint32_t> info) {
        if (batch.empty()) return;
        if (batch.size() >= 2) onSeveralResults(batch, info);
        onResults(batch, info);
    }

private:
    void Resubscribe() {
        WatchProviders();
        Subscribe();
    }

    void WatchProviders() {
        for (Provider* provider : providers) {
            if (provider == nullptr) continue;
            destroyedConnections.push_back(
                provider->Destroying.Connect(*lifetime, [this, provider] { ForgetProvider(provider); }));
        }
    }

    void Subscribe() {
        for (Provider* provider : providers) {
            if (provider == nullptr) continue;
            resultConnections.push_back(provider->Results.Connect(
                *lifetime, [this](DSP::Meter::MeterDSPHolder*, const std::vector<T*>& batch) {
                    deliver(batch, checked_value<uint32_t>::Invalid(0));
                }));
            // A provider that restarts is subscribed afresh, the old connections dropped first.
            resetConnections.push_back(
                provider->Reset.Connect(*lifetime, [this] { SetProviders(std::vector<Provider*>(providers)); }));
            sentries.push_back(DSP::Meter::MeterSubscriberSentry::Create(provider));
        }
    }

    void Unsubscribe() {
        for (auto* list : {&resultConnections, &resetConnections, &destroyedConnections}) {
            for (Connection& connection : *list)
                connection.Disconnect();
            list->clear();
        }
        sentries.clear();
    }

    // The inputs forget it too, so that no later comparison or re-binding meets a dangling pointer.
    void ForgetProvider(Provider* provider) {
        std::replace(providers.begin(), providers.end(), provider, static_cast<Provider*>(nullptr));
        for (auto& [name, bound] : inputs)
            if (bound == provider) bound = nullptr;
    }

    void BuildInputProperties() {
        for (const auto& [inputName, provider] : inputs) {
            const String propertyName = inputName + kResultDelegateSuffix;
            const String defaultValue = provider != nullptr && !providers.empty() ? provider->GetName() : String();
            window->AddProperty(propertyName, "KeyPath", defaultValue);
            auto* entry = window->FindProperty(propertyName);
            if (entry == nullptr) continue;
            if (!entry->second.valueFilter) entry->second.valueFilter = NamesProvider;
            // Tracked by the client, not the window: the window outlives the client it owns.
            entry->second.changedSignal.Connect(
                *lifetime, [this, propertyName, name = inputName] { ResultDelegateChanged(propertyName, name); });
        }
    }

    void ResultDelegateChanged(const String& propertyName, const String& inputName) {
        const std::optional<String> path = window->template GetProperty<String>(propertyName);
        if (!path || path->IsEmpty()) return;
        Canvas* canvas = window->GetCanvas();
        if (canvas == nullptr) return;
        if (Provider* found = Controller::KeyValueCoding::GetObjectForKeyPath<Provider>(*canvas, *path))
            ReplaceInputProvider(inputName, found);
    }

    /// Which key-value values the design tools offer for the property.
    static bool NamesProvider(const std::any& value) {
        if (Controller::KVCObject* object = Controller::HeldPointer<Controller::KVCObject>(value))
            return dynamic_cast<Provider*>(object) != nullptr;
        return Controller::HeldPointer<Provider>(value) != nullptr;
    }

    std::vector<Provider*> providers;
    std::vector<Connection> resultConnections;
    std::vector<Connection> destroyedConnections;
    std::vector<Connection> resetConnections;
    std::vector<std::shared_ptr<DSP::Meter::MeterSubscriberSentry>> sentries;
    Window* window;
    std::map<String, Provider*> inputs;
    Callback onResults;
    Callback onSeveralResults;
    Callback deliver;
    struct Lifetime : Trackable {};
    std::unique_ptr<Lifetime> lifetime = std::make_unique<Lifetime>();
};

}  // namespace UI
