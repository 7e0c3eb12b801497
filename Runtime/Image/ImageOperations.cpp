// The CPU image layer.
//
// [SECTION] Tables: pixel layouts, luminance, half floats
// [SECTION] Scratch memory
// [SECTION] Integer row conversion (every pair through the byte order of LayoutBGRA32)
// [SECTION] Scaling rows: point and bilinear, 16.16 stepping
// [SECTION] Float and half blits
// [SECTION] BlitImage, ClearImage, FlipImageY, PasteImage
#include "Runtime/Image/ImageOperations.h"

#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"

#include <algorithm>
#include <cstring>

// --- [SECTION] Tables ---------------------------------------------------------------------------

namespace
{
struct LayoutSpec
{
    uint32_t bits;
    uint32_t kind;
    uint32_t masks[4];
};

const uint32_t kInt = kLayoutKindInteger;
const uint32_t kFloat = kLayoutKindFloat;
const uint32_t kHalf = kLayoutKindHalf;

const LayoutSpec kLayoutSpecs[kPixelLayoutCount] = {
    {0, 0, {0, 0, 0, 0}},
    {8, 0, {0, 0, 0, 0xFF}},  // LayoutA8 (written directly)
    {8, 0, {0, 0, 0xFF, 0}},  // LayoutL8 (written directly)
    {8, kInt, {0xE0, 0x1C, 0x03, 0}},
    {16, kInt, {0xF800, 0x07E0, 0x001F, 0}},
    {24, kInt, {0xFF0000, 0xFF00, 0xFF, 0}},
    {24, kInt, {0xFF, 0xFF00, 0xFF0000, 0}},
    {16, kInt, {0x7C00, 0x03E0, 0x001F, 0x8000}},
    {16, kInt, {0x0F00, 0x00F0, 0x000F, 0xF000}},
    {16, kInt, {0xF000, 0x0F00, 0x00F0, 0x000F}},
    {32, kInt, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
    {32, kInt, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}},
    {32, kInt, {0xFF00, 0xFF0000, 0xFF000000, 0xFF}},
    {32, kInt, {0xFF000000, 0xFF0000, 0xFF00, 0xFF}},
    {16, kInt, {0xFF, 0xFF00, 0, 0}},
    {16, kInt, {0xFF00, 0xFF, 0, 0}},
    {32, kFloat, {1, 0, 0, 0}},
    {64, kFloat, {1, 2, 0, 0}},
    {96, kFloat, {1, 2, 4, 0}},
    {128, kFloat, {1, 2, 4, 8}},
    {128, kFloat, {2, 4, 8, 1}},
    {16, kHalf, {1, 0, 0, 0}},
    {32, kHalf, {1, 2, 0, 0}},
    {64, kHalf, {1, 2, 4, 8}},
};

struct LayoutTable
{
    PixelLayoutInfo entries[kPixelLayoutCount];

    LayoutTable()
    {
        std::memset(entries, 0, sizeof(entries));
        for (int i = 1; i < kPixelLayoutCount; ++i)
        {
            const LayoutSpec& spec = kLayoutSpecs[i];
            PixelLayoutInfo& info = entries[i];
            info.kindAndBits = (i <= LayoutL8) ? 0x88000008u : (spec.bits | spec.kind | kLayoutKindMasks);
            for (int c = 0; c < 4; ++c)
            {
                const uint32_t mask = spec.masks[c];
                info.masks[c] = mask;
                if (mask == 0)
                    continue;
                const int high = 31 - __builtin_clz(mask);
                const int low = __builtin_ctz(mask);
                info.highBits[c] = uint8_t(high);
                info.bitCounts[c] = uint8_t(high - low + 1);
            }
        }
    }
};

const LayoutTable& Layouts()
{
    static const LayoutTable table;
    return table;
}

// Weights 0.299, 0.587 and 0.114 as 32-bit floats; gray = the sum of the three entries.
struct LuminanceTable
{
    uint8_t entries[256][4];

    LuminanceTable()
    {
        for (int i = 0; i < 256; ++i)
        {
            entries[i][0] = uint8_t(float(i) * 0.299f);
            entries[i][1] = uint8_t(float(i) * 0.587f);
            entries[i][2] = uint8_t(float(i) * 0.114f);
            entries[i][3] = 0;
        }
    }
};

const LuminanceTable& Luminance()
{
    static const LuminanceTable table;
    return table;
}

inline uint8_t Gray(uint32_t r, uint32_t g, uint32_t b)
{
    const LuminanceTable& t = Luminance();
    return uint8_t(t.entries[r][0] + t.entries[g][1] + t.entries[b][2]);
}

struct HalfTables
{
    uint32_t halfToFloat[65536];
    uint16_t floatExponentToHalf[512];

    HalfTables()
    {
        for (uint32_t h = 0; h < 65536; ++h)
        {
            const uint32_t sign = (h & 0x8000u) << 16;
            const uint32_t exponent = (h >> 10) & 0x1F;
            uint32_t mantissa = h & 0x3FF;
            uint32_t bits;
            if (exponent == 31)
                bits = sign | 0x7F800000u | (mantissa << 13);
            else if (exponent != 0)
                bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
            else if (mantissa == 0)
                bits = sign;
            else
            {
                // Normalise the denormal: shift until the implicit one appears.
                int e = 113;
                while ((mantissa & 0x400) == 0)
                {
                    mantissa <<= 1;
                    --e;
                }
                bits = sign | (uint32_t(e) << 23) | ((mantissa & 0x3FF) << 13);
            }
            halfToFloat[h] = bits;
        }
        for (int i = 0; i < 256; ++i)
        {
            const uint16_t entry = (i >= 113 && i <= 141) ? uint16_t((i - 112) << 10) : 0;
            floatExponentToHalf[i] = entry;
            floatExponentToHalf[i + 256] = entry != 0 ? uint16_t(entry | 0x8000) : 0;
        }
    }
};

const HalfTables& Halves()
{
    static const HalfTables tables;
    return tables;
}

// Both tables exist before any image operation runs.
[[maybe_unused]] const bool s_TablesReady = (Layouts(), Halves(), true);
} // namespace

const PixelLayoutInfo& GetPixelLayoutInfo(PixelLayout layout)
{
    const LayoutTable& t = Layouts();
    return (layout > kLayoutNone && layout < kPixelLayoutCount) ? t.entries[layout] : t.entries[0];
}

float HalfToFloat(uint16_t half)
{
    float value;
    std::memcpy(&value, &Halves().halfToFloat[half], 4);
    return value;
}

uint16_t FloatToHalfSlow(uint32_t bits)
{
    const uint16_t sign = uint16_t((bits >> 16) & 0x8000);
    const int exponent = int((bits >> 23) & 0xFF);
    const uint32_t mantissa = bits & 0x7FFFFF;
    if (exponent == 255)
    {
        if (mantissa == 0)
            return uint16_t(sign | 0x7C00);
        // A NaN stays a NaN even when its payload lies below the kept bits.
        const uint16_t payload = uint16_t(mantissa >> 13);
        return uint16_t(sign | 0x7C00 | (payload != 0 ? payload : 0x200));
    }
    if (exponent < 103)
        return sign;
    if (exponent < 113)
    {
        // Half denormal: the mantissa with its implicit one, shifted and rounded half up; a
        // carry becomes the smallest normal half.
        const int shift = 126 - exponent;
        const uint32_t full = mantissa | 0x800000;
        return uint16_t(sign | ((full + (1u << (shift - 1))) >> shift));
    }
    const uint32_t rounded = (uint32_t(exponent - 112) << 10) + ((mantissa + 0x1000) >> 13);
    if (rounded >= 0x7C00)
        return uint16_t(sign | 0x7C00);
    return uint16_t(sign | rounded);
}

uint16_t FloatToHalfRounded(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    if ((bits & 0x7FFFFFFF) == 0)
        return 0;  // both zeros give 0: the sign of a zero is not kept
    const uint16_t entry = Halves().floatExponentToHalf[bits >> 23];
    if (entry != 0)
        return uint16_t(entry + (((bits & 0x7FFFFF) + 0x1000) >> 13));
    return FloatToHalfSlow(bits);
}

// --- [SECTION] Scratch memory -------------------------------------------------------------------

namespace
{
// A temporary block that grows on demand and is freed when the operation ends.
class ScratchBuffer
{
public:
    ScratchBuffer() = default;
    ~ScratchBuffer() { LabelFree(m_Data, kMemTempAlloc); }
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;

    uint8_t* Reserve(size_t bytes)
    {
        if (bytes > m_Size)
        {
            LabelFree(m_Data, kMemTempAlloc);
            m_Data = static_cast<uint8_t*>(OLVEX_MALLOC(kMemTempAlloc, bytes));
            m_Size = bytes;
        }
        return m_Data;
    }

private:
    uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
};

// An owned image: row bytes = width * bytes per pixel, plus one spare pixel.
class TemporaryImage
{
public:
    TemporaryImage(int64_t width, int64_t height, PixelLayout layout)
    {
        const int bpp = GetPixelLayoutInfo(layout).BytesPerPixel();
        ref.width = width;
        ref.height = height;
        ref.rowBytes = width * bpp;
        ref.layout = layout;
        ref.data = OLVEX_MALLOC(kMemNewDelete, size_t(bpp + ref.rowBytes * height));
    }
    ~TemporaryImage() { LabelFree(ref.data, kMemNewDelete); }
    TemporaryImage(const TemporaryImage&) = delete;
    TemporaryImage& operator=(const TemporaryImage&) = delete;

    ImageReference ref;
};

inline uint8_t* RowOf(const ImageReference* image, int64_t row) { return static_cast<uint8_t*>(image->data) + row * image->rowBytes; }

bool IsEmpty(const ImageReference* image) { return image->width <= 0 || image->height <= 0 || image->data == nullptr; }
} // namespace

// --- [SECTION] Integer row conversion -----------------------------------------------------------
//
// Every direct converter of the engine gives the same bytes as going through LayoutBGRA32
// (widening by bit replication, narrowing by the top bits, gray by the luminance table), so
// each layout has an unpack to and a pack from the byte order B, G, R, A, and pairs of
// byte-aligned layouts move bytes directly.

namespace
{
bool HasConverter(PixelLayout layout)
{
    switch (layout)
    {
    case LayoutA8: case LayoutL8: case LayoutRGB565: case LayoutBGR24: case LayoutRGB24: case LayoutARGB4444:
    case LayoutRGBA4444: case LayoutBGRA32: case LayoutRGBA32: case LayoutARGB32: case LayoutABGR32:
        return true;
    default:
        return false;
    }
}

bool IsByteAligned(PixelLayout layout)
{
    return layout == LayoutBGR24 || layout == LayoutRGB24 || layout == LayoutBGRA32 || layout == LayoutRGBA32 ||
           layout == LayoutARGB32 || layout == LayoutABGR32;
}

inline uint32_t ReadPixel(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}

inline void WritePixel(uint8_t* p, int bytes, uint32_t v)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

inline uint32_t Widen(uint32_t v, int bits) { return bits >= 8 ? v : (v << (8 - bits)) | (v >> (2 * bits - 8)); }

// Byte offsets of R, G, B, A in a byte-aligned layout (A = -1 when absent).
struct ByteOffsets
{
    int r, g, b, a, bpp;
};

ByteOffsets OffsetsOf(PixelLayout layout)
{
    const PixelLayoutInfo& info = GetPixelLayoutInfo(layout);
    return {info.highBits[0] / 8, info.highBits[1] / 8, info.highBits[2] / 8, info.masks[3] ? info.highBits[3] / 8 : -1,
            info.BytesPerPixel()};
}

void UnpackRow(uint8_t* out, const uint8_t* src, int64_t count, PixelLayout layout)
{
    if (layout == LayoutBGRA32)
    {
        std::memcpy(out, src, size_t(count) * 4);
        return;
    }
    if (IsByteAligned(layout))
    {
        const ByteOffsets o = OffsetsOf(layout);
        for (int64_t i = 0; i < count; ++i, src += o.bpp, out += 4)
        {
            out[0] = src[o.b];
            out[1] = src[o.g];
            out[2] = src[o.r];
            out[3] = o.a >= 0 ? src[o.a] : 255;
        }
        return;
    }
    if (layout == LayoutA8)
    {
        for (int64_t i = 0; i < count; ++i, out += 4)
        {
            out[0] = out[1] = out[2] = 0;
            out[3] = src[i];
        }
        return;
    }
    if (layout == LayoutL8)
    {
        for (int64_t i = 0; i < count; ++i, out += 4)
        {
            out[0] = out[1] = out[2] = src[i];
            out[3] = 255;
        }
        return;
    }
    const PixelLayoutInfo& info = GetPixelLayoutInfo(layout);
    const int bpp = info.BytesPerPixel();
    static const int kBgraByte[4] = {2, 1, 0, 3};
    for (int64_t i = 0; i < count; ++i, src += bpp, out += 4)
    {
        const uint32_t word = ReadPixel(src, bpp);
        for (int c = 0; c < 4; ++c)
        {
            const uint32_t mask = info.masks[c];
            uint32_t v = 255;
            if (mask != 0)
            {
                const int low = info.highBits[c] - info.bitCounts[c] + 1;
                v = Widen((word & mask) >> low, info.bitCounts[c]);
            }
            out[kBgraByte[c]] = uint8_t(v);
        }
    }
}

void PackRow(uint8_t* dst, const uint8_t* in, int64_t count, PixelLayout layout)
{
    if (layout == LayoutBGRA32)
    {
        std::memcpy(dst, in, size_t(count) * 4);
        return;
    }
    if (IsByteAligned(layout))
    {
        const ByteOffsets o = OffsetsOf(layout);
        for (int64_t i = 0; i < count; ++i, dst += o.bpp, in += 4)
        {
            dst[o.b] = in[0];
            dst[o.g] = in[1];
            dst[o.r] = in[2];
            if (o.a >= 0)
                dst[o.a] = in[3];
        }
        return;
    }
    if (layout == LayoutA8)
    {
        for (int64_t i = 0; i < count; ++i, in += 4)
            dst[i] = in[3];
        return;
    }
    if (layout == LayoutL8)
    {
        for (int64_t i = 0; i < count; ++i, in += 4)
            dst[i] = Gray(in[2], in[1], in[0]);
        return;
    }
    const PixelLayoutInfo& info = GetPixelLayoutInfo(layout);
    const int bpp = info.BytesPerPixel();
    static const int kBgraByte[4] = {2, 1, 0, 3};
    for (int64_t i = 0; i < count; ++i, dst += bpp, in += 4)
    {
        uint32_t word = 0;
        for (int c = 0; c < 4; ++c)
        {
            if (info.masks[c] == 0)
                continue;
            const int low = info.highBits[c] - info.bitCounts[c] + 1;
            word |= (uint32_t(in[kBgraByte[c]]) >> (8 - info.bitCounts[c])) << low;
        }
        WritePixel(dst, bpp, word);
    }
}

template <int SrcBpp, int DstBpp>
void PermuteRow(uint8_t* dst, const uint8_t* src, int64_t count, const ByteOffsets& s, const ByteOffsets& d)
{
    for (int64_t i = 0; i < count; ++i, src += SrcBpp, dst += DstBpp)
    {
        dst[d.r] = src[s.r];
        dst[d.g] = src[s.g];
        dst[d.b] = src[s.b];
        if (d.a >= 0)
            dst[d.a] = s.a >= 0 ? src[s.a] : 255;
    }
}

// The pairs textures meet most, with their byte offsets fixed at compile time so the loop
// vectorises.
template <int Sr, int Sg, int Sb, int Sa, int SBpp, int Dr, int Dg, int Db, int Da, int DBpp>
void PermuteRowFixed(uint8_t* dst, const uint8_t* src, int64_t count)
{
    for (int64_t i = 0; i < count; ++i, src += SBpp, dst += DBpp)
    {
        const uint8_t r = src[Sr], g = src[Sg], b = src[Sb], a = Sa >= 0 ? src[Sa < 0 ? 0 : Sa] : 255;
        dst[Dr] = r;
        dst[Dg] = g;
        dst[Db] = b;
        dst[Da] = a;
    }
}

bool ConvertCommonPair(uint8_t* dst, const uint8_t* src, int64_t count, PixelLayout to, PixelLayout from)
{
    if (from == LayoutRGB24 && to == LayoutRGBA32)
        PermuteRowFixed<0, 1, 2, -1, 3, 0, 1, 2, 3, 4>(dst, src, count);
    else if (from == LayoutRGB24 && to == LayoutBGRA32)
        PermuteRowFixed<0, 1, 2, -1, 3, 2, 1, 0, 3, 4>(dst, src, count);
    else if ((from == LayoutBGRA32 && to == LayoutRGBA32) || (from == LayoutRGBA32 && to == LayoutBGRA32))
        PermuteRowFixed<0, 1, 2, 3, 4, 2, 1, 0, 3, 4>(dst, src, count);
    else
        return false;
    return true;
}

// Converts rows from one integer layout to another; an intermediate LayoutBGRA32 row is
// kept for the two-step pairs.
class RowConverter
{
public:
    RowConverter(PixelLayout dst, PixelLayout src) : m_Dst(dst), m_Src(src) {}

    static bool Exists(PixelLayout dst, PixelLayout src) { return dst == src || (HasConverter(dst) && HasConverter(src)); }

    void Convert(uint8_t* dst, const uint8_t* src, int64_t count)
    {
        if (m_Src == m_Dst)
            std::memcpy(dst, src, size_t(count) * GetPixelLayoutInfo(m_Src).BytesPerPixel());
        else if (ConvertCommonPair(dst, src, count, m_Dst, m_Src))
            return;
        else if (m_Src == LayoutBGRA32)
            PackRow(dst, src, count, m_Dst);
        else if (m_Dst == LayoutBGRA32)
            UnpackRow(dst, src, count, m_Src);
        else if (IsByteAligned(m_Src) && IsByteAligned(m_Dst))
        {
            const ByteOffsets s = OffsetsOf(m_Src), d = OffsetsOf(m_Dst);
            if (s.bpp == 3 && d.bpp == 4)
                PermuteRow<3, 4>(dst, src, count, s, d);
            else if (s.bpp == 4 && d.bpp == 3)
                PermuteRow<4, 3>(dst, src, count, s, d);
            else if (s.bpp == 3)
                PermuteRow<3, 3>(dst, src, count, s, d);
            else
                PermuteRow<4, 4>(dst, src, count, s, d);
        }
        else
        {
            uint8_t* middle = m_Middle.Reserve(size_t(count + 1) * 4);
            UnpackRow(middle, src, count, m_Src);
            PackRow(dst, middle, count, m_Dst);
        }
    }

private:
    PixelLayout m_Dst;
    PixelLayout m_Src;
    ScratchBuffer m_Middle;
};

// Converts the overlapping top-left rectangle of two integer images.
void ConvertIntegerImage(const ImageReference* dst, const ImageReference* src)
{
    if (!RowConverter::Exists(dst->layout, src->layout))
        return;
    RowConverter converter(dst->layout, src->layout);
    const int64_t width = std::min(dst->width, src->width);
    const int64_t height = std::min(dst->height, src->height);
    for (int64_t y = 0; y < height; ++y)
        converter.Convert(RowOf(dst, y), RowOf(src, y), width);
}
} // namespace

// --- [SECTION] Scaling rows ---------------------------------------------------------------------

namespace
{
typedef void (*ScaleRowFunction)(uint8_t* dst, const uint8_t* row0, const uint8_t* row1, int64_t count, uint32_t xStart,
                                 uint32_t xStep, uint32_t yFraction);

struct Stepping
{
    uint32_t start;
    uint32_t step;
};

Stepping PointStepping(int64_t s, int64_t d)
{
    const uint32_t step = uint32_t((uint64_t(s) << 16) / uint64_t(d));
    return {step / 2, step};
}

// Downscaling samples between source pixels; upscaling lines up the first and last pixels.
Stepping BilinearStepping(int64_t s, int64_t d)
{
    if (d < s)
    {
        const uint32_t step = uint32_t((uint64_t(s) << 16) / uint64_t(d));
        return {step / 2 - 32768, step};
    }
    return {0, uint32_t(((uint64_t(s) << 16) - 65536) / uint64_t(std::max<int64_t>(d - 1, 1)))};
}

template <int Bpp>
void PointRow(uint8_t* dst, const uint8_t* row0, const uint8_t*, int64_t count, uint32_t x, uint32_t step, uint32_t)
{
    for (int64_t i = 0; i < count; ++i, x += step, dst += Bpp)
        std::memcpy(dst, row0 + size_t(x >> 16) * Bpp, Bpp);
}

// 8-bit channels: 8-bit weights, each stage truncated by 8 bits.
template <int Bpp>
void BilinearRow8(uint8_t* dst, const uint8_t* row0, const uint8_t* row1, int64_t count, uint32_t x, uint32_t step,
                  uint32_t yFraction)
{
    const uint32_t fy = yFraction >> 8;
    for (int64_t i = 0; i < count; ++i, x += step, dst += Bpp)
    {
        const size_t left = size_t(x >> 16) * Bpp;
        const uint32_t fx = (x >> 8) & 0xFF;
        const size_t right = fx != 0 ? left + Bpp : left;  // weight 0: never read past the row
        for (int c = 0; c < Bpp; ++c)
        {
            const uint32_t top = (row0[left + c] * (256 - fx) + row0[right + c] * fx) >> 8;
            const uint32_t bottom = (row1[left + c] * (256 - fx) + row1[right + c] * fx) >> 8;
            dst[c] = uint8_t((top * (256 - fy) + bottom * fy) >> 8);
        }
    }
}

// 16-bit packed layouts: the fields are blended with weights of the field's precision.
template <int WeightBits>
inline uint32_t BlendFields(uint32_t a, uint32_t b, uint32_t w, const uint32_t* masks, int fields)
{
    const uint32_t full = 1u << WeightBits;
    uint32_t out = 0;
    for (int f = 0; f < fields; ++f)
    {
        const uint32_t mask = masks[f];
        const int low = __builtin_ctz(mask);
        const uint32_t va = (a & mask) >> low, vb = (b & mask) >> low;
        out |= (((va * (full - w) + vb * w) >> WeightBits) << low) & mask;
    }
    return out;
}

template <int WeightBits, int Fields>
void BilinearRow16(uint8_t* dst, const uint8_t* row0, const uint8_t* row1, int64_t count, uint32_t x, uint32_t step,
                   uint32_t yFraction, const uint32_t* masks)
{
    const uint32_t fy = yFraction >> (16 - WeightBits);
    for (int64_t i = 0; i < count; ++i, x += step, dst += 2)
    {
        const size_t left = size_t(x >> 16) * 2;
        const uint32_t fx = (x >> (16 - WeightBits)) & ((1u << WeightBits) - 1);
        const size_t right = fx != 0 ? left + 2 : left;
        const uint32_t top = BlendFields<WeightBits>(ReadPixel(row0 + left, 2), ReadPixel(row0 + right, 2), fx, masks, Fields);
        const uint32_t bottom = BlendFields<WeightBits>(ReadPixel(row1 + left, 2), ReadPixel(row1 + right, 2), fx, masks, Fields);
        WritePixel(dst, 2, BlendFields<WeightBits>(top, bottom, fy, masks, Fields));
    }
}

const uint32_t kMasks565[3] = {0xF800, 0x07E0, 0x001F};
const uint32_t kMasks4444[4] = {0xF000, 0x0F00, 0x00F0, 0x000F};

void BilinearRow565(uint8_t* d, const uint8_t* r0, const uint8_t* r1, int64_t n, uint32_t x, uint32_t s, uint32_t f)
{
    BilinearRow16<5, 3>(d, r0, r1, n, x, s, f, kMasks565);
}

void BilinearRow4444(uint8_t* d, const uint8_t* r0, const uint8_t* r1, int64_t n, uint32_t x, uint32_t s, uint32_t f)
{
    BilinearRow16<4, 4>(d, r0, r1, n, x, s, f, kMasks4444);
}

ScaleRowFunction BilinearRowFunction(PixelLayout layout)
{
    switch (layout)
    {
    case LayoutA8: case LayoutL8:
        return &BilinearRow8<1>;
    case LayoutBGR24: case LayoutRGB24:
        return &BilinearRow8<3>;
    case LayoutBGRA32: case LayoutRGBA32: case LayoutARGB32: case LayoutABGR32:
        return &BilinearRow8<4>;
    case LayoutRGB565:
        return &BilinearRow565;
    case LayoutARGB4444: case LayoutRGBA4444:
        return &BilinearRow4444;
    default:
        return nullptr;
    }
}

ScaleRowFunction PointRowFunction(int bytesPerPixel)
{
    switch (bytesPerPixel)
    {
    case 1: return &PointRow<1>;
    case 2: return &PointRow<2>;
    case 3: return &PointRow<3>;
    case 4: return &PointRow<4>;
    default: return nullptr;
    }
}

PixelLayout BilinearWorkingLayout(PixelLayout dst, PixelLayout src)
{
    static const PixelLayout kPreference[] = {LayoutBGRA32, LayoutRGBA32, LayoutARGB32, LayoutABGR32, LayoutBGR24, LayoutRGB24,
                                              LayoutRGB565, LayoutARGB4444, LayoutRGBA4444, LayoutA8, LayoutL8};
    for (PixelLayout candidate : kPreference)
        if (candidate == src || candidate == dst)
            return BilinearRowFunction(candidate) ? candidate : LayoutBGRA32;
    return LayoutBGRA32;
}

void ScaleIntegerImage(const ImageReference* dst, const ImageReference* src, int mode)
{
    const bool point = mode == kBlitPoint;
    const PixelLayout work = point ? (dst->width < src->width ? dst->layout : src->layout) : BilinearWorkingLayout(dst->layout, src->layout);
    const bool convertSource = src->layout != work;
    const bool convertDestination = dst->layout != work;
    if ((convertSource && !RowConverter::Exists(work, src->layout)) || (convertDestination && !RowConverter::Exists(dst->layout, work)))
        return;
    const int bpp = GetPixelLayoutInfo(work).BytesPerPixel();
    const ScaleRowFunction row = point ? PointRowFunction(bpp) : BilinearRowFunction(work);
    if (row == nullptr)
        return;

    const Stepping xs = point ? PointStepping(src->width, dst->width) : BilinearStepping(src->width, dst->width);
    const Stepping ys = point ? PointStepping(src->height, dst->height) : BilinearStepping(src->height, dst->height);

    const size_t rowSize = size_t(std::max(src->width, dst->width) + 1) * bpp;
    const int sourceBuffers = convertSource ? (point ? 1 : 2) : 0;
    ScratchBuffer block;
    uint8_t* buffers = block.Reserve(rowSize * size_t(sourceBuffers + (convertDestination ? 1 : 0) + 1));
    uint8_t* spare = buffers + rowSize * sourceBuffers;
    RowConverter toWork(work, src->layout);
    RowConverter fromWork(dst->layout, work);

    // Converted source rows are kept while needed, so each one is converted once.
    int64_t held[2] = {-1, -1};
    auto fetch = [&](int64_t rowIndex, int64_t keep) -> const uint8_t* {
        if (!convertSource)
            return RowOf(src, rowIndex);
        for (int k = 0; k < sourceBuffers; ++k)
            if (held[k] == rowIndex)
                return buffers + rowSize * k;
        const int k = (sourceBuffers > 1 && held[0] == keep) ? 1 : 0;
        toWork.Convert(buffers + rowSize * k, RowOf(src, rowIndex), src->width);
        held[k] = rowIndex;
        return buffers + rowSize * k;
    };

    for (int64_t i = 0; i < dst->height; ++i)
    {
        const uint32_t y = ys.start + uint32_t(i) * ys.step;
        const int64_t r0 = y >> 16;
        const int64_t r1 = r0 + 1 < src->height ? r0 + 1 : r0;
        const uint8_t* row0 = fetch(r0, r1);
        const uint8_t* row1 = point ? row0 : fetch(r1, r0);
        uint8_t* out = convertDestination ? spare : RowOf(dst, i);
        row(out, row0, row1, dst->width, xs.start, xs.step, y & 0xFFFF);
        if (convertDestination)
            fromWork.Convert(RowOf(dst, i), spare, dst->width);
    }
}
} // namespace

// --- [SECTION] Float and half blits -------------------------------------------------------------

namespace
{
bool IsHalfLayout(PixelLayout layout) { return layout >= LayoutRHalf && layout <= LayoutRGBAHalf; }

// Reads R, G, B, A of a float or half pixel; a channel the layout lacks reads as 1.0.
void ReadFloatPixel(const uint8_t* p, const PixelLayoutInfo& info, bool half, float out[4])
{
    for (int c = 0; c < 4; ++c)
    {
        if (info.masks[c] == 0)
        {
            out[c] = 1.0f;
            continue;
        }
        const int element = info.highBits[c];
        if (half)
        {
            uint16_t h;
            std::memcpy(&h, p + element * 2, 2);
            out[c] = HalfToFloat(h);
        }
        else
            std::memcpy(&out[c], p + element * 4, 4);
    }
}

void WriteFloatPixel(uint8_t* p, const PixelLayoutInfo& info, bool half, const float in[4])
{
    for (int c = 0; c < 4; ++c)
    {
        if (info.masks[c] == 0)
            continue;
        const int element = info.highBits[c];
        if (half)
        {
            const uint16_t h = FloatToHalfRounded(in[c]);
            std::memcpy(p + element * 2, &h, 2);
        }
        else
            std::memcpy(p + element * 4, &in[c], 4);
    }
}

// Sources and destinations read or written channel by channel at their byte offsets.
bool IsDirectByteLayout(PixelLayout layout)
{
    return layout == LayoutL8 || layout == LayoutBGR24 || layout == LayoutRGB24 || layout == LayoutBGRA32 ||
           layout == LayoutARGB32 || layout == LayoutABGR32;
}

inline uint8_t FloatToByte(float v)
{
    if (!(v > 0.0f))
        return 0;
    if (v > 1.0f)
        v = 1.0f;
    return uint8_t(int(v * 255.0f + 0.5f));
}

void ConvertFloatImage(const ImageReference* dst, const ImageReference* src)
{
    const PixelLayoutInfo& s = GetPixelLayoutInfo(src->layout);
    const PixelLayoutInfo& d = GetPixelLayoutInfo(dst->layout);
    const bool sHalf = IsHalfLayout(src->layout), dHalf = IsHalfLayout(dst->layout);
    const int sBpp = s.BytesPerPixel(), dBpp = d.BytesPerPixel();
    const int64_t width = std::min(dst->width, src->width), height = std::min(dst->height, src->height);
    for (int64_t y = 0; y < height; ++y)
    {
        const uint8_t* in = RowOf(src, y);
        uint8_t* out = RowOf(dst, y);
        for (int64_t x = 0; x < width; ++x, in += sBpp, out += dBpp)
        {
            float value[4];
            ReadFloatPixel(in, s, sHalf, value);
            WriteFloatPixel(out, d, dHalf, value);
        }
    }
}

void ConvertIntegerToFloat(const ImageReference* dst, const ImageReference* src)
{
    if (!IsDirectByteLayout(src->layout))
    {
        if (!RowConverter::Exists(LayoutBGRA32, src->layout))
            return;
        TemporaryImage bgra(src->width, src->height, LayoutBGRA32);
        ConvertIntegerImage(&bgra.ref, src);
        ConvertIntegerToFloat(dst, &bgra.ref);
        return;
    }
    const PixelLayoutInfo& s = GetPixelLayoutInfo(src->layout);
    const PixelLayoutInfo& d = GetPixelLayoutInfo(dst->layout);
    const bool dHalf = IsHalfLayout(dst->layout);
    const int sBpp = s.BytesPerPixel(), dBpp = d.BytesPerPixel();
    const float kByteToFloat = 0.003921569f;
    const int64_t width = std::min(dst->width, src->width), height = std::min(dst->height, src->height);
    for (int64_t y = 0; y < height; ++y)
    {
        const uint8_t* in = RowOf(src, y);
        uint8_t* out = RowOf(dst, y);
        for (int64_t x = 0; x < width; ++x, in += sBpp, out += dBpp)
        {
            float value[4];
            for (int c = 0; c < 4; ++c)
                value[c] = s.masks[c] ? float(in[s.highBits[c] / 8]) * kByteToFloat : 1.0f;
            WriteFloatPixel(out, d, dHalf, value);
        }
    }
}

void ConvertFloatToInteger(const ImageReference* dst, const ImageReference* src)
{
    if (!IsDirectByteLayout(dst->layout))
    {
        if (!RowConverter::Exists(dst->layout, LayoutBGRA32))
            return;
        TemporaryImage bgra(src->width, src->height, LayoutBGRA32);
        ConvertFloatToInteger(&bgra.ref, src);
        ConvertIntegerImage(dst, &bgra.ref);
        return;
    }
    const PixelLayoutInfo& s = GetPixelLayoutInfo(src->layout);
    const PixelLayoutInfo& d = GetPixelLayoutInfo(dst->layout);
    const bool sHalf = IsHalfLayout(src->layout);
    const int sBpp = s.BytesPerPixel(), dBpp = d.BytesPerPixel();
    const int64_t width = std::min(dst->width, src->width), height = std::min(dst->height, src->height);
    for (int64_t y = 0; y < height; ++y)
    {
        const uint8_t* in = RowOf(src, y);
        uint8_t* out = RowOf(dst, y);
        for (int64_t x = 0; x < width; ++x, in += sBpp, out += dBpp)
        {
            float value[4];
            ReadFloatPixel(in, s, sHalf, value);
            for (int c = 0; c < 4; ++c)
                if (d.masks[c])
                    out[d.highBits[c] / 8] = s.masks[c] ? FloatToByte(value[c]) : 255;
        }
    }
}

// Only bilinear scaling between the same 128-bit layout exists; false after logging why not.
bool CanScaleFloat(PixelLayout dst, PixelLayout src)
{
    if (dst != src)
    {
        OLVEX_ERROR("Bilinear floating-point blitter is not supported for different pixel formats");
        return false;
    }
    if (GetPixelLayoutInfo(src).BytesPerPixel() != 16)
    {
        OLVEX_ERROR("Bilinear floating-point blitter is only supported for RGBA float formats");
        return false;
    }
    return true;
}

void ScaleFloatImage(const ImageReference* dst, const ImageReference* src)
{
    const Stepping xs = BilinearStepping(src->width, dst->width);
    const Stepping ys = BilinearStepping(src->height, dst->height);
    for (int64_t i = 0; i < dst->height; ++i)
    {
        const uint32_t y = ys.start + uint32_t(i) * ys.step;
        const int64_t r0 = y >> 16;
        const int64_t r1 = r0 + 1 < src->height ? r0 + 1 : r0;
        const float fy = float(y & 0xFFFF) / 65536.0f;
        const float* top = reinterpret_cast<const float*>(RowOf(src, r0));
        const float* bottom = reinterpret_cast<const float*>(RowOf(src, r1));
        float* out = reinterpret_cast<float*>(RowOf(dst, i));
        uint32_t x = xs.start;
        for (int64_t j = 0; j < dst->width; ++j, x += xs.step, out += 4)
        {
            const int64_t left = x >> 16;
            const int64_t right = left + 1 < src->width ? left + 1 : left;
            const float fx = float(x & 0xFFFF) / 65536.0f;
            for (int c = 0; c < 4; ++c)
            {
                const float p00 = top[left * 4 + c], p01 = top[right * 4 + c];
                const float p10 = bottom[left * 4 + c], p11 = bottom[right * 4 + c];
                out[c] = (p00 * (1.0f - fx) + p01 * fx) * (1.0f - fy) + (p10 * (1.0f - fx) + p11 * fx) * fy;
            }
        }
    }
}

void BlitFloat(const ImageReference* dst, const ImageReference* src, bool scaling)
{
    const bool srcFloat = IsFloatOrHalfLayout(src->layout), dstFloat = IsFloatOrHalfLayout(dst->layout);
    if (!scaling)
    {
        if (srcFloat && dstFloat)
            ConvertFloatImage(dst, src);
        else if (dstFloat)
            ConvertIntegerToFloat(dst, src);
        else
            ConvertFloatToInteger(dst, src);
        return;
    }
    if (srcFloat && dstFloat)
    {
        if (CanScaleFloat(dst->layout, src->layout))
            ScaleFloatImage(dst, src);
    }
    else if (dstFloat)
    {
        if (!CanScaleFloat(dst->layout, dst->layout))
            return;
        TemporaryImage converted(src->width, src->height, dst->layout);
        ConvertIntegerToFloat(&converted.ref, src);
        ScaleFloatImage(dst, &converted.ref);
    }
    else
    {
        if (!CanScaleFloat(src->layout, src->layout))
            return;
        TemporaryImage scaled(dst->width, dst->height, src->layout);
        ScaleFloatImage(&scaled.ref, src);
        ConvertFloatToInteger(dst, &scaled.ref);
    }
}
} // namespace

// --- [SECTION] BlitImage, ClearImage, FlipImageY, PasteImage ------------------------------------

void BlitImage(const ImageReference* dst, const ImageReference* src, int mode)
{
    Luminance();
    if (IsEmpty(dst) || IsEmpty(src) || dst->layout <= kLayoutNone || dst->layout >= kPixelLayoutCount ||
        src->layout <= kLayoutNone || src->layout >= kPixelLayoutCount)
        return;
    if (mode != kBlitPoint && mode != kBlitBilinear)
        mode = kBlitCopy;
    const bool scaling = mode != kBlitCopy && (dst->width != src->width || dst->height != src->height);
    if (dst->layout == src->layout && !scaling)
    {
        const size_t bytes = size_t(std::min(dst->width, src->width)) * GetPixelLayoutInfo(src->layout).BytesPerPixel();
        const int64_t height = std::min(dst->height, src->height);
        for (int64_t y = 0; y < height; ++y)
            std::memmove(RowOf(dst, y), RowOf(src, y), bytes);
        return;
    }
    if (IsFloatOrHalfLayout(dst->layout) || IsFloatOrHalfLayout(src->layout))
    {
        BlitFloat(dst, src, scaling);
        return;
    }
    if (!scaling)
        ConvertIntegerImage(dst, src);
    else
        ScaleIntegerImage(dst, src, mode);
}

namespace
{
inline uint32_t AlignComponent(uint32_t value, const PixelLayoutInfo& info, int channel)
{
    const uint32_t mask = info.masks[channel];
    if (mask == 0)
        return 0;
    const int shift = int(info.highBits[channel]) - 7;
    return (shift >= 0 ? value << shift : value >> -shift) & mask;
}

template <int Bpp>
void FillRow(uint8_t* row, int64_t count, uint32_t value, uint32_t mask)
{
    for (int64_t i = 0; i < count; ++i, row += Bpp)
        WritePixel(row, Bpp, (value & mask) | (ReadPixel(row, Bpp) & ~mask));
}
} // namespace

void ClearImage(const ImageReference* image, const uint8_t color[4], int channels)
{
    if (IsEmpty(image) || image->layout <= kLayoutNone || image->layout >= kPixelLayoutCount)
        return;
    if (IsFloatOrHalfLayout(image->layout))
    {
        OLVEX_ERROR("Clearing float images not supported in player");
        return;
    }
    const PixelLayoutInfo& info = GetPixelLayoutInfo(image->layout);
    uint32_t mask = 0;
    if (channels & 1)
        mask |= info.masks[0] | info.masks[1] | info.masks[2];
    if (channels & 2)
        mask |= info.masks[3];
    uint32_t components[4] = {color[0], color[1], color[2], color[3]};
    if (image->layout == LayoutA8 || image->layout == LayoutL8)
    {
        Luminance();
        components[0] = components[1] = components[2] = Gray(color[0], color[1], color[2]);
    }
    uint32_t value = 0;
    for (int c = 0; c < 4; ++c)
        value |= AlignComponent(components[c], info, c);
    for (int64_t y = 0; y < image->height; ++y)
    {
        uint8_t* row = RowOf(image, y);
        switch (info.BytesPerPixel())
        {
        case 1: FillRow<1>(row, image->width, value, mask); break;
        case 2: FillRow<2>(row, image->width, value, mask); break;
        case 3: FillRow<3>(row, image->width, value, mask); break;
        case 4: FillRow<4>(row, image->width, value, mask); break;
        default: return;
        }
    }
}

void FlipImageY(const ImageReference* image)
{
    if (IsEmpty(image) || image->layout <= kLayoutNone || image->layout >= kPixelLayoutCount)
        return;
    const size_t bytes = size_t(image->width) * GetPixelLayoutInfo(image->layout).BytesPerPixel();
    for (int64_t top = 0, bottom = image->height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(RowOf(image, top), RowOf(image, top) + bytes, RowOf(image, bottom));
}

void PasteImage(const ImageReference* dst, int x, int y, const ImageReference* src)
{
    const int64_t left = std::max<int64_t>(0, x), top = std::max<int64_t>(0, y);
    const int64_t width = std::max<int64_t>(0, std::min<int64_t>(dst->width, int64_t(x) + src->width) - left);
    const int64_t height = std::max<int64_t>(0, std::min<int64_t>(dst->height, int64_t(y) + src->height) - top);
    if (width == 0 || height == 0 || dst->data == nullptr || src->data == nullptr)
        return;
    const int dBpp = GetPixelLayoutInfo(dst->layout).BytesPerPixel();
    const int sBpp = GetPixelLayoutInfo(src->layout).BytesPerPixel();
    ImageReference d = *dst, s = *src;
    d.width = s.width = width;
    d.height = s.height = height;
    d.data = RowOf(dst, top) + left * dBpp;
    s.data = RowOf(src, top - y) + (left - x) * sBpp;
    BlitImage(&d, &s, kBlitCopy);
}
