#pragma once

// The element parameters that are preferences of the product (storage place 1): shared by every instance
// through the settings store instead of travelling in the state chunk. Elements are walked in map order,
// each element's parameters in theirs; other parameters are never written or read.
//
// Threads: UI thread (the store touches files).

#include "controller/config_file.h"
#include "dsp/framework/sets/dsp_set_base.h"

namespace Instance {

/// Writes each registry-stored parameter's GUI-side value under "Params.<element>.<kind>.<parameter>".
void SaveRegistryParams(const DSP::DSPSetBase& set, Util::ConfigFile& settings);
/// Sets each registry-stored parameter to its stored value, or to its default when the store has none.
void LoadRegistryParams(const DSP::DSPSetBase& set, const Util::ConfigFile& settings);

}  // namespace Instance
