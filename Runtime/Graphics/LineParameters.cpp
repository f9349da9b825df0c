/*
 * Keeps a line's width, colour and texture settings in one reference-counted record and evaluates
 * them at a position from 0 to 1. Create returns a record with a count of 1, and Retain and
 * Release move that count. A holder that wants to change a record goes through Unshare first and
 * writes to the pointer it returns, since the setters here change the record in place for whoever
 * shares it.
 */
#include "Runtime/Graphics/LineParameters.h"

#include <cmath>

#include "Runtime/Memory/MemoryManager.h"

namespace
{
// The negated comparison sends NaN to 0 as well.
float Clamp01(float t)
{
    if (!(t > 0.0f))
        return 0.0f;
    return t > 1.0f ? 1.0f : t;
}
}

LineParameters::LineParameters(MemLabelId label)
    : memLabel(label), refCount(1), widthMultiplier(1.0f), widthCurve(label), numCornerVertices(0), numCapVertices(0), alignment(0),
      textureMode(0), generateLightingData(false)
{
    Reset();
}

LineParameters* LineParameters::Create(MemLabelId label)
{
    return ONDREL_NEW_ALIGNED(LineParameters, label, 16)(label);
}

// Consumes the caller's reference when it copies, so the old pointer must not be used afterwards.
// The copy starts at a count of 1 under the same label. A field added to the record must be copied
// here too.
LineParameters* LineParameters::Unshare(LineParameters* record)
{
    if (record == nullptr || record->refCount.load(std::memory_order_acquire) == 1)
        return record;
    LineParameters* copy = ONDREL_NEW_ALIGNED(LineParameters, record->memLabel, 16)(record->memLabel);
    copy->widthMultiplier = record->widthMultiplier;
    copy->widthCurve.m_Curve.assign(record->widthCurve.m_Curve.begin(), record->widthCurve.m_Curve.end());
    copy->widthCurve.m_PreInfinity = record->widthCurve.m_PreInfinity;
    copy->widthCurve.m_PostInfinity = record->widthCurve.m_PostInfinity;
    copy->widthCurve.m_RotationOrder = record->widthCurve.m_RotationOrder;
    // The keys were assigned directly, so anything the curve cached before is stale.
    copy->widthCurve.InvalidateCache();
    copy->colorGradient = record->colorGradient;
    copy->numCornerVertices = record->numCornerVertices;
    copy->numCapVertices = record->numCapVertices;
    copy->alignment = record->alignment;
    copy->textureMode = record->textureMode;
    copy->generateLightingData = record->generateLightingData;
    // Comes last: other holders may have let go meanwhile, and this call may then destroy the
    // source.
    Release(record);
    return copy;
}

void LineParameters::Retain(LineParameters* record)
{
    if (record != nullptr)
        record->refCount.fetch_add(1, std::memory_order_relaxed);
}

void LineParameters::Release(LineParameters* record)
{
    if (record == nullptr)
        return;
    // Full ordering so that the destroying thread sees every write made under earlier references.
    if (record->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        ONDREL_DELETE(record, record->memLabel);
}

// Leaves memLabel and refCount alone, so it also works on a record in use.
void LineParameters::Reset()
{
    widthMultiplier = 1.0f;
    widthCurve.RemoveKeys(0, widthCurve.GetKeyCount());
    widthCurve.AddKey(Keyframe(0.0f, 1.0f));
    const GradientColorKey colors[2] = {{ColorRGBAf(1, 1, 1, 1), 0.0f}, {ColorRGBAf(1, 1, 1, 1), 1.0f}};
    const GradientAlphaKey alphas[2] = {{1.0f, 0.0f}, {1.0f, 1.0f}};
    colorGradient.SetColorKeys(colors, 2);
    colorGradient.SetAlphaKeys(alphas, 2);
    numCornerVertices = 0;
    numCapVertices = 0;
    alignment = 0;
    textureMode = 0;
    generateLightingData = false;
}

float LineParameters::EvaluateWidth(float t, AnimationCurve::Cache* cache) const
{
    // With a caller's cache, evaluation writes only that cache, never the shared record.
    AnimationCurve& curve = const_cast<AnimationCurve&>(widthCurve);
    const float clamped = Clamp01(t);
    const float width = cache != nullptr ? curve.Evaluate(clamped, cache) : widthCurve.EvaluateWithoutCache(clamped);
    return width * widthMultiplier;
}

ColorRGBA32 LineParameters::EvaluateColor(float t) const
{
    const float clamped = Clamp01(t);
    // The gradient call takes four times at once; all four are set alike and the first result is
    // used.
    const float times[4] = {clamped, clamped, clamped, clamped};
    ColorRGBA32 out[4];
    colorGradient.Evaluate4Color32(times, out);
    return out[0];
}

void LineParameters::ComputeParameterization(const Vector3f* positions, int count, float* outT, float* outU) const
{
    if (positions == nullptr || count <= 0)
        return;
    if (textureMode == 2 || textureMode == 3)
    {
        // A single point divides by 1, giving t of 0 instead of 0 / 0.
        const float last = count > 1 ? float(count - 1) : 1.0f;
        for (int i = 0; i < count; ++i)
        {
            outT[i] = float(i) / last;
            outU[i] = textureMode == 3 ? float(i) : outT[i];
        }
        return;
    }
    // Distances along the polyline; outT holds them until the total length is known.
    float length = 0.0f;
    outT[0] = 0.0f;
    for (int i = 1; i < count; ++i)
    {
        const Vector3f d = positions[i] - positions[i - 1];
        length += std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        outT[i] = length;
    }
    if (length < 1e-6f)
        length = 1e-6f;
    for (int i = 0; i < count; ++i)
    {
        // Read before outT is overwritten. Points at x = 0, 1 and 4 leave distances 0, 1 and 4, so
        // t becomes 0, 0.25 and 1; u is the distance in mode 1, else t.
        const float distance = outT[i];
        outT[i] = distance / length;
        outU[i] = textureMode == 1 ? distance : outT[i];
    }
}

void LineParameters::ConvertLegacyFields(float startWidth, float endWidth, const ColorRGBA32& startColor, const ColorRGBA32& endColor)
{
    const float widest = endWidth > startWidth ? endWidth : startWidth;
    // Widths 2 and 4 give a multiplier of 4 and keys 0.5 and 1, while 0.2 and 0.5 keep a
    // multiplier of 1 and become the keys unchanged. Staying at 1 or more avoids dividing by zero
    // and keeps the line drawable, as a multiplier of 0 yields no vertices.
    widthMultiplier = widest > 1.0f ? widest : 1.0f;
    widthCurve.RemoveKeys(0, widthCurve.GetKeyCount());
    widthCurve.AddKey(Keyframe(0.0f, startWidth / widthMultiplier));
    widthCurve.AddKey(Keyframe(1.0f, endWidth / widthMultiplier));
    const ColorRGBAf start = startColor.ToColorRGBAf(), end = endColor.ToColorRGBAf();
    const GradientColorKey colors[2] = {{start, 0.0f}, {end, 1.0f}};
    const GradientAlphaKey alphas[2] = {{start.a, 0.0f}, {end.a, 1.0f}};
    colorGradient.SetColorKeys(colors, 2);
    colorGradient.SetAlphaKeys(alphas, 2);
}
