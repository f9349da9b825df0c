// Inherit velocity: how much of the emitter's velocity particles take, at birth (mode 0) or
// throughout their life. Record and defaults.
#pragma once

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class InheritVelocityModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "InheritVelocityModule"; }
    static constexpr int32_t kModeInitial = 0;

    explicit InheritVelocityModule(MemLabelId label) : m_Curve(label) {}

    bool Reset()
    {
        enabled = false;
        m_Mode = kModeInitial;
        return m_Curve.Reset(kMinMaxCurveConstant, 0.0f);
    }

    // The stored form (every transfer kind).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    int32_t m_Mode = kModeInitial;
    MinMaxCurve m_Curve;
};
