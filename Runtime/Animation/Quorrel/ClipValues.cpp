/*
 * Converts a clip's flat array of curve floats into typed value arrays and moves those values to
 * and from skeleton poses. Index maps in the binding table give an entry the offset of its first
 * curve; -1 or a null map selects the default value and the caller's default flag. The bulk passes
 * take SSE2 or AVX paths where the data allows, and the single-transform functions apply the same
 * rules to one node. The delta functions use the same maps but read the clip constant instead of
 * sampled curves. The pose functions read or write the value arrays, so those must be filled
 * before a pose is built.
 */
#include "Runtime/Animation/Quorrel/ClipValues.h"

#include <cmath>
#include <cstring>

#include "Runtime/Animation/Quorrel/PolynomialSine.h"
#include "Runtime/Animation/Quorrel/QuorrelMath.h"
#include "Runtime/Animation/Quorrel/RotationOrderSigns.h"
#include "Runtime/Utilities/ProcessorFeatures.h"

#if QUORREL_MATH_SSE2 && ONDREL_RUNTIME_AVX
// Processors with AVX normalise eight quaternions at a time (chosen at run time; the build
// targets SSE2 only). The square roots and divisions bound the pass, and eight lanes halve
// their issue count; the operations per lane are the same, so the bits are too.
#define QUORREL_VALUES_AVX 1
#include <immintrin.h>
#endif

namespace quorrel
{
namespace ClipValuesFile
{
// Takes three consecutive curves; the fourth component is padding and is set to 0, as in
// StoreVector3.
float3 Vector3(const float* c)
{
    return float3{c[0], c[1], c[2], 0.0f};
}

/// The quaternion times the reciprocal of its length; a zero one (squared length not above
/// 1e-30) is the identity. The four-wide path below gives the same bits.
float4 UnitQuaternion(const float* c)
{
    // The additions run left to right as x, y, z, w. The vector paths add in this order too,
    // because another order can round differently.
    const float d = c[0] * c[0] + c[1] * c[1] + c[2] * c[2] + c[3] * c[3];
    // Written as a negated comparison so that a NaN length also takes the identity branch.
    if (!(d > 1e-30f))
        return float4{0.0f, 0.0f, 0.0f, 1.0f};
    // For (0, 0, 3, 4) the squared length is 25, inv is about 0.2 and the result about (0, 0, 0.6,
    // 0.8). Dividing by the root directly could round differently from the vector paths, which
    // also multiply by a reciprocal.
    const float inv = 1.0f / std::sqrt(d);
    return float4{c[0] * inv, c[1] * inv, c[2] * inv, c[3] * inv};
}

// Reads three consecutive curves as the x, y and z angles in degrees.
float4 EulerCurves(const float* c, SInt16 order)
{
    return EulerToQuaternionInOrder(c[0], c[1], c[2], order);
}

/// trunc towards zero into the 32-bit range (NaN reads 0).
SInt32 TruncateToInt(float v)
{
    // NaN is the one value that differs from itself. It has to go first, since it fails both range
    // tests below and its cast would be undefined.
    if (!(v == v))
        return 0;
    // This bound is the largest float below 2^31, so anything that reaches the cast from above
    // fits in 32 bits.
    if (v >= 2147483520.0f)
        return 2147483647;
    // The result is spelled as a subtraction because 2147483648 does not fit a 32-bit int literal
    // before the minus is applied.
    if (v <= -2147483648.0f)
        return -2147483647 - 1;
    // The cast drops the fraction: 3.7 gives 3 and -3.7 gives -3.
    return static_cast<SInt32>(v);
}

// Uses a curve value as an index into the mapping table and returns the 32-bit id at the start of
// that record, or 0 without a table or with an index outside it. NaN fails the first comparison
// and gives 0 as well.
SInt32 ObjectReference(const ClipBindingTable& binding, float v, UInt32 stride, UInt32 count)
{
    // A negative or unrepresentable index lands past the table like any other stray index.
    if (binding.pptrMapping == nullptr || !(v >= 0.0f) || !(v < 4294967296.0f))
        return 0;
    // The fraction is dropped, so 2.9 selects record 2; with a stride of 12 the id is read at byte
    // 24. The 64-bit index keeps the product with the stride from wrapping at 32 bits.
    const uint64_t index = static_cast<uint64_t>(v);
    if (index >= count)
        return 0;
    // Copied bytewise, so the stride does not have to keep the ids aligned.
    SInt32 id;
    std::memcpy(&id, reinterpret_cast<const char*>(binding.pptrMapping) + index * stride, sizeof(id));
    return id;
}

// One position or scale entry, the counterpart of Vectors for a single transform. There is no mask
// here: both the value and its flag are written on either branch.
void Position(UInt32 i, const float* curves, const SInt16* map, OffsetPtr<float3>& out, OffsetPtr<bool>& written, const OffsetPtr<float3>& def,
              bool defaultFlag)
{
    const SInt32 k = map != nullptr ? map[i] : -1;
    if (k == -1)
    {
        out[i] = def[i];
        written[i] = defaultFlag;
        return;
    }
    out[i] = Vector3(curves + k);
    written[i] = true;
}

// One rotation entry addressed through the value arrays, with the same choice of source as
// RotationEntry.
void Rotation(UInt32 i, const ValueArray& defaults, const float* curves, const ClipBindingTable& binding, ValueArray& output, ValueArrayMask& written,
              bool defaultFlag)
{
    const SInt32 q = binding.quaternionCurves != nullptr ? binding.quaternionCurves[i] : -1;
    const SInt32 e = binding.eulerCurves != nullptr ? binding.eulerCurves[i] : -1;
    // The default applies only when neither kind of curve is bound.
    if (q == -1 && e == -1)
    {
        output.m_QuaternionValues[i] = defaults.m_QuaternionValues[i];
        written.m_QuaternionValues[i] = defaultFlag;
        return;
    }
    // A quaternion curve wins when the entry has both kinds. The Euler branch falls back to order
    // 0 if there is no order table.
    if (q != -1)
        output.m_QuaternionValues[i] = UnitQuaternion(curves + q);
    else
        output.m_QuaternionValues[i] = EulerCurves(curves + e, binding.rotationOrders != nullptr ? binding.rotationOrders[i] : 0);
    written.m_QuaternionValues[i] = true;
}

/// The written flag of every entry of a curve map: 1 with a curve, the default flag without.
/// True when every entry has its curve.
bool CurveFlags(const SInt16* map, UInt32 count, bool* written, bool defaultFlag)
{
    // Used as a 0 or 1 marker, not a tally; the vector and scalar loops both feed it.
    UInt32 unbound = 0;
    UInt32 i = 0;
#if QUORREL_MATH_SSE2
    // Sixteen entries at a time: a byte mask of the unbound ones selects the default flag.
    const __m128i none = _mm_set1_epi16(-1);
    const __m128i one = _mm_set1_epi8(1);
    const __m128i fallback = _mm_set1_epi8(defaultFlag ? 1 : 0);
    __m128i any = _mm_setzero_si128();
    // With 20 entries this loop handles 16 and the scalar loop below the last 4.
    for (; i + 16 <= count; i += 16)
    {
        const __m128i a = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(map + i)), none);
        const __m128i b = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(map + i + 8)), none);
        // The compares yield 0 or -1 per 16-bit entry. Signed saturation keeps both values when
        // narrowing, so each entry becomes one byte of 0x00 or 0xFF in map order.
        const __m128i mask = _mm_packs_epi16(a, b);
        any = _mm_or_si128(any, mask);
        // Unbound bytes take the fallback and the others take 1, so the bytes stored are always 0
        // or 1, as a bool requires.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(written + i), _mm_or_si128(_mm_and_si128(mask, fallback), _mm_andnot_si128(mask, one)));
    }
    // Reduces the collected masks to one marker that the scalar loop can continue to update.
    unbound = _mm_movemask_epi8(any) != 0 ? 1u : 0u;
#endif
    for (; i < count; ++i)
    {
        const bool bound = map[i] != -1;
        written[i] = bound ? true : defaultFlag;
        unbound |= bound ? 0u : 1u;
    }
    return unbound == 0;
}

/// (c[0], c[1], c[2], 0).
void StoreVector3(const float* c, float3& out)
{
#if QUORREL_MATH_SSE2
    // (x, y) and z in two loads, one 16-byte store.
    const __m128 xy = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(c)));
    // The single-float load clears its upper lanes, which supplies the 0 in the fourth component.
    // Nothing past c[2] is read, so a vector in the last three curves stays within the array.
    _mm_storeu_ps(&out.x, _mm_movelh_ps(xy, _mm_load_ss(c + 2)));
#else
    out = float3{c[0], c[1], c[2], 0.0f};
#endif
}

/// Positions or scales: one pass over raw arrays (the block's pointers do not move during it).
void Vectors(const float* curves, const SInt16* map, UInt32 count, float3* out, bool* written, const float3* def, bool defaultFlag, const bool* maskFlags,
             UInt32 maskCount)
{
    // Without a map the selected entries all take the default value and the default flag.
    if (map == nullptr)
    {
        // A mask shorter than the output selects the entries beyond its end: with maskCount 3,
        // entry 3 is still written. Entries masked out keep their previous value and flag.
        for (UInt32 i = 0; i < count; ++i)
            if (maskFlags == nullptr || i >= maskCount || maskFlags[i])
            {
                out[i] = def[i];
                written[i] = defaultFlag;
            }
        return;
    }
    if (maskFlags == nullptr)
    {
        // Unmasked: the flags first, then the values, without a test when every entry is bound.
        if (CurveFlags(map, count, written, defaultFlag))
        {
            // CurveFlags returned true, so no index here is -1 and the flags are already set.
            for (UInt32 i = 0; i < count; ++i)
                StoreVector3(curves + map[i], out[i]);
            return;
        }
        // The flags are complete at this point; this loop fills in only the values, mixing
        // defaults and curves.
        for (UInt32 i = 0; i < count; ++i)
        {
            const SInt32 k = map[i];
            if (k == -1)
                out[i] = def[i];
            else
                StoreVector3(curves + k, out[i]);
        }
        return;
    }
    for (UInt32 i = 0; i < count; ++i)
    {
        // Skipping before any store leaves a masked-out entry's value and flag as the caller had
        // them.
        if (i < maskCount && !maskFlags[i])
            continue;
        const SInt32 k = map[i];
        if (k == -1)
        {
            out[i] = def[i];
            written[i] = defaultFlag;
            continue;
        }
        const float* c = curves + k;
        out[i] = float3{c[0], c[1], c[2], 0.0f};
        written[i] = true;
    }
}

/// One rotation entry: a quaternion curve, else Euler curves, else the default.
void RotationEntry(UInt32 i, const float4* def, const float* curves, const ClipBindingTable& binding, float4* out, bool* written, bool defaultFlag)
{
    // The quaternion map is consulted first, so Euler curves are looked up only for entries
    // without a quaternion curve.
    const SInt32 q = binding.quaternionCurves != nullptr ? binding.quaternionCurves[i] : -1;
    if (q != -1)
    {
        out[i] = UnitQuaternion(curves + q);
        written[i] = true;
        return;
    }
    const SInt32 e = binding.eulerCurves != nullptr ? binding.eulerCurves[i] : -1;
    if (e == -1)
    {
        out[i] = def[i];
        written[i] = defaultFlag;
        return;
    }
    // A missing order table means order 0 for the entry.
    out[i] = EulerCurves(curves + e, binding.rotationOrders != nullptr ? binding.rotationOrders[i] : 0);
    written[i] = true;
}

#if QUORREL_MATH_SSE2
/// Four quaternion entries transposed into lanes, their squared lengths summed in the order of
/// UnitQuaternion, the zero guard as a lane mask and the exact reciprocal square roots.
struct QuaternionGroup
{
    // After the start step x holds the x components of four quaternions, and y, z and w likewise.
    // keep has all bits set in lanes whose length passed the guard; inv is meaningful only in
    // those lanes.
    __m128 x, y, z, w, keep, inv;
};

// Does the loads, the guard and the slow arithmetic for four entries. The four indices in m must
// be real curve offsets, because -1 would load from before the curves.
inline QuaternionGroup StartQuaternionGroup(const float* curves, const SInt16* m)
{
    QuaternionGroup g;
    g.x = _mm_loadu_ps(curves + m[0]);
    g.y = _mm_loadu_ps(curves + m[1]);
    g.z = _mm_loadu_ps(curves + m[2]);
    g.w = _mm_loadu_ps(curves + m[3]);
    // The loads put one quaternion in each register; the transpose turns them into one component
    // per register so that the lanes can be squared and summed together.
    _MM_TRANSPOSE4_PS(g.x, g.y, g.z, g.w);
    // The grouping ((xx + yy) + zz) + ww matches the scalar expression. Float addition is not
    // associative, so regrouping could change the last bits.
    const __m128 d = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(g.x, g.x), _mm_mul_ps(g.y, g.y)), _mm_mul_ps(g.z, g.z)), _mm_mul_ps(g.w, g.w));
    // The comparison is false for NaN, which matches the negated test in UnitQuaternion.
    g.keep = _mm_cmpgt_ps(d, _mm_set1_ps(1e-30f));
    // Full-precision square root and division are needed here; the approximate reciprocal root
    // instruction would not match the scalar bits. A zero lane gives infinity, which the keep mask
    // later removes.
    g.inv = _mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(d));
    return g;
}

// Scales by the reciprocal, applies the guard and transposes back to one quaternion per row before
// storing four consecutive outputs.
inline void FinishQuaternionGroup(const QuaternionGroup& g, float4* o)
{
    // A zero or NaN quaternion's lanes are cleared and its w becomes 1.
    __m128 x = _mm_and_ps(g.keep, _mm_mul_ps(g.x, g.inv));
    __m128 y = _mm_and_ps(g.keep, _mm_mul_ps(g.y, g.inv));
    __m128 z = _mm_and_ps(g.keep, _mm_mul_ps(g.z, g.inv));
    // The two masked halves never overlap: a kept lane holds its scaled w, a rejected lane holds
    // 1, which completes the identity.
    __m128 w = _mm_or_ps(_mm_and_ps(g.keep, _mm_mul_ps(g.w, g.inv)), _mm_andnot_ps(g.keep, _mm_set1_ps(1.0f)));
    _MM_TRANSPOSE4_PS(x, y, z, w);
    _mm_storeu_ps(&o[0].x, x);
    _mm_storeu_ps(&o[1].x, y);
    _mm_storeu_ps(&o[2].x, z);
    _mm_storeu_ps(&o[3].x, w);
}

#if QUORREL_VALUES_AVX
/// Four quaternions (rows) into x, y, z, w lanes within each 128-bit half, and back.
[[gnu::target("avx")]] inline void Transpose8(__m256& a, __m256& b, __m256& c, __m256& d)
{
    // Within each half t0 is a0 b0 a1 b1 and t1 is c0 d0 c1 d1. The shuffles then join their
    // pairs, giving a0 b0 c0 d0 in a and a1 b1 c1 d1 in b.
    const __m256 t0 = _mm256_unpacklo_ps(a, b), t1 = _mm256_unpacklo_ps(c, d);
    const __m256 t2 = _mm256_unpackhi_ps(a, b), t3 = _mm256_unpackhi_ps(c, d);
    a = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
    b = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
    c = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
    d = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
}

/// Quaternion entries eight at a time with the operations of StartQuaternionGroup and
/// FinishQuaternionGroup per lane. count is a multiple of 8.
[[gnu::target("avx")]] void UnitQuaternions8(const float* curves, const SInt16* q, float4* out, UInt32 count)
{
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 tiny = _mm256_set1_ps(1e-30f);
    for (UInt32 first = 0; first < count; first += 8)
    {
        // All eight indices must be real curve offsets, since they are loaded without a test.
        const SInt16* m = q + first;
        // Entries 0..3 in the low halves, 4..7 in the high halves.
        __m256 x = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(curves + m[0])), _mm_loadu_ps(curves + m[4]), 1);
        __m256 y = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(curves + m[1])), _mm_loadu_ps(curves + m[5]), 1);
        __m256 z = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(curves + m[2])), _mm_loadu_ps(curves + m[6]), 1);
        __m256 w = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(curves + m[3])), _mm_loadu_ps(curves + m[7]), 1);
        Transpose8(x, y, z, w);
        const __m256 d = _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(x, x), _mm256_mul_ps(y, y)), _mm256_mul_ps(z, z)), _mm256_mul_ps(w, w));
        // The ordered comparison is false for NaN, so such a lane becomes the identity as in the
        // narrower paths.
        const __m256 keep = _mm256_cmp_ps(d, tiny, _CMP_GT_OQ);
        const __m256 inv = _mm256_div_ps(one, _mm256_sqrt_ps(d));
        x = _mm256_and_ps(keep, _mm256_mul_ps(x, inv));
        y = _mm256_and_ps(keep, _mm256_mul_ps(y, inv));
        z = _mm256_and_ps(keep, _mm256_mul_ps(z, inv));
        w = _mm256_or_ps(_mm256_and_ps(keep, _mm256_mul_ps(w, inv)), _mm256_andnot_ps(keep, one));
        // A 4x4 transpose is its own inverse, so the same routine restores the rows: entries 0 to
        // 3 in the low halves and 4 to 7 in the high halves.
        Transpose8(x, y, z, w);
        float4* o = out + first;
        _mm_storeu_ps(&o[0].x, _mm256_castps256_ps128(x));
        _mm_storeu_ps(&o[1].x, _mm256_castps256_ps128(y));
        _mm_storeu_ps(&o[2].x, _mm256_castps256_ps128(z));
        _mm_storeu_ps(&o[3].x, _mm256_castps256_ps128(w));
        _mm_storeu_ps(&o[4].x, _mm256_extractf128_ps(x, 1));
        _mm_storeu_ps(&o[5].x, _mm256_extractf128_ps(y, 1));
        _mm_storeu_ps(&o[6].x, _mm256_extractf128_ps(z, 1));
        _mm_storeu_ps(&o[7].x, _mm256_extractf128_ps(w, 1));
    }
}
#endif

/// Quaternion entries four at a time, lane for lane the bits of UnitQuaternion. count is a
/// multiple of 4. Each group's square roots and divisions are started before the group ahead of
/// it is finished, so the divider works while the products and stores go out; the two groups in
/// flight stay in registers.
void UnitQuaternions(const float* curves, const SInt16* q, float4* out, UInt32 count)
{
#if QUORREL_VALUES_AVX
    // The eight-wide function is compiled with AVX instructions, so the processor test must come
    // before the call. Fewer than eight entries go straight to the four-wide code.
    if (count >= 8 && ProcessorHasAvx())
    {
        // For 12 entries wide is 8, and the remaining 4 go through the four-wide code below.
        const UInt32 wide = count / 8 * 8;
        UnitQuaternions8(curves, q, out, wide);
        q += wide;
        out += wide;
        count -= wide;
    }
#endif
    // The wide pass may have consumed everything. Without this return the first group would read
    // past the map and count - 4 would wrap around.
    if (count == 0)
        return;
    QuaternionGroup current = StartQuaternionGroup(curves, q);
    // With 12 entries the loop starts the groups at 4 and 8 while finishing those at 0 and 4, and
    // the call after it finishes the one at 8. With 4 entries the loop does not run.
    for (UInt32 first = 0; first + 4 < count; first += 4)
    {
        const QuaternionGroup next = StartQuaternionGroup(curves, q + first + 4);
        FinishQuaternionGroup(current, out + first);
        current = next;
    }
    FinishQuaternionGroup(current, out + count - 4);
}
#endif

// Tries the fully bound unmasked case first, then groups of four, then single entries. The routes
// agree on the results, so the choice between them is purely one of speed.
void Rotations(const ValueArray& defaults, const float* curves, const ClipBindingTable& binding, UInt32 count, float4* out, bool* written,
               bool defaultFlag, const bool* maskFlags, UInt32 maskCount)
{
    const SInt16* quaternions = binding.quaternionCurves;
    const float4* def = defaults.m_QuaternionValues.Get();
    UInt32 i = 0;
#if QUORREL_MATH_SSE2
    // Every entry bound to a quaternion and none masked out: four at a time without tests.
    if (quaternions != nullptr && maskFlags == nullptr && CurveFlags(quaternions, count, written, defaultFlag))
    {
        // For 10 entries the vector pass takes 8 and the scalar loop 2. CurveFlags has already
        // written the flags for all of them.
        i = count / 4 * 4;
        UnitQuaternions(curves, quaternions, out, i);
        for (; i < count; ++i)
            out[i] = UnitQuaternion(curves + quaternions[i]);
        return;
    }
    // Runs of four quaternion-bound entries (none masked out) go four-wide; the rest one by one.
    if (quaternions != nullptr)
        for (; i + 4 <= count; i += 4)
        {
            const SInt16* q = quaternions + i;
            // One -1 disqualifies the whole group, because the vector code loads through all four
            // indices.
            const bool bound = q[0] != -1 && q[1] != -1 && q[2] != -1 && q[3] != -1;
            bool unmasked = true;
            // As in Vectors, entries past the end of the mask count as selected.
            if (maskFlags != nullptr)
                for (UInt32 j = i; j < i + 4; ++j)
                    unmasked = unmasked && (j >= maskCount || maskFlags[j]);
            if (bound && unmasked)
            {
                // The vector pass stores four outputs unconditionally, which is why a masked-out
                // entry must keep its group out of this branch.
                UnitQuaternions(curves, q, out + i, 4);
                std::memset(written + i, 1, 4);
                continue;
            }
            // A mixed group is resolved entry by entry. If CurveFlags ran and returned false, it
            // gave Euler-bound entries the default flag; RotationEntry replaces that with true.
            for (UInt32 j = i; j < i + 4; ++j)
                if (maskFlags == nullptr || j >= maskCount || maskFlags[j])
                    RotationEntry(j, def, curves, binding, out, written, defaultFlag);
        }
#endif
    // Takes the last one to three entries, or the whole range when there is no quaternion map or
    // the build has no SSE2.
    for (; i < count; ++i)
        if (maskFlags == nullptr || i >= maskCount || maskFlags[i])
            RotationEntry(i, def, curves, binding, out, written, defaultFlag);
}

void Floats(const float* curves, const SInt16* map, UInt32 count, float* out, bool* written, const float* def, bool defaultFlag, const bool* maskFlags,
            UInt32 maskCount)
{
    if (map != nullptr && maskFlags == nullptr)
    {
        // Unmasked: the flags first, then the bits of the values.
        if (CurveFlags(map, count, written, defaultFlag))
        {
            // The index cannot be -1 here. Copying bytes keeps the exact bit pattern of the curve
            // value, including that of a NaN.
            for (UInt32 i = 0; i < count; ++i)
                std::memcpy(&out[i], curves + map[i], sizeof(float));
            return;
        }
        for (UInt32 i = 0; i < count; ++i)
        {
            const SInt32 k = map[i];
            // Selecting the source address first lets defaults and curves share one bytewise copy.
            std::memcpy(&out[i], k == -1 ? &def[i] : curves + k, sizeof(float));
        }
        return;
    }
    // Reached with a mask or without a map; both are tested per entry, and masked-out entries keep
    // their value and flag.
    for (UInt32 i = 0; i < count; ++i)
    {
        if (maskFlags != nullptr && i < maskCount && !maskFlags[i])
            continue;
        const SInt32 k = map != nullptr ? map[i] : -1;
        if (k == -1)
        {
            out[i] = def[i];
            written[i] = defaultFlag;
            continue;
        }
        std::memcpy(&out[i], curves + k, sizeof(float));
        written[i] = true;
    }
}

/// The three values of one delta member at curve k: 0 start, 1 stop, 2 reference (start when
/// the clip has no reference pose).
float DeltaValue(const ClipMuscleConstant& constant, SInt32 k, int member)
{
    const ValueDelta* deltas = constant.m_ValueArrayDelta.Get();
    // The reference pose is indexed by the same curve offset as the deltas. When its count is 0,
    // member becomes 0 and the start value is returned, so reference minus start is zero for
    // finite values.
    if (member == 2)
    {
        if (constant.m_ValueArrayReferencePoseCount != 0)
            return constant.m_ValueArrayReferencePose[k];
        member = 0;
    }
    return member == 0 ? deltas[k].m_Start : deltas[k].m_Stop;
}

// The components occupy consecutive curves: for k = 6 they come from deltas 6, 7 and 8.
float3 DeltaVector3(const ClipMuscleConstant& constant, SInt32 k, int member)
{
    return float3{DeltaValue(constant, k, member), DeltaValue(constant, k + 1, member), DeltaValue(constant, k + 2, member), 0.0f};
}

// Requires HasRotationCurve to be true for entry i, since the Euler map is read without a null
// test. Quaternion components are returned as stored, with no normalisation, unlike the sampled
// path.
float4 DeltaRotation(const ClipMuscleConstant& constant, const ClipBindingTable& binding, UInt32 i, int member)
{
    const SInt32 q = binding.quaternionCurves != nullptr ? binding.quaternionCurves[i] : -1;
    if (q != -1)
        return float4{DeltaValue(constant, q, member), DeltaValue(constant, q + 1, member), DeltaValue(constant, q + 2, member),
                      DeltaValue(constant, q + 3, member)};
    const SInt32 e = binding.eulerCurves[i];
    return EulerToQuaternionInOrder(DeltaValue(constant, e, member), DeltaValue(constant, e + 1, member), DeltaValue(constant, e + 2, member),
                                    binding.rotationOrders != nullptr ? binding.rotationOrders[i] : 0);
}

// Callers check this before DeltaRotation, which relies on one of the two maps having a curve.
bool HasRotationCurve(const ClipBindingTable& binding, UInt32 i)
{
    return (binding.quaternionCurves != nullptr && binding.quaternionCurves[i] != -1) || (binding.eulerCurves != nullptr && binding.eulerCurves[i] != -1);
}

// Folds a missing map and an unbound entry into the same -1.
SInt32 Curve(const SInt16* map, UInt32 i)
{
    return map != nullptr ? map[i] : -1;
}

// Entries beyond the mask's count read as off. The input mask of ValuesFromClip works the other
// way round, selecting what lies past its end.
bool Flag(const OffsetPtr<bool>& flags, UInt32 count, UInt32 i)
{
    return i < count && flags[i];
}

void FloatDeltas(const ClipMuscleConstant& constant, const ClipBindingTable& binding, const ValueArrayMask& mask, ValueArray& start, ValueArray& stop,
                 ValueArray& reference)
{
    // The count comes from start, so stop and reference must hold at least as many entries.
    // Entries that are masked out or have no curve are left as they were in all three arrays.
    for (UInt32 i = 0; i < start.m_FloatCount; ++i)
    {
        const SInt32 k = Curve(binding.floatCurves, i);
        if (!Flag(mask.m_FloatValues, mask.m_FloatCount, i) || k == -1)
            continue;
        start.m_FloatValues[i] = DeltaValue(constant, k, 0);
        stop.m_FloatValues[i] = DeltaValue(constant, k, 1);
        reference.m_FloatValues[i] = DeltaValue(constant, k, 2);
    }
}

// Without a node map the node number is itself the binding index. A negative mapping yields null,
// which FromValues and ToValues accept as nothing bound.
const TransformBindingIndex* Binding(const TransformBindingIndex* bindings, const SInt32* nodeToBinding, SInt32 node)
{
    const SInt32 m = nodeToBinding != nullptr ? nodeToBinding[node] : node;
    return m < 0 ? nullptr : &bindings[m];
}

/// The chain from node up to (not including) stopNode, visited parents first without a buffer:
/// the depth is counted once, then each level is reached by walking up from node. A corrupt
/// parent cycle stops at the skeleton's node count.
template<class Visit>
void ForChainTopDown(const Skeleton& skeleton, SInt32 node, SInt32 stopNode, Visit visit)
{
    const SInt32 count = static_cast<SInt32>(skeleton.m_NodeCount);
    SInt32 depth = 0;
    // Suppose the parents run 7, 3, 1, 0 and stopNode is 0: starting at 7 gives a depth of 3. A
    // node of -1, or one equal to stopNode, gives 0 and no visits. If stopNode is not on the
    // chain, the walk goes on through the root.
    for (SInt32 n = node; n != -1 && n != stopNode && n < count && depth < count; n = skeleton.m_Node[n].m_ParentId)
        ++depth;
    // In that example level 2 climbs two parents and visits 1, then come 3 and 7. The repeated
    // climbs cost steps quadratic in the depth, the price of needing no buffer.
    for (SInt32 level = depth - 1; level >= 0; --level)
    {
        SInt32 n = node;
        for (SInt32 up = 0; up < level; ++up)
            n = skeleton.m_Node[n].m_ParentId;
        visit(n);
    }
}
}

// Takes angles in degrees and needs one sine and cosine per axis whatever the order is. The order
// affects only the factors fetched from the table.
float4 EulerToQuaternionInOrder(float x, float y, float z, int order)
{
    // Degrees to radians, then halved, because a quaternion holds the sine and cosine of half the
    // angle: 90 degrees becomes about 0.785.
    const float k = 0.017453292f * 0.5f;
    float sx, cx, sy, cy, sz, cz;
    math::PolySinCos(x * k, sx, cx);
    math::PolySinCos(y * k, sy, cy);
    math::PolySinCos(z * k, sz, cz);
    const float4* signs = GetRotationOrderSigns(order);
    const float4& a = signs[0];
    const float4& b = signs[1];
    // Each component sums two products, one weighted by row a and one by row b. For (90, 0, 0) the
    // sines of y and z are 0, which leaves about 0.7071 * a.x in x, 0.7071 * a.w in w, and zeros
    // in y and z.
    return float4{a.x * (sx * cy * cz) + b.x * (cx * sy * sz), a.y * (sx * cy * sz) + b.y * (cx * sy * cz), a.z * (cx * cy * sz) + b.z * (sx * sy * cz),
                  a.w * (cx * cy * cz) + b.w * (sx * sy * sz)};
}

// Fills the whole output block and its flags. A null inputMask selects everything, and the mapping
// stride and count matter only to ints that are object references.
void ValuesFromClip(const ValueArray& defaults, const float* curves, const ClipBindingTable& binding, UInt32 mappingStride, UInt32 mappingCount,
                    ValueArray& output, ValueArrayMask& written, bool defaultFlag, const ValueArrayMask* inputMask)
{
    using namespace ClipValuesFile;
    const ValueArrayMask* m = inputMask;
    Vectors(curves, binding.positionCurves, output.m_PositionCount, output.m_PositionValues.Get(), written.m_PositionValues.Get(),
            defaults.m_PositionValues.Get(), defaultFlag, m != nullptr ? m->m_PositionValues.Get() : nullptr, m != nullptr ? m->m_PositionCount : 0);
    Rotations(defaults, curves, binding, output.m_QuaternionCount, output.m_QuaternionValues.Get(), written.m_QuaternionValues.Get(), defaultFlag,
              m != nullptr ? m->m_QuaternionValues.Get() : nullptr, m != nullptr ? m->m_QuaternionCount : 0);
    Vectors(curves, binding.scaleCurves, output.m_ScaleCount, output.m_ScaleValues.Get(), written.m_ScaleValues.Get(), defaults.m_ScaleValues.Get(),
            defaultFlag, m != nullptr ? m->m_ScaleValues.Get() : nullptr, m != nullptr ? m->m_ScaleCount : 0);
    SInt32* ints = output.m_IntValues.Get();
    bool* intWritten = written.m_IntValues.Get();
    // Ints are written for every entry, with or without an input mask.
    for (UInt32 i = 0; i < output.m_IntCount; ++i)
    {
        const SInt32 k = Curve(binding.intCurves, i);
        if (k == -1)
        {
            ints[i] = defaults.m_IntValues[i];
            intWritten[i] = defaultFlag;
            continue;
        }
        // Without a flag table the int curves are all plain numbers.
        const bool reference = binding.pptrFlags != nullptr && binding.pptrFlags[i] != 0;
        // A curve value of 2.9 becomes the id in mapping record 2 for a reference, or the integer
        // 2 otherwise.
        ints[i] = reference ? ObjectReference(binding, curves[k], mappingStride, mappingCount) : TruncateToInt(curves[k]);
        intWritten[i] = true;
    }
    // Floats go through the public float-only function, so both entry points share one set of
    // rules.
    FloatValuesFromClip(defaults, curves, binding, output, written, defaultFlag, inputMask);
}

// Refreshes the float entries alone and leaves the other value types of output and written
// untouched.
void FloatValuesFromClip(const ValueArray& defaults, const float* curves, const ClipBindingTable& binding, ValueArray& output, ValueArrayMask& written,
                         bool defaultFlag, const ValueArrayMask* inputMask)
{
    ClipValuesFile::Floats(curves, binding.floatCurves, output.m_FloatCount, output.m_FloatValues.Get(), written.m_FloatValues.Get(),
                           defaults.m_FloatValues.Get(), defaultFlag, inputMask != nullptr ? inputMask->m_FloatValues.Get() : nullptr,
                           inputMask != nullptr ? inputMask->m_FloatCount : 0);
}

// Updates one transform's entries. An index of -1 skips that component, leaving its value and flag
// unchanged.
void TransformValuesFromClip(SInt32 positionIndex, SInt32 rotationIndex, SInt32 scaleIndex, const ValueArray& defaults, const float* curves,
                             const ClipBindingTable& binding, ValueArray& output, ValueArrayMask& written, bool defaultFlag)
{
    using namespace ClipValuesFile;
    if (positionIndex != -1)
        Position(static_cast<UInt32>(positionIndex), curves, binding.positionCurves, output.m_PositionValues, written.m_PositionValues,
                 defaults.m_PositionValues, defaultFlag);
    if (rotationIndex != -1)
        Rotation(static_cast<UInt32>(rotationIndex), defaults, curves, binding, output, written, defaultFlag);
    // Scales follow the same rules as positions, so the same helper serves with the scale map and
    // arrays.
    if (scaleIndex != -1)
        Position(static_cast<UInt32>(scaleIndex), curves, binding.scaleCurves, output.m_ScaleValues, written.m_ScaleValues,
                 defaults.m_ScaleValues, defaultFlag);
}

// Writes start, stop and reference values for entries that are both enabled in the mask and bound
// to curves. Other entries keep their contents, so the caller must initialise the arrays if it
// reads them all.
void ValueDeltasFromClip(const ClipMuscleConstant& constant, const ClipBindingTable& binding, const ValueArrayMask& mask, ValueArray& start,
                         ValueArray& stop, ValueArray& reference)
{
    using namespace ClipValuesFile;
    for (UInt32 i = 0; i < start.m_PositionCount; ++i)
    {
        const SInt32 k = Curve(binding.positionCurves, i);
        if (!Flag(mask.m_PositionValues, mask.m_PositionCount, i) || k == -1)
            continue;
        start.m_PositionValues[i] = DeltaVector3(constant, k, 0);
        stop.m_PositionValues[i] = DeltaVector3(constant, k, 1);
        reference.m_PositionValues[i] = DeltaVector3(constant, k, 2);
    }
    for (UInt32 i = 0; i < start.m_QuaternionCount; ++i)
    {
        // The curve test has to come before the DeltaRotation calls, which assume that a curve
        // exists.
        if (!Flag(mask.m_QuaternionValues, mask.m_QuaternionCount, i) || !HasRotationCurve(binding, i))
            continue;
        start.m_QuaternionValues[i] = DeltaRotation(constant, binding, i, 0);
        stop.m_QuaternionValues[i] = DeltaRotation(constant, binding, i, 1);
        reference.m_QuaternionValues[i] = DeltaRotation(constant, binding, i, 2);
    }
    for (UInt32 i = 0; i < start.m_ScaleCount; ++i)
    {
        const SInt32 k = Curve(binding.scaleCurves, i);
        if (!Flag(mask.m_ScaleValues, mask.m_ScaleCount, i) || k == -1)
            continue;
        start.m_ScaleValues[i] = DeltaVector3(constant, k, 0);
        stop.m_ScaleValues[i] = DeltaVector3(constant, k, 1);
        reference.m_ScaleValues[i] = DeltaVector3(constant, k, 2);
    }
    FloatDeltas(constant, binding, mask, start, stop, reference);
}

void FloatValueDeltasFromClip(const ClipMuscleConstant& constant, const ClipBindingTable& binding, const ValueArrayMask& mask, ValueArray& start,
                              ValueArray& stop, ValueArray& reference)
{
    ClipValuesFile::FloatDeltas(constant, binding, mask, start, stop, reference);
}

// Unlike the array version this writes all three transforms completely: a component with no index,
// no curve or no mask flag receives a neutral value.
void TransformValueDeltasFromClip(SInt32 positionIndex, SInt32 rotationIndex, SInt32 scaleIndex, const ClipMuscleConstant& constant,
                                  const ClipBindingTable& binding, const ValueArrayMask& mask, xform& start, xform& stop, xform& reference)
{
    using namespace ClipValuesFile;
    const float3 zero{0.0f, 0.0f, 0.0f, 0.0f};
    const float3 one{1.0f, 1.0f, 1.0f, 1.0f};
    const float4 identity{0.0f, 0.0f, 0.0f, 1.0f};
    // The member pointer lets one lambda handle translation and scale, setting the same field in
    // start, stop and reference.
    auto vector = [&](SInt32 index, const SInt16* map, const OffsetPtr<bool>& flags, UInt32 flagCount, float3 xform::*member, const float3& fallback) {
        // The -1 test comes before the cast, which would otherwise turn it into a huge unsigned
        // index into the map.
        const SInt32 k = index != -1 ? Curve(map, static_cast<UInt32>(index)) : -1;
        const bool present = index != -1 && Flag(flags, flagCount, static_cast<UInt32>(index)) && k != -1;
        start.*member = present ? DeltaVector3(constant, k, 0) : fallback;
        stop.*member = present ? DeltaVector3(constant, k, 1) : fallback;
        reference.*member = present ? DeltaVector3(constant, k, 2) : fallback;
    };
    vector(positionIndex, binding.positionCurves, mask.m_PositionValues, mask.m_PositionCount, &xform::t, zero);
    vector(scaleIndex, binding.scaleCurves, mask.m_ScaleValues, mask.m_ScaleCount, &xform::s, one);
    // Evaluation stops at the first failed test, so neither the mask nor the curve maps are
    // indexed with -1.
    const bool rotation = rotationIndex != -1 && Flag(mask.m_QuaternionValues, mask.m_QuaternionCount, static_cast<UInt32>(rotationIndex)) &&
                          HasRotationCurve(binding, static_cast<UInt32>(rotationIndex));
    start.q = rotation ? DeltaRotation(constant, binding, static_cast<UInt32>(rotationIndex), 0) : identity;
    stop.q = rotation ? DeltaRotation(constant, binding, static_cast<UInt32>(rotationIndex), 1) : identity;
    reference.q = rotation ? DeltaRotation(constant, binding, static_cast<UInt32>(rotationIndex), 2) : identity;
}

namespace ClipValuesFile
{
/// x from the value entries of b, each component falling back to the default xform.
xform FromValues(const ValueArray& values, const TransformBindingIndex* b, const xform& fallback)
{
    // Starting from the fallback means that components without a value index need no further
    // handling.
    xform x = fallback;
    if (b == nullptr)
        return x;
    if (b->position != kNoValueIndex)
        x.t = values.m_PositionValues[b->position];
    if (b->rotation != kNoValueIndex)
        x.q = values.m_QuaternionValues[b->rotation];
    if (b->scale != kNoValueIndex)
        x.s = values.m_ScaleValues[b->scale];
    return x;
}

// The reverse of FromValues: bound components are stored, and value entries of unbound ones stay
// as they are.
void ToValues(const xform& x, const TransformBindingIndex* b, ValueArray& values)
{
    if (b == nullptr)
        return;
    if (b->position != kNoValueIndex)
        values.m_PositionValues[b->position] = x.t;
    if (b->rotation != kNoValueIndex)
        values.m_QuaternionValues[b->rotation] = x.q;
    if (b->scale != kNoValueIndex)
        values.m_ScaleValues[b->scale] = x.s;
}
}

// Here bindings and defaults are indexed directly by node, with no node map in between.
void SkeletonPoseFromValues(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values, const TransformBindingIndex* bindings,
                            SkeletonPose& output, const SInt32* skip, UInt32 firstNode)
{
    for (UInt32 i = firstNode; i < skeleton.m_NodeCount; ++i)
    {
        // Any entry of skip other than -1 excludes its node, whose output transform is left alone.
        if (skip != nullptr && skip[i] != -1)
            continue;
        output.m_X[i] = ClipValuesFile::FromValues(values, &bindings[i], defaultPose.m_X[i]);
    }
}

// Rebuilds the nodes from node up to, but not including, stopNode. Unlike ValuesFromPoseChain it
// reads nodeToBinding directly, so that map must be present.
void PoseChainFromValues(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values, const TransformBindingIndex* bindings,
                         const SInt32* nodeToBinding, SkeletonPose& output, SInt32 node, SInt32 stopNode)
{
    ClipValuesFile::ForChainTopDown(skeleton, node, stopNode, [&](SInt32 n) {
        const SInt32 m = nodeToBinding[n];
        if (m < 0)
            return;
        // The default pose is indexed by binding and the output by node: with node 5 mapped to 2,
        // it reads bindings[2] and default transform 2 and writes output transform 5.
        output.m_X[n] = ClipValuesFile::FromValues(values, &bindings[m], defaultPose.m_X[m]);
    });
}

// Writes the chain's transforms back into the value arrays. Nodes with a negative mapping are
// passed over, and a null node map means bindings are in node order.
void ValuesFromPoseChain(const Skeleton& skeleton, const SkeletonPose& pose, const TransformBindingIndex* bindings, const SInt32* nodeToBinding,
                         ValueArray& values, SInt32 node, SInt32 stopNode)
{
    ClipValuesFile::ForChainTopDown(skeleton, node, stopNode,
                                    [&](SInt32 n) { ClipValuesFile::ToValues(pose.m_X[n], ClipValuesFile::Binding(bindings, nodeToBinding, n), values); });
}

// Stores the first nodeCount transforms; bindings must be in node order and hold at least that
// many entries.
void ValuesFromPose(UInt32 nodeCount, const SkeletonPose& pose, const TransformBindingIndex* bindings, ValueArray& values)
{
    for (UInt32 i = 0; i < nodeCount; ++i)
        ClipValuesFile::ToValues(pose.m_X[i], &bindings[i], values);
}
}
