// EaseUtil: maps an ease type and a normalised time to an eased value, interpolates with it,
// inverts it (which time gives this value) and makes the per-frame sequence of eased progress that
// timed movements follow. Here the least the tweens need until the ease curve set lands: the
// straight line of EaseType::Linear is built in; any other type has no curve yet, so it logs one
// warning naming the type (once per type) and falls back to the straight line clamped to 0..1.
// Main thread.
#pragma once

#include "Game/Ease/EaseType.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector2.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector3.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"
#include "Platform/ManagedRuntime/Corlib/Enumerables.h"

namespace Brelloq
{
class EaseUtil : public mr::Object
{
    MR_CLASS(EaseUtil, mr::Object)
public:
    class ProgressSequence;

    struct Statics
    {
        // The types without a curve already reported (each warns once).
        mr::Ref<System::Collections::Generic::List<int32_t>> reportedTypes;
    };
    MR_STATICS(Statics)
public:
    // from + (to - from) x curve(t); the straight line clamps t to 0..1. Inline: every tween's
    // write evaluates it twice.
    static float Evaluate(EaseType type, float from, float to, float t)
    {
        if (type != EaseType::Linear)
            HasCurve(type);
        const float clamped = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        return from + (to - from) * clamped;
    }
    static OndrelEngine::Vector2 EaseVector2(EaseType type, OndrelEngine::Vector2 from, OndrelEngine::Vector2 to, float t);
    static OndrelEngine::Vector3 EaseVector3(EaseType type, OndrelEngine::Vector3 from, OndrelEngine::Vector3 to, float t);
    // The curve time at which the curve reaches value: value itself on the straight line, clamped
    // to 0..1 (a value outside logs an error first).
    static float InverseEvaluate(EaseType type, float value);
    // One eased value per step (a consumer's frame): the curve time advances by Time.deltaTime x
    // rate per step from start and ends at 1, whose value is the last one given. A rate that is
    // not finite and above 0, or a start outside 0..1, logs an error and gives nothing.
    static mr::Ref<ProgressSequence> Progress(EaseType type, float rate, float start);

    // True when the type has a curve here; otherwise warns once for the type.
    static bool HasCurve(EaseType type);
};

// The progress sequence: its own enumerator the first time it is asked, a fresh copy later.
class EaseUtil::ProgressSequence : public mr::Object,
                                   public System::Collections::Generic::IEnumerable<float>,
                                   public System::Collections::Generic::IEnumerator<float>
{
    MR_CLASS(ProgressSequence, mr::Object)
public:
    int32_t easeType;
    float rate;
    float start;
    float progress;
    float current;
    bool finished;
    // 0 not started, 1 running, 2 ended.
    int32_t phase;
    bool handedOut;

    void ctor(EaseType type, float sequenceRate, float sequenceStart);
    bool MoveNext() override;
    float get_CurrentTyped() override { return current; }
    mr::Ref<mr::Object> get_Current() override { return mr::Box(current); }
    void Reset() override { mr::ThrowResetNotSupported(); }
    void Dispose() override { phase = 2; }
    mr::Ref<System::Collections::IEnumerator> GetEnumerator() override { return GetEnumeratorTyped(); }
    mr::Ref<System::Collections::Generic::IEnumerator<float>> GetEnumeratorTyped() override;
};
} // namespace Brelloq
