// Designs the granular synthesizers' shared resampler banks with the engine's own design code and writes
// their laid-out taps as a C++ source that defines DSP::Detail::BuiltInResamplerBanks. Run by the build.
// Values are written as hexadecimal floats, which read back bit for bit.
// Usage: resampler_bank_maker OUTPUT.cpp

#include <cstdio>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "dsp/engines/pitch/granular_synth.h"
#include "dsp/engines/pitch/resampler.h"
#include "dsp/engines/pitch/resampler_banks.h"

namespace {

std::string HexFloat(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%af", static_cast<double>(value));
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: resampler_bank_maker OUTPUT.cpp\n");
        return 2;
    }
    const std::string output = argv[1];
    const std::string temporary = output + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << "// Made by resampler_bank_maker when the engine was built: the shared banks' taps.\n"
            << "#include \"dsp/engines/pitch/resampler_banks.h\"\n\n"
            << "namespace DSP::Detail {\n"
            << "namespace {\n\n";
        std::vector<DSP::Resampler::DesignParameters> made;
        for (const float halfWidth : DSP::Orvane::kSharedBankHalfWidths) {
            const auto parameters =
                DSP::Resampler::ParametersFor(DSP::Orvane::kSharedBankPhases, halfWidth, 1.0f, 1.0f);
            if (!parameters) {
                std::fprintf(stderr, "resampler_bank_maker: no design for half-width %g\n", halfWidth);
                return 1;
            }
            const DSP::Resampler::Bank bank = DSP::Resampler::DesignBank(*parameters);
            const std::span<const float> taps = bank.taps;
            out << "alignas(64) constexpr float kTaps" << made.size() << "[" << taps.size() << "] = {";
            for (std::size_t i = 0; i < taps.size(); ++i)
                out << (i % 8 == 0 ? "\n    " : " ") << HexFloat(taps[i]) << ",";
            out << "\n};\n\n";
            made.push_back(*parameters);
        }
        out << "constexpr BuiltInResamplerBank kBanks[] = {\n";
        for (std::size_t i = 0; i < made.size(); ++i) {
            out << "    {" << made[i].phases << "u, " << made[i].length << "u, " << HexFloat(made[i].cutoff)
                << ", " << HexFloat(made[i].beta) << ", kTaps" << i << "},\n";
        }
        out << "};\n\n"
            << "}  // namespace\n\n"
            << "std::span<const BuiltInResamplerBank> BuiltInResamplerBanks() noexcept {\n"
            << "    return kBanks;\n"
            << "}\n\n"
            << "}  // namespace DSP::Detail\n";
        if (!out.flush()) {
            std::fprintf(stderr, "resampler_bank_maker: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    // Renamed into place, so that an interrupted build leaves no half source behind.
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::fprintf(stderr, "resampler_bank_maker: cannot rename %s to %s\n", temporary.c_str(),
                     output.c_str());
        return 1;
    }
    return 0;
}
