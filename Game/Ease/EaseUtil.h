// EaseUtil: maps an ease type and a normalised time to an eased value through the designers'
// curves (EaseCurveData), interpolates numbers, vectors, colours and rotations with it, inverts a
// curve (which time gives this value) and makes the per-frame sequences of eased progress and of
// its increments that timed movements follow. A type without a curve eases on the straight line
// clamped to 0..1, with one warning per type. Main thread.
#pragma once

#include "Game/Ease/EaseCurveData.h"
#include "Game/Ease/EaseType.h"
#include "Managed/OndrelEngine/CoreModule/Math/Color.h"
#include "Managed/OndrelEngine/CoreModule/Math/Quaternion.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector2.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector3.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector4.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"
#include "Platform/ManagedRuntime/Corlib/Enumerables.h"

namespace Brelloq
{
class EaseUtil : public mr::Object
{
    MR_CLASS(EaseUtil, mr::Object)
public:
    class ProgressSequence;
    class DeltaSequence;

    struct Statics
    {
        bool initialised;
        // The types without a curve already reported (each warns once).
        mr::Ref<System::Collections::Generic::List<int32_t>> reportedTypes;
        // The same types as bits, valid while reportedListed is reportedTypes (a type without a
        // curve eases every frame, and its warning is looked for each time).
        mr::Ref<System::Collections::Generic::List<int32_t>> reportedListed;
        int32_t reportedBits;
    };
    MR_STATICS(Statics)
public:
    // The first call loads the curve data and builds the prewarmed inverse tables.
    static void EnsureInitialised()
    {
        if (!StaticsStorage().initialised)
            Initialise();
    }
    // from + (to - from) x curve(t), the curve read from its samples; without a curve for the
    // type, the straight line with t clamped to 0..1. One array lookup.
    static float Evaluate(EaseType type, float from, float to, float t) { return EvaluateInPlace(type, from, to, t); }
    // Evaluate, always inlined: for a caller that eases once per object and frame, where the
    // call itself is a fair part of the cost. The same operations, so the same value.
    [[gnu::always_inline]] static inline float EvaluateInPlace(EaseType type, float from, float to, float t)
    {
        EnsureInitialised();
        EaseCurveSamples* samples = EaseCurveData::StaticsStorage().instance->FindSamples(type);
        if (samples != nullptr)
            return from + (to - from) * samples->Evaluate(t);
        WarnMissingCurve(type);
        const float clamped = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        return from + (to - from) * clamped;
    }
    // Evaluate with t folded back and forth over 0..1 (Mathf.PingPong(t, 1)).
    static float EvaluatePingPong(EaseType type, float from, float to, float t);
    static OndrelEngine::Vector2 EaseVector2(EaseType type, OndrelEngine::Vector2 from, OndrelEngine::Vector2 to, float t);
    static OndrelEngine::Vector3 EaseVector3(EaseType type, OndrelEngine::Vector3 from, OndrelEngine::Vector3 to, float t);
    static OndrelEngine::Vector4 EaseVector4(EaseType type, OndrelEngine::Vector4 from, OndrelEngine::Vector4 to, float t);
    static OndrelEngine::Color EaseColor(EaseType type, OndrelEngine::Color from, OndrelEngine::Color to, float t);
    // Quaternion.Lerp by the one eased factor (which Lerp clamps to 0..1).
    static OndrelEngine::Quaternion EaseQuaternion(EaseType type, OndrelEngine::Quaternion from, OndrelEngine::Quaternion to, float t);
    // The curve time at which the curve reaches value, from the type's sampled table (built on
    // first use, with an error, when it was not prewarmed). A value above every sample logs an
    // error and gives value clamped to 0..1.
    static float InverseEvaluate(EaseType type, float value);
    // One eased value per step (a consumer's frame): the curve time advances by Time.deltaTime x
    // speed per step from the eased start and stops exactly at 1, whose value is the last one
    // given. A speed of 0 or below, or a start outside 0..1, logs an error and gives nothing; a
    // step that is no number ends the sequence at 1 with an error.
    static mr::Ref<ProgressSequence> Progress(EaseType type, float speed, float start);
    // The per-step increments of Progress's values: they add up to the change of the eased value
    // from start to the end of the curve.
    static mr::Ref<DeltaSequence> Deltas(EaseType type, float start, float speed);

    // True when the type has a curve; otherwise warns once for the type.
    static bool HasCurve(EaseType type);
    // The warning for a type without a curve, once per type.
    static void WarnMissingCurve(EaseType type)
    {
        const Statics& statics = StaticsStorage();
        const uint32_t value = static_cast<uint32_t>(type);
        if (value < 31u && statics.reportedTypes && statics.reportedListed.ObjectStart() == statics.reportedTypes.ObjectStart() &&
            ((static_cast<uint32_t>(statics.reportedBits) >> value) & 1u) != 0)
            return;
        ReportMissingCurve(type);
    }

private:
    static void Initialise();
    static void ReportMissingCurve(EaseType type);
    // Notes the type as reported in the bits of the current list.
    static void RememberReported(int32_t value);
};

// The progress sequence: its own enumerator the first time it is asked, a fresh copy later.
class EaseUtil::ProgressSequence : public mr::Object,
                                   public System::Collections::Generic::IEnumerable<float>,
                                   public System::Collections::Generic::IEnumerator<float>
{
    MR_CLASS(ProgressSequence, mr::Object)
public:
    float speed;
    float start;
    int32_t easeType;
    float progress;
    float step;
    bool finished;
    float current;
    // 0 not started, 1 running, 2 ended.
    int32_t phase;
    bool handedOut;

    void ctor(EaseType type, float sequenceSpeed, float sequenceStart);
    bool MoveNext() override;
    float get_CurrentTyped() override { return current; }
    mr::Ref<mr::Object> get_Current() override { return mr::Box(current); }
    void Reset() override { mr::ThrowResetNotSupported(); }
    void Dispose() override { phase = 2; }
    mr::Ref<System::Collections::IEnumerator> GetEnumerator() override { return GetEnumeratorTyped(); }
    mr::Ref<System::Collections::Generic::IEnumerator<float>> GetEnumeratorTyped() override;
};

// The delta sequence over an inner progress sequence, which it disposes when it ends or is
// disposed.
class EaseUtil::DeltaSequence : public mr::Object,
                                public System::Collections::Generic::IEnumerable<float>,
                                public System::Collections::Generic::IEnumerator<float>
{
    MR_CLASS(DeltaSequence, mr::Object)
public:
    int32_t easeType;
    float start;
    float speed;
    float previous;
    mr::Ref<System::Collections::Generic::IEnumerator<float>> inner;
    float current;
    float delta;
    // 0 not started, 1 running, 2 ended.
    int32_t phase;
    bool handedOut;

    void ctor(EaseType type, float sequenceStart, float sequenceSpeed);
    bool MoveNext() override;
    float get_CurrentTyped() override { return delta; }
    mr::Ref<mr::Object> get_Current() override { return mr::Box(delta); }
    void Reset() override { mr::ThrowResetNotSupported(); }
    void Dispose() override;
    mr::Ref<System::Collections::IEnumerator> GetEnumerator() override { return GetEnumeratorTyped(); }
    mr::Ref<System::Collections::Generic::IEnumerator<float>> GetEnumeratorTyped() override;
};
} // namespace Brelloq
