#include "properties/value_reporter_binding.h"

namespace Controller::ValueReporter_detail {

AppliedFunctionReporterBase::AppliedFunctionReporterBase() : ValueReporter<int>("ValueReporter") {}

AppliedFunctionReporterBase::~AppliedFunctionReporterBase() = default;

void AppliedFunctionReporterBase::Begin(int first, DestructorObserver& source) {
    result = first;
    changedSignal = std::make_unique<Signal<const int&>>();
    active = true;
    // The property keeps the last value written; the binding stays until its owner drops it.
    source.GetDestroyedSignal().Connect(*this, [this]() noexcept { active = false; });
}

void AppliedFunctionReporterBase::Report(int applied) {
    if (applied == result) return;
    result = applied;
    changedSignal->Emit(result);
}

}  // namespace Controller::ValueReporter_detail
