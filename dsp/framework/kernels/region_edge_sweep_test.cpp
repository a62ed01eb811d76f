#include "dsp/framework/kernels/region_edge_sweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace DSP {
namespace {

using Intervals = std::vector<std::pair<double, double>>;

struct Probe {
    double time;
    Intervals expected;
};

struct SweepCase {
    const char* name;
    std::vector<RegionVertexList> lists;
    std::vector<Probe> probes;  // in this order, through one sweep
};

RegionData DataOf(std::vector<RegionVertexList> lists) {
    RegionData data;
    data.vertexLists = std::move(lists);
    for (std::uint32_t i = 0; i < data.vertexLists.size(); ++i)
        data.edgeLoops.push_back({i, {}});
    return data;
}

RegionVertexList Rectangle(double first, double last, double low, double high) {
    return {{first, low}, {last, low}, {last, high}, {first, high}, {first, low}};
}

TEST(RegionEdgeSweep, GivesTheIntervalsInsideTheRegion) {
    const SweepCase kCases[] = {
        {"triangle",
         {{{0, 100}, {100, 100}, {50, 1100}, {0, 100}}},
         {{-1, {}},
          {0, {{100, 100}}},  // the apex on the left: both edges start there
          {25, {{100, 600}}},
          {50, {{100, 1100}}},  // the top vertex is crossed once
          {75, {{100, 600}}},
          {100, {}},  // edges end before their right end
          {150, {}}}},
        {"triangle whose list is not closed",
         {{{0, 100}, {100, 100}, {50, 1100}}},
         {{25, {{100, 600}}}, {75, {{100, 600}}}}},
        {"a list of two vertices beside a loop",  // closed too, it crosses twice at one frequency
         {Rectangle(0, 100, 100, 200), {{0, 50}, {100, 50}}},
         {{50, {{50, 50}, {100, 200}}}}},
        {"vertical edges",
         {{{10, 200}, {10, 800}, {110, 600}, {110, 400}, {10, 200}}},
         {{10, {{200, 800}}},
          {60, {{300, 700}}},
          // The right edge runs downwards: its right end sorts before its left end and must not leave it
          // active with an unpaired crossing.
          {110, {}},
          {200, {}}}},
        {"two loops overlapping in time",
         {Rectangle(0, 100, 100, 200), Rectangle(50, 150, 1000, 2000)},
         {{25, {{100, 200}}}, {75, {{100, 200}, {1000, 2000}}}, {125, {{1000, 2000}}}}},
        {"loop with a hole",
         {Rectangle(0, 100, 0, 1000), Rectangle(20, 80, 400, 600)},
         {{10, {{0, 1000}}}, {50, {{0, 400}, {600, 1000}}}, {90, {{0, 1000}}}}},
        {"times going back start over",
         {Rectangle(0, 100, 100, 200), Rectangle(50, 150, 1000, 2000)},
         {{125, {{1000, 2000}}}, {25, {{100, 200}}}, {75, {{100, 200}, {1000, 2000}}}}},
        {"NaN vertices leave their edges out",
         {{{0, 100}, {100, 100}, {100, 200}, {0, 200}, {0, 100}}, {{0, 0}, {std::nan(""), 50}}},
         {{50, {{100, 200}}}}},
    };
    for (const SweepCase& c : kCases) {
        SCOPED_TRACE(c.name);
        RegionEdgeSweep sweep(DataOf(c.lists));
        for (const Probe& probe : c.probes) {
            SCOPED_TRACE(probe.time);
            Intervals found;
            for (const FrequencyInterval& interval : sweep.IntervalsAt(probe.time))
                found.emplace_back(interval.low, interval.high);
            EXPECT_EQ(found, probe.expected);
        }
    }
}

}  // namespace
}  // namespace DSP
