// Plays the host against the built module: loads it with dlopen, resolves only PluginCoreCallback, and reads
// the module's dynamic symbol table from the file.

#include <dlfcn.h>
#include <elf.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dsp/engines/pitch/pitch_test_signals_test_support.h"
#include "plugin/host/host_harness_test_support.h"

namespace {

using HostTest::Harness;

// Opens the module for each test and closes it afterwards. Function pointers and instances
// obtained from it must not be used after TearDown, because their code may be unmapped by then.
class Module : public ::testing::Test {
protected:
    void SetUp() override {
        // RTLD_NOW resolves the undefined functions at load, so a missing one fails here with a
        // message instead of at its first call. RTLD_LOCAL keeps the module's symbols out of the
        // global scope, which leaves dlsym on this handle as the way to reach them.
        handle = dlopen(VN_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        entry = reinterpret_cast<HostTest::Entry>(dlsym(handle, "PluginCoreCallback"));
        ASSERT_NE(entry, nullptr);
    }
    void TearDown() override {
        // TearDown also runs after a failed SetUp, when the handle may be null.
        if (handle != nullptr) dlclose(handle);
    }
    void* handle = nullptr;
    HostTest::Entry entry = nullptr;
};

/// The names of the symbols the file defines and exports (global or weak, not undefined).
std::vector<std::string> ExportedSymbols(const char* path) {
    // In one read: the sanitized module is large, and a character at a time takes half a minute.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    // The file was opened at its end, so the read position is its size. A file that did not open
    // gives an empty buffer, and in the end an empty list.
    std::vector<char> bytes(file ? static_cast<std::size_t>(file.tellg()) : 0);
    file.seekg(0);
    // A short read drops the bytes, so a partly filled buffer is not parsed.
    if (!file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) bytes.clear();
    std::vector<std::string> names;
    if (bytes.size() < sizeof(Elf64_Ehdr)) return names;
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
    // The offsets are followed as the file states them: the path must name a complete 64-bit ELF
    // file in this machine's byte order that still has its section headers.
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(bytes.data() + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
        // The dynamic table is what the loader searches. The static table, where present, also
        // names hidden functions and would make the list too long.
        if (sections[i].sh_type != SHT_DYNSYM) continue;
        // For a symbol table, sh_link is the section index of the string table that holds its
        // names.
        const Elf64_Shdr& strings = sections[sections[i].sh_link];
        const auto* symbols = reinterpret_cast<const Elf64_Sym*>(bytes.data() + sections[i].sh_offset);
        const std::size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
        for (std::size_t s = 0; s < count; ++s) {
            const unsigned binding = ELF64_ST_BIND(symbols[s].st_info);
            // Undefined entries are imports, and local ones cannot be linked against. The reserved
            // entry 0 is undefined too and drops out here.
            if (symbols[s].st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
            // st_name is an offset into the string table, and the name there ends at its zero
            // byte.
            names.emplace_back(bytes.data() + strings.sh_offset + symbols[s].st_name);
        }
    }
    return names;
}

// The complete list of what the module may export. A function added to or removed from the exports
// needs the same change here, or the comparison fails.
const char* const kExports[] = {
    "PluginCoreCallback",
    "RWDEFGetDeviceNameAndVersion",
    "RWDEFGetDeviceInfo",
    "RWDEFGetDeviceSignature",
    "RWDEFOpenDevice",
    "RWDEFIsCloseOK",
    "RWDEFCloseDevice",
    "RWDEFDriveAudio",
    "RWDEFIdle",
    "RWDEFSetAudioInfo",
    "RWDEFLaunchPanelApp",
    "RWDEFIsPanelAppLaunched",
    "RWDEFQuitPanelApp",
    "RWDEFGetEventInfo",
    "RWDEFGetEventBusInfo",
    "RWDEFGetEventChannelInfo",
    "RWDEFGetEventControllerInfo",
    "RWDEFGetEventNoteInfo",
};

TEST(ModuleExports, ExactlyTheEntryPointAndTheReWireFunctions) {
    auto names = ExportedSymbols(VN_MODULE_PATH);
    // Stops here when nothing could be read, which would otherwise look like a module that exports
    // nothing.
    ASSERT_FALSE(names.empty()) << "no dynamic symbol table read";
    // Both lists are sorted before the comparison, so the order in the symbol table does not
    // matter, while a missing, extra or repeated name does.
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected(std::begin(kExports), std::end(kExports));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

TEST_F(Module, ReWireExportsWithoutAnEngineAnswerNotAvailable) {
    ::unsetenv("VN_REWIRE_ENGINE_FOLDER");  // nothing configured: no engine
    using OpenFn = int32_t (*)(const void*);
    using AnswerFn = int32_t (*)();
    // The fixture has already loaded the module, so the variable is cleared after loading but
    // before the first ReWire call of this test.
    alignas(8) std::array<std::byte, 16> info{};
    // dlsym gives an untyped address, so the signatures are spelled out here by hand and must
    // follow the module's own; the compiler cannot notice a difference.
    EXPECT_EQ(reinterpret_cast<OpenFn>(dlsym(handle, "RWDEFOpenDevice"))(info.data()), 100);
    EXPECT_EQ(reinterpret_cast<AnswerFn>(dlsym(handle, "RWDEFIsCloseOK"))(), 1);
    EXPECT_EQ(reinterpret_cast<AnswerFn>(dlsym(handle, "RWDEFLaunchPanelApp"))(), 202);
    EXPECT_EQ(reinterpret_cast<AnswerFn>(dlsym(handle, "RWDEFIsPanelAppLaunched"))(), 0);
    EXPECT_EQ(reinterpret_cast<AnswerFn>(dlsym(handle, "RWDEFQuitPanelApp"))(), 1);
    // These three return nothing to compare. The test asks that they come back without an engine,
    // DriveAudio even with null for both arguments.
    reinterpret_cast<void (*)()>(dlsym(handle, "RWDEFIdle"))();
    reinterpret_cast<void (*)(const void*, void*)>(dlsym(handle, "RWDEFDriveAudio"))(nullptr, nullptr);
    reinterpret_cast<void (*)()>(dlsym(handle, "RWDEFCloseDevice"))();
    // The last field checked starts at 8284 and takes 4 bytes, which ends exactly at 8288.
    std::vector<std::byte> deviceInfo(8288);
    reinterpret_cast<void (*)(void*)>(dlsym(handle, "RWDEFGetDeviceInfo"))(deviceInfo.data());
    EXPECT_EQ(HostTest::Read<int32_t>(deviceInfo, 8280), 2);
    EXPECT_EQ(HostTest::Read<int32_t>(deviceInfo, 8284), 1000000);
}

TEST_F(Module, AnswersTheGuards) {
    alignas(8) std::array<std::byte, 64> block{};
    // Each call is wrong in one chosen way, so its status tells which guard answered: a magic
    // other than 1086 gives 1, although the opcode and the block would do.
    EXPECT_EQ(entry(1085, 0, 0, nullptr, block.data()), 1);
    // The block is null here as well, yet the answer is 3 and not 5: an unknown opcode is refused
    // before its arguments are looked at.
    EXPECT_EQ(entry(1086, 42, 0, nullptr, nullptr), 3);
    // A block is given and the instance is null, so 4 stands for the missing instance.
    EXPECT_EQ(entry(1086, 8, 1, nullptr, block.data()), 4);
    EXPECT_EQ(entry(1086, 0, 0, nullptr, nullptr), 5);
    // Starts at a value that is not a status, so the 0 expected below must have been written by
    // the call.
    int32_t status = -1;
    HostTest::DescribeBlock describe{};
    EXPECT_EQ(entry(1086, 0, 0, nullptr, &describe), 5) << "null record pointer";
    (void)Harness(entry).Describe(0, std::byte{0}, &status);
    EXPECT_EQ(status, 0);
}

// ---- the product's instance through the module ---------------------------------------------------------

struct RateCase {
    float rate;
    uint32_t latency;  // computed in single precision
};

// The latency is not proportional to the rate: 96000 Hz has twice the 2480 of 48000 Hz, but 22050
// Hz has 1024 and not half of 2444. The values are therefore listed and not computed in the test.
constexpr RateCase kRates[] = {{44100.0f, 2444}, {48000.0f, 2480}, {96000.0f, 4960}, {22050.0f, 1024}};

TEST_F(Module, CreatesAtEachRateWithItsLatency) {
    const Harness harness(entry);
    for (const auto& c : kRates)
        for (const int32_t layout : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.rate << " Hz, layout " << layout);
            const auto created = harness.Create(c.rate, layout);
            ASSERT_EQ(created.status, 0);
            ASSERT_NE(created.core, nullptr);
            // Asked with 1 and with 0, the instance must report the same latency.
            EXPECT_EQ(harness.Latency(created.core, 1), c.latency);
            EXPECT_EQ(harness.Latency(created.core, 0), c.latency);
            // Deleted within the loop, so that no instance is left when the fixture closes the
            // module.
            EXPECT_EQ(harness.Delete(created.core), 0);
        }
}

struct RefusedCase {
    const char* name;
    float rate;
    int32_t layout;
};

// NaN has a case of its own because each ordered comparison with it is false: a check such as rate
// <= 0 refuses 0 and -44100 but lets NaN pass. The layouts lie beyond both ends of the table.
const RefusedCase kRefused[] = {
    {"rate 0", 0.0f, 1},
    {"NaN rate", std::numeric_limits<float>::quiet_NaN(), 1},
    {"negative rate", -44100.0f, 1},
    {"layout beyond the table", 44100.0f, 99},
    {"negative layout", 44100.0f, -1},
};

TEST_F(Module, RefusesRatesAndLayoutsTheInstanceCannotTake) {
    const Harness harness(entry);
    for (const auto& c : kRefused) {
        SCOPED_TRACE(c.name);
        const auto created = harness.Create(c.rate, c.layout);
        EXPECT_EQ(created.status, 6);
        // A refused creation must leave no instance behind, since the host would have nothing to
        // delete.
        EXPECT_EQ(created.core, nullptr);
    }
}

/// One instance of the product made through the module, deleted with the fixture.
class ModuleInstance : public Module {
protected:
    void SetUp() override {
        Module::SetUp();
        // A fatal assertion returns only from the function it stands in, here the base SetUp.
        // Without this check the next line would call through a null entry.
        if (HasFatalFailure()) return;
        // Tests of this fixture rely on this format: two channels, and a latency of 2444 samples
        // at 44100 Hz.
        core = Harness(entry).Create(44100.0f, 1).core;
        ASSERT_NE(core, nullptr);
    }
    void TearDown() override {
        // The instance goes first and the module second: the code that deletes it lives in the
        // module.
        if (core != nullptr) {
            EXPECT_EQ(Harness(entry).Delete(core), 0);
        }
        Module::TearDown();
    }
    /// The host index of a parameter by its host name; fails the test when there is none.
    uint32_t HostIndex(void* instance, const std::string& name) const {
        const Harness harness(entry);
        const uint32_t count = harness.Count(instance, 8);
        const auto records = harness.DescribeParams(instance, true, count);
        // The names lie in one block, kHostSize bytes apart, so record i has its name at i *
        // kHostSize + kName. The first exact match wins.
        for (uint32_t i = 0; i < count; ++i)
            if (HostTest::ReadText(records, i * HostTest::Record::kHostSize + HostTest::Record::kName) ==
                name)
                return i;
        // This failure is not fatal, so the caller carries on with parameter 0; the test has
        // already failed by then.
        ADD_FAILURE() << "no host parameter " << name;
        return 0;
    }
    /// Both sides set, the host's reset, then the signal in seeded random block sizes.
    std::vector<std::vector<float>> Run(void* instance, std::vector<std::vector<float>> audio,
                                        unsigned seed) const {
        // The audio is taken by value and processed in place: the copy returned is the output, and
        // the caller keeps the input for comparison. The channels must be equally long, since the
        // frame count comes from the first.
        const Harness harness(entry);
        EXPECT_EQ(harness.Call(22, 0, instance, nullptr), 0);
        std::mt19937 random(seed);
        // Blocks of 1 to 3000 frames fall on both sides of the 2444 samples of latency at 44100
        // Hz.
        std::uniform_int_distribution<uint32_t> size(1, 3000);
        const auto frames = static_cast<uint32_t>(audio[0].size());
        for (uint32_t done = 0; done < frames;) {
            // The last block is cut to what is left: with 100 frames to go and 700 drawn, 100 are
            // processed, and the loop ends exactly at the end of the signal.
            const uint32_t count = std::min(size(random), frames - done);
            EXPECT_EQ(harness.Process(instance, audio, done, count), 0);
            done += count;
        }
        return audio;
    }
    void Set(void* instance, const std::string& name, float value) const {
        const uint32_t index = HostIndex(instance, name);
        // The same value goes to side 1 and then to side 0, so neither is left at its former value
        // when a run begins.
        for (const uint64_t side : {1u, 0u})
            EXPECT_EQ(Harness(entry).SetValue(instance, true, side, index, value), 0) << name;
    }
    void* core = nullptr;
};

// The two channels glide from different pitches, 196 to 254.8 Hz and 203 to 263.9 Hz, so swapped
// or merged channels would show in a comparison.
std::vector<std::vector<float>> StereoVoice(double seconds) {
    std::vector<std::vector<float>> channels;
    for (const double startHz : {196.0, 203.0}) {
        DSP::Testing::VoiceSpec spec;
        spec.seconds = seconds;
        spec.startHz = startHz;
        spec.endHz = startHz * 1.3;
        spec.vibratoHz = 5.0;
        spec.vibratoCents = 30.0;
        spec.snrDb = 50.0;
        channels.push_back(DSP::Testing::MakeVoice(spec).samples);
    }
    return channels;
}

TEST_F(ModuleInstance, NamesItsFiveHostParametersByTheMap) {
    const Harness harness(entry);
    // Fatal, because the loop below reads five records.
    ASSERT_EQ(harness.Count(core, 8), 5u);
    const auto records = harness.DescribeParams(core, true, 5);
    // The order counts as well as the names: the position here is the index the host uses for the
    // parameter.
    const char* const names[] = {"Amount", "Separation", "Variation", "Bypass", "Effect-Only"};
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(HostTest::ReadText(records, i * HostTest::Record::kHostSize + HostTest::Record::kName),
                  names[i]);
}

// A render opens no window and draws no text or picture, so the window system's, the fonts' and the
// pictures' libraries are not even loaded: they are opened on the first call of one of their functions.
// Nothing in this program opens an editor.
TEST_F(ModuleInstance, ARenderLoadsNoWindowSystemFontOrPictureLibrary) {
    (void)Run(core, StereoVoice(0.2), 3);
    for (const char* soname :
         {"libX11.so.6", "libXext.so.6", "libXrandr.so.2", "libGLX.so.0", "libEGL.so.1", "libGLU.so.1",
          "libfontconfig.so.1", "libfreetype.so.6", "libgif.so.7", "libpng16.so.16"}) {
        // RTLD_NOLOAD loads nothing: it gives a handle only when the library is already in the
        // process. The question covers the whole process, so this test program must not link or
        // load one of these libraries either.
        void* loaded = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
        EXPECT_EQ(loaded, nullptr) << soname << " is loaded";
        // A handle found this way still counts as a reference and has to be given back.
        if (loaded != nullptr) dlclose(loaded);
    }
}

// The dry path runs through delay lines set to the reported latency: bypassed, the module is a delay.
TEST_F(ModuleInstance, BypassIsTheInputDelayedByTheReportedLatency) {
    Set(core, "Bypass", 1.0f);
    const uint32_t latency = Harness(entry).Latency(core);
    // Checked first, so a changed latency is reported as such and not as a mismatch of the samples
    // below.
    ASSERT_EQ(latency, 2444u);
    const auto input = StereoVoice(1.0);
    const auto output = Run(core, input, 11);
    float worst = 0.0f;
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < input[c].size(); ++i) {
            // Output sample 2444 is input sample 0; the 2444 samples before it must be silent.
            const float expected = i < latency ? 0.0f : input[c][i - latency];
            // Keeps the largest deviation over both channels, so a wrong delay gives one failure
            // and not one for each sample.
            worst = std::max(worst, std::fabs(output[c][i] - expected));
        }
    EXPECT_LE(worst, 1e-6f);
}

// A second instance restored from the first one's chunk sounds the same, to the bit, and compares equal.
TEST_F(ModuleInstance, StateRestoredIntoASecondInstanceGivesTheSameOutput) {
    const Harness harness(entry);
    // The three values are set before the state is written, so the chunk carries them; the second
    // instance is given them by the chunk alone.
    Set(core, "Amount", 70.0f);
    Set(core, "Separation", 25.0f);
    Set(core, "Variation", 40.0f);
    auto chunk = harness.WriteState(core);
    ASSERT_FALSE(chunk.empty());

    const auto second = harness.Create(44100.0f, 1);
    ASSERT_EQ(second.status, 0);
    // Operation 3 restores the chunk and operation 4 below compares the instance with it. The
    // comparison changes no expectation of the run that follows.
    const auto restored = harness.State(second.core, 3, &chunk);
    EXPECT_EQ(restored.status, 0);
    EXPECT_FALSE(restored.failed);
    const auto compared = harness.State(second.core, 4, &chunk);
    EXPECT_EQ(compared.status, 0);
    EXPECT_EQ(compared.value, 1u) << "the restored state compares equal";

    const auto input = StereoVoice(1.5);
    // The seeds differ on purpose: both instances get the same signal in different block sizes, so
    // equality also shows that the output does not depend on how the host splits the audio.
    EXPECT_EQ(Run(core, input, 3), Run(second.core, input, 4));
    EXPECT_EQ(harness.Delete(second.core), 0);
}

struct TextField {
    std::size_t offset;
    const char* text;
};
// Read as unsigned 32-bit values whatever the field's own type; a field holding -1 is therefore
// listed as 4294967295.
struct NumberField {
    std::size_t offset;
    uint32_t value;
};

// Byte offset and text of the description's strings. The empty ones are real checks: the record is
// filled with 0xCC beforehand, so a field left unwritten would not read as empty.
const TextField kTexts[] = {
    {0, "Velnora"},
    {64, "Velnora, Inc."},
    {576, "TESSALY"},
    {640, "Tessaly"},
    {704, "Tessaly"},
    {960, ""},
    {1216, ""},
    {1732, "1.1.0"},
    {1948, ""},
    {2976, ""},
    {3040, "SOFTWARE\\Velnora\\TESSALY"},
    {4124, "Velnora, Inc.\nVelnora Inc\nVelnora\nVlnr\nVn"},
    {5152, "Tessaly\nTessaly\nTessaly\nTessaly"},
    {6176, ""},
    {8352, ""},
    {8416, "Tessaly"},
    {8492, "Tessaly"},
    {8568, ""},
};

// Some values recur and have to be changed together: 0x564E5453 is expected at 4116, 8224, 8488
// and 8560, and 0x566C6E72 at 5148, 8484 and 8556.
const NumberField kNumbers[] = {
    {1728, 0},          {1796, 1100},       {1800, 109},         {1804, 8452124},    {1808, 0},
    {1812, 1},          {1816, 0},          {1820, 0},           {1824, 0},          {1828, 0},
    {1840, 1},          {1844, 1},          {1848, 1},           {1852, 0},          {1904, 0},
    {1908, 0},          {1912, 0},          {1920, 1},           {1928, 1},          {1932, 1},
    {1940, 500},        {1944, 400},        {2972, 4294967295u}, {4116, 0x564E5453}, {4120, 16640},
    {5148, 0x566C6E72}, {8224, 0x564E5453}, {8228, 8224},        {8232, 0},          {8236, 0},
    {8240, 1},          {8244, 0},          {8264, 0},           {8276, 0},          {8316, 0},
    {8348, 1},          {8480, 0x61756678}, {8484, 0x566C6E72},  {8488, 0x564E5453}, {8556, 0x566C6E72},
    {8560, 0x564E5453}, {8564, 0},
};

TEST_F(Module, DescriptionRecordFields) {
    // The fill differs from zero, so a field written as 0 can be told from one that was not
    // written.
    const auto record = Harness(entry).Describe(0, std::byte{0xCC});
    for (const auto& field : kTexts)
        EXPECT_EQ(HostTest::ReadText(record, field.offset), field.text) << field.offset;
    for (const auto& field : kNumbers)
        EXPECT_EQ(HostTest::Read<uint32_t>(record, field.offset), field.value) << field.offset;
    // This field is a single byte: the list below expects 1937 to be untouched, so a wider write
    // at 1936 would fail there.
    EXPECT_EQ(record[1936], std::byte{1});
    // Untouched: the reserved field and the gaps between fields keep the wrapper's bytes.
    for (std::size_t offset : {1916u, 1924u, 1937u, 4064u, 7200u, 8223u, 8312u, 8340u, 8347u})
        EXPECT_EQ(record[offset], std::byte{0xCC}) << offset;
}

TEST_F(Module, FuzzedCallsWithoutAnInstanceAnswerListedStatuses) {
    // A fixed seed repeats the same calls on each run, so a failure can be reproduced.
    std::mt19937 random(2024);
    // The range takes in opcodes that are not implemented, such as 42, which must be answered with
    // a status as well.
    std::uniform_int_distribution<uint32_t> opcode(0, 45);
    std::uniform_int_distribution<uint32_t> byte(0, 255);
    alignas(8) std::array<std::byte, 4096> block{};
    for (int call = 0; call < 5000; ++call) {
        // Filled anew for each call, since a call may have written into the block.
        for (auto& b : block)
            b = std::byte{static_cast<unsigned char>(byte(random))};
        const uint32_t op = opcode(random);
        if (op == 0 || op == 1) continue;  // their blocks carry pointers: covered by the in-process fuzz test
        // The instance is always null, the selector runs from 0 to 3, and each third call has no
        // block. Besides the status, the test depends on the call returning at all.
        const int32_t status =
            entry(1086, op, byte(random) % 4, nullptr, call % 3 == 0 ? nullptr : block.data());
        EXPECT_TRUE(status >= 0 && status <= 7) << op;
    }
}

}  // namespace
