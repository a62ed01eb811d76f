// Records FFTW's wisdom for the kit's common orders and writes it as a C++ source that defines
// SigKit::Detail::BuiltInFftWisdom. Run by the build; the plans come from the kit's own planning (the
// same arrays, alignment and flags), searched afresh since this program links no wisdom.
// Usage: fft_wisdom_maker OUTPUT.cpp

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fftw3.h>

#include "platform/sigkit/fft.h"
#include "platform/sigkit/fft_wisdom.h"
#include "platform/sigkit/memory.h"

namespace {

struct Planned {
    SigKit::AlignedPtr<void> setupBuffer;
    SigKit::RealFftSetup* setup = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fft_wisdom_maker OUTPUT.cpp\n");
        return 2;
    }
    const std::string output = argv[1];
    std::vector<Planned> plans;
    for (std::uint32_t order = SigKit::Detail::kFirstWisdomOrder; order <= SigKit::Detail::kLastWisdomOrder;
         ++order) {
        const auto sizes = SigKit::QueryRealFftSizes(order);
        Planned planned{SigKit::AlignedPtr<void>(SigKit::Malloc(sizes->setupBytes))};
        const SigKit::AlignedPtr<void> init(SigKit::Malloc(sizes->initBytes));
        planned.setup = SigKit::InitRealFft(order, planned.setupBuffer.get(), init.get());
        if (planned.setup == nullptr) {
            std::fprintf(stderr, "fft_wisdom_maker: FFTW cannot plan order %u\n", order);
            return 1;
        }
        plans.push_back(std::move(planned));
    }
    char* wisdom = fftwf_export_wisdom_to_string();
    if (wisdom == nullptr) {
        std::fprintf(stderr, "fft_wisdom_maker: FFTW exported no wisdom\n");
        return 1;
    }
    const std::string text = wisdom;
    fftwf_free(wisdom);
    for (const Planned& planned : plans)
        SigKit::ReleaseRealFft(planned.setup);
    (void)SigKit::ReleasePlannerWhenIdle();
    if (text.find(")wisdom\"") != std::string::npos) {
        std::fprintf(stderr, "fft_wisdom_maker: the wisdom text ends the raw string that would hold it\n");
        return 1;
    }

    // Written beside and renamed, so that an interrupted build leaves no half source behind.
    const std::string temporary = output + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << "// Made by fft_wisdom_maker when the kit was built: FFTW's wisdom for orders "
            << SigKit::Detail::kFirstWisdomOrder << " to " << SigKit::Detail::kLastWisdomOrder
            << " on this machine.\n"
            << "#include \"platform/sigkit/fft_wisdom.h\"\n\n"
            << "namespace SigKit::Detail {\n\n"
            << "FftWisdom BuiltInFftWisdom() noexcept {\n"
            << "    return {R\"wisdom(" << text << ")wisdom\", " << SigKit::Detail::FftInstructionSets()
            << "u};\n"
            << "}\n\n"
            << "}  // namespace SigKit::Detail\n";
        if (!out.flush()) {
            std::fprintf(stderr, "fft_wisdom_maker: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::fprintf(stderr, "fft_wisdom_maker: cannot rename %s to %s\n", temporary.c_str(), output.c_str());
        return 1;
    }
    return 0;
}
