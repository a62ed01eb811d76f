/*
 * Gives each parameter of an element dispatcher an object that answers for its value, range,
 * default and description. The current value is not stored here: reads and writes look up the
 * dispatch record by index and pass the side on to it, while the fixed data comes from the
 * object's own fields. The enum variant wraps an unsigned parameter, forwards to it and adds the
 * value names.
 */
#pragma once

// The parameter objects behind an element dispatcher's handles: each reaches its dispatch record by index
// and keeps its own name, range, default and description. UI side only.

#include <vector>

#include "dsp/framework/dispatch/dispatch_info.h"
#include "dsp/framework/params/element_param.h"

namespace DSP {

// Only declared here, so the methods that need the full element type are declared in the class
// without a body.
class ElementDispatcher;

template <class T>
class ElementDispatcherParam final : public ElementParamImplBase<T> {
public:
    ElementDispatcherParam(String name, ElementDispatcher* element, const DispatchList* list, uint32_t index,
                           value_range<T> range, T defaultValue, ParamDescription description)
        : name(std::move(name)),
          element(element),
          list(list),
          index(index),
          range(range),
          defaultValue(defaultValue),
          description(std::move(description)) {}
    // Controllers hold raw pointers to a parameter, so it has to remain one object at one address.
    ElementDispatcherParam(const ElementDispatcherParam&) = delete;
    ElementDispatcherParam& operator=(const ElementDispatcherParam&) = delete;

    [[nodiscard]] T GetValue(int side) const override {
        // The record is looked up on each call and no pointer to it is kept, so the object depends
        // only on the list and the index.
        const DispatchInfo<T>* record = list->Find<T>(index);
        if (record == nullptr) return defaultValue;
        // Any side other than the audio side reads the GUI value.
        return side == kAudioSide ? record->LoadAudioValue() : record->GetGuiValue();
    }
    void SetValue(int side, const T& value, ChangeTag tag) override {
        // A set without a matching record is dropped silently. The value is passed on as given,
        // without a check against the range held here.
        if (DispatchInfo<T>* record = list->Find<T>(index)) record->SetValue(side, value, tag);
    }
    [[nodiscard]] value_range<T> GetRange() const override { return range; }
    [[nodiscard]] T GetDefault() const override { return defaultValue; }
    [[nodiscard]] const ParamDescription& GetDisplayInfo() const override { return description; }
    void BeginEdit() override;
    void EndEdit() override;
    [[nodiscard]] Element* GetElement() const override;
    [[nodiscard]] String GetName() const override { return name; }

    [[nodiscard]] uint32_t GetIndex() const noexcept { return index; }

private:
    String name;
    ElementDispatcher* element;
    // Not owned, like the element pointer; both must outlive the parameter. The list is const, yet
    // the records it returns can be changed.
    const DispatchList* list;
    uint32_t index;
    value_range<T> range;
    T defaultValue;
    ParamDescription description;
};

// These keep other source files from instantiating the class themselves; the three types are the
// value types of float, bool and enum parameters.
extern template class ElementDispatcherParam<float>;
extern template class ElementDispatcherParam<bool>;
extern template class ElementDispatcherParam<unsigned>;

class ElementDispatcherParamEnum final : public ElementParamEnumImplBase {
public:
    /// `valueNames`: one per value from min to max, or empty.
    ElementDispatcherParamEnum(String name, ElementDispatcher* element, const DispatchList* list,
                               uint32_t index, value_range<unsigned> range, unsigned defaultValue,
                               ParamDescription description, std::vector<String> valueNames)
        : param(std::move(name), element, list, index, range, defaultValue, std::move(description)),
          valueNames(std::move(valueNames)) {}

    [[nodiscard]] unsigned GetValue(int side) const override { return param.GetValue(side); }
    void SetValue(int side, const unsigned& value, ChangeTag tag) override {
        param.SetValue(side, value, tag);
    }
    [[nodiscard]] value_range<unsigned> GetRange() const override { return param.GetRange(); }
    [[nodiscard]] unsigned GetDefault() const override { return param.GetDefault(); }
    [[nodiscard]] const ParamDescription& GetDisplayInfo() const override { return param.GetDisplayInfo(); }
    void BeginEdit() override { param.BeginEdit(); }
    void EndEdit() override { param.EndEdit(); }
    [[nodiscard]] Element* GetElement() const override { return param.GetElement(); }
    [[nodiscard]] String GetName() const override { return param.GetName(); }
    // Names count from the minimum: with a range of 2 to 4, value 2 has the first name and 4 the
    // third, while 1 and 5 give a null string.
    [[nodiscard]] String GetValueName(unsigned value) const override;

    [[nodiscard]] uint32_t GetIndex() const noexcept { return param.GetIndex(); }

private:
    // Held as a member because the parameter template is final and the enum needs a different base
    // class.
    ElementDispatcherParam<unsigned> param;
    std::vector<String> valueNames;
};

}  // namespace DSP
