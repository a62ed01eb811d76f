/*
 * Switches a persistent parameter between sources. Attach drops the connections to the old source,
 * moves to the new controller or to the fallback, and connects again, so reports come from one
 * source at a time. The fallback is built when first needed and kept for later detaches.
 */
#include "controller/persistent_params.h"

#include <cstdint>
#include <vector>

#include "controller/memory_params.h"

namespace Controller {

template <class Kind>
void PersistentParam<Kind>::Attach(Kind* newSource) {
    changeConnection.Disconnect();
    rangeConnection.Disconnect();
    destructionConnection.Disconnect();
    if (newSource == nullptr) {
        AttachFallback();
    } else {
        // Compared before the switch, while both sources are at hand. At the first attach there is
        // no previous source, so no value or range change is reported.
        Kind* const previous = source;
        const bool valueChanged = previous != nullptr && previous->GetValue() != newSource->GetValue();
        bool rangeChanged = false;
        if constexpr (!std::is_same_v<Kind, BoolParam>) {
            rangeChanged = previous != nullptr && !(previous->GetRange() == newSource->GetRange());
        }
        // Set before the signals below, so a receiver that reads this parameter gets the new
        // source's value.
        source = newSource;
        if (rangeChanged) this->SetRange(source->GetRange());
        if constexpr (std::is_same_v<Kind, BoolParam>) this->SetDefault(source->GetDefault());
        if (valueChanged) this->GetChangedSignal().Emit(LoadValue());
    }
    // The fallback is connected too, so a write made while detached is still reported.
    ConnectSource();
}

template <class Kind>
void PersistentParam<Kind>::AttachFallback() {
    if constexpr (std::is_same_v<Kind, BoolParam>) {
        // A bool fallback takes the source's value at every detach.
        if (!fallback) fallback = std::make_unique<BoolParamMemory>(source ? source->GetDefault() : true);
        // The old connections are gone, so this write reaches no receiver of this parameter.
        if (source != nullptr) fallback->SetValue(source->GetValue());
        source = fallback.get();
        this->SetDefault(source->GetDefault());
    } else {
        // A float or enum fallback is filled once, at the first detach.
        if (!fallback) MakeFallback();
        source = fallback.get();
        if constexpr (std::is_same_v<Kind, FloatParam>) {
            this->SetDefault(source->GetDefault());
            this->SetRange(source->GetRange());
        } else {
            this->SetRange(source->GetRange());
            this->SetDefault(source->GetDefault());
        }
    }
}

template <class Kind>
void PersistentParam<Kind>::MakeFallback() {
    if constexpr (std::is_same_v<Kind, FloatParam>) {
        // Null when the parameter starts detached or its source was destroyed; fixed values stand
        // in for what cannot be read.
        if (source == nullptr) {
            fallback = std::make_unique<FloatParamMemory>(0.0f, value_range<float>{0.0f, 1.0f}, String(""));
            return;
        }
        fallback = std::make_unique<FloatParamMemory>(source->GetDefault(), source->GetRange(),
                                                      source->GetUnitText());
    } else if constexpr (std::is_same_v<Kind, EnumParam>) {
        if (source == nullptr) {
            fallback = std::make_unique<EnumParamMemory>(std::vector<String>{});
            return;
        }
        const value_range<uint32_t> range = source->GetRange();
        // One name per value from min to max: 2..4 gives three names, an empty range none.
        std::vector<String> names;
        // 64-bit count, so that a range ending at the largest value still ends.
        for (uint64_t value = range.min; !range.IsEmpty() && value <= range.max; ++value) {
            names.push_back(source->GetValueName(static_cast<uint32_t>(value)));
        }
        fallback = std::make_unique<EnumParamMemory>(source->GetDefault(), range, std::move(names));
    }
    // The constructor was given the default, so the current value is written separately.
    fallback->SetValue(source->GetValue());
}

template <class Kind>
void PersistentParam<Kind>::ConnectSource() {
    changeConnection = source->GetChangedSignal().Connect(
        *this, [this](const Value&) { this->GetChangedSignal().Emit(LoadValue()); });
    if constexpr (!std::is_same_v<Kind, BoolParam>) {
        rangeConnection = source->GetRangeChangedSignal().Connect(
            *this, [this](const value_range<Value>&) { this->SetRange(source->GetRange()); });
    }
    // The source can no longer be read when this runs.
    destructionConnection = source->GetDestroyedSignal().Connect(*this, [this] {
        // Null keeps Attach from reading the dying source: a missing fallback gets fixed values,
        // and an existing one keeps what it held.
        source = nullptr;
        Attach(nullptr);
    });
}

// The header only declares these instantiations as extern, so each kind must be instantiated here.
template class PersistentParam<BoolParam>;
template class PersistentParam<FloatParam>;
template class PersistentParam<EnumParam>;

}  // namespace Controller
