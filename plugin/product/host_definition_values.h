#pragma once

// The product definition as the host boundary reads it. The boundary copies every description-record field,
// editor limit, analytics value and ReWire device answer from one Host::DefinitionValues; this file fills it
// from the product's PluginDefinition, so the product's answers live in one place.
//
// Where the two disagree in shape:
// - The record repeats the subtype code (4116, 8224, 8488, 8560), the manufacturer code (5148, 8484, 8556)
//   and the product name (640, 8416, 8492) from one value each; the definition's later forms of them must
//   equal the first (its test holds them to that).
// - The definition's eight unnamed false flags between the code value and the component type fill the five
//   flags at 8244 and the three at 8264 in the definition's order: the code flag, the flag pair, the flag
//   quad, the second false flag.
// - The eighteen capability flags fill the three at 1840, the fourteen at 1852 and the one at 1908.
// - The alias lists are split at line feeds; the record joins them again (an empty line does not survive).
//
// Threads: call once where the boundary's definition is built; the result never changes.

#include "plugin/host/host_definition.h"
#include "plugin/product/plugin_definition.h"

/// Every value the host boundary reads, from the product definition.
[[nodiscard]] Host::DefinitionValues MakeHostDefinitionValues(const PluginDefinition& definition);

/// The boundary's view of a product definition: its values made once, and the wrapper's definition
/// queries (opcode 34) answered by the definition's data blocks. Keeps a reference: the product definition
/// must outlive it.
class HostDefinitionAdapter final : public Host::HostDefinition {
public:
    explicit HostDefinitionAdapter(const ::PluginDefinition& definition);

    [[nodiscard]] const Host::DefinitionValues& GetValues() const override { return values; }
    [[nodiscard]] std::shared_ptr<const Util::Translations> GetTranslations() const override {
        return product.GetTranslator();
    }

    [[nodiscard]] uint32_t GetQueryNumber() const override;
    [[nodiscard]] uint32_t GetIndexedQuery1(uint32_t index) const override;
    [[nodiscard]] uint32_t GetIndexedQuery2(uint32_t index) const override;
    [[nodiscard]] Host::DefinitionData GetIndexedData(uint32_t index) const override;
    [[nodiscard]] uint32_t GetSecondQueryNumber() const override;
    [[nodiscard]] String GetQueryText() const override;

private:
    const ::PluginDefinition& product;
    Host::DefinitionValues values;
};
