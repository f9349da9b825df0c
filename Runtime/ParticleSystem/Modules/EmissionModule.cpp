#include "Runtime/ParticleSystem/Modules/EmissionModule.h"

#include <algorithm>
#include <cmath>

namespace
{
size_t ClampParticleCount(double value, int32_t maxParticles)
{
    // NaN and negative counts emit nothing.
    if (!(value > 0.0))
        return 0;
    const double limit = maxParticles > 0 ? double(maxParticles) : 0.0;
    return static_cast<size_t>(std::min(value, limit));
}

// Whole particles of an amount with the carried fraction; the spacing the step spreads them by.
size_t TakeWholeParticles(float accumulators[2], float amount)
{
    const float total = amount + accumulators[1];
    const float whole = std::floor(total);
    accumulators[1] = total - whole;
    accumulators[0] = amount >= 0.0001f ? 1.0f / amount : 1.0f;
    return whole > 0.0f && whole < 1e9f ? static_cast<size_t>(whole) : 0;
}
} // namespace

size_t EmissionModule::EvaluateBurstCount(ParticleRandom& random, const MinMaxCurve& curve, float t, int32_t maxParticles)
{
    switch (curve.minMaxState)
    {
        case kMinMaxCurveConstant:
            return ClampParticleCount(std::trunc(curve.scalar), maxParticles);
        case kMinMaxCurveTwoConstants:
        {
            const double lo = std::trunc(std::min(curve.scalar, curve.minScalar));
            const double hi = std::trunc(std::max(curve.scalar, curve.minScalar));
            const uint32_t word = random.Get();
            if (!(lo == lo) || !(hi == hi) || hi - lo >= 4294967295.0)
                return ClampParticleCount(lo, maxParticles);
            const uint32_t span = static_cast<uint32_t>(hi - lo) + 1u;
            return ClampParticleCount(lo + double(word % span), maxParticles);
        }
        default:
            return ClampParticleCount(std::trunc(curve.Evaluate(t, ParticleRandomBitsToFloat(random.Get()))), maxParticles);
    }
}

size_t EmissionModule::BurstCountInWindow(ParticleRandom& random, bool allowRepeats, float duration, float start, float end,
    int32_t maxParticles) const
{
    size_t total = 0;
    const float t = duration > 0.0f ? end / duration : 0.0f;
    for (int i = 0; i < GetBurstCount(); ++i)
    {
        const ParticleSystemEmissionBurst& burst = bursts[i];
        const float time = burst.time;
        bool fires = start <= time && time < end;
        if (!fires && allowRepeats && burst.cycleCount != 1 && time < start && burst.repeatInterval > 0.0f)
        {
            const float k0 = (start - time) / burst.repeatInterval;
            if (burst.cycleCount <= 0 || k0 < float(burst.cycleCount - 1))
                fires = std::floor((end - time) / burst.repeatInterval) > std::floor(k0);
        }
        if (fires)
            total += EvaluateBurstCount(random, burst.countCurve, t, maxParticles);
    }
    return total;
}

size_t EmissionModule::EmissionCountOverTime(float accumulators[2], ParticleRandom& random, size_t* rateCount, float t0, float t1,
    float duration, int32_t maxParticles) const
{
    const float r = ParticleRandomBitsToFloat(random.Get());
    t0 = std::max(t0, 0.0f);
    t1 = std::max(t1, 0.0f);
    const bool wrapped = t1 < t0;
    float amount = 0.0f;
    if (rateOverTime.scalar > 0.0f && duration > 0.0f)
    {
        if (!wrapped)
            amount = (t1 - t0) * std::max(0.0f, rateOverTime.Evaluate(t1 / duration, r));
        else
            amount = t1 * std::max(0.0f, rateOverTime.Evaluate(t1 / duration, r)) + (duration - t0) * std::max(0.0f, rateOverTime.Evaluate(1.0f, r));
    }
    size_t burstCount;
    if (!wrapped)
        burstCount = BurstCountInWindow(random, true, duration, t0, t1, maxParticles);
    else
    {
        burstCount = BurstCountInWindow(random, true, duration, 0.0f, t1, maxParticles);
        burstCount += BurstCountInWindow(random, false, duration, t0, duration + 0.0001f, maxParticles);
    }
    const size_t rate = TakeWholeParticles(accumulators, amount);
    if (rateCount != nullptr)
        *rateCount = rate;
    return rate + burstCount;
}

size_t EmissionModule::EmissionCountOverDistance(float accumulators[2], ParticleRandom& random, const Vector3f& velocity, float time,
    float dt, float duration) const
{
    if (rateOverDistance.scalar == 0.0f)
        return 0;
    const float r = ParticleRandomBitsToFloat(random.Get());
    const float rate = rateOverDistance.Evaluate(duration > 0.0f ? time / duration : 0.0f, r);
    const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
    return TakeWholeParticles(accumulators, std::max(0.0f, rate) * dt * speed);
}
