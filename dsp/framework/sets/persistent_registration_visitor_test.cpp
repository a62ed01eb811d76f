/*
 * Checks that a persistent parameter outlives the element it drives. Rebuild owns a host, a holder
 * and an element, and runs the visitor over the element's parameters to attach or detach them.
 * Detach has to run while the old element still exists, because the visitor walks that element;
 * the new one is then built and attached to the same holder.
 */
#include "dsp/framework/sets/persistent_registration_visitor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "controller/persistent_params.h"
#include "dsp/framework/dispatch/element_dispatcher.h"
#include "dsp/framework/elements/element_host_test_support.h"

namespace {

class EditCountingHost : public DSP::TestElementHost {
public:
    void OnParamBeginEdit(DSP::Element*, const String&) override { ++begins; }
    void OnParamEndEdit(DSP::Element*, const String&) override { ++ends; }
    int begins = 0;
    int ends = 0;
};

class Element : public DSP::ElementDispatcher {
public:
    explicit Element(DSP::ElementHost* host) : ElementDispatcher(host, "Tessaly", 48000.0f, 1) {
        RegisterFloatParam(0, "AMOUNT", {0.0f, 1.0f}, 0.5f, &amount);
        RegisterBoolParam(1, "BYPASS", false, &bypass);
        FinishParamRegistration();
    }
    // These initialisers run before the constructor body, so a value that registration writes
    // through the pointers is not overwritten.
    float amount = 0.0f;
    bool bypass = false;
};

struct RegistrationReceiver : Trackable {};

// The DSP set's rebuild: detach before the old element goes, attach after the new one is built.
struct Rebuild {
    void Attach() {
        DSP::PersistentRegistrationVisitor visitor(holder, *element, false);
        element->VisitParams(visitor);
    }
    void Detach() {
        DSP::PersistentRegistrationVisitor visitor(holder, *element, true);
        element->VisitParams(visitor);
    }
    [[nodiscard]] Controller::FloatParam* Amount() {
        return Controller::HeldPointer<Controller::FloatParam>(holder.ValueForKey("AMOUNT"));
    }

    // Declared before the element, whose initialiser takes its address, and so also destroyed
    // after it.
    EditCountingHost host;
    Controller::PersistentParamsHolder holder;
    std::unique_ptr<Element> element = std::make_unique<Element>(&host);
};

TEST(PersistentRegistrationVisitor, FollowsTheElementAcrossARebuild) {
    Rebuild r;
    r.Attach();
    Controller::FloatParam* amount = r.Amount();
    Controller::KVCObject* object = r.holder.ObjectForKey("AMOUNT");
    ASSERT_NE(amount, nullptr);
    amount->SetValue(0.7f);
    EXPECT_EQ(r.element->amount, 0.7f);

    r.Detach();
    r.element.reset();
    EXPECT_EQ(amount->GetValue(), 0.7f);  // the fallback keeps the last value

    RegistrationReceiver receiver;
    std::vector<float> reports;
    amount->GetChangedSignal().Connect(receiver, [&](const float& value) { reports.push_back(value); });
    amount->SetValue(0.3f);  // only the fallback changes
    // Drops anything reported for 0.3, so that what remains below comes from Attach alone: one
    // change, to the new element's default of 0.5.
    reports.clear();

    r.element = std::make_unique<Element>(&r.host);
    r.Attach();
    // Kept as stated: the edit made while detached is not carried into the new element.
    EXPECT_EQ(reports, std::vector<float>{0.5f});
    EXPECT_EQ(r.element->amount, 0.5f);
    EXPECT_EQ(r.holder.ObjectForKey("AMOUNT"), object);
}

// The counters are not reset after Attach, so the exact ones also require that attaching opens no
// gesture of its own.
TEST(PersistentRegistrationVisitor, OneGestureOnTheElementPerWrite) {
    Rebuild r;
    r.Attach();
    r.Amount()->SetValue(0.25f);
    EXPECT_EQ(r.host.begins, 1);
    EXPECT_EQ(r.host.ends, 1);
    EXPECT_EQ(r.element->amount, 0.25f);
}

}  // namespace
