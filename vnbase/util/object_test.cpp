/*
 * Exercises ownership and teardown of objects: who deletes whom, in what order, and how long
 * signal connections stay live meanwhile. Nodes write their names to a shared log as they die, so
 * one string shows both the order and the number of deletions. Later tests emit signals from
 * inside destructors to find the moment at which an object stops being tracked. A last, separate
 * test checks the clock helper.
 */
#include "vnbase/util/object.h"

#include <string>

#include <gtest/gtest.h>

#include "vnbase/util/destructor_observer.h"
#include "vnbase/util/signal.h"
#include "vnbase/util/time_seconds.h"

namespace {

// Logs its name when destroyed and may delete another object from its destructor.
class Node : public Object {
public:
    Node(const char* name, std::string& log) : Object(String(name)), log(log) {}
    // This body runs before the Object part, so a name is logged before the node's adopted objects
    // are deleted, and the victim goes while this node is still in its owner's list.
    ~Node() override {
        log += GetName().Utf8();
        delete victim;
    }
    Object* victim = nullptr;

private:
    std::string& log;
};

struct Family {
    // Declared before the nodes because each of them keeps a reference to it.
    std::string log;
    Node* owner = new Node("O", log);
    Node* a = new Node("a", log);
    Node* b = new Node("b", log);
    Node* c = new Node("c", log);

    Family() {
        owner->AddOwnedObject(a);
        owner->AddOwnedObject(b);
        owner->AddOwnedObject(c);
    }
};

// The scenario acts on a fresh Family before its owner is deleted; the expected text is the
// complete log, including deletions made by the scenario.
struct DeletionCase {
    const char* name;
    void (*scenario)(Family&);
    const char* expected;
};

// Each case ends by deleting the owner; AddressSanitizer reports any object deleted twice.
const DeletionCase kDeletionCases[] = {
    {"owner deletes its objects in adoption order after its own part", [](Family&) {}, "Oabc"},
    {"child deleted first leaves an empty entry that the owner skips", [](Family& f) { delete f.b; }, "bOac"},
    {"child deleted first deletes a sibling: both entries end empty",
     [](Family& f) {
         // Deleting a logs "a", then its destructor deletes c, which logs "c". The owner later
         // logs "O" and finds only b left, giving "acOb".
         f.a->victim = f.c;
         delete f.a;
     },
     "acOb"},
    // The owner is walking its list when c goes: c must still empty its entry.
    {"child deletes a later sibling while the owner deletes it", [](Family& f) { f.a->victim = f.c; },
     "Oacb"},
};

TEST(Object, OwnerDeletesEachAdoptedObjectOnce) {
    for (const auto& c : kDeletionCases) {
        SCOPED_TRACE(c.name);
        Family f;
        c.scenario(f);
        delete f.owner;
        EXPECT_EQ(f.log, c.expected);
    }
}

TEST(Object, IgnoresAdoptionsThatDoNotApply) {
    // Locals are destroyed in reverse order, so the log outlives root, which deletes the child at
    // the end of the test.
    std::string log;
    Node root("root", log);
    Node other("other", log);
    auto* child = new Node("child", log);
    root.AddOwnedObject(child);

    struct Request {
        const char* name;
        Object* owner;
        Object* child;
    };
    // The child already has an owner, which refuses the middle three requests. Root has none, so
    // the last one is caught only by the walk from the child up through its owners.
    const Request requests[] = {
        {"null child", &root, nullptr},
        {"same child again", &root, child},
        {"child of another owner", &other, child},
        {"itself", child, child},
        {"its own owner", child, &root},  // would make the two delete each other
    };
    for (const auto& r : requests) {
        SCOPED_TRACE(r.name);
        r.owner->AddOwnedObject(r.child);
        EXPECT_EQ(child->GetOwner(), &root);
        EXPECT_EQ(root.GetOwner(), nullptr);
    }
}

TEST(Object, ConnectionsLastUntilTheObjectPartEnds) {
    Signal<int> signal;
    std::string log;
    std::vector<int> ownerSaw;
    auto* owner = new Node("O", log);
    Connection ownerConnection = signal.Connect(*owner, [&](int v) { ownerSaw.push_back(v); });

    // A child announcing itself from its destructor still reaches its owner.
    class Announcer : public Object {
    public:
        // The signal is held by reference and used in the destructor, so it must outlive the
        // announcer.
        explicit Announcer(Signal<int>& signal) : Object(String("Announcer")), signal(signal) {}
        ~Announcer() override { signal.Emit(7); }

    private:
        Signal<int>& signal;
    };
    owner->AddOwnedObject(new Announcer(signal));
    // The owner's Object destructor deletes the announcer, which emits 7 while the owner's
    // Trackable base still exists. That base has ended before 8 is emitted, so only 7 is recorded.
    delete owner;
    signal.Emit(8);

    EXPECT_EQ(ownerSaw, std::vector<int>{7});
    EXPECT_EQ(ownerConnection.FindSlot(), nullptr);  // purged by the emission of 8
}

// A value reporter's shape: observers are told before the Object part releases its tracker.
class Reporter : public Object, public DestructorObserver {
public:
    // Bases are destroyed in reverse order of declaration: DestructorObserver ends first, while
    // Object and its Trackable base are still whole. Swapping the two bases would reverse this.
    Reporter() : Object(String("ValueReporter")) {}
};

TEST(DestructorObserver, NotifiesOnceWhileTheObjectIsStillTracked) {
    auto reporter = std::make_unique<Reporter>();
    Signal<int> probe;
    bool reporterSlotLive = false;
    int notices = 0;
    Connection reporterConnection = probe.Connect(*reporter, [](int) {});
    struct Holder : Trackable {
    } holder;
    reporter->GetDestroyedSignal().Connect(holder, [&] {
        ++notices;
        // Looked up during the notice itself, because after reset() returns the slot's state would
        // no longer tell which base ended first.
        const auto* entry = reporterConnection.FindSlot();
        reporterSlotLive = entry != nullptr && entry->IsLive();
    });
    reporter.reset();
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(reporterSlotLive);
}

TEST(GetTimeSeconds, NeverDecreases) {
    double previous = Util::GetTimeSeconds();
    EXPECT_GT(previous, 0.0);
    for (int i = 0; i < 1000; ++i) {
        const double now = Util::GetTimeSeconds();
        // Equal readings are accepted, since two calls may fall within one step of the clock.
        EXPECT_GE(now, previous);
        previous = now;
    }
}

}  // namespace
