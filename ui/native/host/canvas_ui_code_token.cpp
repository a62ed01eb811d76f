/*
 * Counts the open scopes on a token, calling BeginUICode when the count leaves 0 and EndUICode
 * when it returns to 0.
 */
#include "ui/native/host/canvas_ui_code_token.h"

namespace UI {

CanvasUICodeScope::CanvasUICodeScope(std::shared_ptr<CanvasUICodeToken> token) : token(std::move(token)) {
    if (this->token && this->token->useCount.fetch_add(1, std::memory_order_acq_rel) == 0) {
        this->token->BeginUICode();
    }
}

CanvasUICodeScope::~CanvasUICodeScope() {
    if (token && token->useCount.fetch_sub(1, std::memory_order_acq_rel) == 1) token->EndUICode();
}

}  // namespace UI
