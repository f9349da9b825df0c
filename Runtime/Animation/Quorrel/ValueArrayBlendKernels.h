/*
 * Blends, layers, subtracts and loop-corrects positions, rotations, scales, floats and integers,
 * element by element under presence flags. Small element rules hold the arithmetic, and the array
 * loops and single-transform forms choose which elements go through them. A blend keeps its state
 * in three records of the caller: the output holds the partial sum, the written flags say whether
 * that sum has begun, and the weights say how much has gone in. The completion reads all three, so
 * it comes after the last input. The fused forms repeat the vector and rotation arithmetic inline,
 * so a change to those rules has to be made there too.
 */
#pragma once
// The blend arithmetic of value arrays written once over a math path (math::SimdOps for the
// engine, math::ScalarOps as the portable reference): both paths must give the same bits, and
// the engine entry points in ValueArrayBlend.h run the SIMD one. Any thread; no state.
#include "Runtime/Animation/Quorrel/QuorrelMath.h"
#include "Runtime/Animation/Quorrel/ValueArray.h"

namespace quorrel
{
// M supplies the register type V and the operations Load, Store, Zero, Splat, Add, Sub, Mul, Lerp,
// Normalize, AlignSignBit, QuatMul, Conj and Weighted; a new math path must provide each of them.
// Floats and integers are computed in plain C++ and do not go through M.
template<class M>
struct ValueArrayBlendKernels
{
    typedef typename M::V V;

    static UInt32 Min(UInt32 a, UInt32 b) { return a < b ? a : b; }
    // Folds from the left until two arguments remain, where the plain overload is preferred and
    // ends the recursion: Min(5, 3, 4) becomes Min(3, 4) and gives 3.
    template<class... T>
    static UInt32 Min(UInt32 a, UInt32 b, T... rest)
    {
        return Min(Min(a, b), rest...);
    }
    // The sign is tested before the cast, because -1 as UInt32 would be 4294967295. A count of 0
    // rejects every index.
    static bool Inside(SInt32 index, UInt32 count) { return index >= 0 && static_cast<UInt32>(index) < count; }

    // Element rules. Vectors are positions and scales; rotations and floats have their own.
    template<class T>
    static void BlendVector(const T& source, T& output, float& weight, bool& written, float w)
    {
        // The old value is loaded even when it is about to be dropped; for an unwritten element
        // zero replaces it below, so leftovers do not enter the sum.
        V o = M::Load(output);
        if (!written)
        {
            // The weight restarts together with the sum, so clearing the written flags is enough
            // to begin a new blend and the weights need no clearing.
            weight = 0.0f;
            o = M::Zero();
            written = true;
        }
        weight += w;
        // Inputs of 4 at w 0.25 and 8 at w 0.5 give 1 + 4 = 5 with weight 0.75. The sum is not
        // divided by the weight; the missing 0.25 is left to the defaults.
        M::Store(output, M::Add(o, M::Mul(M::Splat(w), M::Load(source))));
    }
    // q and -q are the same rotation, so each input takes the sign that fits the sum so far; added
    // as they come, opposite signs would cancel. The sum is left unnormalised here, and the
    // completion step brings it back to unit length.
    static void BlendRotation(const float4& source, float4& output, float& weight, bool& written, float w)
    {
        V o = M::Load(output);
        if (!written)
        {
            weight = 0.0f;
            o = M::Zero();
            written = true;
        }
        weight += w;
        M::Store(output, M::Add(o, M::Mul(M::Splat(w), M::AlignSignBit(o, M::Load(source)))));
    }
    static void BlendFloat(float source, float& output, float& weight, bool& written, float w)
    {
        if (!written)
        {
            weight = 0.0f;
            output = 0.0f;
            written = true;
        }
        weight += w;
        output = output + w * source;
    }
    // Integers are not averaged: one input's value is taken whole, and weight holds the largest w
    // so far instead of a sum. Values 7, 9 and 4 at weights 0.3, 0.5 and 0.5 give 9.
    static void BlendInteger(SInt32 source, SInt32& output, float& weight, bool& written, float w)
    {
        if (!written)
        {
            // Lies below every weight from 0 up, so the first input is taken even when its w is 0.
            weight = -1.0f;
            output = 0;
            written = true;
        }
        // The largest weight wins; on equal weights the earlier input stays.
        if (w > weight)
        {
            weight = w;
            output = source;
        }
    }

    // Adds the share the inputs did not use: a sum of 5 at weight 0.75 with a default of 2 becomes
    // 5 + 0.25 * 2 = 5.5. At a weight of 1 or more the default adds nothing, and a weight above 1
    // is not scaled back.
    template<class T>
    static void AddDefaultVector(const T* defaultValue, float weight, T& output)
    {
        if (defaultValue != nullptr && weight < 1.0f)
            M::Store(output, M::Add(M::Load(output), M::Mul(M::Splat(1.0f - weight), M::Load(*defaultValue))));
    }
    // Normalises in every case, with or without a default, because a weighted sum of unit
    // quaternions is in general not of unit length. The default is sign-aligned with the finished
    // sum, like one more input.
    static void AddDefaultRotation(const float4* defaultValue, float weight, float4& output)
    {
        V a = M::Load(output);
        if (defaultValue != nullptr && weight < 1.0f)
            a = M::Add(a, M::Mul(M::Splat(1.0f - weight), M::AlignSignBit(a, M::Load(*defaultValue))));
        M::Store(output, M::Normalize(a));
    }
    static void AddDefaultFloat(const float* defaultValue, float weight, float& output)
    {
        if (defaultValue != nullptr && weight < 1.0f)
            output = output + (1.0f - weight) * *defaultValue;
    }

    // Puts one layer on top of what the element holds. The first layer to reach an element starts
    // from base and later ones from output, so the written flags must be clear before the first
    // layer and kept between layers.
    template<class T>
    static void LayerVector(const T& base, const T& layer, bool additive, T& output, bool& written, float w)
    {
        const V prev = written ? M::Load(output) : M::Load(base);
        const V l = M::Load(layer);
        V o;
        // Additive adds w * layer with no upper limit on w. Override mixes towards the layer while
        // w is below 1, and from 1 on stores the layer's own value with no rounding from a mix.
        if (additive)
            o = M::Add(M::Mul(M::Splat(w), l), prev);
        else if (w < 1.0f)
            o = M::Lerp(prev, l, M::Splat(w));
        else
            o = l;
        M::Store(output, o);
        written = true;
    }
    // Override aligns the layer's sign with prev before the mix, then normalises, since a straight
    // mix of two quaternions generally loses length. Additive passes the weighted layer as the
    // second factor, matching the order in which SubtractRotation forms the difference. The
    // additive product and a full-weight layer are stored without normalising.
    static void LayerRotation(const float4& base, const float4& layer, bool additive, float4& output, bool& written, float w)
    {
        const V prev = written ? M::Load(output) : M::Load(base);
        const V l = M::Load(layer);
        V o;
        if (additive)
            o = M::QuatMul(prev, M::Weighted(l, w));
        else if (w < 1.0f)
            o = M::Normalize(M::Lerp(prev, M::AlignSignBit(prev, l), M::Splat(w)));
        else
            o = l;
        M::Store(output, o);
        written = true;
    }
    // With prev 10, layer 2 and w 0.25, additive gives 0.5 + 10 = 10.5 and override gives 0.5 +
    // 7.5 = 8.
    static void LayerFloat(float base, float layer, bool additive, float& output, bool& written, float w)
    {
        const float prev = written ? output : base;
        if (additive)
            output = layer * w + prev;
        else if (w < 1.0f)
            output = layer * w + (1.0f - w) * prev;
        else
            output = layer;
        written = true;
    }
    // An integer is not mixed, so the layer's value is taken whole when w is above 0.5; at exactly
    // 0.5 the value from before stays.
    static void LayerInteger(SInt32 base, SInt32 layer, SInt32& output, bool& written, float w)
    {
        const SInt32 prev = written ? output : base;
        if (w > 0.5f)
        {
            output = layer;
            written = true;
        }
        else
        {
            output = prev;
            written = false;
        }
    }

    // Turns a value into its difference from the reference, for scales too: 1.5 against a
    // reference of 1 leaves 0.5. LayerVector in additive mode adds that back, giving 2.25 on a
    // base of 2 at w 0.5.
    template<class T>
    static void SubtractVector(const T& reference, T& output)
    {
        M::Store(output, M::Sub(M::Load(output), M::Load(reference)));
    }
    // The difference is conj(reference) * output, so for unit quaternions reference * difference
    // gives the output back. LayerRotation relies on this order; swapping the factors in only one
    // of the two would break the round trip.
    static void SubtractRotation(const float4& reference, float4& output)
    {
        M::Store(output, M::Normalize(M::QuatMul(M::Conj(M::Load(reference)), M::Load(output))));
    }

    // Moves the value by w times the gap from stop to start. With start 0 and stop 10, an output
    // of 10 at w 1 lands on 0, an output of 5 at w 0.5 also lands on 0, and w 0 changes nothing.
    template<class T>
    static void LoopVector(const T& start, const T& stop, T& output, float w)
    {
        M::Store(output, M::Add(M::Load(output), M::Mul(M::Splat(w), M::Sub(M::Load(start), M::Load(stop)))));
    }
    // For unit quaternions the gap is the rotation d with stop * d = start. It is weighted by w
    // and applied as the second factor, so an output equal to stop is carried towards start;
    // normalising takes out the rounding of the products.
    static void LoopRotation(const float4& start, const float4& stop, float4& output, float w)
    {
        const V d = M::QuatMul(M::Conj(M::Load(stop)), M::Load(start));
        M::Store(output, M::Normalize(M::QuatMul(M::Load(output), M::Weighted(d, w))));
    }

    // Array loops: the flag is tested before the element is read, so values of masked-out
    // elements (NaN included) never reach the output.
    static void BlendFloats(const ValueArray& source, const ValueArrayMask& mask, ValueArray& output, ValueArrayMask& written,
                            ValueArrayWeight& weights, float w)
    {
        // A false flag leaves the output, written flag and weight as they were, so an element can
        // sit out this input and keep the sum of earlier ones.
        const UInt32 n = Min(source.m_FloatCount, mask.m_FloatCount, output.m_FloatCount, written.m_FloatCount, weights.m_FloatCount);
        const float* s = source.m_FloatValues.Get();
        const bool* f = mask.m_FloatValues.Get();
        float* o = output.m_FloatValues.Get();
        bool* wr = written.m_FloatValues.Get();
        float* we = weights.m_FloatValues.Get();
        for (UInt32 i = 0; i < n; ++i)
            if (f[i])
                BlendFloat(s[i], o[i], we[i], wr[i], w);
    }
    static void AddDefaultFloats(const ValueArray* defaults, const ValueArrayMask& mask, const ValueArrayWeight& weights, ValueArray& output)
    {
        UInt32 n = Min(mask.m_FloatCount, weights.m_FloatCount, output.m_FloatCount);
        // The count of the defaults is read only when there are some. Without defaults the loop
        // changes no float, since floats, unlike rotations, need no normalising.
        if (defaults != nullptr)
            n = Min(n, defaults->m_FloatCount);
        const float* d = defaults != nullptr ? defaults->m_FloatValues.Get() : nullptr;
        const bool* f = mask.m_FloatValues.Get();
        const float* we = weights.m_FloatValues.Get();
        float* o = output.m_FloatValues.Get();
        for (UInt32 i = 0; i < n; ++i)
            if (f[i])
                AddDefaultFloat(d != nullptr ? d + i : nullptr, we[i], o[i]);
    }
    static void LayerFloats(const ValueArray& base, const ValueArray& layer, const ValueArrayMask& mask, bool additive, ValueArray& output,
                            ValueArrayMask& written, float w)
    {
        // The base count belongs in the bound even for elements already written, because
        // LayerFloat takes base by value and b[i] is read in either case.
        const UInt32 n = Min(layer.m_FloatCount, mask.m_FloatCount, base.m_FloatCount, output.m_FloatCount, written.m_FloatCount);
        const float* b = base.m_FloatValues.Get();
        const float* l = layer.m_FloatValues.Get();
        const bool* f = mask.m_FloatValues.Get();
        float* o = output.m_FloatValues.Get();
        bool* wr = written.m_FloatValues.Get();
        for (UInt32 i = 0; i < n; ++i)
            if (f[i])
                LayerFloat(b[i], l[i], additive, o[i], wr[i], w);
    }
    static void SubtractFloats(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& output)
    {
        // Works in place, so a second call on the same output subtracts the reference once more.
        const UInt32 n = Min(reference.m_FloatCount, mask.m_FloatCount, output.m_FloatCount);
        for (UInt32 i = 0; i < n; ++i)
            if (mask.m_FloatValues[i])
                output.m_FloatValues[i] = output.m_FloatValues[i] - reference.m_FloatValues[i];
    }
    static void LoopFloats(const ValueArray& start, const ValueArray& stop, const ValueArrayMask& mask, ValueArray& output, float w)
    {
        const UInt32 n = Min(start.m_FloatCount, stop.m_FloatCount, mask.m_FloatCount, output.m_FloatCount);
        for (UInt32 i = 0; i < n; ++i)
            if (mask.m_FloatValues[i])
                output.m_FloatValues[i] = output.m_FloatValues[i] + (start.m_FloatValues[i] - stop.m_FloatValues[i]) * w;
    }

    // Transform components at index i of each array; the whole-array forms run these for every
    // i below the bound, the single-transform forms for the three indices they are given.
    struct TransformIndices
    {
        // Each index counts within its own array, so one transform may have position 3 and
        // rotation 7. Callers fill this with brace lists in this order, and as the three fields
        // share one type, reordering them would still compile and swap components.
        SInt32 position, rotation, scale;
    };

    // Inside is tested before the flag, so the flag is read only at an index below its count. A
    // component that fails either test is skipped on its own, and the other two still blend.
    static void BlendTransform(TransformIndices x, const ValueArray& s, const ValueArrayMask& m, ValueArray& o, ValueArrayMask& wr,
                               ValueArrayWeight& we, float w)
    {
        if (Inside(x.position, Min(s.m_PositionCount, m.m_PositionCount, o.m_PositionCount, wr.m_PositionCount, we.m_PositionCount)) &&
            m.m_PositionValues[x.position])
            BlendVector(s.m_PositionValues[x.position], o.m_PositionValues[x.position], we.m_PositionValues[x.position], wr.m_PositionValues[x.position], w);
        if (Inside(x.rotation, Min(s.m_QuaternionCount, m.m_QuaternionCount, o.m_QuaternionCount, wr.m_QuaternionCount, we.m_QuaternionCount)) &&
            m.m_QuaternionValues[x.rotation])
            BlendRotation(s.m_QuaternionValues[x.rotation], o.m_QuaternionValues[x.rotation], we.m_QuaternionValues[x.rotation],
                          wr.m_QuaternionValues[x.rotation], w);
        if (Inside(x.scale, Min(s.m_ScaleCount, m.m_ScaleCount, o.m_ScaleCount, wr.m_ScaleCount, we.m_ScaleCount)) && m.m_ScaleValues[x.scale])
            BlendVector(s.m_ScaleValues[x.scale], o.m_ScaleValues[x.scale], we.m_ScaleValues[x.scale], wr.m_ScaleValues[x.scale], w);
    }
    static void AddDefaultTransform(TransformIndices x, const ValueArray* d, const ValueArrayMask& m, const ValueArrayWeight& we, ValueArray& o)
    {
        // Takes the place of a count when defaults is null: as the largest UInt32 it does not
        // lower the minimum, so the components are still visited and the rotation is still
        // normalised.
        const UInt32 big = 0xFFFFFFFFu;
        if (Inside(x.position, Min(m.m_PositionCount, we.m_PositionCount, o.m_PositionCount, d != nullptr ? d->m_PositionCount : big)) &&
            m.m_PositionValues[x.position])
            AddDefaultVector(d != nullptr ? &d->m_PositionValues[x.position] : nullptr, we.m_PositionValues[x.position], o.m_PositionValues[x.position]);
        if (Inside(x.rotation, Min(m.m_QuaternionCount, we.m_QuaternionCount, o.m_QuaternionCount, d != nullptr ? d->m_QuaternionCount : big)) &&
            m.m_QuaternionValues[x.rotation])
            AddDefaultRotation(d != nullptr ? &d->m_QuaternionValues[x.rotation] : nullptr, we.m_QuaternionValues[x.rotation],
                               o.m_QuaternionValues[x.rotation]);
        if (Inside(x.scale, Min(m.m_ScaleCount, we.m_ScaleCount, o.m_ScaleCount, d != nullptr ? d->m_ScaleCount : big)) && m.m_ScaleValues[x.scale])
            AddDefaultVector(d != nullptr ? &d->m_ScaleValues[x.scale] : nullptr, we.m_ScaleValues[x.scale], o.m_ScaleValues[x.scale]);
    }
    // Reads and sets the same written flags as LayerBlend, so with shared records an element
    // layered through one form counts as begun for the other.
    static void LayerTransform(TransformIndices x, const ValueArray& b, const ValueArray& l, const ValueArrayMask& m, bool additive, ValueArray& o,
                               ValueArrayMask& wr, float w)
    {
        if (Inside(x.position, Min(l.m_PositionCount, m.m_PositionCount, b.m_PositionCount, o.m_PositionCount, wr.m_PositionCount)) &&
            m.m_PositionValues[x.position])
            LayerVector(b.m_PositionValues[x.position], l.m_PositionValues[x.position], additive, o.m_PositionValues[x.position],
                        wr.m_PositionValues[x.position], w);
        if (Inside(x.rotation, Min(l.m_QuaternionCount, m.m_QuaternionCount, b.m_QuaternionCount, o.m_QuaternionCount, wr.m_QuaternionCount)) &&
            m.m_QuaternionValues[x.rotation])
            LayerRotation(b.m_QuaternionValues[x.rotation], l.m_QuaternionValues[x.rotation], additive, o.m_QuaternionValues[x.rotation],
                          wr.m_QuaternionValues[x.rotation], w);
        if (Inside(x.scale, Min(l.m_ScaleCount, m.m_ScaleCount, b.m_ScaleCount, o.m_ScaleCount, wr.m_ScaleCount)) && m.m_ScaleValues[x.scale])
            LayerVector(b.m_ScaleValues[x.scale], l.m_ScaleValues[x.scale], additive, o.m_ScaleValues[x.scale], wr.m_ScaleValues[x.scale], w);
    }

    // Whole arrays: bounds and pointers are taken once per array (flag stores may alias anything).
    template<class T>
    static void BlendVectors(UInt32 n, const T* s, const bool* f, T* o, bool* wr, float* we, float w)
    {
        for (UInt32 i = 0; i < n; ++i)
            if (f[i])
                BlendVector(s[i], o[i], we[i], wr[i], w);
    }
    static void Blend(const ValueArray& s, const ValueArrayMask& m, ValueArray& o, ValueArrayMask& wr, ValueArrayWeight& we, float w)
    {
        BlendVectors(Min(s.m_PositionCount, m.m_PositionCount, o.m_PositionCount, wr.m_PositionCount, we.m_PositionCount), s.m_PositionValues.Get(),
                     m.m_PositionValues.Get(), o.m_PositionValues.Get(), wr.m_PositionValues.Get(), we.m_PositionValues.Get(), w);
        {
            // Rotations get a loop of their own because BlendVectors would add them without
            // aligning signs.
            const UInt32 n = Min(s.m_QuaternionCount, m.m_QuaternionCount, o.m_QuaternionCount, wr.m_QuaternionCount, we.m_QuaternionCount);
            const float4* sq = s.m_QuaternionValues.Get();
            const bool* f = m.m_QuaternionValues.Get();
            float4* oq = o.m_QuaternionValues.Get();
            bool* wq = wr.m_QuaternionValues.Get();
            float* eq = we.m_QuaternionValues.Get();
            for (UInt32 i = 0; i < n; ++i)
                if (f[i])
                    BlendRotation(sq[i], oq[i], eq[i], wq[i], w);
        }
        BlendVectors(Min(s.m_ScaleCount, m.m_ScaleCount, o.m_ScaleCount, wr.m_ScaleCount, we.m_ScaleCount), s.m_ScaleValues.Get(), m.m_ScaleValues.Get(),
                     o.m_ScaleValues.Get(), wr.m_ScaleValues.Get(), we.m_ScaleValues.Get(), w);
        BlendFloats(s, m, o, wr, we, w);
        BlendIntegers(s, m, o, wr, we, w);
    }
    static void BlendIntegers(const ValueArray& s, const ValueArrayMask& m, ValueArray& o, ValueArrayMask& wr, ValueArrayWeight& we, float w)
    {
        const UInt32 ni = Min(s.m_IntCount, m.m_IntCount, o.m_IntCount, wr.m_IntCount, we.m_IntCount);
        const SInt32* si = s.m_IntValues.Get();
        const bool* fi = m.m_IntValues.Get();
        SInt32* oi = o.m_IntValues.Get();
        bool* wi = wr.m_IntValues.Get();
        float* ei = we.m_IntValues.Get();
        for (UInt32 i = 0; i < ni; ++i)
            if (fi[i])
                BlendInteger(si[i], oi[i], ei[i], wi[i], w);
    }

    // The first input of a blend, into an output whose written flags start again: the flags
    // become the input's mask and nothing of the output is read. The same bits as Blend after
    // clearing the written mask (0 + w and 0 + w·v keep the signs of zeros a cleared element gives).
    // The float and integer written flags cleared: the fused forms blend those few with the
    // ordinary passes.
    static void ClearScalarWritten(ValueArrayMask& wr)
    {
        // Clears up to the written count and not just to the shorter blend bound, so a flag past
        // the end of a short source does not survive from an earlier blend.
        bool* wf = wr.m_FloatValues.Get();
        for (UInt32 i = 0; i < wr.m_FloatCount; ++i)
            wf[i] = false;
        bool* wi = wr.m_IntValues.Get();
        for (UInt32 i = 0; i < wr.m_IntCount; ++i)
            wi[i] = false;
    }
    // Rotation: the input's sign is aligned with the (zero) output first, as BlendRotation does.
    template<class T, bool Rotation>
    static void BlendFirstElements(UInt32 n, UInt32 writtenCount, const T* s, const bool* f, T* o, bool* wr, float* we, float w)
    {
        const V ws = M::Splat(w);
        // Adding to 0 matters for w = -0.0: BlendVector stores 0 + -0.0 = +0.0, while w copied
        // directly would keep the minus sign.
        const float first = 0.0f + w;
        for (UInt32 i = 0; i < n; ++i)
        {
            const bool on = f[i];
            // Where the flag is off, output and weight keep their old contents; as the written
            // flag is now false, the next Blend of that element restarts both.
            wr[i] = on;
            if (on)
            {
                we[i] = first;
                M::Store(o[i], M::Add(M::Zero(), M::Mul(ws, Rotation ? M::AlignSignBit(M::Zero(), M::Load(s[i])) : M::Load(s[i]))));
            }
        }
        // With 3 source elements and 5 written flags, flags 3 and 4 are cleared here. Left set,
        // they would make later steps take old output for a partial sum.
        for (UInt32 i = n; i < writtenCount; ++i)
            wr[i] = false;
    }
    // Takes the place of clearing the written mask and calling Blend, so it suits the first input
    // only; called later, it would throw away the sum so far.
    static void BlendFirst(const ValueArray& s, const ValueArrayMask& m, ValueArray& o, ValueArrayMask& wr, ValueArrayWeight& we, float w)
    {
        BlendFirstElements<float3, false>(Min(s.m_PositionCount, m.m_PositionCount, o.m_PositionCount, wr.m_PositionCount, we.m_PositionCount),
                                          wr.m_PositionCount, s.m_PositionValues.Get(), m.m_PositionValues.Get(), o.m_PositionValues.Get(),
                                          wr.m_PositionValues.Get(), we.m_PositionValues.Get(), w);
        BlendFirstElements<float4, true>(Min(s.m_QuaternionCount, m.m_QuaternionCount, o.m_QuaternionCount, wr.m_QuaternionCount, we.m_QuaternionCount),
                                         wr.m_QuaternionCount, s.m_QuaternionValues.Get(), m.m_QuaternionValues.Get(), o.m_QuaternionValues.Get(),
                                         wr.m_QuaternionValues.Get(), we.m_QuaternionValues.Get(), w);
        BlendFirstElements<float3, false>(Min(s.m_ScaleCount, m.m_ScaleCount, o.m_ScaleCount, wr.m_ScaleCount, we.m_ScaleCount), wr.m_ScaleCount,
                                          s.m_ScaleValues.Get(), m.m_ScaleValues.Get(), o.m_ScaleValues.Get(), wr.m_ScaleValues.Get(),
                                          we.m_ScaleValues.Get(), w);
        // Floats and integers are few: cleared, then the ordinary blend.
        ClearScalarWritten(wr);
        // Has to run after the clear, since BlendFloat adds to the output wherever the written
        // flag is still set.
        BlendFloats(s, m, o, wr, we, w);
        BlendIntegers(s, m, o, wr, we, w);
    }

    // The last input of a blend with the completion from defaults in the same walk: Blend, then
    // AddDefault, element by element (the same bits as the two passes one after the other). An
    // element is kept in registers between the two steps.
    // Rotation: each term's sign is aligned with the sum so far and the sum normalised, as
    // BlendRotation and AddDefaultRotation do.
    template<class T, bool Rotation>
    static void BlendLastElements(UInt32 nBlend, UInt32 nDefault, const T* s, const bool* f, const T* d, T* o, bool* wr, float* we, float w)
    {
        // Elements below both bounds take the blend and the completion in one go. The rest need
        // only one of the two steps, and as this is the smaller bound, at most one of the tail
        // loops below has work.
        const UInt32 both = Min(nBlend, nDefault);
        const V ws = M::Splat(w);
        for (UInt32 i = 0; i < both; ++i)
        {
            const bool on = f[i];
            // An element masked out of this input but written by an earlier one goes on, because
            // it still needs its default share and, for rotations, the normalising.
            if (!on && !wr[i])
                continue;
            V v = M::Load(o[i]);
            float weight = we[i];
            if (on)
            {
                // The written flag still has its old state here and tells whether o[i] and we[i]
                // hold a sum or leftovers; it is set only at the end of the pass.
                if (!wr[i])
                {
                    weight = 0.0f;
                    v = M::Zero();
                }
                weight += w;
                v = M::Add(v, M::Mul(ws, Rotation ? M::AlignSignBit(v, M::Load(s[i])) : M::Load(s[i])));
            }
            // Uses the sum and weight after this input went in: a weight of 0.5 before and a w of
            // 0.25 leave 0.25 for the default.
            if (d != nullptr && weight < 1.0f)
                v = M::Add(v, M::Mul(M::Splat(1.0f - weight), Rotation ? M::AlignSignBit(v, M::Load(d[i])) : M::Load(d[i])));
            // Normalising comes last, once no more terms are added; done before the default, it
            // would change the share of the inputs against it.
            M::Store(o[i], Rotation ? M::Normalize(v) : v);
            we[i] = weight;
            wr[i] = true;
        }
        // Has work when the defaults are shorter than the blended arrays: these elements are
        // summed but get no default and no normalising, just as in the separate passes.
        for (UInt32 i = both; i < nBlend; ++i)
            if (f[i])
            {
                // The branch not taken is dropped at compile time; a plain if would make the
                // float3 version compile a call that takes float4 references.
                if constexpr (Rotation)
                    BlendRotation(s[i], o[i], we[i], wr[i], w);
                else
                    BlendVector(s[i], o[i], we[i], wr[i], w);
            }
        // Has work when the source or its mask is the shorter one: earlier inputs may have written
        // these elements, so they are completed without this input.
        for (UInt32 i = both; i < nDefault; ++i)
            if (wr[i])
            {
                if constexpr (Rotation)
                    AddDefaultRotation(d != nullptr ? d + i : nullptr, we[i], o[i]);
                else
                    AddDefaultVector(d != nullptr ? d + i : nullptr, we[i], o[i]);
            }
    }
    // Two inputs and the completion in one walk: BlendFirst of a, the blend of b and AddDefault,
    // element by element with the same bits, for arrays of one layout (every count equal; false
    // otherwise, and nothing is written).
    template<class T, bool Rotation>
    static void BlendTwoElements(UInt32 n, const T* a, const bool* fa, float wa, const T* b, const bool* fb, float wb, const T* d, T* o, bool* wr,
                                 float* we)
    {
        const V va = M::Splat(wa), vb = M::Splat(wb);
        const float first = 0.0f + wa;
        for (UInt32 i = 0; i < n; ++i)
        {
            const bool onA = fa[i], onB = fb[i];
            // Set from the two masks alone, whatever the flag held before, so these flags need no
            // clearing beforehand.
            wr[i] = onA || onB;
            if (!onA && !onB)
                continue;
            // Starting from zero covers an element that only b provides: b then goes into an empty
            // sum, as a first input would.
            V v = M::Zero();
            float weight = 0.0f;
            if (onA)
            {
                weight = first;
                v = M::Add(M::Zero(), M::Mul(va, Rotation ? M::AlignSignBit(M::Zero(), M::Load(a[i])) : M::Load(a[i])));
            }
            if (onB)
            {
                // With wa 0.5 and wb 0.25, an element in both masks ends at 0.75 and takes 0.25 of
                // the default; one in b alone ends at 0.25 and takes 0.75 of it.
                weight += wb;
                v = M::Add(v, M::Mul(vb, Rotation ? M::AlignSignBit(v, M::Load(b[i])) : M::Load(b[i])));
            }
            if (d != nullptr && weight < 1.0f)
                v = M::Add(v, M::Mul(M::Splat(1.0f - weight), Rotation ? M::AlignSignBit(v, M::Load(d[i])) : M::Load(d[i])));
            M::Store(o[i], Rotation ? M::Normalize(v) : v);
            we[i] = weight;
        }
    }
    // Compares the counts that BlendTwoElements relies on, as it walks all its arrays with a
    // single n. Float and integer counts are left out, because their passes take their own
    // minimum.
    static bool SameLayout(const ValueArray& v, const ValueArray& o)
    {
        return v.m_PositionCount == o.m_PositionCount && v.m_QuaternionCount == o.m_QuaternionCount && v.m_ScaleCount == o.m_ScaleCount;
    }
    static bool SameLayout(const ValueArrayMask& m, const ValueArray& o)
    {
        return m.m_PositionCount == o.m_PositionCount && m.m_QuaternionCount == o.m_QuaternionCount && m.m_ScaleCount == o.m_ScaleCount;
    }
    static bool SameLayout(const ValueArrayWeight& m, const ValueArray& o)
    {
        return m.m_PositionCount == o.m_PositionCount && m.m_QuaternionCount == o.m_QuaternionCount && m.m_ScaleCount == o.m_ScaleCount;
    }
    static bool BlendTwoAndAddDefault(const ValueArray& a, const ValueArrayMask& ma, float wa, const ValueArray& b, const ValueArrayMask& mb, float wb,
                                      const ValueArray* d, ValueArray& o, ValueArrayMask& wr, ValueArrayWeight& we)
    {
        // Holding every record against the output makes them equal to each other as well. Null
        // defaults have no count to compare and pass.
        if (!SameLayout(a, o) || !SameLayout(ma, o) || !SameLayout(b, o) || !SameLayout(mb, o) || !SameLayout(wr, o) || !SameLayout(we, o) ||
            (d != nullptr && !SameLayout(*d, o)))
            return false;
        BlendTwoElements<float3, false>(o.m_PositionCount, a.m_PositionValues.Get(), ma.m_PositionValues.Get(), wa, b.m_PositionValues.Get(),
                                        mb.m_PositionValues.Get(), wb, d != nullptr ? d->m_PositionValues.Get() : nullptr, o.m_PositionValues.Get(),
                                        wr.m_PositionValues.Get(), we.m_PositionValues.Get());
        BlendTwoElements<float4, true>(o.m_QuaternionCount, a.m_QuaternionValues.Get(), ma.m_QuaternionValues.Get(), wa, b.m_QuaternionValues.Get(),
                                       mb.m_QuaternionValues.Get(), wb, d != nullptr ? d->m_QuaternionValues.Get() : nullptr, o.m_QuaternionValues.Get(),
                                       wr.m_QuaternionValues.Get(), we.m_QuaternionValues.Get());
        BlendTwoElements<float3, false>(o.m_ScaleCount, a.m_ScaleValues.Get(), ma.m_ScaleValues.Get(), wa, b.m_ScaleValues.Get(), mb.m_ScaleValues.Get(),
                                        wb, d != nullptr ? d->m_ScaleValues.Get() : nullptr, o.m_ScaleValues.Get(), wr.m_ScaleValues.Get(),
                                        we.m_ScaleValues.Get());
        // Floats and integers are few: the ordinary passes.
        ClearScalarWritten(wr);
        // Input a goes before b, so on equal integer weights a's value stays, as it does when the
        // inputs are blended one by one.
        BlendFloats(a, ma, o, wr, we, wa);
        BlendIntegers(a, ma, o, wr, we, wa);
        BlendFloats(b, mb, o, wr, we, wb);
        BlendIntegers(b, mb, o, wr, we, wb);
        // Takes the written flags as its mask, so a float that neither input set stays untouched.
        // Integers have no such step, since they hold one input's value whole.
        AddDefaultFloats(d, wr, we, o);
        return true;
    }
    static void BlendLastAndAddDefault(const ValueArray& s, const ValueArrayMask& m, const ValueArray* d, ValueArray& o, ValueArrayMask& wr,
                                       ValueArrayWeight& we, float w)
    {
        const UInt32 big = 0xFFFFFFFFu;
        // The first bound covers this input, the second the completion, which leaves out the
        // source and mask counts. Kept apart, a last input of 3 positions does not stop the
        // defaults from completing positions 3 and 4 that an earlier input wrote.
        BlendLastElements<float3, false>(Min(s.m_PositionCount, m.m_PositionCount, o.m_PositionCount, wr.m_PositionCount, we.m_PositionCount),
                         Min(wr.m_PositionCount, we.m_PositionCount, o.m_PositionCount, d != nullptr ? d->m_PositionCount : big), s.m_PositionValues.Get(),
                         m.m_PositionValues.Get(), d != nullptr ? d->m_PositionValues.Get() : nullptr, o.m_PositionValues.Get(),
                         wr.m_PositionValues.Get(), we.m_PositionValues.Get(), w);
        BlendLastElements<float4, true>(Min(s.m_QuaternionCount, m.m_QuaternionCount, o.m_QuaternionCount, wr.m_QuaternionCount, we.m_QuaternionCount),
                           Min(wr.m_QuaternionCount, we.m_QuaternionCount, o.m_QuaternionCount, d != nullptr ? d->m_QuaternionCount : big),
                           s.m_QuaternionValues.Get(), m.m_QuaternionValues.Get(), d != nullptr ? d->m_QuaternionValues.Get() : nullptr,
                           o.m_QuaternionValues.Get(), wr.m_QuaternionValues.Get(), we.m_QuaternionValues.Get(), w);
        BlendLastElements<float3, false>(Min(s.m_ScaleCount, m.m_ScaleCount, o.m_ScaleCount, wr.m_ScaleCount, we.m_ScaleCount),
                         Min(wr.m_ScaleCount, we.m_ScaleCount, o.m_ScaleCount, d != nullptr ? d->m_ScaleCount : big), s.m_ScaleValues.Get(),
                         m.m_ScaleValues.Get(), d != nullptr ? d->m_ScaleValues.Get() : nullptr, o.m_ScaleValues.Get(), wr.m_ScaleValues.Get(),
                         we.m_ScaleValues.Get(), w);
        BlendFloats(s, m, o, wr, we, w);
        BlendIntegers(s, m, o, wr, we, w);
        // Follows BlendFloats so that the weights include this last input; run before it, the
        // default would fill a share that this input is about to take.
        AddDefaultFloats(d, wr, we, o);
    }

    template<class T>
    static void AddDefaultVectors(UInt32 n, const T* d, const bool* f, const float* we, T* o)
    {
        for (UInt32 i = 0; i < n; ++i)
            if (f[i])
                AddDefaultVector(d != nullptr ? d + i : nullptr, we[i], o[i]);
    }
    // Meant to run once, after the last input: the weights are read but not raised to 1, so a
    // second run would add the default share again.
    static void AddDefault(const ValueArray* d, const ValueArrayMask& m, const ValueArrayWeight& we, ValueArray& o)
    {
        const UInt32 big = 0xFFFFFFFFu;
        AddDefaultVectors(Min(m.m_PositionCount, we.m_PositionCount, o.m_PositionCount, d != nullptr ? d->m_PositionCount : big),
                          d != nullptr ? d->m_PositionValues.Get() : nullptr, m.m_PositionValues.Get(), we.m_PositionValues.Get(), o.m_PositionValues.Get());
        {
            const UInt32 n = Min(m.m_QuaternionCount, we.m_QuaternionCount, o.m_QuaternionCount, d != nullptr ? d->m_QuaternionCount : big);
            const float4* dq = d != nullptr ? d->m_QuaternionValues.Get() : nullptr;
            const bool* f = m.m_QuaternionValues.Get();
            const float* eq = we.m_QuaternionValues.Get();
            float4* oq = o.m_QuaternionValues.Get();
            for (UInt32 i = 0; i < n; ++i)
                if (f[i])
                    AddDefaultRotation(dq != nullptr ? dq + i : nullptr, eq[i], oq[i]);
        }
        AddDefaultVectors(Min(m.m_ScaleCount, we.m_ScaleCount, o.m_ScaleCount, d != nullptr ? d->m_ScaleCount : big),
                          d != nullptr ? d->m_ScaleValues.Get() : nullptr, m.m_ScaleValues.Get(), we.m_ScaleValues.Get(), o.m_ScaleValues.Get());
        AddDefaultFloats(d, m, we, o);
    }

    template<class T>
    static void LayerVectors(UInt32 n, const T* b, const T* l, const bool* f, bool additive, T* o, bool* wr, float w)
    {
        for (UInt32 i = 0; i < n; ++i)
            if (f[i])
                LayerVector(b[i], l[i], additive, o[i], wr[i], w);
    }
    // Applies one layer; stacked layers are separate calls, lowest first, with the same output and
    // written mask. An element outside the layer's mask is not filled from base, so the output
    // keeps what it held there.
    static void LayerBlend(const ValueArray& b, const ValueArray& l, const ValueArrayMask& m, bool additive, ValueArray& o, ValueArrayMask& wr,
                           float w)
    {
        LayerVectors(Min(l.m_PositionCount, m.m_PositionCount, b.m_PositionCount, o.m_PositionCount, wr.m_PositionCount), b.m_PositionValues.Get(),
                     l.m_PositionValues.Get(), m.m_PositionValues.Get(), additive, o.m_PositionValues.Get(), wr.m_PositionValues.Get(), w);
        {
            const UInt32 n = Min(l.m_QuaternionCount, m.m_QuaternionCount, b.m_QuaternionCount, o.m_QuaternionCount, wr.m_QuaternionCount);
            const float4* bq = b.m_QuaternionValues.Get();
            const float4* lq = l.m_QuaternionValues.Get();
            const bool* f = m.m_QuaternionValues.Get();
            float4* oq = o.m_QuaternionValues.Get();
            bool* wq = wr.m_QuaternionValues.Get();
            for (UInt32 i = 0; i < n; ++i)
                if (f[i])
                    LayerRotation(bq[i], lq[i], additive, oq[i], wq[i], w);
        }
        LayerVectors(Min(l.m_ScaleCount, m.m_ScaleCount, b.m_ScaleCount, o.m_ScaleCount, wr.m_ScaleCount), b.m_ScaleValues.Get(), l.m_ScaleValues.Get(),
                     m.m_ScaleValues.Get(), additive, o.m_ScaleValues.Get(), wr.m_ScaleValues.Get(), w);
        LayerFloats(b, l, m, additive, o, wr, w);
        // The additive choice is not handed on: an integer takes the layer's value or keeps its
        // own by the same rule in both modes.
        const UInt32 ni = Min(l.m_IntCount, m.m_IntCount, b.m_IntCount, o.m_IntCount, wr.m_IntCount);
        for (UInt32 i = 0; i < ni; ++i)
            if (m.m_IntValues[i])
                LayerInteger(b.m_IntValues[i], l.m_IntValues[i], o.m_IntValues[i], wr.m_IntValues[i], w);
    }
    // Turns a pose into differences in place, ready for LayerBlend in additive mode. Integers are
    // left as they are, since a layer replaces them whole and does not add to them.
    static void SubtractReference(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& output)
    {
        const UInt32 np = Min(reference.m_PositionCount, mask.m_PositionCount, output.m_PositionCount);
        for (UInt32 i = 0; i < np; ++i)
            if (mask.m_PositionValues[i])
                SubtractVector(reference.m_PositionValues[i], output.m_PositionValues[i]);
        const UInt32 nq = Min(reference.m_QuaternionCount, mask.m_QuaternionCount, output.m_QuaternionCount);
        for (UInt32 i = 0; i < nq; ++i)
            if (mask.m_QuaternionValues[i])
                SubtractRotation(reference.m_QuaternionValues[i], output.m_QuaternionValues[i]);
        const UInt32 ns = Min(reference.m_ScaleCount, mask.m_ScaleCount, output.m_ScaleCount);
        for (UInt32 i = 0; i < ns; ++i)
            if (mask.m_ScaleValues[i])
                SubtractVector(reference.m_ScaleValues[i], output.m_ScaleValues[i]);
        SubtractFloats(reference, mask, output);
    }
    // Each masked element is shifted by the gap between its own start and stop, so a position,
    // scale or float that is equal in both poses stays put at any finite w. Integers are not
    // corrected.
    static void AddLoopPose(const ValueArray& start, const ValueArray& stop, const ValueArrayMask& mask, ValueArray& output, float w)
    {
        const UInt32 np = Min(start.m_PositionCount, stop.m_PositionCount, mask.m_PositionCount, output.m_PositionCount);
        for (UInt32 i = 0; i < np; ++i)
            if (mask.m_PositionValues[i])
                LoopVector(start.m_PositionValues[i], stop.m_PositionValues[i], output.m_PositionValues[i], w);
        const UInt32 nq = Min(start.m_QuaternionCount, stop.m_QuaternionCount, mask.m_QuaternionCount, output.m_QuaternionCount);
        for (UInt32 i = 0; i < nq; ++i)
            if (mask.m_QuaternionValues[i])
                LoopRotation(start.m_QuaternionValues[i], stop.m_QuaternionValues[i], output.m_QuaternionValues[i], w);
        const UInt32 ns = Min(start.m_ScaleCount, stop.m_ScaleCount, mask.m_ScaleCount, output.m_ScaleCount);
        for (UInt32 i = 0; i < ns; ++i)
            if (mask.m_ScaleValues[i])
                LoopVector(start.m_ScaleValues[i], stop.m_ScaleValues[i], output.m_ScaleValues[i], w);
        LoopFloats(start, stop, mask, output, w);
    }

    // One transform with the reference, start and stop given directly.
    static void SubtractReferenceTransform(TransformIndices x, const xform& reference, ValueArray& output)
    {
        // There is no mask here: each index in range is processed, so a component that must stay
        // as it is has to be passed as -1.
        if (Inside(x.position, output.m_PositionCount))
            SubtractVector(reference.t, output.m_PositionValues[x.position]);
        if (Inside(x.rotation, output.m_QuaternionCount))
            SubtractRotation(reference.q, output.m_QuaternionValues[x.rotation]);
        if (Inside(x.scale, output.m_ScaleCount))
            SubtractVector(reference.s, output.m_ScaleValues[x.scale]);
    }
    static void AddLoopPoseTransform(TransformIndices x, const xform& start, const xform& stop, ValueArray& output, float w)
    {
        // Nothing here clamps w: a position at w 1 moves by the full gap from stop to start, and a
        // negative w moves it the other way.
        if (Inside(x.position, output.m_PositionCount))
            LoopVector(start.t, stop.t, output.m_PositionValues[x.position], w);
        if (Inside(x.rotation, output.m_QuaternionCount))
            LoopRotation(start.q, stop.q, output.m_QuaternionValues[x.rotation], w);
        if (Inside(x.scale, output.m_ScaleCount))
            LoopVector(start.s, stop.s, output.m_ScaleValues[x.scale], w);
    }
};
}
