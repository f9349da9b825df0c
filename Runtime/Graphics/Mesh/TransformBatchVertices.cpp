/*
 * Transforms interleaved vertices by a matrix, through two overloads of TransformBatchVertices.
 * The first keeps the source layout and stride; the second packs vertices tightly and can add a
 * supplied normal, colour, zeros or tangent. For the second, SelectBatchTransformPath sends the
 * batch to a sprite kernel, a strided kernel or GenericVariant, and the result is the size of one
 * output vertex. GetBatchVertexOutputSize and GenericVariant must agree on which blocks are
 * present, because the first reports what the second writes.
 */
#include "Runtime/Graphics/Mesh/TransformBatchVertices.h"

#include <cmath>
#include <cstring>

#include "Platform/Simd/Simd4.h"
#include "Runtime/Math/VertexKernels.h"

namespace TransformBatchVerticesDetail
{
inline void TransformPoint(const float* m, const float* in, float* out)
{
    // Treats the input as having w = 1 and ignores the matrix's fourth row, so there is no
    // perspective divide.
    const float x = in[0], y = in[1], z = in[2];
    out[0] = m[0] * x + m[4] * y + m[8] * z + m[12];
    out[1] = m[1] * x + m[5] * y + m[9] * z + m[13];
    out[2] = m[2] * x + m[6] * y + m[10] * z + m[14];
}

// Translation is left out and the result is not normalised: a matrix that doubles x turns (1, 0,
// 0) into (2, 0, 0). The strided overload uses this for normals too, without an inverse transpose.
inline void TransformDirection(const float* m, const float* in, float* out)
{
    const float x = in[0], y = in[1], z = in[2];
    out[0] = m[0] * x + m[4] * y + m[8] * z;
    out[1] = m[1] * x + m[5] * y + m[9] * z;
    out[2] = m[2] * x + m[6] * y + m[10] * z;
}
} // namespace TransformBatchVerticesDetail

// Rewrites the channels at their own offsets; bytes of the stride outside the position, the
// optional channels and the other range are not written. A negative normal or tangent offset means
// the channel is absent.
void TransformBatchVertices(void* destination, const void* source, uint32_t count, uint32_t positionOffset, int normalOffset,
    int tangentOffset, uint32_t stride, uint32_t otherOffset, uint32_t otherSize, const Matrix4x4f& transform)
{
    using namespace TransformBatchVerticesDetail;
    const float* m = transform.GetPtr();
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i < count; ++i, in += stride, out += stride)
    {
        float value[4], result[3];
        std::memcpy(value, in + positionOffset, 12);
        TransformPoint(m, value, result);
        std::memcpy(out + positionOffset, result, 12);
        if (normalOffset >= 0)
        {
            std::memcpy(value, in + normalOffset, 12);
            TransformDirection(m, value, result);
            std::memcpy(out + normalOffset, result, 12);
        }
        if (tangentOffset >= 0)
        {
            std::memcpy(value, in + tangentOffset, 16);
            TransformDirection(m, value, result);
            std::memcpy(out + tangentOffset, result, 12);
            std::memcpy(out + tangentOffset + 12, value + 3, 4);
        }
        if (otherSize != 0)
            std::memcpy(out + otherOffset, in + otherOffset, otherSize);
    }
}

// ---- packed batch output ----------------------------------------------------------------------

namespace TransformBatchVerticesDetail
{
// Of the flags, only these add an output block. Mirroring, back facing and the inverse transpose
// change values, so they do not select an AnyWrite variant.
constexpr uint32_t kAnyWriteFlags = kBatchWriteNormal | kBatchWriteColor | kBatchWriteZero | kBatchWriteTangent;

// a·b + c rounded as the SIMD kernels round it (once where they fuse).
inline float MulAdd(float a, float b, float c)
{
    if constexpr (simd::kHasFusedMulAdd)
        return std::fma(a, b, c);
    else
        return a * b + c;
}

// The kernels' order: column 3 + column 0·x, then + column 1·y, then + column 2·z.
inline void ApplyPoint(const float* m, const float* in, float* out)
{
    // The innermost call runs first, so the sum starts from the translation. Regrouping the terms
    // would change the rounding and break the match with the kernels.
    for (int r = 0; r < 3; ++r)
        out[r] = MulAdd(m[8 + r], in[2], MulAdd(m[4 + r], in[1], MulAdd(m[r], in[0], m[12 + r])));
}

// column 0·x, then + column 1·y, then + column 2·z (columns 4 floats apart).
inline void ApplyDirection(const float* m, const float* in, float* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = MulAdd(m[8 + r], in[2], MulAdd(m[4 + r], in[1], m[r] * in[0]));
}

inline float SignedCopy(float value, bool negate)
{
    return negate ? -value : value;
}

// The normal matrix as three columns of four floats: the 3x3 part, or its inverse transpose.
void MakeNormalMatrix(const float* m, bool inverseTranspose, float* n)
{
    std::memset(n, 0, sizeof(float) * 12);
    if (!inverseTranspose)
    {
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                n[c * 4 + r] = m[c * 4 + r];
        return;
    }
    const float* a0 = m;
    const float* a1 = m + 4;
    const float* a2 = m + 8;
    // The cross products of the columns form the cofactor matrix, and dividing by the determinant
    // gives the inverse transpose. For a scale of (2, 1, 1) they are (1, 0, 0), (0, 2, 0) and (0,
    // 0, 2) with determinant 2, so the normal scale becomes (0.5, 1, 1).
    auto cross = [](const float* a, const float* b, float* out) {
        out[0] = a[1] * b[2] - a[2] * b[1];
        out[1] = a[2] * b[0] - a[0] * b[2];
        out[2] = a[0] * b[1] - a[1] * b[0];
    };
    float c0[3], c1[3], c2[3];
    cross(a1, a2, c0);
    cross(a2, a0, c1);
    cross(a0, a1, c2);
    const float det = a0[0] * c0[0] + a0[1] * c0[1] + a0[2] * c0[2];
    // A singular matrix has no inverse: its normals keep the cofactor directions unscaled.
    const float inv = det != 0.0f ? 1.0f / det : 1.0f;
    for (int r = 0; r < 3; ++r)
    {
        n[0 + r] = c0[r] * inv;
        n[4 + r] = c1[r] * inv;
        n[8 + r] = c2[r] * inv;
    }
}

// Negating column 0 or 1 equals negating the vertex's x or y before the transform: with x
// mirrored, a vertex at x = 3 lands where x = -3 would. The translation is untouched, and normals
// and tangents on the generic path come from the unmirrored matrix.
void MakePositionMatrix(const float* m, uint32_t flags, float* p)
{
    std::memcpy(p, m, sizeof(float) * 16);
    for (int r = 0; r < 4; ++r)
    {
        if ((flags & kBatchMirrorX) != 0)
            p[r] = -p[r];
        if ((flags & kBatchMirrorY) != 0)
            p[4 + r] = -p[4 + r];
    }
}

// Writes position, normal, colour, extra, zeros and tangent in that order, leaving out absent
// blocks without a gap. HasNormal and HasTangent mean the channel is read from the source; a
// channel requested only by flag gets a constant. With AnyWrite false the flag tests fold away at
// compile time.
template<bool HasNormal, bool HasTangent, bool AnyWrite>
uint8_t* GenericVariant(uint8_t* out, const float* m, const float* p, const float* n, const BatchTransformSource& source, uint32_t flags,
    uint32_t colour)
{
    const uint8_t* in = static_cast<const uint8_t*>(source.vertices);
    const uint8_t* extra = static_cast<const uint8_t*>(source.extra);
    // Rounds down to whole 4-byte words, so 10 extra bytes become 8. A null extra gives 0, which
    // keeps the pointer from being read or advanced.
    const uint32_t extraBytes = extra != nullptr ? (source.extraSize & ~3u) : 0;
    const bool back = (flags & kBatchSuppliedBackFacing) != 0;
    const bool writeNormal = HasNormal || (AnyWrite && (flags & kBatchWriteNormal) != 0);
    const bool writeColor = AnyWrite && (flags & kBatchWriteColor) != 0;
    const bool writeZero = AnyWrite && (flags & kBatchWriteZero) != 0;
    const bool writeTangent = HasTangent || (AnyWrite && (flags & kBatchWriteTangent) != 0);
    // Column 2 of the normal matrix is the image of (0, 0, 1), and column 0 of m, used below, that
    // of (1, 0, 0). Facing back flips the normal and the tangent's fourth float but leaves the
    // tangent's direction alone.
    float suppliedNormal[3] = {SignedCopy(n[8], back), SignedCopy(n[9], back), SignedCopy(n[10], back)};
    float suppliedTangent[4] = {m[0], m[1], m[2], back ? -1.0f : 1.0f};
    for (uint32_t i = 0; i < source.count; ++i, in += source.stride)
    {
        float value[4], result[3];
        std::memcpy(value, in, 12);
        ApplyPoint(p, value, result);
        std::memcpy(out, result, 12);
        out += 12;
        if (writeNormal)
        {
            if constexpr (HasNormal)
            {
                std::memcpy(value, in + source.normalOffset, 12);
                ApplyDirection(n, value, result);
                std::memcpy(out, result, 12);
            }
            else
            {
                std::memcpy(out, suppliedNormal, 12);
            }
            out += 12;
        }
        if (writeColor)
        {
            std::memcpy(out, &colour, 4);
            out += 4;
        }
        if (extraBytes != 0)
        {
            std::memcpy(out, extra, extraBytes);
            out += extraBytes;
            // Extra data advances by its own stride, so it may come from a separate stream.
            extra += source.extraStride;
        }
        if (writeZero)
        {
            std::memset(out, 0, 8);
            out += 8;
        }
        if (writeTangent)
        {
            if constexpr (HasTangent)
            {
                std::memcpy(value, in + source.tangentOffset, 16);
                // Tangents go through m, not n, since n may hold the inverse transpose, which
                // suits normals only.
                ApplyDirection(m, value, result);
                std::memcpy(out, result, 12);
                std::memcpy(out + 12, value + 3, 4);
            }
            else
            {
                std::memcpy(out, suppliedTangent, 16);
            }
            out += 16;
        }
    }
    return out;
}

using GenericVariantFunc = uint8_t* (*)(uint8_t*, const float*, const float*, const float*, const BatchTransformSource&, uint32_t, uint32_t);

// By normal presence (1), tangent presence (2) and any of the write flags (4).
constexpr GenericVariantFunc kGenericVariants[8] = {
    &GenericVariant<false, false, false>,
    &GenericVariant<true, false, false>,
    &GenericVariant<false, true, false>,
    &GenericVariant<true, true, false>,
    &GenericVariant<false, false, true>,
    &GenericVariant<true, false, true>,
    &GenericVariant<false, true, true>,
    &GenericVariant<true, true, true>,
};
} // namespace TransformBatchVerticesDetail

uint32_t GetBatchVertexOutputSize(const BatchTransformSource& source, uint32_t flags)
{
    uint32_t size = 12;
    // A source normal and the flag asking for one share a single 12-byte block. With a normal,
    // colour and 8 extra bytes the size is 12 + 12 + 4 + 8 = 36.
    size += (source.normalOffset >= 0 || (flags & kBatchWriteNormal) != 0) ? 12 : 0;
    size += (flags & kBatchWriteColor) != 0 ? 4 : 0;
    size += source.extra != nullptr ? (source.extraSize & ~3u) : 0;
    size += (flags & kBatchWriteZero) != 0 ? 8 : 0;
    size += (source.tangentOffset >= 0 || (flags & kBatchWriteTangent) != 0) ? 16 : 0;
    return size;
}

uint32_t TransformBatchVerticesGeneric(void* destination, const Matrix4x4f& matrix, const BatchTransformSource& source, uint64_t flagsAndColour)
{
    using namespace TransformBatchVerticesDetail;
    const uint32_t flags = uint32_t(flagsAndColour);
    const uint32_t colour = uint32_t(flagsAndColour >> 32);
    const float* m = matrix.GetPtr();
    float n[12];
    float p[16];
    MakeNormalMatrix(m, (flags & kBatchNormalInverseTranspose) != 0, n);
    MakePositionMatrix(m, flags, p);
    // The three bits index kGenericVariants: a source normal plus the colour flag gives 1 + 4 = 5,
    // the entry with HasNormal and AnyWrite set.
    const int variant = (source.normalOffset >= 0 ? 1 : 0) | (source.tangentOffset >= 0 ? 2 : 0) | ((flags & kAnyWriteFlags) != 0 ? 4 : 0);
    if (source.count != 0 && source.vertices != nullptr)
        kGenericVariants[variant](static_cast<uint8_t*>(destination), m, p, n, source, flags, colour);
    return GetBatchVertexOutputSize(source, flags);
}

// The sprite test requires certain flags and the plain test requires none, so at most one can
// match and their order is free.
BatchTransformPath SelectBatchTransformPath(const BatchTransformSource& source, uint32_t flags)
{
    const uint8_t* vertices = static_cast<const uint8_t*>(source.vertices);
    const uint8_t* extra = static_cast<const uint8_t*>(source.extra);
    // Sprite layout: position then uv in 20-byte vertices, constant colour, supplied normal and
    // tangent facing back. The kernel reads the uv right after the position, supplies the
    // normal from the third column and the tangent from the (mirrored) first column, and writes
    // no zero block: so the uv must sit there, and normals by the inverse transpose, the zero
    // block and a supplied tangent under x mirroring go the generic way.
    if ((flags & kBatchSuppliedBackFacing) != 0 && source.stride == 20 && source.normalOffset < 0 && source.tangentOffset < 0 &&
        extra != nullptr && source.extraSize >= 8 && source.extraSize <= 11 && source.extraStride == source.stride && extra == vertices + 12 &&
        (flags & kBatchWriteColor) != 0 && !((flags & kBatchWriteTangent) != 0 && (flags & kBatchWriteNormal) == 0) &&
        (flags & (kBatchNormalInverseTranspose | kBatchWriteZero)) == 0 &&
        !((flags & kBatchWriteTangent) != 0 && (flags & kBatchMirrorX) != 0))
        return kBatchPathSprite;
    // Plain layouts: no flags, extras in the position stream (or none) shorter than 24 bytes, a
    // normal (when present) right after the position; tangents only together with normals.
    const bool extraOk = extra == nullptr || source.extraSize == 0 || (source.extraStride == source.stride && source.extraSize < 24);
    const bool normalOk = source.normalOffset < 0 || source.normalOffset == 12;
    const bool tangentOk = source.tangentOffset < 0 || source.normalOffset >= 0;
    if (flags == 0 && extraOk && normalOk && tangentOk)
        return kBatchPathPlain;
    return kBatchPathGeneric;
}

uint32_t TransformBatchVertices(void* destination, const Matrix4x4f& matrix, const BatchTransformSource& source, uint64_t flagsAndColour)
{
    using namespace TransformBatchVerticesDetail;
    const uint32_t flags = uint32_t(flagsAndColour);
    // Computed before the early exit, so an empty batch still reports its vertex size.
    const uint32_t outputSize = GetBatchVertexOutputSize(source, flags);
    if (source.count == 0 || source.vertices == nullptr)
        return outputSize;
    const uint8_t* begin = static_cast<const uint8_t*>(source.vertices);
    const uint8_t* end = begin + size_t(source.stride) * source.count;
    switch (SelectBatchTransformPath(source, flags))
    {
        case kBatchPathSprite:
        {
            float p[16];
            MakePositionMatrix(matrix.GetPtr(), flags, p);
            Matrix4x4f mirrored;
            std::memcpy(mirrored.GetPtr(), p, sizeof(p));
            // Testing the tangent first is enough, because selection refuses a supplied tangent
            // without a supplied normal on this path.
            const int variant = (flags & kBatchWriteTangent) != 0 ? kSpriteVerticesPNT : (flags & kBatchWriteNormal) != 0 ? kSpriteVerticesPN : kSpriteVerticesP;
            TransformSpriteVerticesTable[variant](begin, end, mirrored, destination, uint32_t(flagsAndColour >> 32));
            return outputSize;
        }
        case kBatchPathPlain:
        {
            // Selection admits fewer than 24 extra bytes here, so this is at most 5, and a partial
            // word is dropped.
            const int words = source.extra != nullptr ? int(source.extraSize / 4) : 0;
            // Row 2 stands for normal and tangent together, which holds because selection refuses
            // tangents without normals.
            const int row = source.tangentOffset >= 0 ? 2 : source.normalOffset >= 0 ? 1 : 0;
            const uint8_t* tangents = source.tangentOffset >= 0 ? begin + source.tangentOffset : nullptr;
            TransformVerticesStridedTable[row * kTransformVerticesExtraWords + words](
                begin, end, source.extra, matrix, destination, int(source.stride), tangents);
            return outputSize;
        }
        default:
            return TransformBatchVerticesGeneric(destination, matrix, source, flagsAndColour);
    }
}
