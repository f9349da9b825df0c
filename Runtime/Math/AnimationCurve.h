// Keyframed curves evaluated as cubic Hermite segments with pre- and post-infinity wrap modes,
// for float, Vector3f and Quaternionf values. Evaluation rewrites the curve's caches, so a curve
// evaluated with its own caches belongs to one thread; threads sharing a curve pass their own cache.
#pragma once

#include <cstdint>
#include <limits>
#include <utility>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

template<class T>
struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;
    T outSlope;

    KeyframeTpl() : time(0.0f), value(), inSlope(), outSlope() {}
    // Zero slopes.
    KeyframeTpl(float inTime, const T& inValue);
};

typedef KeyframeTpl<float> Keyframe;
static_assert(sizeof(KeyframeTpl<float>) == 16 && sizeof(KeyframeTpl<Vector3f>) == 40 && sizeof(KeyframeTpl<Quaternionf>) == 52,
              "keys are plain records copied with memory moves");

// One segment's cubic v(x) = ((a·x + b)·x + c)·x + d with x = t − time, valid for time ≤ t < timeEnd.
template<class T>
struct AnimationCurveCache
{
    int32_t index;
    float time;
    float timeEnd;
    T a, b, c, d;

    AnimationCurveCache() { Invalidate(); }
    // Index 0 and time +∞, so that no finite time hits it.
    void Invalidate();
};

enum InternalWrapMode
{
    kInternalPingPong = 0,
    kInternalRepeat = 1,
    kInternalClamp = 2,
};

template<class T>
class AnimationCurveTpl
{
public:
    typedef KeyframeTpl<T> Key;
    typedef AnimationCurveCache<T> Cache;
    typedef dynamic_array<Key> Keyframes;

    explicit AnimationCurveTpl(MemLabelId label = kMemDynamicArray);

    // Honours the wrap modes; uses the given cache or the curve's evaluation cache.
    T Evaluate(float t, Cache* cache = nullptr);
    // Clamps on both sides whatever the modes; uses the given cache or the clamp cache.
    T EvaluateClamp(float t, Cache* cache = nullptr);
    T EvaluateWithoutCache(float t) const;

    // Index of the inserted key, or −1 when a key has exactly that time (nothing inserted).
    int AddKey(const Key& key);
    // Copies the range (unsorted; the caller sorts keys taken from outside), drops non-finite keys.
    void Assign(const Key* begin, const Key* end);
    void RemoveKeys(size_t first, size_t last);
    void StripInvalidKeys();
    void ScaleTime(float scale);
    void SetLinearTangents();
    // (first time, last time), or (+∞, −∞) without keys.
    std::pair<float, float> GetRange() const;
    int GetPreInfinity() const { return ToPublicWrapMode(m_PreInfinity); }
    int GetPostInfinity() const { return ToPublicWrapMode(m_PostInfinity); }
    void SetPreInfinityInternal(int mode) { m_PreInfinity = mode; InvalidateCache(); }
    void SetPostInfinityInternal(int mode) { m_PostInfinity = mode; InvalidateCache(); }
    int GetPreInfinityInternal() const { return m_PreInfinity; }
    int GetPostInfinityInternal() const { return m_PostInfinity; }
    void InvalidateCache();

    size_t GetKeyCount() const { return m_Curve.size(); }
    const Key& GetKey(size_t i) const { return m_Curve[i]; }
    Keyframes& GetKeys() { return m_Curve; }
    const Keyframes& GetKeys() const { return m_Curve; }
    const Cache& GetEvaluationCache() const { return m_EvaluationCache; }
    const Cache& GetClampCache() const { return m_ClampCache; }

    // Segment (lhs, rhs) holding t; lhs is always a valid index of a non-empty curve.
    void FindIndex(int hint, float t, int& lhs, int& rhs) const;
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float offset) const;
    float WrapTime(float t) const;

    static int ToPublicWrapMode(int internalMode);

    Cache m_EvaluationCache;
    Cache m_ClampCache;
    Keyframes m_Curve;
    int32_t m_PreInfinity;
    int32_t m_PostInfinity;
    int32_t m_RotationOrder;

private:
    T EvaluateNonFinite(float t) const;
};

typedef AnimationCurveTpl<float> AnimationCurve;
typedef AnimationCurveTpl<Vector3f> AnimationCurveVec3;
typedef AnimationCurveTpl<Quaternionf> AnimationCurveQuat;

extern template class AnimationCurveTpl<float>;
extern template class AnimationCurveTpl<Vector3f>;
extern template class AnimationCurveTpl<Quaternionf>;
