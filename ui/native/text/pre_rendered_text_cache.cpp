/*
 * Keeps rendered text bitmaps in nested maps: window, then font key, then text with colour. A
 * window must be added before its bitmaps can be stored, and removing it drops its whole branch.
 */
#include "ui/native/text/pre_rendered_text_cache.h"

#include <cstring>

namespace UI {

uint32_t PreRenderedTextCache::FontKey(float scale, uint32_t descriptionHash) {
    // Truncation puts scales in half steps: 1.0 and 1.25 both give 2, while 1.5 gives 3.
    return static_cast<uint32_t>(static_cast<long long>(scale * 2.0f)) ^ descriptionHash;
}

bool PreRenderedTextCache::TextKeyLess::operator()(const std::pair<std::string, Colour>& a,
                                                   const std::pair<std::string, Colour>& b) const {
    if (const int c = std::strcmp(a.first.c_str(), b.first.c_str()); c != 0) return c < 0;
    // Colour breaks ties, so one text in two colours has two entries.
    return a.second < b.second;
}

void PreRenderedTextCache::AddWindow(const Window* window) {
    // Adding a known window again keeps its bitmaps.
    windows.try_emplace(window);
}

void PreRenderedTextCache::RemoveWindow(const Window* window) {
    windows.erase(window);
}

std::shared_ptr<DIBits> PreRenderedTextCache::Find(const Window* window, uint32_t fontKey, const String& text,
                                                   Colour colour) const {
    const auto w = windows.find(window);
    if (w == windows.end()) return {};
    const auto f = w->second.find(fontKey);
    if (f == w->second.end()) return {};
    const auto t = f->second.find({text.Utf8(), colour});
    // The caller shares ownership, so the bitmap outlives RemoveWindow.
    return t == f->second.end() ? nullptr : t->second;
}

void PreRenderedTextCache::Store(const Window* window, uint32_t fontKey, const String& text, Colour colour,
                                 std::shared_ptr<DIBits> bitmap) {
    const auto w = windows.find(window);
    if (w == windows.end()) return;
    // Creates the font level on first use and replaces an earlier bitmap under the same key.
    w->second[fontKey][{text.Utf8(), colour}] = std::move(bitmap);
}

size_t PreRenderedTextCache::GetBitmapCount() const {
    size_t count = 0;
    for (const auto& [window, fonts] : windows) {
        for (const auto& [key, texts] : fonts) count += texts.size();
    }
    return count;
}

}  // namespace UI
