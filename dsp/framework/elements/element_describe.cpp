// Listing the parameters that differ from their defaults, for display.

#include "dsp/framework/elements/element_impl.h"

namespace DSP {

namespace {

constexpr int kGuiSide = 1;

// Visits an element's parameters by kind and writes the changed ones into the caller's maps under
// their names. Entries are added or overwritten and nothing is cleared, so the caller passes empty
// maps to see one element's values alone.
class ChangedParamCollector : public Element::ParamVisitor {
public:
    ChangedParamCollector(std::map<String, float>& floats, std::map<String, bool>& bools,
                          std::map<String, String>& enumTexts)
        : floats(floats), bools(bools), enumTexts(enumTexts) {}

    void VisitFloatParam(const String& name, ElementParam<float>& param) override {
        if (const auto value = ChangedValue(param)) floats[name] = *value;
    }
    void VisitBoolParam(const String& name, ElementParam<bool>& param) override {
        if (const auto value = ChangedValue(param)) bools[name] = *value;
    }
    void VisitEnumParam(const String& name, ElementParamEnum& param) override {
        // Without an enum there is nothing to look a text up in. An enum registered without value
        // names passes this test and is listed with a null text.
        if (param.GetEnum() == nullptr) return;
        if (const auto value = ChangedValue(param)) enumTexts[name] = param.GetEnum()->GetValueName(*value);
    }

private:
    // Only values the element records save are worth showing; derived and registry values are not.
    template <class T>
    [[nodiscard]] static std::optional<T> ChangedValue(const ElementParam<T>& param) {
        // A parameter that tests false is left out before it is dereferenced below.
        if (!param || param.GetDisplayInfo().storage != ParamDescription::kStorageInstanceState) return {};
        const T value = param->GetValue(kGuiSide);
        // An exact comparison, for floats too: with a default of 5.0, 5.0 is left out and 5.01 is
        // listed.
        if (value == param->GetDefault()) return {};
        return value;
    }

    std::map<String, float>& floats;
    std::map<String, bool>& bools;
    std::map<String, String>& enumTexts;
};

}  // namespace

void ElementImpl::DescribeParams(std::map<String, float>& floats, std::map<String, bool>& bools,
                                 std::map<String, String>& enumTexts) {
    ChangedParamCollector collector(floats, bools, enumTexts);
    VisitParams(collector);
}

}  // namespace DSP
