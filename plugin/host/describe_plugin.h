#pragma once

// The product description record (9592 bytes) that opcode 0 fills before any instance exists. Bytes not
// listed in the record's layout are left as the wrapper supplied them. Any thread; takes no section.

#include <cstddef>
#include <cstdint>

#include "plugin/host/host_abi.h"
#include "plugin/host/host_definition.h"

namespace Host {

inline constexpr std::size_t kDescriptionRecordSize = 9592;

/// Copies a text into a field of fieldSize bytes: cut to fieldSize - 1 bytes without leaving half a UTF-8
/// character, then the NUL. A null text is copied as an empty one.
void CopyTextField(void* field, std::size_t fieldSize, const String& text);

/// Fills the record from the definition; formatCode and hostApplication choose the editor size and the
/// field at 1928.
void FillDescriptionRecord(void* record, const HostDefinition& definition, int32_t formatCode,
                           int32_t hostApplication);

/// Opcode 0 on the description block: forces a NUL at byte 1023 of the caller's text, then fills the record
/// from the factory's definition for the running host. NoBlock when the record pointer is null.
[[nodiscard]] Status DescribePlugin(void* block);

}  // namespace Host
