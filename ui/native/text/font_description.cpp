/*
 * Serialises the fields that identify a font into bytes, in a fixed order and with integers in
 * little-endian form, and reduces them to a checksum. Changing the order or a width changes the
 * hashes.
 */
#include "ui/native/text/font_description.h"

#include <bit>
#include <cstring>
#include <vector>

#include "vnbase/util/crc16.h"

namespace UI {
namespace {

void AppendLittleEndian(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

void AppendText(std::vector<uint8_t>& bytes, const String& text) {
    bytes.insert(bytes.end(), text.Utf8().begin(), text.Utf8().end());
}

}  // namespace

uint32_t FontDescription::Hash() const {
    std::vector<uint8_t> bytes;
    if (!fontFile.IsEmpty()) AppendText(bytes, FilePath::ToNative(fontFile));
    AppendLittleEndian(bytes, faceIndex ? static_cast<uint32_t>(*faceIndex) : 0xFFFFFFFFu);
    AppendText(bytes, faceName);
    // The bit pattern is hashed, so 12.0 and 12.5 differ without rounding.
    AppendLittleEndian(bytes, std::bit_cast<uint32_t>(size));
    AppendLittleEndian(bytes, static_cast<uint32_t>(useSystemRenderer));
    AppendLittleEndian(bytes, static_cast<uint32_t>(antialias));
    AppendLittleEndian(bytes, static_cast<uint32_t>(rendererKind));
    for (const bool flag : {forceAutoHint, bold, italic, underline}) bytes.push_back(flag ? 1 : 0);
    // A checksum of 0x1234 returns 0x12340000. With 16 significant bits, different descriptions
    // can share a hash.
    return static_cast<uint32_t>(Util::ComputeCrc16(bytes.data(), static_cast<uint32_t>(bytes.size()))) << 16;
}

}  // namespace UI
