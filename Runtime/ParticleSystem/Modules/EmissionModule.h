// The emission module: how many particles a system emits over time and over distance, and its
// bursts, and how many particles a stretch of the cycle emits. The counts run in the system's
// update job and change only the emission state they are given (the carry and the generator).
#pragma once

#include <atomic>
#include <cstddef>

#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleModulePropertyBindings.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"

struct ParticleSystemEmissionBurst
{
    // The default label serves the type-tree description only, which never allocates a curve.
    ParticleSystemEmissionBurst() : countCurve(kMemDefault) {}
    explicit ParticleSystemEmissionBurst(MemLabelId label) : countCurve(label) {}

    bool Reset()
    {
        time = 0.0f;
        cycleCount = 1;
        repeatInterval = 0.01f;
        return countCurve.Reset(kMinMaxCurveConstant, 30.0f);
    }
    // The rules of the stored and animated fields.
    void ApplyRules();

    static const char* GetTypeString() { return "ParticleSystemEmissionBurst"; }
    // Version 2; the oldest elements stored a minimum and maximum count.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    float time = 0.0f;
    MinMaxCurve countCurve;
    int32_t cycleCount = 1;
    float repeatInterval = 0.01f;
};

class EmissionModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "EmissionModule"; }
    static constexpr int kMaxNumBursts = 8;
    // A repeating burst's interval after the consistency check.
    static constexpr float kMinRepeatInterval = 0.01f;

    explicit EmissionModule(MemLabelId label)
        : rateOverTime(label), rateOverDistance(label),
          bursts{ParticleSystemEmissionBurst(label), ParticleSystemEmissionBurst(label), ParticleSystemEmissionBurst(label),
              ParticleSystemEmissionBurst(label), ParticleSystemEmissionBurst(label), ParticleSystemEmissionBurst(label),
              ParticleSystemEmissionBurst(label), ParticleSystemEmissionBurst(label)}
    {
    }

    bool Reset()
    {
        enabled = true;
        bool ok = rateOverTime.Reset(kMinMaxCurveConstant, 10.0f);
        ok &= rateOverDistance.Reset(kMinMaxCurveConstant, 0.0f);
        m_BurstCount = 0;
        for (ParticleSystemEmissionBurst& burst : bursts)
            ok &= burst.Reset();
        return ok;
    }

    // Every one of the 8 bursts, used or not: times within the cycle, repeat intervals at least
    // 0.01.
    void CheckConsistency(float lengthInSec);

    // The stored form (every transfer kind), EmissionModuleTransfer.h.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The bursts in use: "m_BurstCount" clamped to 0 … 8.
    int GetBurstCount() const { return m_BurstCount < 0 ? 0 : (m_BurstCount > kMaxNumBursts ? kMaxNumBursts : m_BurstCount); }

    // An emission state is two floats (accumulators[0] the spacing of the last rate count, 1 / the
    // particles it counted or 1 below 0.0001; accumulators[1] the carried fraction in [0, 1)) and a
    // generator; one carry serves rate over time and rate over distance.
    //
    // maxEmit is the most particles one call may emit (the caller's free capacity): the float
    // amounts are clamped to it before they become integers, so that no rate, however large,
    // overflows the conversion. Counts are never negative.
    //
    // The particles of the cycle stretch from t0 to t1 (t1 < t0: the cycle wrapped) of a cycle of
    // the given length: rate over time plus bursts; *rateCount gets the rate part.
    size_t EmissionCountOverTime(float accumulators[2], ParticleRandom& random, size_t* rateCount, float t0, float t1, float duration,
        int32_t maxEmit) const;
    // The particles the emitter's travel at velocity over dt emits at cycle time `time`.
    size_t EmissionCountOverDistance(float accumulators[2], ParticleRandom& random, const Vector3f& velocity, float time, float dt,
        float duration, int32_t maxEmit = 0x7FFFFFFF) const;
    // The bursts that fire in [start, end), each at most once; a repeating burst's repeats are
    // counted arithmetically, whatever the window's length.
    size_t BurstCountInWindow(ParticleRandom& random, bool allowRepeats, float duration, float start, float end, int32_t maxEmit) const;
    // One burst's count at normalized time t, clamped to [0, maxEmit] (a curve can give a
    // negative or NaN count).
    static size_t EvaluateBurstCount(ParticleRandom& random, const MinMaxCurve& curve, float t, int32_t maxEmit);

    MinMaxCurve rateOverTime;
    MinMaxCurve rateOverDistance;
    int32_t m_BurstCount = 0;
    ParticleSystemEmissionBurst bursts[kMaxNumBursts];

    // The system whose data this is, for its warnings (each kind logged once per system).
    int32_t ownerInstanceID = 0;
    mutable std::atomic<bool> loggedHugeRate{false};
    bool loggedStoredBursts = false;
};

// The emission module's 46 animatable values: "enabled", the rates, then per burst slot (all 8,
// used or not) its count, time, cycle count and repeat interval, then "m_BurstCount".
class EmissionModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    static constexpr int32_t kRowCount = 46;
    static const char* const kNames[kRowCount];

    void RegisterBindings(ParticleSystemPropertyBindings& table) const override;
    float GetValue(const ParticleSystem& system, int32_t index) const override;
    void SetValue(ParticleSystem& system, int32_t index, float value) const override;
};
