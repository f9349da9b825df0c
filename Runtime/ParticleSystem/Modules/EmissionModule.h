// The emission module: how many particles a system emits over time and over distance, and its
// bursts. Record and defaults; its behaviour comes with the modules.
#pragma once

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

struct ParticleSystemEmissionBurst
{
    explicit ParticleSystemEmissionBurst(MemLabelId label) : countCurve(label) {}

    bool Reset()
    {
        time = 0.0f;
        cycleCount = 1;
        repeatInterval = 0.01f;
        return countCurve.Reset(kMinMaxCurveConstant, 30.0f);
    }

    float time = 0.0f;
    MinMaxCurve countCurve;
    int32_t cycleCount = 1;
    float repeatInterval = 0.01f;
};

class EmissionModule : public ParticleSystemModule
{
public:
    static constexpr int kMaxNumBursts = 8;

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

    // The bursts in use: "m_BurstCount" clamped to 0 … 8.
    int GetBurstCount() const { return m_BurstCount < 0 ? 0 : (m_BurstCount > kMaxNumBursts ? kMaxNumBursts : m_BurstCount); }

    MinMaxCurve rateOverTime;
    MinMaxCurve rateOverDistance;
    int32_t m_BurstCount = 0;
    ParticleSystemEmissionBurst bursts[kMaxNumBursts];
};
