// Fixture classes of "GameFixture.dll" for the progress-track tests: a scripted value that offers
// both value interfaces, with its range, scale, flags and the share of a delta it can take set by
// the test, and the pushes and applies it heard kept as text.
#pragma once

#include <string>
#include <vector>

#include "Game/Tweens/ProgressTrack.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"

namespace GameFixture
{
class ScriptedValue : public OndrelEngine::MonoBehaviour, public Brelloq::IFloatValue, public Brelloq::IRangedValue
{
    MR_CLASS(ScriptedValue, OndrelEngine::MonoBehaviour)
public:
    float value;
    float scale;
    float minimum;
    float maximum;
    bool cyclic;
    bool smoothed;
    bool idle;
    // Limit answers delta x this share.
    float share;
    // What the value heard, in order ("push 0.5", "apply 0.25 notify", "delta 0.25").
    static inline std::vector<std::string> heard;

    void ctor()
    {
        scale = 1.0f;
        maximum = 1.0f;
        share = 1.0f;
        Base::ctor();
    }
    float get_Value() override { return value; }
    void set_Value(float written) override { value = written; }
    float get_Scale() override { return scale; }
    void Apply(bool notify, float delta) override;
    float Limit(bool flag, float delta) override { return delta * share; }
    void ApplyDelta(float delta) override;
    void Push(float delta) override;
    float get_Min() override { return minimum; }
    float get_Max() override { return maximum; }
    bool get_IsCyclic() override { return cyclic; }
    bool get_IsSmoothed() override { return smoothed; }
    bool get_IsIdle() override { return idle; }
};
} // namespace GameFixture
