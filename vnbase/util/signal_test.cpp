/*
 * Runs signals through scenarios in which receivers emit, connect, disconnect, block, throw or
 * destroy things in the middle of a delivery. Most are rows of a table: each scenario drives a
 * fresh Harness, whose receivers append to one log, and the finished log is compared with the
 * expected text, so both the set of calls and their order are checked. Separate tests cover what
 * the int-valued harness cannot show: empty callables, reference arguments, signals without
 * arguments and scoped connections.
 */
#include "vnbase/util/signal.h"

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Receiver : Trackable {};

// Five receivers "a".."e" on one Signal<int>. Every call is logged as name + value ("a1"); a receiver may
// also run an action, which is how each case rearranges the signal in the middle of a delivery.
struct Harness {
    using Action = std::function<void(Harness&, int value)>;

    // Held by pointer so that a scenario can destroy the signal while it is delivering.
    std::unique_ptr<Signal<int>> signal = std::make_unique<Signal<int>>();
    std::array<std::unique_ptr<Receiver>, 5> receivers;
    std::array<Connection, 5> connections;
    // Declared after `connections` so that it is destroyed first: each blocker refers to an
    // element of that array and uses it when it ends.
    std::vector<std::unique_ptr<ConnectionBlocker>> blockers;
    std::string log;

    Harness() {
        for (auto& receiver : receivers)
            receiver = std::make_unique<Receiver>();
    }

    void Note(const std::string& text) { log += log.empty() ? text : " " + text; }

    // Receiver index r ('a' + r) logs each value it gets, then runs its action.
    void Connect(int r, Action action = {}) {
        connections[r] = signal->Connect(*receivers[r], [this, r, action](int value) {
            Note(std::string(1, static_cast<char>('a' + r)) + std::to_string(value));
            // A default Action is empty, and calling it would throw.
            if (action) action(*this, value);
        });
    }

    // The value that receiver r emits while it is called for `when`.
    static Action EmitOn(int when, int value) {
        return [when, value](Harness& h, int got) {
            // The test for `when` ends the chain: the receiver also gets the value it emitted, and
            // without the test would emit again each time.
            if (got == when) h.signal->Emit(value);
        };
    }

    void Emit(int value) {
        try {
            signal->Emit(value);
        } catch (const std::runtime_error& error) {
            Note(error.what());
        }
    }

    // "listed" means only that the entry is still in the list; its receiver may already be dead.
    void NoteWhetherListed(int r) { Note(connections[r].FindSlot() ? "listed" : "gone"); }
};

struct SignalCase {
    const char* name;
    void (*scenario)(Harness&);
    const char* expected;
};

const SignalCase kSignalCases[] = {
    {"plain emission calls in connection order",
     [](Harness& h) {
         for (int r = 0; r < 3; ++r)
             h.Connect(r);
         h.Emit(1);
     },
     "a1 b1 c1"},
    {"value emitted during a delivery waits until every receiver has the current one",
     [](Harness& h) {
         // The 2 is queued while a handles 1, so b and c get 1 before anyone gets 2.
         h.Connect(0, Harness::EmitOn(1, 2));
         h.Connect(1);
         h.Connect(2);
         h.Emit(1);
     },
     "a1 b1 c1 a2 b2 c2"},
    {"two values emitted during one delivery arrive in emission order",
     [](Harness& h) {
         h.Connect(0, [](Harness& hh, int v) {
             if (v != 1) return;
             hh.signal->Emit(2);
             hh.signal->Emit(3);
         });
         h.Connect(1);
         h.Emit(1);
     },
     "a1 b1 a2 b2 a3 b3"},
    {"a value queued by a queued value joins the end",
     [](Harness& h) {
         h.Connect(0, [](Harness& hh, int v) {
             if (v == 1) hh.signal->Emit(2);
             if (v == 1) hh.signal->Emit(3);
         });
         // When b emits 4 during the delivery of 2, the 3 is already waiting, so 4 comes after it.
         h.Connect(1, Harness::EmitOn(2, 4));
         h.Emit(1);
     },
     "a1 b1 a2 b2 a3 b3 a4 b4"},
    {"receiver connected during a delivery misses it and gets the values queued meanwhile",
     [](Harness& h) {
         h.Connect(0, [](Harness& hh, int v) {
             if (v != 1) return;
             // The delivery of 1 counted two entries when it began, so d is passed over. The
             // queued 2 counts again and finds three.
             hh.Connect(3);
             hh.signal->Emit(2);
         });
         h.Connect(1);
         h.Emit(1);
         h.Emit(3);
     },
     "a1 b1 a2 b2 d2 a3 b3 d3"},
    {"receivers connected during a call move the list while the caller still runs",
     // The caller's entry sits in heap storage that growing the list frees; its callable must survive.
     [](Harness& h) {
         // b takes the single place inside the list's own block, so adding a moves the entries to
         // the heap.
         h.Connect(1);
         const int tag = 7;
         h.connections[0] = h.signal->Connect(*h.receivers[0], [&h, tag](int v) {
             if (v != 1) return;
             for (int r = 2; r < 5; ++r)
                 h.Connect(r);
             // `tag` is read from the callable's own captures after three connections have grown
             // the list, so a7 appears only if the callable is still intact.
             h.Note("a" + std::to_string(tag));
         });
         h.Emit(1);
         h.Emit(2);
     },
     "b1 a7 b2 c2 d2 e2"},
    {"receiver destroyed before an emission is skipped and purged",
     [](Harness& h) {
         for (int r = 0; r < 3; ++r)
             h.Connect(r);
         // Destroying the receiver does not touch the list. The entry is still found before the
         // emission, whose purge then removes it.
         h.receivers[1].reset();
         h.NoteWhetherListed(1);
         h.Emit(1);
         h.NoteWhetherListed(1);
     },
     "listed a1 c1 gone"},
    {"receiver disconnected by an earlier one is not called in the same delivery",
     [](Harness& h) {
         h.Connect(0, [](Harness& hh, int v) {
             // c's entry is still within the range being walked, but its tracker is empty by the
             // time its turn comes.
             if (v == 1) hh.connections[2].Disconnect();
         });
         h.Connect(1);
         h.Connect(2);
         h.Emit(1);
         h.Emit(2);
     },
     "a1 b1 a2 b2"},
    {"receiver that disconnects itself finishes its call and is not called again",
     [](Harness& h) {
         // The callable runs on after its own entry is marked dead, because the delivery holds a
         // reference to it.
         h.Connect(0, [](Harness& hh, int) { hh.connections[0].Disconnect(); });
         h.Connect(1);
         h.Emit(1);
         h.Emit(2);
     },
     "a1 b1 b2"},
    {"receiver whose tracked object is destroyed by an earlier one is not called",
     [](Harness& h) {
         h.Connect(0, [](Harness& hh, int) { hh.receivers[2].reset(); });
         h.Connect(1);
         h.Connect(2);
         h.Emit(1);
     },
     "a1 b1"},
    {"receiver that destroys the signal: the delivery finishes and the list is released after it",
     [](Harness& h) {
         // The running Emit holds its own reference to the list, so b and c are still called. The
         // list goes when Emit returns, and the lookup then finds nothing.
         h.Connect(0, [](Harness& hh, int) { hh.signal.reset(); });
         h.Connect(1);
         h.Connect(2);
         h.Emit(1);
         h.NoteWhetherListed(1);
     },
     "a1 b1 c1 gone"},
    {"values queued before the signal is destroyed are still delivered",
     [](Harness& h) {
         h.Connect(0, [](Harness& hh, int v) {
             if (v != 1) return;
             // The queue lives in the shared list, not in the Signal, so the 2 outlasts the reset
             // on the next line.
             hh.signal->Emit(2);
             hh.signal.reset();
         });
         h.Connect(1);
         h.Emit(1);
     },
     "a1 b1 a2 b2"},
    {"nested blockers unblock when the outer one ends",
     [](Harness& h) {
         h.Connect(0);
         h.Connect(1);
         h.blockers.push_back(std::make_unique<ConnectionBlocker>(h.connections[1]));
         // This second blocker finds b already blocked and stays inactive. Ending it first
         // therefore changes nothing, and b misses 2 as well; only the end of the first lets 3
         // through.
         h.blockers.push_back(std::make_unique<ConnectionBlocker>(h.connections[1]));
         h.Emit(1);
         h.blockers.pop_back();
         h.Emit(2);
         h.blockers.pop_back();
         h.Emit(3);
     },
     "a1 a2 a3 b3"},
    {"blocker made during a delivery skips the receiver in it",
     [](Harness& h) {
         h.Connect(0, [](Harness& hh, int v) {
             // The blocked flag is read when a receiver's turn comes, so b is skipped for the very
             // value that a is handling.
             if (v == 1) hh.blockers.push_back(std::make_unique<ConnectionBlocker>(hh.connections[1]));
         });
         h.Connect(1);
         h.Connect(2);
         h.Emit(1);
         h.blockers.clear();
         h.Emit(2);
     },
     "a1 c1 a2 b2 c2"},
    {"throwing receiver ends the emission and drops the queued values",
     [](Harness& h) {
         h.Connect(0, Harness::EmitOn(1, 2));
         h.Connect(1, [](Harness&, int v) {
             // c never gets 1, and the 2 that a queued is dropped. The 3 then reaches all three
             // receivers, which shows that the signal no longer counts itself as emitting.
             if (v == 1) throw std::runtime_error("threw");
         });
         h.Connect(2);
         h.Emit(1);
         h.Emit(3);
     },
     "a1 b1 threw a3 b3 c3"},
    {"disconnecting twice or after the signal is gone does nothing",
     [](Harness& h) {
         h.Connect(0);
         h.Connect(1);
         h.connections[0].Disconnect();
         h.connections[0].Disconnect();
         h.Emit(1);
         h.signal.reset();
         h.connections[1].Disconnect();
         // With the signal gone the blocker finds no entry, both when it is made and when it ends.
         ConnectionBlocker blocker(h.connections[1]);
         h.NoteWhetherListed(1);
     },
     "b1 gone"},
};

TEST(Signal, DeliversInOrderWhateverReceiversDo) {
    for (const auto& c : kSignalCases) {
        SCOPED_TRACE(c.name);
        // A new harness for each row keeps the log and connections of one scenario out of the
        // next.
        Harness h;
        c.scenario(h);
        EXPECT_EQ(h.log, c.expected);
    }
}

TEST(Signal, EmptyCallableThrowsFromEveryEmission) {
    Signal<int> signal;
    Receiver receiver;
    std::vector<int> seen;
    signal.Connect(receiver, boost::function<void(int)>());
    EXPECT_THROW(signal.Emit(1), boost::bad_function_call);
    Receiver other;
    signal.Connect(other, [&seen](int v) { seen.push_back(v); });
    // Throws only if the first failure ended the emission properly; otherwise the 2 would be
    // queued without a sound. The empty callable comes first in the list, so `other` is not
    // reached.
    EXPECT_THROW(signal.Emit(2), boost::bad_function_call);
    EXPECT_TRUE(seen.empty());
}

TEST(Signal, QueuesCopiesOfReferencedValues) {
    // The queued argument is a temporary that is gone before it is delivered.
    Signal<const std::string&> signal;
    Receiver receiver;
    std::vector<std::string> seen;
    signal.Connect(receiver, [&](const std::string& text) {
        seen.push_back(text);
        // The nested Emit returns at once and its temporary dies. At 40 characters the text does
        // not fit the small-string buffers of the common libraries, so a kept reference would
        // point to freed memory.
        if (text == "first") signal.Emit(std::string(40, 'x'));
    });
    signal.Emit("first");
    EXPECT_EQ(seen, (std::vector<std::string>{"first", std::string(40, 'x')}));
}

TEST(Signal, ArgumentlessSignalQueuesEveryEmission) {
    Signal<> signal;
    Receiver receiver;
    int calls = 0;
    signal.Connect(receiver, [&] {
        if (++calls == 1) {
            signal.Emit();
            signal.Emit();
            // Still 1 because both nested emissions are only counted; they run after this call
            // returns, which makes 3 in all.
            EXPECT_EQ(calls, 1);
        }
    });
    signal.Emit();
    EXPECT_EQ(calls, 3);
}

TEST(Signal, ConnectionsOutliveTheirUsefulnessSafely) {
    Receiver receiver;
    std::vector<int> seen;
    auto signal = std::make_unique<Signal<int, int>>();
    {
        ScopedConnection scoped = signal->Connect(receiver, [&](int a, int b) { seen.push_back(a + b); });
        signal->Emit(1, 2);
        // Moving empties the weak reference in `scoped`, so only `moved` disconnects at the end of
        // the block. The sum 3 + 4 = 7 arrives, which shows that the move itself did not cut the
        // connection.
        ScopedConnection moved = std::move(scoped);
        signal->Emit(3, 4);
    }
    // Both scoped objects are gone, so 11 must not appear in `seen`.
    signal->Emit(5, 6);
    // Declared after `signal`, this would be destroyed before it; the explicit reset below
    // reverses that order.
    ScopedConnection late = signal->Connect(receiver, [&](int a, int b) { seen.push_back(a * b); });
    signal.reset();  // a scoped connection that outlives its signal ends quietly
    EXPECT_EQ(seen, (std::vector<int>{3, 7}));
}

}  // namespace
