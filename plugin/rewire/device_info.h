#pragma once

// The ReWire device-information record (8288 bytes) filled from the product definition. Any thread.

#include "plugin/host/host_definition.h"

namespace ReWire {

/// Writes every field but the one at 0, which stays the mixer's. info must hold 8288 bytes.
void FillDeviceInfo(void* info, const Host::DefinitionValues& values);

}  // namespace ReWire
