/*
 * Shows that the allocation counter sees the heap paths listed here and that its failure switch
 * reaches operator new. Two tables of captureless lambdas drive the main tests: one entry
 * allocates and releases a block while counting is on, the other reports whether an allocation
 * failed. Two further tests pin the zero cases. Counting and failing are switched on only around
 * the code under test, so that the test framework's own heap use stays out of the result.
 */
#include "dsp/framework/test_support/allocation_counter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/sigkit/memory.h"
#include "vnbase/util/allocator.h"

namespace {

// A heap block stored here cannot be optimised away together with its release.
void* volatile sink = nullptr;

// Returns the value read back from the volatile, so the compiler cannot tell that the block
// released is the one just allocated and has to keep both calls.
void* Keep(void* block) {
    sink = block;
    return sink;
}

// An alignment of 128 is above what plain operator new guarantees, so make_unique goes through the
// aligned form.
struct alignas(128) OverAligned {
    float values[32];
};

// Each function has to release what it allocates before it returns, since the test expects at
// least two heap calls from it.
struct HeapPathCase {
    const char* name;
    void (*makeAndRelease)();
};

// Every way the project's code reaches the heap: the C functions, every form of operator new, the kit's
// aligned memory, the containers over it and the base library's allocator.
const HeapPathCase kHeapPaths[] = {
    {"malloc and free", [] { std::free(Keep(std::malloc(24))); }},
    {"calloc", [] { std::free(Keep(std::calloc(3, 8))); }},
    {"realloc", [] { std::free(Keep(std::realloc(Keep(std::malloc(8)), 4096))); }},
    {"aligned_alloc", [] { std::free(Keep(std::aligned_alloc(64, 256))); }},
    {"posix_memalign",
     [] {
         void* block = nullptr;
         // On failure there is no block to release, and the missing release shows up as too low a
         // count.
         if (posix_memalign(&block, 64, 256) == 0) std::free(Keep(block));
     }},
    {"operator new", [] { ::operator delete(Keep(::operator new(24))); }},
    {"operator new[]", [] { ::operator delete[](Keep(::operator new[](24))); }},
    {"aligned operator new",
     [] { ::operator delete (Keep(::operator new (256, std::align_val_t{128})), std::align_val_t{128}); }},
    {"aligned operator new[]",
     [] { ::operator delete[](Keep(::operator new[](256, std::align_val_t{128})), std::align_val_t{128}); }},
    {"nothrow operator new", [] { ::operator delete(Keep(::operator new(24, std::nothrow))); }},
    {"nothrow aligned operator new",
     [] {
         ::operator delete (Keep(::operator new (256, std::align_val_t{128}, std::nothrow)),
                            std::align_val_t{128});
     }},
    {"new-expression of an over-aligned type", [] { Keep(std::make_unique<OverAligned>().get()); }},
    {"SigKit::Malloc", [] { SigKit::Free(Keep(SigKit::Malloc(100))); }},
    {"SigKit::MallocFloat", [] { SigKit::Free(Keep(SigKit::MallocFloat(100))); }},
    {"aligned sample vector",
     [] {
         // The vector is destroyed when the lambda returns, so its release still falls inside the
         // count.
         std::vector<float, SigKit::AlignedAllocator<float>> samples;
         samples.reserve(512);
         Keep(samples.data());
     }},
    {"std::vector", [] { Keep(std::vector<int>(100).data()); }},
    {"std::string", [] { Keep(std::string(100, 'x').data()); }},
    {"Util::DefaultAllocator",
     [] {
         Util::DefaultAllocator allocator;
         allocator.Free(Keep(allocator.Allocate(64, 0)));
     }},
};

TEST(AllocationCounter, CountsEveryHeapPath) {
    for (const auto& path : kHeapPaths) {
        SCOPED_TRACE(path.name);
        // Started after the trace is set up, so that whatever the trace allocates is not counted.
        DSP::Testing::StartCountingAllocations();
        path.makeAndRelease();
        // At least the allocation and its release; a sanitizer's realloc may count more.
        EXPECT_GE(DSP::Testing::StopCountingAllocations(), 2u);
    }
}

TEST(AllocationCounter, CountsNothingWithoutHeapCalls) {
    float stack[64] = {};
    DSP::Testing::StartCountingAllocations();
    for (float& value : stack)
        value += 1.0f;
    std::free(nullptr);  // releasing nothing is no heap call
    EXPECT_EQ(DSP::Testing::StopCountingAllocations(), 0u);
    EXPECT_EQ(stack[63], 1.0f);
}

// The malloc and free between the two counts appear in neither: the first has already been read,
// and the second start sets the count back to zero.
TEST(AllocationCounter, CountsOnlyWhileOn) {
    DSP::Testing::StartCountingAllocations();
    EXPECT_EQ(DSP::Testing::StopCountingAllocations(), 0u);
    std::free(Keep(std::malloc(16)));  // after the stop
    DSP::Testing::StartCountingAllocations();
    EXPECT_EQ(DSP::Testing::StopCountingAllocations(), 0u);
}

struct FailCase {
    const char* name;
    bool (*fails)();
};

// Answers true only for std::bad_alloc; another exception passes through and fails the test, and a
// successful allocation answers false.
template <class F>
bool Throws(F allocate) {
    try {
        allocate();
    } catch (const std::bad_alloc&) {
        return true;
    }
    return false;
}

const FailCase kFailCases[] = {
    {"operator new", [] { return Throws([] { Keep(::operator new(8)); }); }},
    {"operator new[]", [] { return Throws([] { Keep(::operator new[](8)); }); }},
    {"aligned operator new", [] { return Throws([] { Keep(::operator new (8, std::align_val_t{64})); }); }},
    {"aligned operator new[]",
     [] { return Throws([] { Keep(::operator new[](8, std::align_val_t{64})); }); }},
    {"nothrow operator new", [] { return ::operator new(8, std::nothrow) == nullptr; }},
    {"nothrow operator new[]", [] { return ::operator new[](8, std::nothrow) == nullptr; }},
    {"nothrow aligned operator new",
     [] { return ::operator new (8, std::align_val_t{64}, std::nothrow) == nullptr; }},
    {"std::vector",
     [] {
         // The constructor allocates room for four ints and throws there, so Keep is not reached.
         return Throws([] {
             std::vector<int> values(4);
             Keep(values.data());
         });
     }},
};

TEST(AllocationCounter, FailsEveryFormOfOperatorNew) {
    for (const auto& c : kFailCases) {
        SCOPED_TRACE(c.name);
        DSP::Testing::FailAllocations(true);
        const bool failed = c.fails();
        // Switched off before the expectation, because a failing expectation builds its message
        // with operator new on this same thread.
        DSP::Testing::FailAllocations(false);
        EXPECT_TRUE(failed);
    }
}

}  // namespace
