/*
 * Works out how many particles a stretch of a system's cycle emits and exposes the module's
 * settings to animation as indexed float rows. Rate over time, distance travelled and bursts each
 * give an amount. Both rate paths end in TakeWholeParticles, which keeps the carried fraction and
 * overwrites the spacing in the same two accumulators, so read the spacing before making the next
 * count. Amounts are limited while still floating point and only then converted. Random values
 * come from the caller's generator, so the number and order of draws are part of the result.
 */
#include "Runtime/ParticleSystem/Modules/EmissionModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"

namespace
{
// An amount above this does not fit a step's integer count; it is clamped and reported.
constexpr double kHugeEmitAmount = 2147483647.0;

size_t ClampParticleCount(double value, int32_t maxEmit)
{
    // NaN and negative counts emit nothing.
    if (!(value > 0.0))
        return 0;
    // A double holds every int32 exactly, so the limit is not rounded and the cast below stays in
    // range.
    const double limit = maxEmit > 0 ? double(maxEmit) : 0.0;
    return static_cast<size_t>(std::min(value, limit));
}
} // namespace

// Negative cycle counts become 0, which BurstCountInWindow treats as repeating without end. The
// interval's floor here is 0.0001; CheckConsistency later raises it to 0.01.
void ParticleSystemEmissionBurst::ApplyRules()
{
    time = ClampParticleValue(time, 0.0f, INFINITY);
    cycleCount = cycleCount < 0 ? 0 : cycleCount;
    repeatInterval = ClampParticleValue(repeatInterval, 0.0001f, INFINITY);
    ValidateMinMaxCurveNonNegative(countCurve);
}

void EmissionModule::CheckConsistency(float lengthInSec)
{
    // A negative or NaN length fails the comparison and becomes 0, which moves every burst to the
    // cycle's start.
    const float length = lengthInSec > 0.0f ? lengthInSec : 0.0f;
    for (ParticleSystemEmissionBurst& burst : bursts)
    {
        burst.time = ClampParticleValue(burst.time, 0.0f, length);
        burst.repeatInterval = ClampParticleValue(burst.repeatInterval, kMinRepeatInterval, INFINITY);
    }
}

// A constant curve draws nothing from the generator, the other modes draw one word each. Changing
// a burst's mode therefore shifts every later draw.
size_t EmissionModule::EvaluateBurstCount(ParticleRandom& random, const MinMaxCurve& curve, float t, int32_t maxEmit)
{
    switch (curve.minMaxState)
    {
        case kMinMaxCurveConstant:
            return ClampParticleCount(std::trunc(curve.scalar), maxEmit);
        case kMinMaxCurveTwoConstants:
        {
            const double lo = std::trunc(std::min(curve.scalar, curve.minScalar));
            const double hi = std::trunc(std::max(curve.scalar, curve.minScalar));
            // Drawn before the range check, so the generator advances equally whichever return is
            // taken.
            const uint32_t word = random.Get();
            // A difference of 4294967295 or more would wrap span to 0 and make the modulo divide
            // by zero, so such a range gives its lower end.
            if (!(lo == lo) || !(hi == hi) || hi - lo >= 4294967295.0)
                return ClampParticleCount(lo, maxEmit);
            // Both ends are included: constants 2 and 5 give span 4, and a word of 10 gives 2 + 10
            // % 4 = 4.
            const uint32_t span = static_cast<uint32_t>(hi - lo) + 1u;
            return ClampParticleCount(lo + double(word % span), maxEmit);
        }
        default:
            return ClampParticleCount(std::trunc(curve.Evaluate(t, ParticleRandomBitsToFloat(random.Get()))), maxEmit);
    }
}

size_t EmissionModule::BurstCountInWindow(ParticleRandom& random, bool allowRepeats, float duration, float start, float end,
    int32_t maxEmit) const
{
    size_t total = 0;
    // Count curves are sampled at the window's end, not at the burst's own time.
    const float t = duration > 0.0f ? end / duration : 0.0f;
    for (int i = 0; i < GetBurstCount(); ++i)
    {
        const ParticleSystemEmissionBurst& burst = bursts[i];
        const float time = burst.time;
        // Half-open, so a burst on the border of two adjoining windows fires only in the later
        // one.
        bool fires = start <= time && time < end;
        if (!fires && allowRepeats && burst.cycleCount != 1 && time < start && burst.repeatInterval > 0.0f)
        {
            // Whole repeats before the window start and up to its end: one division each, so a
            // burst repeating without end costs the same over any window.
            const double interval = burst.repeatInterval;
            // Intervals elapsed since the first firing. With time 1, interval 0.5 and window 2.2
            // to 2.6, k0 is 2.4 and the end gives 3.2; floor 3 exceeds floor 2, so the repeat at
            // 2.5 fires. With 4 cycles the last repeat is number 3, hence the limit of cycleCount
            // - 1.
            const double k0 = (double(start) - time) / interval;
            if (burst.cycleCount <= 0 || k0 < double(burst.cycleCount) - 1.0)
                fires = std::floor((double(end) - time) / interval) > std::floor(k0);
        }
        if (fires)
        {
            // Each burst gets only the capacity earlier ones left, so total cannot pass maxEmit. A
            // burst with no room is still evaluated and makes its usual draw.
            const size_t room = maxEmit > 0 ? static_cast<size_t>(maxEmit) - std::min(total, static_cast<size_t>(maxEmit)) : 0;
            total += EvaluateBurstCount(random, burst.countCurve, t, static_cast<int32_t>(room));
        }
    }
    return total;
}

namespace
{
// Whole particles of an amount with the carried fraction; the spacing the step spreads them by.
// The amount is clamped to maxEmit before it becomes an integer.
size_t TakeWholeParticles(float accumulators[2], float amount, int32_t maxEmit, const EmissionModule& module)
{
    // Written as a negated test so that NaN becomes 0 too and cannot enter the carry.
    if (!(amount > 0.0f))
        amount = 0.0f;
    // An amount of 2.7 with 0.5 carried totals 3.2: 3 particles now, about 0.2 carried on. Only
    // the fraction is kept, so particles cut off by maxEmit are not emitted later.
    const float total = amount + accumulators[1];
    const float whole = std::floor(total);
    accumulators[1] = total - whole;
    // An infinite amount leaves no fraction to carry.
    if (!(accumulators[1] >= 0.0f && accumulators[1] < 1.0f))
        accumulators[1] = 0.0f;
    // Taken from this step's amount without the carry: 2.7 gives a spacing of about 0.37.
    accumulators[0] = amount >= 0.0001f ? 1.0f / amount : 1.0f;
    // The exchange is reached only for a huge amount, and lets just one caller log even if several
    // threads get here.
    if (double(whole) > kHugeEmitAmount && !module.loggedHugeRate.exchange(true))
        WarningStringObject("A particle system's emission rate gives more particles in one step than can be counted; the count has been clamped.",
            module.ownerInstanceID);
    // Clamped while still a float: the conversion never sees a value outside the limit.
    const float limit = maxEmit > 0 ? float(maxEmit) : 0.0f;
    return whole >= limit ? static_cast<size_t>(maxEmit > 0 ? maxEmit : 0) : static_cast<size_t>(whole);
}
} // namespace

size_t EmissionModule::EmissionCountOverTime(float accumulators[2], ParticleRandom& random, size_t* rateCount, float t0, float t1,
    float duration, int32_t maxEmit) const
{
    // Drawn even when the rate is zero, so burst draws do not depend on the rate. Both parts of a
    // wrapped stretch share it.
    const float r = ParticleRandomBitsToFloat(random.Get());
    t0 = std::max(t0, 0.0f);
    t1 = std::max(t1, 0.0f);
    const bool wrapped = t1 < t0;
    float amount = 0.0f;
    if (rateOverTime.scalar > 0.0f && duration > 0.0f)
    {
        // The rate is sampled at the end of each part. For a 5 second cycle at rate 10, going from
        // 4.9 to 0.1 gives 0.1 * 10 + 0.1 * 10 = 2. With 0.0f as max's first argument, a NaN rate
        // counts as 0.
        if (!wrapped)
            amount = (t1 - t0) * std::max(0.0f, rateOverTime.Evaluate(t1 / duration, r));
        else
            amount = t1 * std::max(0.0f, rateOverTime.Evaluate(t1 / duration, r)) + (duration - t0) * std::max(0.0f, rateOverTime.Evaluate(1.0f, r));
    }
    size_t burstCount;
    if (!wrapped)
        burstCount = BurstCountInWindow(random, true, duration, t0, t1, maxEmit);
    else
    {
        // The new cycle's start is counted before the old one's tail, which fixes the order of
        // draws. The tail skips repeats and reaches slightly past duration, because a burst placed
        // exactly at the cycle's end would otherwise miss the half-open window.
        burstCount = BurstCountInWindow(random, true, duration, 0.0f, t1, maxEmit);
        burstCount += BurstCountInWindow(random, false, duration, t0, duration + 0.0001f, maxEmit);
    }
    const size_t rate = TakeWholeParticles(accumulators, amount, maxEmit, *this);
    if (rateCount != nullptr)
        *rateCount = rate;
    // Rate and burst windows were each limited to maxEmit separately, so their sum needs limiting
    // again. The rate part always fits, so any excess comes off the bursts.
    const size_t limit = maxEmit > 0 ? static_cast<size_t>(maxEmit) : 0;
    return std::min(rate + burstCount, limit);
}

size_t EmissionModule::EmissionCountOverDistance(float accumulators[2], ParticleRandom& random, const Vector3f& velocity, float time,
    float dt, float duration, int32_t maxEmit) const
{
    // Leaves before the draw, with carry and spacing untouched.
    if (rateOverDistance.scalar == 0.0f)
        return 0;
    const float r = ParticleRandomBitsToFloat(random.Get());
    const float rate = rateOverDistance.Evaluate(duration > 0.0f ? time / duration : 0.0f, r);
    const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
    // dt * speed is the distance travelled: rate 2, speed 3 and dt 0.5 give 3 particles. The carry
    // may include a fraction left by rate over time.
    return TakeWholeParticles(accumulators, std::max(0.0f, rate) * dt * speed, maxEmit, *this);
}

// ---- bindings -----------------------------------------------------------------------------------

#define ONDREL_BURST_ROWS(field) \
    "EmissionModule.m_Bursts.Array.data[0]." field, "EmissionModule.m_Bursts.Array.data[1]." field, \
    "EmissionModule.m_Bursts.Array.data[2]." field, "EmissionModule.m_Bursts.Array.data[3]." field, \
    "EmissionModule.m_Bursts.Array.data[4]." field, "EmissionModule.m_Bursts.Array.data[5]." field, \
    "EmissionModule.m_Bursts.Array.data[6]." field, "EmissionModule.m_Bursts.Array.data[7]." field

// Position is the row index that GetValue and SetValue decode by range: 1 to 4 rates, 5 to 20
// counts, 21 to 28 times, 29 to 36 cycle counts, 37 to 44 intervals. Reordering or inserting means
// changing those ranges too.
const char* const EmissionModulePropertyBindings::kNames[kRowCount] = {
    "EmissionModule.enabled",
    "EmissionModule.rateOverTime.scalar",
    "EmissionModule.rateOverTime.minScalar",
    "EmissionModule.rateOverDistance.scalar",
    "EmissionModule.rateOverDistance.minScalar",
    "EmissionModule.m_Bursts.Array.data[0].countCurve.scalar",
    "EmissionModule.m_Bursts.Array.data[0].countCurve.minScalar",
    "EmissionModule.m_Bursts.Array.data[1].countCurve.scalar",
    "EmissionModule.m_Bursts.Array.data[1].countCurve.minScalar",
    "EmissionModule.m_Bursts.Array.data[2].countCurve.scalar",
    "EmissionModule.m_Bursts.Array.data[2].countCurve.minScalar",
    "EmissionModule.m_Bursts.Array.data[3].countCurve.scalar",
    "EmissionModule.m_Bursts.Array.data[3].countCurve.minScalar",
    "EmissionModule.m_Bursts.Array.data[4].countCurve.scalar",
    "EmissionModule.m_Bursts.Array.data[4].countCurve.minScalar",
    "EmissionModule.m_Bursts.Array.data[5].countCurve.scalar",
    "EmissionModule.m_Bursts.Array.data[5].countCurve.minScalar",
    "EmissionModule.m_Bursts.Array.data[6].countCurve.scalar",
    "EmissionModule.m_Bursts.Array.data[6].countCurve.minScalar",
    "EmissionModule.m_Bursts.Array.data[7].countCurve.scalar",
    "EmissionModule.m_Bursts.Array.data[7].countCurve.minScalar",
    ONDREL_BURST_ROWS("time"),
    ONDREL_BURST_ROWS("cycleCount"),
    ONDREL_BURST_ROWS("repeatInterval"),
    "EmissionModule.m_BurstCount",
};

#undef ONDREL_BURST_ROWS

namespace
{
// Rows 1 to 20: the curve and whether the row is its scalar (odd rows) or its minimum.
MinMaxCurve* EmissionBindingCurve(EmissionModule& m, int32_t index, bool& scalarRow)
{
    // scalarRow is left unset on this path; callers use it only with a non-null curve.
    if (index < 1 || index > 20)
        return nullptr;
    scalarRow = index % 2 == 1;
    if (index <= 2)
        return &m.rateOverTime;
    if (index <= 4)
        return &m.rateOverDistance;
    // Two rows per burst: row 12 gives (12 - 5) / 2 = 3, and being even it is burst 3's minScalar.
    return &m.bursts[(index - 5) / 2].countCurve;
}
} // namespace

void EmissionModulePropertyBindings::RegisterBindings(ParticleSystemPropertyBindings& table) const
{
    for (int32_t i = 0; i < kRowCount; ++i)
        table.AddBinding(ParticleBindingNameHash(kNames[i]), this, i == 0 ? ParticleBindingBoolType() : ParticleBindingFloatType(), i);
}

float EmissionModulePropertyBindings::GetValue(const ParticleSystem& system, int32_t index) const
{
    // The cast only gives access to the modules and the shared curve lookup; nothing is written
    // here.
    EmissionModule& m = const_cast<ParticleSystem&>(system).GetModules().emission;
    if (index == 0)
        return m.enabled ? 1.0f : 0.0f;
    bool scalarRow = false;
    if (const MinMaxCurve* curve = EmissionBindingCurve(m, index, scalarRow))
        return scalarRow ? curve->scalar : curve->minScalar;
    if (index >= 21 && index <= 28)
        return m.bursts[index - 21].time;
    if (index >= 29 && index <= 36)
        return static_cast<float>(m.bursts[index - 29].cycleCount);
    if (index >= 37 && index <= 44)
        return m.bursts[index - 37].repeatInterval;
    if (index == 45)
        return static_cast<float>(m.m_BurstCount);
    return 0.0f;
}

void EmissionModulePropertyBindings::SetValue(ParticleSystem& system, int32_t index, float value) const
{
    // Needed because the last branch below takes every remaining index as the burst count.
    if (index < 0 || index >= kRowCount)
        return;
    // Must come before the module is touched, and is skipped for an index out of range.
    SyncParticleSystemForSet(system);
    EmissionModule& m = system.GetModules().emission;
    if (index == 0)
    {
        // Values within 0.001 of zero, and NaN, switch the module off.
        m.enabled = value < -0.001f || value > 0.001f;
        return;
    }
    bool scalarRow = false;
    if (MinMaxCurve* curve = EmissionBindingCurve(m, index, scalarRow))
    {
        (scalarRow ? curve->scalar : curve->minScalar) = value;
        // Runs after the write because it checks the curve as a whole.
        ValidateMinMaxCurveNonNegative(*curve);
        return;
    }
    // Rows 0 to 20 have returned by now, so index - 21 cannot be negative. Slots beyond the burst
    // count are writable too.
    if (index <= 28)
        m.bursts[index - 21].time = ClampParticleValue(value, 0.0f, INFINITY);
    else if (index <= 36)
        m.bursts[index - 29].cycleCount = ParticleFloatToClampedInt(value, 0, 0x7FFFFFFF);
    else if (index <= 44)
        m.bursts[index - 37].repeatInterval = ClampParticleValue(value, 0.0001f, INFINITY);
    else
        m.m_BurstCount = ParticleFloatToClampedInt(value, 0, EmissionModule::kMaxNumBursts);
}
