// Bounded fuzz test of the entry point: random opcodes, selectors and blocks against real instances, with
// the valid magic. Blocks are random bytes whose pointer fields point into other valid buffers or are null,
// so every call is one a careless wrapper could make.

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "plugin/host/entry_point.h"
#include "plugin/host/host_harness_test_support.h"
#include "plugin/host/test_plugin_test_support.h"

namespace {

TEST(EntryPointFuzz, EveryAnswerIsAListedStatus) {
    HostTest::Harness harness{&Host::PluginCoreCallback};
    std::mt19937 random(1086);
    std::uniform_int_distribution<uint32_t> opcode(2, 41);
    std::uniform_int_distribution<uint32_t> byte(0, 255);
    std::uniform_int_distribution<uint32_t> small(0, 20);

    std::vector<void*> cores;
    for (int i = 0; i < 2; ++i)
        cores.push_back(harness.Create(44100.0f, 1).core);
    // Big enough for any record list a random count may ask for is impossible; counts that fit the
    // instance's lists are what reaches the records, and a scratch of 8 host records covers them.
    std::vector<std::byte> scratch(8 * 4396 + 4096);
    std::vector<float> samples(8192 * 2);
    std::array<float*, 2> channels{samples.data(), samples.data() + 8192};
    std::array<std::byte, 136> transport{};

    alignas(8) std::array<std::byte, 4096> block{};
    for (int call = 0; call < 20000; ++call) {
        for (auto& b : block)
            b = std::byte{static_cast<unsigned char>(byte(random))};
        const uint32_t op = opcode(random);
        if (op == 7) continue;  // deletion is covered by the lifecycle tests
        // Plant plausible values at the fields the opcode reads as counts or pointers.
        Host::Store<uint32_t>(block.data(), 0, small(random));
        Host::Store<uint32_t>(block.data(), 4, small(random));
        // A pointer is null or valid: a wrapper that passes garbage addresses cannot be defended against.
        Host::Store<void*>(block.data(), 8,
                           byte(random) % 3 == 0 ? nullptr
                           : op == 23            ? static_cast<void*>(channels.data())
                                                 : scratch.data());
        Host::Store<void*>(block.data(), 16,
                           byte(random) % 2 ? static_cast<void*>(transport.data()) : scratch.data());
        Host::Store<void*>(block.data(), 24, byte(random) % 2 ? nullptr : scratch.data());
        Host::Store<void*>(block.data(), 32, byte(random) % 2 ? nullptr : scratch.data());
        Host::Store<void*>(block.data(), 40, scratch.data());
        if (op == 23) Host::Store<uint32_t>(block.data(), 0, byte(random) * 32);
        if (op == 38) Host::Store<void*>(block.data(), 312, nullptr);
        if (op == 32) {  // a state size the chunk buffer really has
            Host::Store<uint32_t>(block.data(), 8, small(random) * 4);
            Host::Store<void*>(block.data(), 16, byte(random) % 4 ? scratch.data() : nullptr);
        }
        if (op == 2) {  // the allocation log's answer pointers
            for (std::size_t offset : {0u, 8u, 16u})
                Host::Store<void*>(block.data(), offset,
                                   byte(random) % 4 ? scratch.data() + offset : nullptr);
            Host::Store<void*>(block.data(), 24, nullptr);
        }
        const uint64_t selector = byte(random) % 4;
        void* core = cores[call % 2];
        const int32_t status =
            harness.Call(op, selector, core, byte(random) % 8 == 0 ? nullptr : block.data());
        ASSERT_TRUE((status >= 0 && status <= 7)) << "opcode " << op << " answered " << status;
    }
    for (void* core : cores)
        EXPECT_EQ(harness.Delete(core), 0);
}

}  // namespace
