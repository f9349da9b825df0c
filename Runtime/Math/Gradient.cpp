/*
 * Stores, repairs and evaluates gradients whose colour and alpha keys are two independent lists
 * sharing one array: colour key i uses r, g, b of slot i, alpha key i its a. The setters quantise
 * times to 16 bits, sort their own list and then validate it, so evaluation can rely on ordered
 * keys. Evaluation scales the requested time to the same units and treats each channel separately.
 * The sample table is built on top of it, by evaluating the gradient at its own key times in
 * batches of four.
 */
#include "Runtime/Math/Gradient.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace
{
constexpr float kKeyTimeScale = 65535.0f;
constexpr float kKeyTimeStep = 1.5259022e-05f; // the float nearest 1 / 65535

float ClampKeyTime01(float v)
{
    if (!(v > 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

// Rounds to the nearest step: 0.5 gives 32767.5 + 0.5 = 32768. The clamp keeps the result within
// 16 bits and turns NaN into 0.
uint16_t ToKeyTime(float time)
{
    return static_cast<uint16_t>(ClampKeyTime01(time) * kKeyTimeScale + 0.5f);
}

int ClampCount(int count)
{
    if (count < 0)
        return 0;
    return count > Gradient::kMaxKeys ? Gradient::kMaxKeys : count;
}

// Gnome sort: stable, and as cheap as it gets for at most eight keys that are mostly in order.
template<class TTimes, class TSwap>
void GnomeSort(int n, TTimes time, TSwap swap)
{
    if (n < 2)
        return;
    int j = 0;
    for (;;)
    {
        // Keys 0 to j are in order at this point. The strict comparison leaves equal times in
        // their given order.
        if (time(j + 1) < time(j))
        {
            swap(j, j + 1);
            // Two back, because the increment below adds one again: the pair before the swapped
            // one is compared next. j may be -1 in between but is never used as an index then.
            if (j > 0)
                j -= 2;
        }
        if (j + 2 >= n)
            break;
        ++j;
    }
}

// One channel list (colour or alpha) evaluated at a time scaled to key units.
template<class TValue>
float EvaluateList(const uint16_t* keyTimes, int n, bool fixed, float t, TValue value)
{
    const float first = keyTimes[0];
    const float last = keyTimes[n - 1];
    // NaN counts as the first key time.
    if (!(t >= first))
        t = first;
    if (t > last)
        t = last;
    if (fixed)
    {
        // A key's value holds from just after the previous key up to and including its own time.
        // With keys at 0 and 65535, t = 0 gives key 0 and t = 1 already gives key 1.
        for (int j = 0; j < n; ++j)
            if (keyTimes[j] >= t)
                return value(j);
        return value(n - 1);
    }
    int j = 1;
    while (j < n - 1 && !(keyTimes[j] >= t))
        ++j;
    // With ordered keys the span is zero only if the first two times coincide and t lies on them.
    // The lower bound then avoids 0 / 0, and s = 0 selects key 0.
    float span = float(keyTimes[j]) - float(keyTimes[j - 1]);
    if (span < 1e-6f)
        span = 1e-6f;
    float s = (t - float(keyTimes[j - 1])) / span;
    if (s > 1.0f)
        s = 1.0f;
    return value(j - 1) + s * (value(j) - value(j - 1));
}
}

Gradient::Gradient()
{
    // Clears the padding before m_Mode too, and leaves both first key times at 0.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    m_Keys[0] = m_Keys[1] = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_ColorTime[1] = m_AlphaTime[1] = 65535;
    m_NumColorKeys = m_NumAlphaKeys = 2;
    m_Mode = kGradientModeBlend;
}

void Gradient::SetColorKeys(const GradientColorKey* keys, int count)
{
    // Null keys count as an empty list. Validation then spreads the colour already in slot 0 over
    // the whole range.
    const int n = keys != nullptr ? ClampCount(count) : 0;
    for (int i = 0; i < n; ++i)
    {
        m_Keys[i].r = keys[i].color.r;
        m_Keys[i].g = keys[i].color.g;
        m_Keys[i].b = keys[i].color.b;
        m_ColorTime[i] = ToKeyTime(keys[i].time);
    }
    m_NumColorKeys = static_cast<uint8_t>(n);
    // Swaps r, g, b and the time but not a, which belongs to the alpha list and has its own order.
    GnomeSort(
        n, [&](int i) { return m_ColorTime[i]; },
        [&](int i, int k) {
            std::swap(m_Keys[i].r, m_Keys[k].r);
            std::swap(m_Keys[i].g, m_Keys[k].g);
            std::swap(m_Keys[i].b, m_Keys[k].b);
            std::swap(m_ColorTime[i], m_ColorTime[k]);
        });
    ValidateColorKeys();
}

void Gradient::SetAlphaKeys(const GradientAlphaKey* keys, int count)
{
    const int n = keys != nullptr ? ClampCount(count) : 0;
    for (int i = 0; i < n; ++i)
    {
        m_Keys[i].a = keys[i].alpha;
        m_AlphaTime[i] = ToKeyTime(keys[i].time);
    }
    m_NumAlphaKeys = static_cast<uint8_t>(n);
    GnomeSort(
        n, [&](int i) { return m_AlphaTime[i]; },
        [&](int i, int k) {
            std::swap(m_Keys[i].a, m_Keys[k].a);
            std::swap(m_AlphaTime[i], m_AlphaTime[k]);
        });
    ValidateAlphaKeys();
}

void Gradient::ValidateStoredKeys()
{
    // Tested before the repairs, which clamp the counts and would hide the excess.
    if (m_NumColorKeys > kMaxKeys || m_NumAlphaKeys > kMaxKeys)
        WarningString(Format("A stored gradient has %d colour keys and %d alpha keys; only the first %d of each are used", m_NumColorKeys,
            m_NumAlphaKeys, kMaxKeys));
    ValidateColorKeys();
    ValidateAlphaKeys();
}

void Gradient::ValidateColorKeys()
{
    if (m_NumColorKeys > kMaxKeys)
        m_NumColorKeys = kMaxKeys;
    if (m_NumColorKeys >= 2)
        return;
    // Only the colour channels: alpha key 1 shares the slot and belongs to the alpha list.
    m_NumColorKeys = 2;
    m_Keys[1].r = m_Keys[0].r;
    m_Keys[1].g = m_Keys[0].g;
    m_Keys[1].b = m_Keys[0].b;
    // A single key loses its own time: its colour now covers the whole range from 0 to 65535.
    m_ColorTime[0] = 0;
    m_ColorTime[1] = 65535;
}

void Gradient::ValidateAlphaKeys()
{
    if (m_NumAlphaKeys > kMaxKeys)
        m_NumAlphaKeys = kMaxKeys;
    if (m_NumAlphaKeys >= 2)
        return;
    m_NumAlphaKeys = 2;
    m_Keys[1].a = m_Keys[0].a;
    m_AlphaTime[0] = 0;
    m_AlphaTime[1] = 65535;
}

void Gradient::Evaluate4(const float times[4], ColorRGBAf out[4]) const
{
    const bool fixed = m_Mode != kGradientModeBlend;
    // Clamped locally because a const method cannot repair the counts; reads stay within the eight
    // slots even before validation.
    const int colorCount = m_NumColorKeys > kMaxKeys ? kMaxKeys : m_NumColorKeys;
    const int alphaCount = m_NumAlphaKeys > kMaxKeys ? kMaxKeys : m_NumAlphaKeys;
    for (int k = 0; k < 4; ++k)
    {
        const float t = times[k] * kKeyTimeScale;
        ColorRGBAf c(1.0f, 1.0f, 1.0f, 1.0f);
        if (colorCount > 1)
        {
            c.r = EvaluateList(m_ColorTime, colorCount, fixed, t, [&](int i) { return m_Keys[i].r; });
            c.g = EvaluateList(m_ColorTime, colorCount, fixed, t, [&](int i) { return m_Keys[i].g; });
            c.b = EvaluateList(m_ColorTime, colorCount, fixed, t, [&](int i) { return m_Keys[i].b; });
        }
        if (alphaCount > 1)
            c.a = EvaluateList(m_AlphaTime, alphaCount, fixed, t, [&](int i) { return m_Keys[i].a; });
        out[k] = c;
    }
}

void Gradient::Evaluate4Color32(const float times[4], ColorRGBA32 out[4]) const
{
    ColorRGBAf colors[4];
    Evaluate4(times, colors);
    for (int k = 0; k < 4; ++k)
        out[k] = ColorRGBA32(colors[k]);
}

ColorRGBAf Gradient::Evaluate(float time) const
{
    const float times[4] = {time, time, time, time};
    ColorRGBAf out[4];
    Evaluate4(times, out);
    return out[0];
}

void GradientSampleTable::Build(const Gradient& gradient, GradientSampleTable& table)
{
    // Entries that are not filled below stay zero, among them reciprocalSteps[0].
    std::memset(static_cast<void*>(&table), 0, sizeof(table));
    float times[kMaxSamples];
    int n = 0;
    const int colorCount = gradient.m_NumColorKeys > Gradient::kMaxKeys ? Gradient::kMaxKeys : gradient.m_NumColorKeys;
    const int alphaCount = gradient.m_NumAlphaKeys > Gradient::kMaxKeys ? Gradient::kMaxKeys : gradient.m_NumAlphaKeys;
    // At most 8 + 8 times are gathered, which just fits. Key time 65535 times the step rounds to
    // exactly 1.0, so an end key matches an alpha key at the end.
    for (int i = 0; i < colorCount; ++i)
        times[n++] = gradient.m_ColorTime[i] * kKeyTimeStep;
    for (int i = 0; i < alphaCount; ++i)
        times[n++] = static_cast<float>(gradient.m_AlphaTime[i] / 65535.0);

    for (int i = 0; i < n; ++i)
    {
        // Drops exact duplicates by moving the last time into the gap. j stays put after a move,
        // as the moved time has not been compared yet. The default gradient's 0, 1, 0, 1 shrinks
        // to 0, 1.
        for (int j = i + 1; j < n;)
        {
            if (times[j] == times[i])
                times[j] = times[--n];
            else
                ++j;
        }
    }
    // Stepped gradients sample just before each key so that the key's own colour starts after it.
    if (gradient.m_Mode == kGradientModeFixed)
        for (int i = 0; i < n; ++i)
            times[i] -= kKeyTimeStep;
    // Needed after the moves above, which break the order.
    GnomeSort(n, [&](int i) { return times[i]; }, [&](int i, int k) { std::swap(times[i], times[k]); });
    // The table has to end at time 1. When all 16 entries are taken the last one gives way; no
    // time exceeds 1, so the order holds.
    if (n < kMaxSamples)
        times[n++] = 1.0f;
    else
        times[kMaxSamples - 1] = 1.0f;
    // Rounds up to a multiple of four for the batches below: 5 becomes 8, and 16 stays 16, so the
    // arrays are not overrun.
    const int padded = (n + 3) & ~3;
    for (int i = n; i < padded; ++i)
        times[i] = 1.0f;

    for (int i = 0; i < padded; i += 4)
        gradient.Evaluate4Color32(times + i, table.colors + i);
    std::memcpy(table.times, times, sizeof(float) * padded);
    // The padding entries are stored but not counted.
    table.count = n;
    for (int i = 1; i < n; ++i)
        table.reciprocalSteps[i] = 1.0f / (times[i] - times[i - 1]);
}
