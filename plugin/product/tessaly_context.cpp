/*
 * Creates the attachment record with its back pointer at construction; each Attach then overwrites
 * the set and store.
 */
#include "plugin/product/tessaly_context.h"

#include <utility>

namespace Context {

TessalyContext::TessalyContext(std::shared_ptr<void> pluginSide)
    : ContextBase(std::move(pluginSide)), attachment(std::make_unique<Attachment>()) {
    attachment->context = this;
}

void TessalyContext::Attach(DSP::DSPSetBase* dspSet, Util::ConfigFile* settingsStore,
                            const std::any& /*further*/) {
    attachment->dspSet = dspSet;
    attachment->settingsStore = settingsStore;
    // Set even when null pointers are passed, so it tells only that Attach has run.
    attached = true;
}

}  // namespace Context
