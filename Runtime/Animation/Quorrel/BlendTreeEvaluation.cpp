#include "Runtime/Animation/Quorrel/BlendTreeEvaluation.h"

#include <cmath>
#include <cstddef>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Quorrel/QuorrelMath.h"
#include "Runtime/Animation/Quorrel/ValueArray.h"

namespace quorrel
{
namespace BlendTreeEvaluationFile
{
const float kInversePi = 0.31830987f;

bool AtOrigin(const float2& c)
{
    return c.x == 0.0f && c.y == 0.0f;
}

/// Non-negative and finite, or 0.
float Sanitized(float w)
{
    return w > 0.0f && w < INFINITY ? w : 0.0f;
}

/// Weights that stay finite, non-negative and sum to 1: a weight that went non-finite or
/// negative counts 0, and nothing left spreads evenly.
void NormalizeWeights(float* w, UInt32 n)
{
    float sum = 0.0f;
    for (UInt32 i = 0; i < n; ++i)
    {
        w[i] = Sanitized(w[i]);
        sum += w[i];
    }
    if (sum > 0.0f && sum < INFINITY)
    {
        const float inv = 1.0f / sum;
        for (UInt32 i = 0; i < n; ++i)
            w[i] *= inv;
    }
    else
    {
        for (UInt32 i = 0; i < n; ++i)
            w[i] = 1.0f / float(n);
    }
}

/// One leaf entry. Every leaf is written, weighted or not, so the entry goes out in two stores
/// (16 bytes and 8) rather than one per field: the walk is bound by its stores.
inline void WriteLeaf(LeafWeight& e, float weight, UInt32 clipIndex, float timeScale, bool mirror, float cycleOffset, UInt32 leafIndex)
{
#if QUORREL_MATH_SSE2
    static_assert(sizeof(LeafWeight) == 24 && offsetof(LeafWeight, clipIndex) == 4 && offsetof(LeafWeight, timeScale) == 8 &&
                      offsetof(LeafWeight, mirror) == 12 && offsetof(LeafWeight, cycleOffset) == 16 && offsetof(LeafWeight, leafIndex) == 20,
                  "the entry is written as four 32-bit lanes and two more");
    // The mirror flag's lane holds 0 or 1 in its first byte and zero padding after it.
    const __m128i head = _mm_unpacklo_epi64(_mm_unpacklo_epi32(_mm_castps_si128(_mm_set_ss(weight)), _mm_cvtsi32_si128(SInt32(clipIndex))),
                                            _mm_unpacklo_epi32(_mm_castps_si128(_mm_set_ss(timeScale)), _mm_cvtsi32_si128(mirror ? 1 : 0)));
    const __m128i tail = _mm_unpacklo_epi32(_mm_castps_si128(_mm_set_ss(cycleOffset)), _mm_cvtsi32_si128(SInt32(leafIndex)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&e), head);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&e.cycleOffset), tail);
#else
    e.weight = weight;
    e.clipIndex = clipIndex;
    e.timeScale = timeScale;
    e.mirror = mirror;
    e.cycleOffset = cycleOffset;
    e.leafIndex = leafIndex;
#endif
}

/// Out of line so that the division is not computed ahead of the test that skips it.
[[gnu::noinline]] float TimeScaleOf(float factor)
{
    return 1.0f / factor;
}

float ClipLength(const RuntimeClipSet* set, UInt32 clipIndex)
{
    if (set == nullptr || set->clips == nullptr || clipIndex >= set->clipCount || set->clips[clipIndex].clip == nullptr)
        return 0.0f;
    const ClipMuscleConstant* constant = set->clips[clipIndex].clip->GetMuscleClip();
    return constant != nullptr ? constant->m_StopTime - constant->m_StartTime : 0.0f;
}

/// The 2D data of a node whose tables hold one entry per child, or null for corrupt data.
const Blend2dDataConstant* Blend2dData(const BlendTreeNodeConstant& node)
{
    const Blend2dDataConstant* data = node.m_Blend2dData.Get();
    if (data == nullptr || data->m_ChildPositionCount != node.m_ChildCount)
        return nullptr;
    return data;
}

bool FreeformTablesComplete(const Blend2dDataConstant& data)
{
    const uint64_t n = data.m_ChildPositionCount;
    return !data.m_ChildPositionArray.IsNull() && data.m_ChildMagnitudeCount >= n && data.m_ChildPairVectorCount >= n * n &&
           data.m_ChildPairAvgMagInvCount >= n * n && data.m_ChildNeighborListCount >= n;
}

void Zero(float* w, UInt32 n)
{
    for (UInt32 i = 0; i < n; ++i)
        w[i] = 0.0f;
}

#if QUORREL_MATH_SSE2
/// Row i holds the neighbour list of child i that names every other child in child order:
/// entry k is k below i and k + 1 from i on, whatever the child count.
constexpr UInt32 kAllOthersMaxChildren = 32;
struct AllOthersTable
{
    alignas(16) UInt32 entries[kAllOthersMaxChildren][kAllOthersMaxChildren];
    constexpr AllOthersTable() : entries()
    {
        for (UInt32 i = 0; i < kAllOthersMaxChildren; ++i)
            for (UInt32 k = 0; k < kAllOthersMaxChildren; ++k)
                entries[i][k] = k < i ? k : k + 1;
    }
};
constexpr AllOthersTable kAllOthers;

/// Whether every child lists all the others as neighbours in child order (the lists a
/// gradient-band tree usually stores): then the band values of children i..i+3 against child j
/// stand side by side in the pair tables, at i + j·n. 5 ≤ n ≤ kAllOthersMaxChildren.
bool AllOthersInOrder(const MotionNeighborList* lists, UInt32 n)
{
    const UInt32 count = n - 1;
    for (UInt32 i = 0; i < n; ++i)
    {
        if (lists[i].m_NeighborCount != count)
            return false;
        const UInt32* neighbours = lists[i].m_NeighborArray.Get();
        const UInt32* expected = kAllOthers.entries[i];
        // Groups of four, the last one ending at the list's end (it may overlap the one before).
        __m128i mismatch = _mm_setzero_si128();
        for (UInt32 e = 0; e < count; e += 4)
        {
            const UInt32 at = e + 4 <= count ? e : count - 4;
            mismatch = _mm_or_si128(mismatch, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(neighbours + at)),
                                                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(expected + at))));
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(mismatch, _mm_setzero_si128())) != 0xFFFF)
            return false;
    }
    return true;
}

/// The band minima of G groups of four children (group g from first[g] on) against every other
/// child, over the rows of the pair tables: one pass over the rows for all groups, each group's
/// minimum in its own register. The products and sums per pair are those of the one-child-at-a-
/// time loop; a pair whose samples coincide gives NaN and, like the child's own lane, keeps the
/// band.
template<int G>
inline void CartesianBands(const float2* c, const float2* pairVectors, const float* inverse, UInt32 n, const UInt32* first, float x, float y, __m128* band,
                           __m128* dx, __m128* dy)
{
    const __m128 one = _mm_set1_ps(1.0f);
    __m128i lanes[G];
    for (int g = 0; g < G; ++g)
    {
        const __m128 c01 = _mm_loadu_ps(&c[first[g]].x), c23 = _mm_loadu_ps(&c[first[g] + 2].x);
        dx[g] = _mm_sub_ps(_mm_set1_ps(x), _mm_shuffle_ps(c01, c23, _MM_SHUFFLE(2, 0, 2, 0)));
        dy[g] = _mm_sub_ps(_mm_set1_ps(y), _mm_shuffle_ps(c01, c23, _MM_SHUFFLE(3, 1, 3, 1)));
        lanes[g] = _mm_add_epi32(_mm_set1_epi32(SInt32(first[g])), _mm_setr_epi32(0, 1, 2, 3));
        band[g] = one;
    }
    __m128i self = _mm_setzero_si128();
    for (UInt32 j = 0; j < n; ++j)
    {
        const float2* row = pairVectors + size_t(j) * n;
        const float* rowInverse = inverse + size_t(j) * n;
        for (int g = 0; g < G; ++g)
        {
            const __m128 a = _mm_loadu_ps(&row[first[g]].x), b = _mm_loadu_ps(&row[first[g] + 2].x);
            const __m128 vx = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
            const __m128 vy = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
            const __m128 m = _mm_loadu_ps(rowInverse + first[g]);
            const __m128 q = _mm_sub_ps(one, _mm_mul_ps(_mm_add_ps(_mm_mul_ps(dx[g], vx), _mm_mul_ps(dy[g], vy)), m));
            // The lane of child j itself is made NaN, which the minimum passes over.
            const __m128 own = _mm_castsi128_ps(_mm_cmpeq_epi32(lanes[g], self));
            band[g] = _mm_min_ps(_mm_or_ps(q, own), band[g]);
        }
        self = _mm_add_epi32(self, _mm_set1_epi32(1));
    }
}

/// Cartesian weights of a node whose children all neighbour each other in child order, n ≥ 5:
/// the same weights, pairs and sum as the general loop, four children at a time (the last four
/// may overlap the group before them; overlapping lanes are computed the same way).
void FreeformCartesianAllNeighbours(const Blend2dDataConstant& data, float* output, float2* childPairs, float x, float y)
{
    const UInt32 n = data.m_ChildPositionCount;
    const float2* c = data.m_ChildPositionArray.Get();
    const float2* pairVectors = data.m_ChildPairVectorArray.Get();
    const float* inverse = data.m_ChildPairAvgMagInvArray.Get();
    const __m128 zero = _mm_setzero_ps();
    float sum = 0.0f;
    UInt32 first[4];
    __m128 band[4], dx[4], dy[4];
    if (n <= 16)
    {
        // One pass: the weights, pairs and normalised weights go out from registers, a group
        // of four at a time (overlapping groups write the same bits twice). A last child left
        // over by whole groups (n = 4k + 1) is taken alone down its column rather than by a
        // group that repeats three children.
        const bool lastAlone = n % 4 == 1;
        const int groups = int(lastAlone ? n / 4 : (n + 3) / 4);
        for (int g = 0; g < groups; ++g)
            first[g] = UInt32(g) * 4 + 4 <= n ? UInt32(g) * 4 : n - 4;
        switch (groups)
        {
            case 1: CartesianBands<1>(c, pairVectors, inverse, n, first, x, y, band, dx, dy); break;
            case 2: CartesianBands<2>(c, pairVectors, inverse, n, first, x, y, band, dx, dy); break;
            case 3: CartesianBands<3>(c, pairVectors, inverse, n, first, x, y, band, dx, dy); break;
            default: CartesianBands<4>(c, pairVectors, inverse, n, first, x, y, band, dx, dy); break;
        }
        UInt32 done = 0;
        for (int g = 0; g < groups; ++g)
        {
            // w is at most 1 and never NaN; a negative band value gives 0.
            band[g] = _mm_and_ps(band[g], _mm_cmpgt_ps(band[g], zero));
            _mm_storeu_ps(&childPairs[first[g]].x, _mm_unpacklo_ps(dx[g], dy[g]));
            _mm_storeu_ps(&childPairs[first[g] + 2].x, _mm_unpackhi_ps(dx[g], dy[g]));
            // Summed in child order, as the general loop does.
            alignas(16) float w[4];
            _mm_store_ps(w, band[g]);
            for (UInt32 i = done; i < first[g] + 4; ++i)
                sum += w[i - first[g]];
            done = first[g] + 4;
        }
        float last = 0.0f;
        if (lastAlone)
        {
            // The operations of a group's lane: the same products, the minimum passing over
            // NaN pairs, a negative band value giving 0; summed after the groups, in child order.
            const UInt32 t = n - 1;
            const float tx = x - c[t].x, ty = y - c[t].y;
            float w = 1.0f;
            for (UInt32 j = 0; j < t; ++j)
            {
                const size_t pair = t + size_t(j) * n;
                const float q = 1.0f - (tx * pairVectors[pair].x + ty * pairVectors[pair].y) * inverse[pair];
                w = q < w ? q : w;
            }
            last = w > 0.0f ? w : 0.0f;
            childPairs[t] = float2{tx, ty};
            sum += last;
        }
        if (sum > 0.0f)
        {
            const float scale = 1.0f / sum;
            const __m128 inv = _mm_set1_ps(scale);
            for (int g = 0; g < groups; ++g)
                _mm_storeu_ps(output + first[g], _mm_mul_ps(band[g], inv));
            if (lastAlone)
                output[n - 1] = last * scale;
        }
        else
            for (UInt32 i = 0; i < n; ++i)
                output[i] = 1.0f / float(n);
        return;
    }
    UInt32 done = 0;
    while (done < n)
    {
        // Up to four groups in one pass over the rows; the last group starts at n − 4 at most,
        // so it may overlap children already done (their lanes are computed the same way).
        int groups = 0;
        for (UInt32 at = done; groups < 4 && at < n; at += 4)
            first[groups++] = at + 4 <= n ? at : n - 4;
        switch (groups)
        {
            case 1: CartesianBands<1>(c, pairVectors, inverse, n, first, x, y, band, dx, dy); break;
            case 2: CartesianBands<2>(c, pairVectors, inverse, n, first, x, y, band, dx, dy); break;
            case 3: CartesianBands<3>(c, pairVectors, inverse, n, first, x, y, band, dx, dy); break;
            default: CartesianBands<4>(c, pairVectors, inverse, n, first, x, y, band, dx, dy); break;
        }
        for (int g = 0; g < groups; ++g)
        {
            // w is at most 1 and never NaN; a negative band value gives 0.
            alignas(16) float w[4];
            _mm_store_ps(w, _mm_and_ps(band[g], _mm_cmpgt_ps(band[g], zero)));
            // Summed in child order, as the general loop does.
            for (UInt32 i = done; i < first[g] + 4; ++i)
            {
                output[i] = w[i - first[g]];
                sum += w[i - first[g]];
                childPairs[i] = float2{x - c[i].x, y - c[i].y};
            }
            done = first[g] + 4;
        }
    }
    if (sum > 0.0f)
    {
        const float inv = 1.0f / sum;
        // One by one, for the reason the general loop gives.
#if defined(__clang__)
#pragma clang loop vectorize(disable) interleave(disable)
#endif
        for (UInt32 i = 0; i < n; ++i)
            output[i] *= inv;
    }
    else
        for (UInt32 i = 0; i < n; ++i)
            output[i] = 1.0f / float(n);
}
#endif

float FreeformDirectionalPairWeight(const Blend2dDataConstant& data, const float2* pairs, UInt32 i, UInt32 j, bool inputAtOrigin)
{
    const UInt32 n = data.m_ChildPositionCount;
    const UInt32 k = i + j * n;
    float vx = data.m_ChildPairVectorArray[k].x;
    const float vy = data.m_ChildPairVectorArray[k].y;
    const float m = data.m_ChildPairAvgMagInvArray[k];
    float theta = pairs[i].x;
    if (AtOrigin(data.m_ChildPositionArray[i]))
        vx = pairs[j].x;
    else if (AtOrigin(data.m_ChildPositionArray[j]))
        vx = pairs[i].x;
    else if (vx == 0.0f || inputAtOrigin)
        theta = vx;
    const float denominator = vx * vx + vy * vy;
    // Two children on one point bound nothing between them.
    if (!(denominator > 0.0f))
        return 1.0f;
    return 1.0f - (vy * pairs[i].y * m + vx * theta) / denominator;
}
}

bool GetBlendParameter(const BlendTreeParams& params, UInt32 id, float& value)
{
    if (params.values == nullptr || params.parameters == nullptr)
        return false;
    // The first entry of the id, as FindValueIndex finds it, without the call: the tree walk
    // asks for one or two parameters per node.
    const ValueArrayConstant& constant = *params.parameters;
    const ValueConstant* entries = constant.m_ValueArray.Get();
    const UInt32 count = constant.m_ValueCount;
    UInt32 index = 0;
    while (index < count && entries[index].m_ID != id)
        ++index;
    if (index == count)
        return false;
    const UInt32 slot = entries[index].m_Index;
    if (slot >= params.values->m_FloatCount)
        return false;
    value = params.values->m_FloatValues[slot];
    return true;
}

void BlendWeights1D(const Blend1dDataConstant& data, float* output, float x)
{
    const UInt32 n = data.m_ChildThresholdCount;
    if (n == 0 || data.m_ChildThresholdArray.IsNull())
        return;
    const float* t = data.m_ChildThresholdArray.Get();
    if (x < t[0])
        x = t[0];
    if (x > t[n - 1])
        x = t[n - 1];
    for (UInt32 i = 0; i < n; ++i)
    {
        float w;
        if (t[i] <= x)
        {
            if (i == n - 1)
                w = 1.0f;
            else if (t[i + 1] < x)
                w = 0.0f;
            else
            {
                const float d = t[i + 1];
                w = t[i] - d == 0.0f ? 1.0f : (x - d) / (t[i] - d);
            }
        }
        else
        {
            if (i == 0)
                w = 1.0f;
            else if (x < t[i - 1])
                w = 0.0f;
            else
            {
                const float d = t[i - 1];
                w = t[i] - d == 0.0f ? 1.0f : (x - d) / (t[i] - d);
            }
        }
        output[i] = w;
    }
}

void BlendWeightsSimpleDirectional(const Blend2dDataConstant& data, float* output, float x, float y)
{
    using namespace BlendTreeEvaluationFile;
    const UInt32 n = data.m_ChildPositionCount;
    if (output == nullptr || data.m_ChildPositionArray.IsNull() || n == 0)
        return;
    Zero(output, n);
    if (n == 1)
    {
        output[0] = 1.0f;
        return;
    }
    const float2* c = data.m_ChildPositionArray.Get();
    if (x == 0.0f && y == 0.0f)
    {
        for (UInt32 i = 0; i < n; ++i)
            if (AtOrigin(c[i]))
            {
                output[i] = 1.0f;
                return;
            }
        for (UInt32 i = 0; i < n; ++i)
            output[i] = 1.0f / float(n);
        return;
    }

    SInt32 centre = -1, slotA = -1, slotB = -1;
    float bestA = -100000.0f, bestB = -100000.0f;
    for (UInt32 i = 0; i < n; ++i)
    {
        if (AtOrigin(c[i]))
        {
            if (centre != -1)
                return;
            centre = SInt32(i);
            continue;
        }
        const float inv = 1.0f / std::sqrt(c[i].x * c[i].x + c[i].y * c[i].y);
        const float ux = c[i].x * inv, uy = c[i].y * inv;
        const float a = ux * x + uy * y;
        const float s = ux * y - uy * x;
        if (s > 0.0f)
        {
            if (a > bestA)
            {
                bestA = a;
                slotA = SInt32(i);
            }
        }
        else if (a > bestB)
        {
            bestB = a;
            slotB = SInt32(i);
        }
    }

    float h = 1.0f;
    if (slotA != -1 && slotB != -1)
    {
        const float2 a = c[slotA], b = c[slotB];
        const float det = a.x * b.y - a.y * b.x;
        // Two opposite children span no area: the input is left to the centre.
        if (det != 0.0f)
        {
            float v = (b.y * x - b.x * y) / det;
            float w = (a.x * y - a.y * x) / det;
            h = 1.0f - v - w;
            if (h < 0.0f)
            {
                h = 0.0f;
                const float sum = v + w;
                v /= sum;
                w /= sum;
            }
            else if (h > 1.0f)
            {
                h = 1.0f;
                v = 0.0f;
                w = 0.0f;
            }
            output[slotA] = v;
            output[slotB] = w;
        }
    }
    if (centre != -1)
        output[centre] = h;
    else
        for (UInt32 i = 0; i < n; ++i)
            output[i] += h / float(n);
}

void BlendWeightsFreeformDirectional(const Blend2dDataConstant& data, float* output, SInt32* nearestChild, float2* childPairs, float x, float y)
{
    using namespace BlendTreeEvaluationFile;
    (void)nearestChild;
    const UInt32 n = data.m_ChildPositionCount;
    if (output == nullptr || childPairs == nullptr || n == 0)
        return;
    // Tables shorter than the children distribute nothing.
    if (!FreeformTablesComplete(data))
    {
        Zero(output, n);
        return;
    }
    const float2* c = data.m_ChildPositionArray.Get();
    const bool inputAtOrigin = x == 0.0f && y == 0.0f;
    const float length = std::sqrt(x * x + y * y);
    for (UInt32 i = 0; i < n; ++i)
    {
        float theta = 0.0f;
        if (!inputAtOrigin && !AtOrigin(c[i]))
        {
            const float childLength = std::sqrt(c[i].x * c[i].x + c[i].y * c[i].y);
            float cosine = (c[i].x * x + c[i].y * y) / (length * childLength);
            cosine = cosine < -1.0f ? -1.0f : (cosine > 1.0f ? 1.0f : cosine);
            theta = std::acos(cosine);
            if (c[i].x * y - c[i].y * x < 0.0f)
                theta = -theta;
        }
        childPairs[i] = float2{theta, length - data.m_ChildMagnitudeArray[i]};
    }
    for (UInt32 i = 0; i < n; ++i)
    {
        float w = 1.0f - std::fabs(childPairs[i].x) * kInversePi;
        const MotionNeighborList& neighbours = data.m_ChildNeighborListArray[i];
        for (UInt32 k = 0; k < neighbours.m_NeighborCount; ++k)
        {
            const UInt32 j = neighbours.m_NeighborArray[k];
            if (j >= n)
                continue;
            const float q = FreeformDirectionalPairWeight(data, childPairs, i, j, inputAtOrigin);
            if (q <= 0.0f)
            {
                w = 0.0f;
                break;
            }
            w = std::fmin(w, q);
        }
        output[i] = w;
    }
    NormalizeWeights(output, n);
}

void BlendWeightsFreeformCartesian(const Blend2dDataConstant& data, float* output, SInt32* nearestChild, float2* childPairs, float x, float y)
{
    using namespace BlendTreeEvaluationFile;
    (void)nearestChild;
    const UInt32 n = data.m_ChildPositionCount;
    if (output == nullptr || childPairs == nullptr || n == 0)
        return;
    // Tables shorter than the children distribute nothing.
    if (!FreeformTablesComplete(data))
    {
        Zero(output, n);
        return;
    }
    const float2* c = data.m_ChildPositionArray.Get();
    const float2* pairVectors = data.m_ChildPairVectorArray.Get();
    const float* inverse = data.m_ChildPairAvgMagInvArray.Get();
    const MotionNeighborList* lists = data.m_ChildNeighborListArray.Get();
#if QUORREL_MATH_SSE2
    // A record read from a file says what its lists are; one assembled in memory is checked.
    const UInt32 order = data.m_NeighborOrder;
    if (n >= 5 && n <= kAllOthersMaxChildren && order != kNeighborOrderOther &&
        (order == kNeighborOrderAllOthers || AllOthersInOrder(lists, n)))
    {
        FreeformCartesianAllNeighbours(data, output, childPairs, x, y);
        return;
    }
#endif
    float sum = 0.0f;
    for (UInt32 i = 0; i < n; ++i)
    {
        const float dx = x - c[i].x, dy = y - c[i].y;
#if QUORREL_MATH_SSE2
        // One 8-byte store for the pair.
        _mm_storel_pi(reinterpret_cast<__m64*>(&childPairs[i]), _mm_unpacklo_ps(_mm_set_ss(dx), _mm_set_ss(dy)));
#else
        childPairs[i] = float2{dx, dy};
#endif
        const UInt32 count = lists[i].m_NeighborCount;
        const UInt32* neighbours = lists[i].m_NeighborArray.Get();
        // The smallest band value over the neighbours, then 0 if it went negative: the same
        // weight as stopping at the first negative one, with no branch on the values (where
        // the first negative one comes depends on the input, so such a branch mispredicts).
        float w = 1.0f;
        UInt32 k = 0;
#if QUORREL_MATH_SSE2
        // Four neighbours at a time while they are other children of this node; the same
        // products and sums per lane as the loop below.
        const __m128 one = _mm_set1_ps(1.0f);
        const __m128 px = _mm_set1_ps(dx), py = _mm_set1_ps(dy);
        const float2* pairColumn = pairVectors + i;
        const float* inverseColumn = inverse + i;
        __m128 band = one;
        for (; k + 4 <= count; k += 4)
        {
            const UInt32 j0 = neighbours[k], j1 = neighbours[k + 1], j2 = neighbours[k + 2], j3 = neighbours[k + 3];
            // One test for the four: a stray or self neighbour leaves them to the loop below.
            if ((j0 >= n) | (j1 >= n) | (j2 >= n) | (j3 >= n) | (j0 == i) | (j1 == i) | (j2 == i) | (j3 == i))
                break;
            // Pair i + j * n, read from child i's column.
            const size_t p0 = size_t(j0) * n, p1 = size_t(j1) * n, p2 = size_t(j2) * n, p3 = size_t(j3) * n;
            const __m128 a = _mm_loadh_pi(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&pairColumn[p0]))),
                                          reinterpret_cast<const __m64*>(&pairColumn[p1]));
            const __m128 b = _mm_loadh_pi(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&pairColumn[p2]))),
                                          reinterpret_cast<const __m64*>(&pairColumn[p3]));
            const __m128 vx = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
            const __m128 vy = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
            const __m128 m = _mm_setr_ps(inverseColumn[p0], inverseColumn[p1], inverseColumn[p2], inverseColumn[p3]);
            const __m128 q = _mm_sub_ps(one, _mm_mul_ps(_mm_add_ps(_mm_mul_ps(px, vx), _mm_mul_ps(py, vy)), m));
            // A NaN lane (samples on one point) keeps the band's lane.
            band = _mm_min_ps(q, band);
        }
        band = _mm_min_ps(band, _mm_shuffle_ps(band, band, _MM_SHUFFLE(1, 0, 3, 2)));
        band = _mm_min_ps(band, _mm_shuffle_ps(band, band, _MM_SHUFFLE(2, 3, 0, 1)));
        w = _mm_cvtss_f32(band);
#endif
        for (; k < count; ++k)
        {
            const UInt32 j = neighbours[k];
            if (j == i || j >= n)
                continue;
            const UInt32 pair = i + j * n;
            const float q = 1.0f - (dx * pairVectors[pair].x + dy * pairVectors[pair].y) * inverse[pair];
            // Samples on one point store an infinite inverse magnitude, so q is NaN: the
            // comparison is false and that pair bounds nothing.
            w = q < w ? q : w;
        }
        // w is at most 1 and never NaN, so the weights need no further sanitising.
        w = w > 0.0f ? w : 0.0f;
        output[i] = w;
        sum += w;
    }
    if (sum > 0.0f)
    {
        const float inv = 1.0f / sum;
        // One by one: the weights were just stored one by one, and four-wide loads of them
        // would wait for those stores to reach the cache instead of taking them from the store
        // buffer.
#if defined(__clang__)
#pragma clang loop vectorize(disable) interleave(disable)
#endif
        for (UInt32 i = 0; i < n; ++i)
            output[i] *= inv;
    }
    else
        for (UInt32 i = 0; i < n; ++i)
            output[i] = 1.0f / float(n);
}

void BlendNodeChildWeights(const BlendTreeNodeConstant& node, BlendTreeScratch& scratch, float* output, float x, float y)
{
    using namespace BlendTreeEvaluationFile;
    switch (node.m_BlendType)
    {
        case kBlend1D:
            if (!node.m_Blend1dData.IsNull() && node.m_Blend1dData->m_ChildThresholdCount == node.m_ChildCount)
                BlendWeights1D(*node.m_Blend1dData, output, x);
            else
                Zero(output, node.m_ChildCount);
            break;
        case kBlend2DSimpleDirectional:
        case kBlend2DFreeformDirectional:
        case kBlend2DFreeformCartesian:
        {
            const Blend2dDataConstant* data = Blend2dData(node);
            if (data == nullptr)
            {
                Zero(output, node.m_ChildCount);
                break;
            }
            if (node.m_BlendType == kBlend2DSimpleDirectional)
                BlendWeightsSimpleDirectional(*data, output, x, y);
            else if (node.m_BlendType == kBlend2DFreeformDirectional)
                BlendWeightsFreeformDirectional(*data, output, scratch.nearestChild, scratch.childPairs, x, y);
            else
                BlendWeightsFreeformCartesian(*data, output, scratch.nearestChild, scratch.childPairs, x, y);
            break;
        }
        case kBlendDirect:
        {
            const UInt32 count = node.m_BlendDirectData.IsNull() ? 0 : node.m_BlendDirectData->m_ChildBlendEventIDCount;
            Zero(output, count > 0 ? count : 1);
            break;
        }
        default:
            // An unknown type distributes nothing.
            Zero(output, node.m_ChildCount);
            break;
    }
}

void ComputeBlendTreeLeafWeights(const BlendTreeConstant& tree, const BlendTreeParams& params, BlendTreeLeafList& list, BlendTreeScratch& scratch,
                                 const RuntimeClipSet* clipSet)
{
    using namespace BlendTreeEvaluationFile;
    list.duration = 0.0f;
    const UInt32 nodeCount = tree.m_NodeCount;
    if (nodeCount == 0 || tree.m_NodeArray.IsNull() || scratch.nodeWeights == nullptr)
    {
        for (UInt32 i = 0; i < list.capacity; ++i)
            list.entries[i].clipIndex = kNoClip;
        return;
    }
    float* nodeWeights = scratch.nodeWeights;
    const OffsetPtr<BlendTreeNodeConstant>* nodes = tree.m_NodeArray.Get();
    nodeWeights[0] = 1.0f;
    UInt32 emitted = 0, leaves = 0;
    // Summed in locals: the entries written meanwhile could alias the list's own field.
    float weightSum = 0.0f, totalDuration = 0.0f;
    float* childWeights = scratch.childWeights;
    LeafWeight* entries = list.entries;
    const UInt32 capacity = list.capacity;
    // Without clips every length is 0 and the duration sum needs no look-up per leaf.
    const bool haveClips = clipSet != nullptr && clipSet->clips != nullptr;

    for (UInt32 i = 0; i < nodeCount; ++i)
    {
        if (nodes[i].IsNull())
            continue;
        const BlendTreeNodeConstant* node = nodes[i].Get();
        const float nodeWeight = nodeWeights[i];
        if (node->m_ClipID != kNoClip)
        {
            // Every leaf is written at the next free entry, and only one of positive weight
            // takes it: no branch on the weights. The entry after the last one ends the list.
            if (emitted < capacity)
            {
                // The usual factor 1 (and 0, which means 1) needs no division; the test is on
                // stored data, so it predicts well.
                const float factor = node->m_Duration;
                const float timeScale = factor == 1.0f ? 1.0f : (factor == 0.0f ? 1.0f : TimeScaleOf(factor));
                WriteLeaf(entries[emitted], nodeWeight, node->m_ClipID, timeScale, node->m_Mirror, node->m_CycleOffset, leaves);
                const bool weighted = nodeWeight > 0.0f;
                if (haveClips)
                {
                    const float duration = std::fabs(ClipLength(clipSet, node->m_ClipID) * factor) * nodeWeight;
                    totalDuration += weighted ? duration : 0.0f;
                }
                weightSum += weighted ? nodeWeight : 0.0f;
                emitted += weighted ? 1u : 0u;
            }
            ++leaves;
            continue;
        }
        const UInt32 childCount = node->m_ChildCount;
        // The child buffers hold one entry per node of the largest tree: more children than
        // nodes is a corrupt node.
        if (childCount == 0 || node->m_ChildIndices.IsNull() || childCount > nodeCount)
            continue;

        if (node->m_BlendType == kBlendDirect)
        {
            const BlendDirectDataConstant* direct = node->m_BlendDirectData.Get();
            float total = 0.0f;
            for (UInt32 j = 0; j < childCount; ++j)
            {
                float v = 0.0f;
                if (direct != nullptr && j < direct->m_ChildBlendEventIDCount && direct->m_ChildBlendEventIDArray[j] != kNoBlendEvent)
                    GetBlendParameter(params, direct->m_ChildBlendEventIDArray[j], v);
                childWeights[j] = v > 0.0f ? v : 0.0f;
                total += v;
            }
            if (direct != nullptr && direct->m_NormalizedBlendValues && total > 1.0f)
                for (UInt32 j = 0; j < childCount; ++j)
                    childWeights[j] /= total;
        }
        else
        {
            float x = 0.0f, y = 0.0f;
            const bool twoD = node->m_BlendType >= kBlend2DSimpleDirectional && node->m_BlendType <= kBlend2DFreeformCartesian;
            const bool found = node->m_BlendType <= kBlend2DFreeformCartesian && GetBlendParameter(params, node->m_BlendEventID, x) &&
                               (!twoD || GetBlendParameter(params, node->m_BlendEventYID, y));
            // A missing parameter (or an unknown type) distributes nothing rather than the
            // weights an earlier node left in the buffer.
            if (found)
                BlendNodeChildWeights(*node, scratch, childWeights, x, y);
            else
                Zero(childWeights, childCount);
        }

        const UInt32* childIndices = node->m_ChildIndices.Get();
        for (UInt32 j = 0; j < childCount; ++j)
        {
            const UInt32 child = childIndices[j];
            if (child < nodeCount)
                nodeWeights[child] = Sanitized(childWeights[j]) * nodeWeight;
        }
    }

    // Readers stop at the first entry without a clip; the entries after it may hold the fields
    // of unweighted leaves.
    if (emitted < capacity)
        entries[emitted].clipIndex = kNoClip;
    // Normalised weights sum to either side of 1 by rounding alone, so the choice is made
    // without a branch, which would mispredict.
    const float divided = totalDuration / (weightSum > 0.0f ? weightSum : 1.0f);
    list.duration = weightSum == 0.0f ? 1.0f : (weightSum < 1.0f ? divided : totalDuration);
}
}
