/*
 * Evaluates piecewise cubic curves over keys sorted by time, for float, Vector3f and Quaternionf
 * values. On a cache miss FindIndex picks the segment and CalculateCacheData stores it as a
 * polynomial with its time interval, so later calls inside that interval need no search. A cache
 * holds coefficients, not references to keys: methods that edit the curve reset its own two
 * caches, but a cache passed in by a caller must be invalidated by that caller. Without such a
 * cache, evaluation writes to the curve itself.
 */
#include "Runtime/Math/AnimationCurve.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kMinSegmentLength = 0.0001f;

// Values are handled component by component: float has one, Vector3f three, Quaternionf four.
template<class T>
struct Components;
template<>
struct Components<float>
{
    static constexpr int kCount = 1;
};
template<>
struct Components<Vector3f>
{
    static constexpr int kCount = 3;
};
template<>
struct Components<Quaternionf>
{
    static constexpr int kCount = 4;
};

// Views a value as an array of floats, so T must be laid out as kCount consecutive floats.
template<class T>
inline float* Comp(T& v) { return reinterpret_cast<float*>(&v); }
template<class T>
inline const float* Comp(const T& v) { return reinterpret_cast<const float*>(&v); }

template<class T>
inline T Zero()
{
    T v;
    std::memset(static_cast<void*>(&v), 0, sizeof(T));
    return v;
}

inline bool IsFiniteTime(float t) { return std::isfinite(t); }

template<class T>
inline T EvaluateCubic(const AnimationCurveCache<T>& cache, float t)
{
    const float x = t - cache.time;
    T result;
    for (int i = 0; i < Components<T>::kCount; ++i)
        Comp(result)[i] = ((Comp(cache.a)[i] * x + Comp(cache.b)[i]) * x + Comp(cache.c)[i]) * x + Comp(cache.d)[i];
    return result;
}

template<class T>
inline bool IsHit(const AnimationCurveCache<T>& cache, float t)
{
    // Half-open, so a time on a key belongs to the segment that starts there. NaN misses.
    return cache.time <= t && t < cache.timeEnd;
}

template<class T>
inline void SetConstant(AnimationCurveCache<T>& cache, float time, float timeEnd, const T& value)
{
    cache.time = time;
    cache.timeEnd = timeEnd;
    cache.a = cache.b = cache.c = Zero<T>();
    cache.d = value;
}
}

template<class T>
KeyframeTpl<T>::KeyframeTpl(float inTime, const T& inValue) : time(inTime), value(inValue), inSlope(Zero<T>()), outSlope(Zero<T>())
{
}

template<class T>
void AnimationCurveCache<T>::Invalidate()
{
    // Start +∞ with end 0 makes IsHit false for every t.
    index = 0;
    time = kInfinity;
    timeEnd = 0.0f;
    a = b = c = d = Zero<T>();
}

template<class T>
AnimationCurveTpl<T>::AnimationCurveTpl(MemLabelId label)
    : m_Curve(label), m_PreInfinity(kInternalClamp), m_PostInfinity(kInternalClamp), m_RotationOrder(4)
{
}

template<class T>
void AnimationCurveTpl<T>::InvalidateCache()
{
    m_EvaluationCache.Invalidate();
    m_ClampCache.Invalidate();
}

template<class T>
int AnimationCurveTpl<T>::ToPublicWrapMode(int internalMode)
{
    switch (internalMode)
    {
    case 0: return 4;
    case 1: return 2;
    case 2: return 8;
    case 3: return 0;
    default: return 8;
    }
}

// Gives the last key with time ≤ t as lhs and the one after it as rhs; from the last key on, both
// are n - 1. The curve must have keys, which the callers check first.
template<class T>
void AnimationCurveTpl<T>::FindIndex(int hint, float t, int& lhs, int& rhs) const
{
    const int n = static_cast<int>(m_Curve.size());
    lhs = -1;
    if (t != t)
    {
        // NaN lies in no segment; the first one gives a defined answer.
        lhs = 0;
        rhs = n > 1 ? 1 : 0;
        return;
    }
    // A caller's cache may carry an index from another curve: only an index of this one is a hint.
    if (hint >= 0 && hint < n)
    {
        if (t > m_Curve[hint].time)
        {
            // Tries up to three segments from the hint before the full search: with times 0, 1, 2,
            // 3, 4, hint 1 and t = 2.5, the first later key is the one at 3, so lhs is 2.
            for (int i = 0; i < 3 && lhs < 0; ++i)
                if (hint + i + 1 < n && t < m_Curve[hint + i + 1].time)
                    lhs = hint + i;
        }
        else
        {
            for (int i = 0; i < 3 && lhs < 0; ++i)
                if (hint - i >= 0 && t >= m_Curve[hint - i].time)
                    lhs = hint - i;
        }
    }
    if (lhs < 0)
    {
        // Upper bound: the number of keys with time ≤ t.
        int first = 0, count = n;
        while (count > 0)
        {
            const int step = count / 2;
            if (!(t < m_Curve[first + step].time))
            {
                first += step + 1;
                count -= step + 1;
            }
            else
                count = step;
        }
        lhs = first - 1;
    }
    // Unsorted data or a NaN time can leave the search before the first key.
    if (lhs < 0)
        lhs = 0;
    if (lhs > n - 1)
        lhs = n - 1;
    rhs = lhs + 1 < n - 1 ? lhs + 1 : n - 1;
}

// Rewrites the segment's Hermite form as a cubic in x = t - cache.time. Values 0 and 1 at times 0
// and 1 with zero slopes give a = -2, b = 3, c = d = 0, so x = 0.5 yields 0.5. The offset moves
// the cached interval along the time axis, for repeated cycles.
template<class T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache& cache, int lhs, int rhs, float offset) const
{
    const Key& k0 = m_Curve[lhs];
    const Key& k1 = m_Curve[rhs];
    cache.time = k0.time + offset;
    cache.timeEnd = k1.time + offset;
    cache.index = lhs;

    float dx = k1.time - k0.time;
    // Keeps the divisions finite when the times are equal, as with lhs == rhs at the last key; the
    // negated test catches NaN too.
    if (!(dx >= kMinSegmentLength))
        dx = kMinSegmentLength;
    const float invDx2 = 1.0f / (dx * dx);
    bool anyStepped = false;
    for (int i = 0; i < Components<T>::kCount; ++i)
    {
        const float m0 = Comp(k0.outSlope)[i];
        const float m1 = Comp(k1.inSlope)[i];
        const float v0 = Comp(k0.value)[i];
        const float delta = Comp(k1.value)[i] - v0;
        Comp(cache.a)[i] = (m0 * dx + m1 * dx - delta - delta) * invDx2 / dx;
        Comp(cache.b)[i] = (3.0f * delta - 2.0f * m0 * dx - m1 * dx) * invDx2;
        Comp(cache.c)[i] = m0;
        Comp(cache.d)[i] = v0;
        // An infinite slope marks a step. It has put infinities or NaN into coefficients above, so
        // they are cleared and d alone holds the left key's value.
        const bool stepped = m0 == kInfinity || m1 == kInfinity;
        anyStepped = anyStepped || stepped;
        // Vectors step per component; a quaternion steps as a whole (below).
        if (stepped && Components<T>::kCount != 4)
            Comp(cache.a)[i] = Comp(cache.b)[i] = Comp(cache.c)[i] = 0.0f;
    }
    if (anyStepped && Components<T>::kCount == 4)
    {
        cache.a = cache.b = cache.c = Zero<T>();
        cache.d = k0.value;
    }
}

// Maps a time outside the keys into their range. With keys from 0 to 2, time 3 becomes 1 in both
// cycling modes, while -0.5 becomes 1.5 for repeat and 0.5 for ping-pong.
template<class T>
float AnimationCurveTpl<T>::WrapTime(float t) const
{
    const float f = m_Curve[0].time;
    const float l = m_Curve[m_Curve.size() - 1].time;
    const float r = l - f;
    const float u = t - f;
    int mode;
    if (t < f)
        mode = m_PreInfinity;
    else if (t > l)
        mode = m_PostInfinity;
    else
        return t;
    if (mode == kInternalClamp)
        return t < f ? f : l;
    if (!(r > 0.0f))
        return f;
    if (mode == kInternalPingPong)
    {
        const float w = u - 2.0f * r * std::floor(u / (2.0f * r)) - r;
        return f + (r - std::fabs(w));
    }
    return f + (u - r * std::floor(u / r));
}

template<class T>
T AnimationCurveTpl<T>::EvaluateNonFinite(float t) const
{
    // No cycle contains ±∞ or NaN: +∞ takes the last value, −∞ and NaN the first.
    return t == kInfinity ? m_Curve[m_Curve.size() - 1].value : m_Curve[0].value;
}

// Computes the Hermite form directly and stores nothing; the curve's own cache only lends its
// index as a hint.
template<class T>
T AnimationCurveTpl<T>::EvaluateWithoutCache(float t) const
{
    const size_t n = m_Curve.size();
    if (n == 0)
        return Zero<T>();
    if (n == 1)
        return m_Curve[0].value;
    if (!IsFiniteTime(t))
        return EvaluateNonFinite(t);
    const float wrapped = WrapTime(t);
    int lhs, rhs;
    FindIndex(m_EvaluationCache.index, wrapped, lhs, rhs);
    const Key& k0 = m_Curve[lhs];
    const Key& k1 = m_Curve[rhs];
    const float dx = k1.time - k0.time;
    float s = 0.0f, scale = 0.0f;
    // Equal times leave s and scale at 0, so the left value gets weight 1 and the right value 0.
    if (dx != 0.0f)
    {
        s = (wrapped - k0.time) / dx;
        scale = dx;
    }
    const float s2 = s * s, s3 = s2 * s;
    bool anyStepped = false;
    T result;
    for (int i = 0; i < Components<T>::kCount; ++i)
    {
        const float out = Comp(k0.outSlope)[i], in = Comp(k1.inSlope)[i];
        const float m0 = out * scale, m1 = in * scale;
        const float v = Comp(k1.value)[i] * (3.0f * s2 - 2.0f * s3) + m1 * (s3 - s2) + m0 * (s + s3 - 2.0f * s2) +
                        Comp(k0.value)[i] * (2.0f * s3 - 3.0f * s2 + 1.0f);
        const bool stepped = out == kInfinity || in == kInfinity;
        anyStepped = anyStepped || stepped;
        Comp(result)[i] = stepped ? Comp(k0.value)[i] : v;
    }
    if (anyStepped && Components<T>::kCount == 4)
        result = k0.value;
    return result;
}

// Ping-pong outside the keys bypasses the cache, since an offset can shift a segment but not
// mirror it.
template<class T>
T AnimationCurveTpl<T>::Evaluate(float t, Cache* cache)
{
    const size_t n = m_Curve.size();
    if (n == 1)
        return m_Curve[0].value;
    Cache& c = cache != nullptr ? *cache : m_EvaluationCache;
    if (IsHit(c, t))
        return EvaluateCubic(c, t);
    if (n == 0)
        return Zero<T>();
    const float f = m_Curve[0].time;
    const float l = m_Curve[n - 1].time;
    if (!IsFiniteTime(f) || !IsFiniteTime(l))
        return Zero<T>();
    if (!IsFiniteTime(t))
        return EvaluateNonFinite(t);

    const float r = l - f;
    const float w = r > 0.0f ? f + ((t - f) - r * std::floor((t - f) / r)) : f;
    int lhs, rhs;
    // t == l already counts as past the keys, so a repeating curve gives its first value there.
    if (t >= l)
    {
        if (m_PostInfinity == kInternalRepeat)
        {
            // Rounding can put w just outside the keys, hence the clamp. For keys at 0 and 2 and t
            // = 5, base is 5 - 2 * 2 = 1 and the offset 4, so the segment is cached as 4 to 6 and
            // later times in that cycle hit it.
            const float base = std::fmin(std::fmax(w, f), l);
            FindIndex(c.index, base, lhs, rhs);
            CalculateCacheData(c, lhs, rhs, t - base);
        }
        else if (m_PostInfinity == kInternalClamp)
            SetConstant(c, l, kInfinity, m_Curve[n - 1].value);
        else
            return EvaluateWithoutCache(t);
    }
    else if (t < f)
    {
        // Clamping caches from t - 1000 to f. The start must be finite: from -∞, x would be
        // infinite and 0 * ∞ is NaN.
        if (m_PreInfinity == kInternalRepeat)
        {
            FindIndex(c.index, w, lhs, rhs);
            CalculateCacheData(c, lhs, rhs, t - w);
        }
        else if (m_PreInfinity == kInternalClamp)
            SetConstant(c, t - 1000.0f, f, m_Curve[0].value);
        else
            return EvaluateWithoutCache(t);
    }
    else
    {
        FindIndex(c.index, t, lhs, rhs);
        CalculateCacheData(c, lhs, rhs, 0.0f);
    }
    return EvaluateCubic(c, t);
}

// Holds the end values whatever the wrap modes say. Evaluate may have cached wrapped values for
// the same times, so this method has its own cache, and a caller must not share one cache between
// the two.
template<class T>
T AnimationCurveTpl<T>::EvaluateClamp(float t, Cache* cache)
{
    const size_t n = m_Curve.size();
    if (n == 1)
        return m_Curve[0].value;
    if (n == 0)
        return Zero<T>();
    Cache& c = cache != nullptr ? *cache : m_ClampCache;
    if (IsHit(c, t))
        return EvaluateCubic(c, t);
    if (!IsFiniteTime(t))
        return EvaluateNonFinite(t);
    const float f = m_Curve[0].time;
    const float l = m_Curve[n - 1].time;
    if (t > l)
        SetConstant(c, l, kInfinity, m_Curve[n - 1].value);
    else if (t < f)
        SetConstant(c, t - 1000.0f, f, m_Curve[0].value);
    else
    {
        int lhs, rhs;
        FindIndex(c.index, t, lhs, rhs);
        CalculateCacheData(c, lhs, rhs, 0.0f);
    }
    return EvaluateCubic(c, t);
}

// Inserts at the lower bound of the time and returns the index: 1.5 among 0, 1, 2 returns 2. A key
// whose time is already present is refused with -1.
template<class T>
int AnimationCurveTpl<T>::AddKey(const Key& key)
{
    InvalidateCache();
    size_t first = 0, count = m_Curve.size();
    while (count > 0)
    {
        const size_t step = count / 2;
        if (m_Curve[first + step].time < key.time)
        {
            first += step + 1;
            count -= step + 1;
        }
        else
            count = step;
    }
    if (first < m_Curve.size() && m_Curve[first].time == key.time)
        return -1;
    if (m_Curve.size() + 1 > m_Curve.capacity())
    {
        const size_t doubled = m_Curve.capacity() * 2;
        m_Curve.reserve(doubled > m_Curve.size() + 1 ? doubled : m_Curve.size() + 1);
    }
    m_Curve.insert(m_Curve.begin() + first, key);
    return static_cast<int>(first);
}

// Keys are filtered but not sorted, so they must come in rising time order, which the searches
// rely on.
template<class T>
void AnimationCurveTpl<T>::Assign(const Key* begin, const Key* end)
{
    m_Curve.assign(begin, end);
    StripInvalidKeys();
    InvalidateCache();
}

// The range is half-open and last is cut to the key count: (3, 10) on five keys removes keys 3 and
// 4. When first ≥ last nothing is removed.
template<class T>
void AnimationCurveTpl<T>::RemoveKeys(size_t first, size_t last)
{
    if (last > m_Curve.size())
        last = m_Curve.size();
    if (first < last)
        m_Curve.erase(m_Curve.begin() + first, m_Curve.begin() + last);
    InvalidateCache();
}

// Packs the valid keys to the front in order; kept never passes i, so no unread key is
// overwritten. Slopes are not tested, because an infinite one is a step. Assign resets the caches
// afterwards.
template<class T>
void AnimationCurveTpl<T>::StripInvalidKeys()
{
    size_t kept = 0;
    for (size_t i = 0; i < m_Curve.size(); ++i)
    {
        bool valid = std::isfinite(m_Curve[i].time);
        for (int k = 0; k < Components<T>::kCount; ++k)
            valid = valid && std::isfinite(Comp(m_Curve[i].value)[k]);
        if (valid)
            m_Curve[kept++] = m_Curve[i];
    }
    m_Curve.resize(kept);
}

// Slopes are value per time, so doubling the times halves them. The scale has to be positive: 0
// would divide by zero, and a negative one would reverse the key order.
template<class T>
void AnimationCurveTpl<T>::ScaleTime(float scale)
{
    for (Key& key : m_Curve)
    {
        key.time *= scale;
        for (int k = 0; k < Components<T>::kCount; ++k)
        {
            Comp(key.inSlope)[k] /= scale;
            Comp(key.outSlope)[k] /= scale;
        }
    }
    InvalidateCache();
}

// Gives both ends of a segment the slope of the line between them, which makes the cubic and
// square terms vanish: (0, 1) and (2, 5) get -4 / -2 = 2. The first inSlope and the last outSlope
// stay as they were.
template<class T>
void AnimationCurveTpl<T>::SetLinearTangents()
{
    for (size_t i = 0; i + 1 < m_Curve.size(); ++i)
    {
        Key& k0 = m_Curve[i];
        Key& k1 = m_Curve[i + 1];
        for (int k = 0; k < Components<T>::kCount; ++k)
        {
            const float slope = (Comp(k0.value)[k] - Comp(k1.value)[k]) / (k0.time - k1.time);
            Comp(k0.outSlope)[k] = slope;
            Comp(k1.inSlope)[k] = slope;
        }
    }
    InvalidateCache();
}

template<class T>
std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    // The inverted range is neutral in a min/max merge with another range.
    if (m_Curve.empty())
        return {kInfinity, -kInfinity};
    return {m_Curve[0].time, m_Curve[m_Curve.size() - 1].time};
}

// The members are defined in this source file, so a further value type needs a Components
// specialisation and its own instantiations here to link.
template struct KeyframeTpl<float>;
template struct KeyframeTpl<Vector3f>;
template struct KeyframeTpl<Quaternionf>;
template struct AnimationCurveCache<float>;
template struct AnimationCurveCache<Vector3f>;
template struct AnimationCurveCache<Quaternionf>;
template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;
