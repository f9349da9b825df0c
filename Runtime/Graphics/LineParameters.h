// The shared look of a ribbon through a list of positions: width and colour along its length,
// corner and cap rounding, alignment, texture mode and lighting data. Geometry jobs read a record
// while its owner may replace it, so the record is reference counted and copied on write: every
// writer calls LineParameters::Unshare first and stores the result. Owners run on the main thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeMathTypes.h"

struct LineParameters
{
    MemLabelId memLabel;
    std::atomic<int32_t> refCount;
    float widthMultiplier;
    AnimationCurve widthCurve;
    Gradient colorGradient;
    int32_t numCornerVertices;
    int32_t numCapVertices;
    int32_t alignment;   // 0 faces the camera, 1 follows the owner's transform
    int32_t textureMode; // 0 stretch, 1 tile per unit length, 2 stretch per segment, 3 tile per segment
    bool generateLightingData;

    // Count 1, defaults of Reset; the record and its arrays live under label.
    explicit LineParameters(MemLabelId label);
    LineParameters(const LineParameters&) = delete;
    LineParameters& operator=(const LineParameters&) = delete;

    // A new record with count 1 under label.
    static LineParameters* Create(MemLabelId label);
    // The record itself when nobody else holds it; otherwise a private copy (count 1), dropping
    // one reference of the shared one.
    static LineParameters* Unshare(LineParameters* record);
    // Takes one more reference, e.g. for a job about to be scheduled.
    static void Retain(LineParameters* record);
    // Drops one reference; the last one destroys the record.
    static void Release(LineParameters* record);

    // Width 1 (one key (0, 1)), opaque white, no rounding, camera-facing, stretched texture.
    void Reset();

    // Width and 8-bit colour at t clamped to [0, 1]. Pass a cache of your own when several
    // threads read one record.
    float EvaluateWidth(float t, AnimationCurve::Cache* cache) const;
    ColorRGBA32 EvaluateColor(float t) const;

    // Parameter t and texture U of each of count positions, as the texture mode asks.
    void ComputeParameterization(const Vector3f* positions, int count, float* outT, float* outU) const;

    static const char* GetTypeString() { return "LineParameters"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void ConvertLegacyFields(float startWidth, float endWidth, const ColorRGBA32& startColor, const ColorRGBA32& endColor);
};

template<class TransferFunction>
void LineParameters::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(widthMultiplier, "widthMultiplier");
    transfer.Transfer(widthCurve, "widthCurve");
    transfer.Transfer(colorGradient, "colorGradient");
    transfer.Transfer(numCornerVertices, "numCornerVertices");
    transfer.Transfer(numCapVertices, "numCapVertices");
    transfer.Transfer(alignment, "alignment");
    transfer.Transfer(textureMode, "textureMode");
    transfer.Transfer(generateLightingData, "generateLightingData");
    transfer.Align();
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        // Fields absent from old data read as width 1 and opaque white.
        float startWidth = 1.0f, endWidth = 1.0f;
        ColorRGBA32 startColor(255, 255, 255, 255), endColor(255, 255, 255, 255);
        transfer.Transfer(startWidth, "startWidth");
        transfer.Transfer(endWidth, "endWidth");
        transfer.Transfer(startColor, "m_StartColor");
        transfer.Transfer(endColor, "m_EndColor");
        ConvertLegacyFields(startWidth, endWidth, startColor, endColor);
    }
}
