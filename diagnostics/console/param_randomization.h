#pragma once

// The parameter visitor of the console's parameter tests: for each parameter of the selected storage it
// writes one tab-separated row describing it, draws exactly one value from the shared seeded source,
// optionally writes the drawn value or the default, reads the value back and counts how it compares. Every
// visited parameter takes one draw in a fixed order, so the same seed, filter and nondefault option draw the
// same values again. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>

#include "dsp/framework/elements/element.h"
#include "platform/sigkit/random.h"
#include "vnbase/util/string.h"

namespace ConsoleCommand {

struct ParamTestOptions {
    bool nondefault = false;  ///< a drawn value must differ from the default
    bool set = false;         ///< write a value into each visited parameter
    bool skipSession = false; ///< skip parameters saved with the instance state
    bool skipConfig = false;  ///< skip parameters kept in the registry
    bool scramble = false;    ///< write the drawn value; otherwise the default
};

struct ParamTestCounts {
    uint32_t visited = 0;
    uint32_t singleValued = 0;  ///< minimum >= maximum
    uint32_t equalDefault = 0;
    uint32_t equalDrawn = 0;
};

/// The random source shared by the runner and every visitor of one repetition, so the sequence runs on
/// across elements. Virtual so that a test can feed chosen values.
class RandGeneratorDelegate {
public:
    /// Without a seed there is no generator: every value is 0 and the seed reads 0.
    explicit RandGeneratorDelegate(std::optional<uint32_t> seed);
    virtual ~RandGeneratorDelegate() = default;
    /// Uniform from 0 (included) to 1.
    [[nodiscard]] virtual float GetRandomValue();
    [[nodiscard]] virtual uint32_t GetSeed() const;

private:
    std::optional<SigKit::UniformRandom> generator;
};

/// What the visitor writes through: owned by the runner.
struct ParamTestResults {
    String table;
    String firstDefaultMismatch;
    String firstSeedMismatch;
    ParamTestCounts counts;
};

class ParamRandomizationVisitor final : public DSP::Element::ParamVisitor {
public:
    ParamRandomizationVisitor(std::shared_ptr<RandGeneratorDelegate> random, ParamTestResults& results,
                              const String& elementName, const ParamTestOptions& options)
        : random(std::move(random)), results(results), elementName(elementName), options(options) {}

    void VisitFloatParam(const String& name, DSP::ElementParam<float>& param) override;
    void VisitBoolParam(const String& name, DSP::ElementParam<bool>& param) override;
    void VisitEnumParam(const String& name, DSP::ElementParamEnum& param) override;

private:
    template <class T>
    void Visit(const String& name, DSP::ElementParam<T>& param);

    std::shared_ptr<RandGeneratorDelegate> random;
    ParamTestResults& results;
    String elementName;
    const ParamTestOptions& options;
};

}  // namespace ConsoleCommand
