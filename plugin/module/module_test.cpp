// Plays the host against the built module: loads it with dlopen, resolves only PluginCoreCallback, and reads
// the module's dynamic symbol table from the file.

#include <dlfcn.h>
#include <elf.h>

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "plugin/host/host_harness_test_support.h"

namespace {

using HostTest::Harness;

class Module : public ::testing::Test {
protected:
    void SetUp() override {
        handle = dlopen(VN_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        entry = reinterpret_cast<HostTest::Entry>(dlsym(handle, "PluginCoreCallback"));
        ASSERT_NE(entry, nullptr);
    }
    void TearDown() override {
        if (handle != nullptr) dlclose(handle);
    }
    void* handle = nullptr;
    HostTest::Entry entry = nullptr;
};

/// The names of the symbols the file defines and exports (global or weak, not undefined).
std::vector<std::string> ExportedSymbols(const char* path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> names;
    if (bytes.size() < sizeof(Elf64_Ehdr)) return names;
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(bytes.data() + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_DYNSYM) continue;
        const Elf64_Shdr& strings = sections[sections[i].sh_link];
        const auto* symbols = reinterpret_cast<const Elf64_Sym*>(bytes.data() + sections[i].sh_offset);
        const std::size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
        for (std::size_t s = 0; s < count; ++s) {
            const unsigned binding = ELF64_ST_BIND(symbols[s].st_info);
            if (symbols[s].st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
            names.emplace_back(bytes.data() + strings.sh_offset + symbols[s].st_name);
        }
    }
    return names;
}

TEST(ModuleExports, ExactlyTheEntryPoint) {
    const auto names = ExportedSymbols(VN_MODULE_PATH);
    ASSERT_FALSE(names.empty()) << "no dynamic symbol table read";
    for (const auto& name : names)
        EXPECT_EQ(name, "PluginCoreCallback") << "unexpected export";
    EXPECT_EQ(names.size(), 1u);
}

TEST_F(Module, AnswersTheGuards) {
    alignas(8) std::array<std::byte, 64> block{};
    EXPECT_EQ(entry(1085, 0, 0, nullptr, block.data()), 1);
    EXPECT_EQ(entry(1086, 42, 0, nullptr, nullptr), 3);
    EXPECT_EQ(entry(1086, 8, 1, nullptr, block.data()), 4);
    EXPECT_EQ(entry(1086, 0, 0, nullptr, nullptr), 5);
    int32_t status = -1;
    HostTest::DescribeBlock describe{};
    EXPECT_EQ(entry(1086, 0, 0, nullptr, &describe), 5) << "null record pointer";
    (void)Harness(entry).Describe(0, std::byte{0}, &status);
    EXPECT_EQ(status, 0);
}

TEST_F(Module, CreationIsRefusedUntilTheInstanceIsLinked) {
    const auto created = Harness(entry).Create(44100.0f, 1);
    EXPECT_EQ(created.status, 6);
    EXPECT_EQ(created.core, nullptr);
}

struct TextField {
    std::size_t offset;
    const char* text;
};
struct NumberField {
    std::size_t offset;
    uint32_t value;
};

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
    const auto record = Harness(entry).Describe(0, std::byte{0xCC});
    for (const auto& field : kTexts)
        EXPECT_EQ(HostTest::ReadText(record, field.offset), field.text) << field.offset;
    for (const auto& field : kNumbers)
        EXPECT_EQ(HostTest::Read<uint32_t>(record, field.offset), field.value) << field.offset;
    EXPECT_EQ(record[1936], std::byte{1});
    // Untouched: the reserved field and the gaps between fields keep the wrapper's bytes.
    for (std::size_t offset : {1916u, 1924u, 1937u, 4064u, 7200u, 8223u, 8312u, 8340u, 8347u})
        EXPECT_EQ(record[offset], std::byte{0xCC}) << offset;
}

TEST_F(Module, FuzzedCallsWithoutAnInstanceAnswerListedStatuses) {
    std::mt19937 random(2024);
    std::uniform_int_distribution<uint32_t> opcode(0, 45);
    std::uniform_int_distribution<uint32_t> byte(0, 255);
    alignas(8) std::array<std::byte, 4096> block{};
    for (int call = 0; call < 5000; ++call) {
        for (auto& b : block)
            b = std::byte{static_cast<unsigned char>(byte(random))};
        const uint32_t op = opcode(random);
        if (op == 0 || op == 1) continue;  // their blocks carry pointers: covered by the in-process fuzz test
        const int32_t status =
            entry(1086, op, byte(random) % 4, nullptr, call % 3 == 0 ? nullptr : block.data());
        EXPECT_TRUE(status >= 0 && status <= 7) << op;
    }
}

}  // namespace
