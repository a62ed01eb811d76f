/*
 * Runs feature calculators in dependency order and joins the results of the requested ones in one
 * output. AddFeature enters a calculator and the dependencies it lacks into nodeMap, keyed by
 * class; OrderNodes copies these nodes into a sorted list, and AllocateBuffers gives the copies
 * their result buffers and input views. Process just walks that list. SetFormat prepares nothing,
 * so Configure has to follow it for calculators already added.
 */
#include "dsp/engines/features/feature_processor.h"

#include <algorithm>
#include <iterator>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/topological_sort.hpp>

#include "platform/sigkit/vector.h"

namespace DSP::FeatureExtraction {

void FeatureProcessor::SetFormat(const FeatureFormat& newFormat) {
    format = newFormat;
    monoBuffer.assign(format.frameSize, 0.0f);
}

bool FeatureProcessor::IsFormatComplete() const noexcept {
    // While one of these is zero, AddFeature only records and orders nodes; preparing and
    // allocating is left to Configure.
    return format.inputChannels != 0 && format.sampleRate != 0.0f && format.frameSize != 0 &&
           format.hopSize != 0;
}

void FeatureProcessor::Configure() {
    for (auto& [type, node] : nodeMap)
        node.calculator->Prepare(format.calculatorChannels, format.sampleRate, format.frameSize,
                                 format.hopSize);
    // Comes after the Prepare calls because GetResultSize is valid only then.
    AllocateBuffers();
}

FeatureNode FeatureProcessor::AddNode(FeatureCalculator& calculator, bool output,
                                      std::vector<std::type_index>& pending) {
    // A class that reaches itself through its dependencies would recurse without end.
    const std::type_index type = typeid(calculator);
    // The pending list is the path from the added feature down to this calculator. If A reads B
    // and B reads A, the path is A, B when A turns up again, and this throws.
    if (std::find(pending.begin(), pending.end(), type) != pending.end()) throw boost::not_a_dag();
    pending.push_back(type);

    std::vector<FeatureCalculator*> inputs;
    for (const FeatureCalculator::Dependency& dependency : calculator.GetDependencies()) {
        auto found = nodeMap.find(dependency.type);
        if (found == nodeMap.end()) {
            std::shared_ptr<FeatureCalculator> created = dependency.create();
            // Nodes hold plain pointers, so created calculators are kept alive here. One passed to
            // AddFeature is not, and has to outlive its use by the processor.
            ownedCalculators.push_back(created);
            FeatureNode node = AddNode(*created, false, pending);
            found = nodeMap.insert_or_assign(dependency.type, std::move(node)).first;
        }
        inputs.push_back(found->second.calculator);
    }
    if (IsFormatComplete())
        calculator.Prepare(format.calculatorChannels, format.sampleRate, format.frameSize, format.hopSize);

    FeatureNode& node = nodeMap[type];
    node = FeatureNode{&calculator, std::move(inputs), {}, {}, output};
    pending.pop_back();
    return node;
}

void FeatureProcessor::AddFeature(FeatureCalculator& calculator) {
    std::vector<std::type_index> pending;
    (void)AddNode(calculator, true, pending);
    OrderNodes();
    // Needed after each reordering, since the rebuilt list starts with empty results and views.
    if (IsFormatComplete()) AllocateBuffers();
}

void FeatureProcessor::OrderNodes() {
    // Vertices in map order; an edge from each calculator to each calculator it reads. The sort emits a
    // vertex when its depth-first search finishes, so every calculator follows those it reads.
    using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS>;
    std::vector<const FeatureNode*> byVertex;
    for (const auto& [type, node] : nodeMap)
        byVertex.push_back(&node);
    Graph graph(byVertex.size());
    for (std::size_t u = 0; u < byVertex.size(); ++u) {
        for (const FeatureCalculator* input : byVertex[u]->inputCalculators) {
            const auto v = std::find_if(byVertex.begin(), byVertex.end(),
                                        [&](const FeatureNode* node) { return node->calculator == input; });
            boost::add_edge(u, static_cast<std::size_t>(v - byVertex.begin()), graph);
        }
    }
    std::vector<std::size_t> order;
    boost::topological_sort(graph, std::back_inserter(order));
    // The list holds copies, and only these receive buffers; clearing it drops the earlier ones
    // along with the views into them.
    nodes.clear();
    for (const std::size_t vertex : order)
        nodes.push_back(*byVertex[vertex]);
}

void FeatureProcessor::AllocateBuffers() {
    for (FeatureNode& node : nodes) {
        // This may move the buffer, so views taken earlier cannot be kept and are rebuilt below.
        node.result.assign(node.calculator->GetResultSize(), 0.0f);
        // Dependencies come first, so their buffers are final when their views are taken.
        node.inputViews.clear();
        for (const FeatureCalculator* input : node.inputCalculators) {
            const auto source = std::find_if(nodes.begin(), nodes.end(), [&](const FeatureNode& other) {
                return other.calculator == input;
            });
            FeatureView view;
            if (source != nodes.end() && !source->result.empty())
                view = {source->result.data(), source->result.size()};
            // An empty result still gets its entry, null with count 0, so that view i stays
            // matched to dependency i.
            node.inputViews.push_back(view);
        }
    }
}

// The output passed to Process must have room for this many floats. The results lie there in
// sorted order, which need not be the order of the AddFeature calls.
uint64_t FeatureProcessor::GetResultSize() const noexcept {
    uint64_t size = 0;
    for (const FeatureNode& node : nodes) {
        if (node.output) size += node.calculator->GetResultSize();
    }
    return size;
}

void FeatureProcessor::Process(const float* const* channels, FeatureView output) noexcept {
    const float* const* calculatorChannels = channels;
    const float* mono[1] = {monoBuffer.data()};
    if (format.mixToMono && format.inputChannels >= 2) {
        const std::size_t frames = monoBuffer.size();
        // The caller may have put the first channel straight into the mono buffer, in which case
        // there is nothing to copy.
        if (channels[0] != monoBuffer.data()) SigKit::Copy(channels[0], monoBuffer.data(), frames);
        for (uint32_t c = 1; c < format.inputChannels; ++c)
            SigKit::AddInPlace(channels[c], monoBuffer.data(), frames);
        // Averages rather than sums: 0.5 and 0.25 in two channels give 0.375.
        SigKit::MulCInPlace(1.0f / static_cast<float>(format.inputChannels), monoBuffer.data(), frames);
        // Only one channel pointer is handed on from here, so the calculators must have been
        // prepared for a single channel when mixing.
        calculatorChannels = mono;
    }
    uint64_t written = 0;
    for (FeatureNode& node : nodes) {
        const FeatureView result{node.result.data(), node.result.size()};
        node.calculator->Calculate(calculatorChannels, {node.inputViews.data(), node.inputViews.size()},
                                   result);
        // Nodes that merely feed others are computed but take no room in the output.
        if (!node.output) continue;
        std::copy(node.result.begin(), node.result.end(), output.data + written);
        written += node.result.size();
    }
}

}  // namespace DSP::FeatureExtraction
