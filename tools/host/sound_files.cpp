/*
 * Hands libsndfile five callbacks that turn its user pointer back into an AtomicOutput and, apart
 * from that, reads a frame count straight out of a file's chunk headers. Sample conversion and
 * stereo interleaving go through AVX2 functions where the processor has it; these work in whole
 * blocks and return how much they finished. A scalar loop then goes on from that point with
 * arithmetic that gives the same values, so a sample's place in a run does not change its result.
 */
#include "tools/host/sound_files.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <string>

#include "dsp/framework/kernels/instruction_set.h"

namespace StandaloneHost {

namespace {

sf_count_t Length(void* output) {
    return static_cast<AtomicOutput*>(output)->Length();
}
sf_count_t Seek(sf_count_t offset, int whence, void* output) {
    return static_cast<AtomicOutput*>(output)->Seek(offset, whence);
}
sf_count_t Read(void* bytes, sf_count_t count, void* output) {
    return static_cast<sf_count_t>(
        static_cast<AtomicOutput*>(output)->Read(bytes, static_cast<std::size_t>(count)));
}
// All or nothing: a failed write is reported as 0 bytes, which libsndfile sees as short of the
// count it asked for.
sf_count_t Write(const void* bytes, sf_count_t count, void* output) {
    return static_cast<AtomicOutput*>(output)->Write(bytes, static_cast<std::size_t>(count)) ? count : 0;
}
sf_count_t Tell(void* output) {
    return static_cast<AtomicOutput*>(output)->Seek(0, SEEK_CUR);
}

// The entries follow the field order of SF_VIRTUAL_IO. Not const, since sf_open_virtual takes a
// plain pointer.
SF_VIRTUAL_IO callbacks{&Length, &Seek, &Read, &Write, &Tell};

// Chunks are read one header at a time; a file with more than this many before its data says nothing.
constexpr int kMaxChunks = 1000;

// Every Read fills the buffer from its start again, so Id and Number speak of the latest Read
// only, with offsets counted from where that one began.
class Header {
public:
    // If the file does not open, the stream stays failed and each Read answers false before it
    // reaches its clear().
    explicit Header(const std::string& path) : file(path, std::ios::binary) {}

    [[nodiscard]] bool Read(uint64_t at, std::size_t count) {
        if (!file || count > bytes.size()) return false;
        file.seekg(static_cast<std::streamoff>(at));
        file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
        const bool whole = file.gcount() == static_cast<std::streamsize>(count);
        // A read past the end sets the stream's fail bit; left there, it would make every later
        // Read fail, even one at an offset the file does hold.
        file.clear();
        return whole;
    }
    [[nodiscard]] std::string Id(std::size_t at) const {
        return {reinterpret_cast<const char*>(bytes.data()) + at, 4};
    }
    // Builds the value from its least significant byte up. Big-endian 00 00 03 E8 with size 4
    // takes E8 first, then 03 shifted by 8: 1000. Size may be 8 at most, or the shift would leave
    // the 64 bits.
    [[nodiscard]] uint64_t Number(std::size_t at, std::size_t size, bool bigEndian) const {
        uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value |= uint64_t{bytes[bigEndian ? at + size - 1 - i : at + i]} << (8 * i);
        return value;
    }

private:
    std::ifstream file;
    std::array<unsigned char, 28> bytes{};
};

// WAVE_FORMAT_PCM, _IEEE_FLOAT, _ALAW, _MULAW and _EXTENSIBLE: every frame takes the block's bytes.
bool FixedFrameBytes(uint64_t formatTag) {
    return formatTag == 1 || formatTag == 3 || formatTag == 6 || formatTag == 7 || formatTag == 0xFFFE;
}

// Walks the chunks up to "data", collecting what the format, fact and ds64 chunks say on the way;
// only chunks that stand before the data count.
std::optional<uint64_t> WaveFrames(Header& header, bool bigEndian, bool sixtyFour) {
    std::optional<uint64_t> longDataSize, formatTag, blockAlign, factFrames;
    // Past the container's id, its size and the "WAVE" kind, four bytes each.
    uint64_t at = 12;
    for (int chunk = 0; chunk < kMaxChunks && header.Read(at, 8); ++chunk) {
        // Id and size are copied out here because reading a chunk's body below overwrites the
        // buffer.
        const std::string id = header.Id(0);
        const uint64_t size = header.Number(4, 4, bigEndian);
        if (id == "data") {
            if (!formatTag) return std::nullopt;
            // RF64 puts FFFFFFFF in the 32-bit size and the real one in ds64; any other value is
            // taken as it stands.
            const uint64_t dataSize = sixtyFour && size == 0xFFFFFFFFu && longDataSize ? *longDataSize : size;
            // A compressed block holds many frames, so dividing by it would count blocks. Only the
            // fact chunk can answer then, and without one there is no answer.
            if (!FixedFrameBytes(*formatTag)) return factFrames;
            if (!blockAlign || *blockAlign == 0) return std::nullopt;
            // 4000 bytes in blocks of 4 (16-bit stereo) are 1000 frames; an incomplete last frame
            // is dropped.
            return dataSize / *blockAlign;
        }
        // The ds64 body starts with the 64-bit size of the whole file's RIFF part; the data size
        // is the second number.
        if (id == "ds64" && header.Read(at + 8, 16)) longDataSize = header.Number(8, 8, bigEndian);
        // 14 bytes reach just to the end of the block size, which sits at offset 12; the tag is at
        // 0.
        if (id == "fmt " && header.Read(at + 8, 14)) {
            formatTag = header.Number(0, 2, bigEndian);
            blockAlign = header.Number(12, 2, bigEndian);
        }
        if (id == "fact" && header.Read(at + 8, 4)) factFrames = header.Number(0, 4, bigEndian);
        // Chunks are padded to an even length that the size leaves out: a size of 5 moves on by 8
        // + 5 + 1 = 14. The 64-bit sum cannot wrap within kMaxChunks steps.
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

// AIFF states its frames outright in the COMM chunk, after a two-byte channel count, so neither
// the encoding nor the data size matters. The numbers are big-endian.
std::optional<uint64_t> AiffFrames(Header& header) {
    uint64_t at = 12;
    for (int chunk = 0; chunk < kMaxChunks && header.Read(at, 8); ++chunk) {
        const uint64_t size = header.Number(4, 4, true);
        if (header.Id(0) == "COMM")
            return header.Read(at + 8, 6) ? std::optional(header.Number(2, 4, true)) : std::nullopt;
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

// libsndfile goes through 32 bits: lrintf of the sample times 2^31, clipped, shifted down by 16 (a floor).
int16_t Pcm16Of(float sample) noexcept {
    constexpr float kScale = 2147483648.0f;
    const float scaled = sample * kScale;
    // Must come before the conversion: 2^31 does not fit in 32 bits, and the instruction would
    // turn full scale into the most negative value. NaN compares false and goes on.
    if (scaled >= kScale) return INT16_MAX;
    // NaN and the negative overflow are what the conversion instruction answers for both: INT32_MIN.
    const std::int32_t wide = _mm_cvtss_si32(_mm_set_ss(scaled));
    // The shift keeps the sign and so floors: -655 becomes -1, not 0.
    return static_cast<int16_t>(wide >> 16);
}

// Does the largest multiple of 16 samples and returns it; the caller must have checked for AVX2.
[[gnu::target("avx2")]] std::size_t ToPcm16Avx2(const float* samples, std::size_t count,
                                                int16_t* to) noexcept {
    const __m256 scale = _mm256_set1_ps(2147483648.0f);
    const __m256i top = _mm256_set1_epi32(INT32_MAX);
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256 low = _mm256_mul_ps(_mm256_loadu_ps(samples + i), scale);
        const __m256 high = _mm256_mul_ps(_mm256_loadu_ps(samples + i + 8), scale);
        // Lanes at or above 2^31 get INT32_MAX, which shifts down to 32767. The ordered comparison
        // is false for NaN, which keeps INT32_MIN and ends as -32768, as in Pcm16Of.
        const __m256i lowWide = _mm256_blendv_epi8(
            _mm256_cvtps_epi32(low), top, _mm256_castps_si256(_mm256_cmp_ps(low, scale, _CMP_GE_OQ)));
        const __m256i highWide = _mm256_blendv_epi8(
            _mm256_cvtps_epi32(high), top, _mm256_castps_si256(_mm256_cmp_ps(high, scale, _CMP_GE_OQ)));
        // The pack works within each 128-bit half: the middle quarters change places after it.
        const __m256i packed =
            _mm256_packs_epi32(_mm256_srai_epi32(lowWide, 16), _mm256_srai_epi32(highWide, 16));
        // The pack leaves samples 0-3, 8-11, 4-7, 12-15; 0xD8 swaps the two middle groups.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), _mm256_permute4x64_epi64(packed, 0xD8));
    }
    _mm256_zeroupper();
    return i;
}

constexpr float kPcm16Step = 1.0f / 32768.0f;

// Eight samples at a time. A 16-bit integer fits a float exactly and the step is a power of two,
// so nothing is rounded here or in the scalar loop.
[[gnu::target("avx2")]] std::size_t FromPcm16Avx2(const int16_t* samples, std::size_t count,
                                                  float* to) noexcept {
    const __m256 step = _mm256_set1_ps(kPcm16Step);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i wide =
            _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i)));
        _mm256_storeu_ps(to + i, _mm256_mul_ps(_mm256_cvtepi32_ps(wide), step));
    }
    _mm256_zeroupper();
    return i;
}

// Stereo frames eight at a time; returns the frames done. The lanes keep their own peaks and counts, which
// neither the order of the maxima nor of the additions changes.
[[gnu::target("avx2")]] std::size_t InterleaveStereoAvx2(const float* left, const float* right,
                                                         std::size_t count, float* to, bool clips,
                                                         OutputLevels& levels) noexcept {
    // Clearing the sign bit gives the magnitude.
    const __m256 magnitudeMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    const __m256 one = _mm256_set1_ps(1.0f);
    // Every lane starts from the caller's peak, so none can end below it.
    __m256 peak = _mm256_set1_ps(levels.peak);
    std::size_t clipped = 0;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 l = _mm256_loadu_ps(left + i);
        const __m256 r = _mm256_loadu_ps(right + i);
        // Within each 128-bit half, then the halves put in frame order.
        const __m256 low = _mm256_unpacklo_ps(l, r);
        const __m256 high = _mm256_unpackhi_ps(l, r);
        // low holds frames 0, 1, 4, 5 and high 2, 3, 6, 7: the two lower halves make frames 0-3,
        // the two upper ones 4-7.
        _mm256_storeu_ps(to + 2 * i, _mm256_permute2f128_ps(low, high, 0x20));
        _mm256_storeu_ps(to + 2 * i + 8, _mm256_permute2f128_ps(low, high, 0x31));
        const __m256 ml = _mm256_and_ps(l, magnitudeMask);
        const __m256 mr = _mm256_and_ps(r, magnitudeMask);
        // max answers its second operand where either is NaN: a NaN sample leaves the peak.
        peak = _mm256_max_ps(ml, peak);
        peak = _mm256_max_ps(mr, peak);
        if (clips) {
            // Left takes bits 0-7 and right bits 8-15, so one count covers both. Exactly 1.0 and
            // NaN are not beyond full scale; infinity is.
            const int beyond = _mm256_movemask_ps(_mm256_cmp_ps(ml, one, _CMP_GT_OQ)) |
                               (_mm256_movemask_ps(_mm256_cmp_ps(mr, one, _CMP_GT_OQ)) << 8);
            clipped += static_cast<std::size_t>(__builtin_popcount(static_cast<unsigned>(beyond)));
        }
    }
    alignas(32) float lanes[8];
    _mm256_store_ps(lanes, peak);
    _mm256_zeroupper();
    for (const float lane : lanes)
        levels.peak = std::max(levels.peak, lane);
    levels.clipped += clipped;
    return i;
}

}  // namespace

OutputLevels Interleave(const float* const* channels, std::size_t channelCount, std::size_t count, float* to,
                        bool clips, float peak) noexcept {
    OutputLevels levels{peak, 0};
    std::size_t first = 0;
    // Of 17 stereo frames the vector part does 16 and leaves frame 16 to the loop below; other
    // channel counts start at 0.
    if (channelCount == 2 && DSP::FastestInstructionSet() == DSP::InstructionSet::kAvx2)
        first = InterleaveStereoAvx2(channels[0], channels[1], count, to, clips, levels);
    for (std::size_t c = 0; c < channelCount; ++c) {
        const float* const from = channels[c];
        float peakHere = levels.peak;  // a local, so that it stays in a register across the stores
        std::size_t clippedHere = 0;
        for (std::size_t i = first; i < count; ++i) {
            const float sample = from[i];
            to[i * channelCount + c] = sample;
            const float magnitude = std::fabs(sample);
            // With the running peak as first argument std::max keeps it when the sample is NaN;
            // swapped, a NaN would become the peak.
            peakHere = std::max(peakHere, magnitude);
            if (clips && magnitude > 1.0f) ++clippedHere;
        }
        levels.peak = peakHere;
        levels.clipped += clippedHere;
    }
    return levels;
}

void ToPcm16(const float* samples, std::size_t count, int16_t* to) noexcept {
    std::size_t i =
        DSP::FastestInstructionSet() == DSP::InstructionSet::kAvx2 ? ToPcm16Avx2(samples, count, to) : 0;
    for (; i < count; ++i)
        to[i] = Pcm16Of(samples[i]);
}

void FromPcm16(const int16_t* samples, std::size_t count, float* to) noexcept {
    std::size_t i =
        DSP::FastestInstructionSet() == DSP::InstructionSet::kAvx2 ? FromPcm16Avx2(samples, count, to) : 0;
    for (; i < count; ++i)
        to[i] = static_cast<float>(samples[i]) * kPcm16Step;
}

// The masks leave out the byte-order bits, so a big-endian WAV counts as well.
bool HostConvertsPcm16(int format) noexcept {
    const int major = format & SF_FORMAT_TYPEMASK;
    return (format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16 &&
           (major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64 ||
            major == SF_FORMAT_W64 || major == SF_FORMAT_AIFF);
}

// libsndfile keeps the address of `output` and calls back through it until sf_close, so the output
// must outlive the returned handle.
SNDFILE* OpenSoundOutput(AtomicOutput& output, SF_INFO& info) {
    return sf_open_virtual(&callbacks, SFM_WRITE, &info, &output);
}

std::optional<uint64_t> DeclaredFrames(const std::string& path) {
    Header header(path);
    if (!header.Read(0, 12)) return std::nullopt;
    // Bytes 4 to 7, the container's size, are not used.
    const std::string container = header.Id(0), kind = header.Id(8);
    if (kind == "WAVE") {
        if (container == "RIFF") return WaveFrames(header, false, false);
        if (container == "RIFX") return WaveFrames(header, true, false);
        if (container == "RF64" || container == "BW64") return WaveFrames(header, false, true);
    }
    if (container == "FORM" && (kind == "AIFF" || kind == "AIFC")) return AiffFrames(header);
    return std::nullopt;
}

std::string MajorFormatName(int format) {
    SF_FORMAT_INFO info{};
    info.format = format & SF_FORMAT_TYPEMASK;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || info.name == nullptr)
        return "this format";
    const std::string name = info.name;
    // "WAV (Microsoft)" becomes "WAV"; without a bracket find gives npos and the whole name stays.
    return name.substr(0, name.find(" ("));
}

}  // namespace StandaloneHost
