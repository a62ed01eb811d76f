#include "controller/absolute_link_controller.h"

#include <functional>
#include <utility>

namespace Controller {

namespace {

// Reads the source; hands every write to the setter. Its own change signal never fires: the controller
// forwards the source's changes instead.
template <class V, class P>
class LinkedParamStorage : public ParamStorage<V> {
public:
    LinkedParamStorage(P* source, std::function<void(V)> setter)
        : source(source), setter(std::move(setter)) {}

    void SetValue(const V& value) override { setter(value); }
    [[nodiscard]] V GetValue() const override { return source->GetValue(); }

private:
    P* source;
    std::function<void(V)> setter;
};

}  // namespace

// Everything a widget reads (range, default, unit, descriptor) is the source's; writes and gestures go
// through the controller. Empty functions throw std::bad_function_call when needed.
template <class P>
class LinkedParam : public P {
public:
    LinkedParam(P* source, std::function<void(float)> setter, std::function<void()> beginEdit,
                std::function<void()> endEdit)
        : P(std::make_unique<LinkedParamStorage<float, P>>(source, std::move(setter))),
          source(source),
          beginEdit(std::move(beginEdit)),
          endEdit(std::move(endEdit)) {}

    [[nodiscard]] std::any GetDescriptor() const override { return source->GetDescriptor(); }
    [[nodiscard]] value_range<float> GetRange() const override { return source->GetRange(); }
    [[nodiscard]] float GetDefault() const override { return source->GetDefault(); }
    [[nodiscard]] String GetUnitText() const override { return source->GetUnitText(); }
    [[nodiscard]] bool GetHostFlag() const override { return source->GetHostFlag(); }

protected:
    void BeginEdit() override { beginEdit(); }
    void EndEdit() override { endEdit(); }

private:
    P* source;
    std::function<void()> beginEdit;
    std::function<void()> endEdit;
};

template <class P>
AbsoluteLinkController<P>::AbsoluteLinkController(std::vector<P*> params, BoolParam* link)
    : Object("AbsoluteLinkController"), params(std::move(params)), link(link) {
    for (std::size_t i = 0; i < this->params.size(); ++i) {
        P* source = this->params[i];
        auto linked = std::make_shared<LinkedParam<P>>(
            source, [this, i](float value) { SetLinked(i, value); },
            [this, source] { BeginLinkedEdit(source); }, [this] { EndLinkedEdit(); });
        linked->SetRange(source->GetRange());
        linked->SetDefault(source->GetDefault());
        LinkedParam<P>* proxy = linked.get();
        source->GetChangedSignal().Connect(
            *proxy, [proxy](const float&) { proxy->GetChangedSignal().Emit(proxy->GetValue()); });
        linkedParams.push_back(std::move(linked));
    }
}

template <class P>
AbsoluteLinkController<P>::~AbsoluteLinkController() {
    EndLinkedEdit();
}

template <class P>
P* AbsoluteLinkController<P>::GetLinkedParam(std::size_t index) const {
    return index < linkedParams.size() ? linkedParams[index].get() : nullptr;
}

template <class P>
void AbsoluteLinkController<P>::SetLinked(std::size_t index, float value) {
    if (link->GetValue()) {
        for (P* param : params)
            param->SetValue(value);
    } else {
        params[index]->SetValue(value);
    }
}

template <class P>
void AbsoluteLinkController<P>::BeginLinkedEdit(P* param) {
    // A member whose bracket is open already (a widget's grab, an outer write) keeps its one gesture: it is
    // not grabbed a second time.
    const auto grabIfClosed = [this](P* member) {
        if (!member->IsEditOpen()) grabs.push_back(GrabParam<float>(*member));
    };
    if (link->GetValue()) {
        for (P* member : params)
            grabIfClosed(member);
    } else {
        grabIfClosed(param);
    }
}

template <class P>
void AbsoluteLinkController<P>::EndLinkedEdit() {
    // Moved out first: a member's EndEdit may start another linked edit.
    auto released = std::move(grabs);
    grabs.clear();
    for (auto& grab : released)
        grab.reset();
}

template class AbsoluteLinkController<FloatParam>;

}  // namespace Controller
