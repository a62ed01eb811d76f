// UI::PreRenderedTextCache: texts drawn once into a bitmap for the windows that ask for it, blended from then
// on. Entries exist only for registered windows: the host adds a window's entry when it registers the window
// and removes it, with all its bitmaps, when the window goes. UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "ui/native/draw/dib_bits.h"
#include "vnbase/util/string.h"

namespace UI {

class Window;

class PreRenderedTextCache {
public:
    /// (unsigned)(long long)(scale × 2) XOR the description hash: one key per font and display scale.
    [[nodiscard]] static uint32_t FontKey(float scale, uint32_t descriptionHash);

    void AddWindow(const Window* window);
    void RemoveWindow(const Window* window);
    [[nodiscard]] bool HasWindow(const Window* window) const { return windows.contains(window); }

    [[nodiscard]] std::shared_ptr<DIBits> Find(const Window* window, uint32_t fontKey, const String& text,
                                               Colour colour) const;
    /// Kept only when the window is registered.
    void Store(const Window* window, uint32_t fontKey, const String& text, Colour colour,
               std::shared_ptr<DIBits> bitmap);
    [[nodiscard]] size_t GetBitmapCount() const;

private:
    // Texts order by their bytes up to the first NUL, then by colour.
    struct TextKeyLess {
        bool operator()(const std::pair<std::string, Colour>& a, const std::pair<std::string, Colour>& b) const;
    };
    using TextMap = std::map<std::pair<std::string, Colour>, std::shared_ptr<DIBits>, TextKeyLess>;
    std::map<const Window*, std::map<uint32_t, TextMap>> windows;
};

}  // namespace UI
