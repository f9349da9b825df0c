/*
 * Eases numbers, vectors, colours and rotations along the designers' curves, finds the time at
 * which a curve reaches a value, and plays a curve out over frames as enumerable sequences. The
 * vector and colour forms ease each component through Evaluate, while the inverse reads the tables
 * that EaseCurveData keeps per type. The curve data has to be initialised before it is read. A
 * delta sequence drives a progress sequence of its own and turns its values into differences.
 * Types without a curve are remembered in shared statics, a list with a bit mask beside it, so
 * that each is reported once per list. The descriptions at the end register the enumeration, both
 * sequences and the class with the managed runtime.
 */
#include "Game/Ease/EaseUtil.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Math/Mathf.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"
#include "Platform/ManagedRuntime/Boxing.h"
#include "Platform/ManagedRuntime/Enumerator.h"

namespace Brelloq
{
namespace
{
// Six significant digits are enough for a log line: 0.1f prints as 0.1, and an infinity or NaN
// prints as text rather than failing.
std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

void EaseError(const std::string& text)
{
    OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::FromUtf8(text.c_str())));
}
} // namespace

// Each call loads the set again through EaseCurveData. The flag is set last, once the data and the
// prewarmed inverse tables are there.
void EaseUtil::Initialise()
{
    EaseCurveData::Initialise();
    S().initialised = true;
}

// Adds the value to the bits that mirror reportedTypes. The list is the authority and the bits
// only a quick copy, so they are rebuilt whenever the list is a different object from the one they
// were made from. The caller must have created the list, which is read here without a null check.
// Type 17 sets bit 17, for example.
void EaseUtil::RememberReported(int32_t value)
{
    Statics& statics = S();
    if (statics.reportedListed.ObjectStart() != statics.reportedTypes.ObjectStart())
    {
        // The bits of another list (or of none): start again from this one's types.
        statics.reportedListed = statics.reportedTypes;
        statics.reportedBits = 0;
        for (int32_t i = 0; i < statics.reportedTypes->get_Count(); ++i)
        {
            const int32_t listed = statics.reportedTypes->get_Item(i);
            // Only 0 to 30 have a bit: a shift by 31 would reach the sign bit of the int, and a
            // negative shift is undefined. Other values are kept in the list alone.
            if (listed >= 0 && listed < 31)
                statics.reportedBits |= 1 << listed;
        }
    }
    if (value >= 0 && value < 31)
        statics.reportedBits |= 1 << value;
}

void EaseUtil::ReportMissingCurve(EaseType type)
{
    Statics& statics = S();
    if (!statics.reportedTypes)
        statics.reportedTypes = mr::New<System::Collections::Generic::List<int32_t>>();
    const int32_t value = static_cast<int32_t>(type);
    // A type already listed can still get here when its bit is not set, after the list was
    // replaced or for a value outside 0 to 30. It refreshes the bits and logs nothing.
    if (statics.reportedTypes->Contains(value))
    {
        RememberReported(value);
        return;
    }
    statics.reportedTypes->Add(value);
    RememberReported(value);
    // A value outside the enumeration has no name and is reported by its number.
    const char* name = EaseTypeName(type);
    OndrelEngine::Debug::LogWarning(mr::Ref<mr::Object>(mr::String::FromUtf8(("EaseUtil: no curve for the ease type " +
        (name != nullptr ? std::string(name) : std::to_string(value)) + ", the straight line is used").c_str())));
}

bool EaseUtil::HasCurve(EaseType type)
{
    // The instance is dereferenced directly below, so the initialisation has to come first.
    EnsureInitialised();
    if (EaseCurveData::StaticsStorage().instance->FindCurve(type) != nullptr)
        return true;
    WarnMissingCurve(type);
    return false;
}

float EaseUtil::EvaluatePingPong(EaseType type, float from, float to, float t)
{
    // PingPong folds t into 0 to 1 and back with a period of 2: t = 1.25 is eased as 0.75, on the
    // way back to from.
    return Evaluate(type, from, to, OndrelEngine::Mathf::PingPong(t, 1.0f));
}

OndrelEngine::Vector2 EaseUtil::EaseVector2(EaseType type, OndrelEngine::Vector2 from, OndrelEngine::Vector2 to, float t)
{
    return OndrelEngine::Vector2(Evaluate(type, from.x, to.x, t), Evaluate(type, from.y, to.y, t));
}

OndrelEngine::Vector3 EaseUtil::EaseVector3(EaseType type, OndrelEngine::Vector3 from, OndrelEngine::Vector3 to, float t)
{
    return OndrelEngine::Vector3(Evaluate(type, from.x, to.x, t), Evaluate(type, from.y, to.y, t), Evaluate(type, from.z, to.z, t));
}

OndrelEngine::Vector4 EaseUtil::EaseVector4(EaseType type, OndrelEngine::Vector4 from, OndrelEngine::Vector4 to, float t)
{
    return OndrelEngine::Vector4(Evaluate(type, from.x, to.x, t), Evaluate(type, from.y, to.y, t), Evaluate(type, from.z, to.z, t),
        Evaluate(type, from.w, to.w, t));
}

OndrelEngine::Color EaseUtil::EaseColor(EaseType type, OndrelEngine::Color from, OndrelEngine::Color to, float t)
{
    OndrelEngine::Color eased;
    eased.r = Evaluate(type, from.r, to.r, t);
    eased.g = Evaluate(type, from.g, to.g, t);
    eased.b = Evaluate(type, from.b, to.b, t);
    eased.a = Evaluate(type, from.a, to.a, t);
    return eased;
}

OndrelEngine::Quaternion EaseUtil::EaseQuaternion(EaseType type, OndrelEngine::Quaternion from, OndrelEngine::Quaternion to, float t)
{
    // The curve is read once, from 0 to 1, and the result is the blend weight of the whole
    // rotation; the components are not eased separately as those of a vector are.
    return OndrelEngine::Quaternion::Lerp(from, to, Evaluate(type, 0.0f, 1.0f, t));
}

// Finds the time for a value by walking the table, whose pairs hold the time in x and the value in
// y, sorted by value. The first pair to reach the value and the one before it are interpolated:
// between (0.25, 0.1) and (0.5, 0.3), the value 0.2 gives 0.25 + 0.25 * 0.1 / 0.2 = 0.375.
float EaseUtil::InverseEvaluate(EaseType type, float x)
{
    EnsureInitialised();
    const int32_t value = static_cast<int32_t>(type);
    mr::Ref<EaseCurveData::Samples> samples;
    if (!EaseCurveData::InverseTables()->TryGetValue(value, samples))
    {
        // The table is built once and kept, so a type causes this error and the cost of sampling
        // only on its first use. The second lookup has to succeed, since samples is dereferenced
        // right after.
        EaseError("EaseUtil: the inverse table of ease type " + std::to_string(value) + " was not prewarmed; it is built now");
        EaseCurveData::BuildInverseTable(type);
        EaseCurveData::InverseTables()->TryGetValue(value, samples);
    }
    const int32_t count = samples->get_Count();
    if (count > 0 && samples->get_Item(0).x == x)
        return x;
    for (int32_t i = 1; i < count; ++i)
    {
        const OndrelEngine::Vector2 c = samples->get_Item(i);
        // Written as a negation so that a NaN matches no pair and ends at the error below instead
        // of being interpolated.
        if (!(c.y >= x))
            continue;
        // From the second step on, the pair before was itself skipped, so its value is below x and
        // the divisor is above 0. Only the first two pairs can have equal values here.
        const OndrelEngine::Vector2 p = samples->get_Item(i - 1);
        // A flat part of the curve (equal values): its earlier time.
        if (c.y == p.y)
            return p.x;
        return p.x + (c.x - p.x) * (x - p.y) / (c.y - p.y);
    }
    // Reached when x is above the largest value, is NaN, or the table has fewer than two pairs.
    // The answer is then that of the straight line, held to 0 to 1: 1.3 gives 1.
    EaseError("EaseUtil: no curve time reaches the value " + Number(x));
    return OndrelEngine::Mathf::Clamp01(x);
}

// Speed comes before start here, but after it in Deltas. Both are floats, so swapped arguments
// compile without a word.
mr::Ref<EaseUtil::ProgressSequence> EaseUtil::Progress(EaseType type, float speed, float start)
{
    return mr::New<ProgressSequence>(type, speed, start);
}

mr::Ref<EaseUtil::DeltaSequence> EaseUtil::Deltas(EaseType type, float start, float speed)
{
    return mr::New<DeltaSequence>(type, start, speed);
}

void EaseUtil::ProgressSequence::ctor(EaseType type, float sequenceSpeed, float sequenceStart)
{
    Base::ctor();
    easeType = static_cast<int32_t>(type);
    speed = sequenceSpeed;
    start = sequenceStart;
}

// Advances by one frame. Phase 0 is not begun, 1 is running and 2 is over, after which every call
// returns false. With speed 1.5 and frames of 0.25 s from progress 0, the progress goes 0.375,
// 0.75, then 1, the last step cut from 0.375 to 0.25; the call after that returns false.
bool EaseUtil::ProgressSequence::MoveNext()
{
    const EaseType type = static_cast<EaseType>(easeType);
    if (phase == 2)
        return false;
    // The arguments are checked on the first call, so a sequence that is never run reports
    // nothing. A NaN speed passes the first test and is caught at the step; a NaN start fails the
    // negated range test.
    if (phase == 0)
    {
        // Below 0 too: the progress would fall for ever and the sequence never end.
        if (speed <= 0.0f)
        {
            EaseError("EaseUtil: a progress sequence needs a speed above 0, not " + Number(speed));
            phase = 2;
            return false;
        }
        if (!(start >= 0.0f && start <= 1.0f))
        {
            EaseError("EaseUtil: a progress sequence starts between 0 and 1, not at " + Number(start));
            phase = 2;
            return false;
        }
        progress = Evaluate(type, 0.0f, 1.0f, start);
        phase = 1;
    }
    // The call that reached 1 still had to hand out its value, so the end is only told on the next
    // one.
    if (finished)
    {
        phase = 2;
        return false;
    }
    // The frame time is read on every call, so the sequence expects one call per frame; a second
    // call in the same frame would advance it again.
    step = OndrelEngine::Time::get_deltaTime() * speed;
    // An infinite step passes 1 and is cut like any other; one that is no number (a NaN frame
    // time or speed) would never reach 1, so the sequence ends there.
    if (std::isnan(step) || step == -INFINITY)
    {
        EaseError("EaseUtil: a progress step is not a number (frame time " + Number(OndrelEngine::Time::get_deltaTime()) + ", speed " +
                 Number(speed) + "); the sequence ends at 1");
        step = 1.0f - progress;
        progress = 1.0f;
        finished = true;
        current = Evaluate(type, 0.0f, 1.0f, progress);
        return true;
    }
    if (progress + step > 1.0f)
    {
        step = 1.0f - progress;
        finished = true;
    }
    progress += step;
    current = Evaluate(type, 0.0f, 1.0f, progress);
    return true;
}

// The first request, made before the sequence has begun, gets this object itself and saves an
// allocation. Any later one gets a new sequence with the same arguments, so two loops never share
// progress.
mr::Ref<System::Collections::Generic::IEnumerator<float>> EaseUtil::ProgressSequence::GetEnumeratorTyped()
{
    if (!handedOut && phase == 0)
    {
        handedOut = true;
        return mr::Ref<System::Collections::Generic::IEnumerator<float>>(this);
    }
    return mr::Ref<System::Collections::Generic::IEnumerator<float>>(
        mr::New<ProgressSequence>(static_cast<EaseType>(easeType), speed, start).get());
}

void EaseUtil::DeltaSequence::ctor(EaseType type, float sequenceStart, float sequenceSpeed)
{
    Base::ctor();
    easeType = static_cast<int32_t>(type);
    start = sequenceStart;
    speed = sequenceSpeed;
}

// Gives the change of the eased value since the previous call. Inner values of 0.25, 0.75 and 1
// after a previous of 0 give deltas of 0.25, 0.5 and 0.25, which add up to the whole way.
bool EaseUtil::DeltaSequence::MoveNext()
{
    const EaseType type = static_cast<EaseType>(easeType);
    if (phase == 2)
        return false;
    if (phase == 0)
    {
        // The first delta is measured from this value, so it must be set before the inner sequence
        // is advanced.
        previous = Evaluate(type, 0.0f, 1.0f, start);
        // The new sequence has not begun, so GetEnumeratorTyped returns that same object rather
        // than a second one.
        inner = Progress(type, speed, start)->GetEnumeratorTyped();
        phase = 1;
    }
    // A speed or start that the inner sequence refuses also ends here: it has logged the error,
    // and this sequence finishes without giving a value.
    if (!inner->MoveNext())
    {
        Dispose();
        return false;
    }
    current = inner->get_CurrentTyped();
    delta = current - previous;
    previous = current;
    return true;
}

// May run before the first MoveNext and more than once, as inner can be null. Phase 2 stops
// further steps, and a later request for an enumerator gets a fresh sequence.
void EaseUtil::DeltaSequence::Dispose()
{
    if (inner)
        inner->Dispose();
    inner = nullptr;
    phase = 2;
}

mr::Ref<System::Collections::Generic::IEnumerator<float>> EaseUtil::DeltaSequence::GetEnumeratorTyped()
{
    if (!handedOut && phase == 0)
    {
        handedOut = true;
        return mr::Ref<System::Collections::Generic::IEnumerator<float>>(this);
    }
    return mr::Ref<System::Collections::Generic::IEnumerator<float>>(
        mr::New<DeltaSequence>(static_cast<EaseType>(easeType), start, speed).get());
}
} // namespace Brelloq

MR_DESCRIBE_ENUM(Brelloq::EaseType, c)
{
    using Brelloq::EaseType;
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "EaseType");
    // The loop relies on the values running from 0 without gaps. A type added to the enumeration
    // is registered only once kEaseTypeCount covers it.
    for (int32_t value = 0; value < Brelloq::kEaseTypeCount; ++value)
        c.Value(Brelloq::EaseTypeName(static_cast<EaseType>(value)), static_cast<EaseType>(value));
}

// What both sequences share. Each is its own enumerable and enumerator, so the generic and
// non-generic interfaces are declared together, and get_Current and GetEnumerator are each
// registered twice under one name. The last line has no semicolon; the place of use supplies it.
#define BRELLOQ_DESCRIBE_SEQUENCE(P, NAME)                                                                             \
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, NAME).Sealed();                                            \
    c.Implements<System::Collections::Generic::IEnumerable<float>>();                                                  \
    c.Implements<System::Collections::Generic::IEnumerator<float>>();                                                  \
    c.Implements<System::Collections::IEnumerable>();                                                                  \
    c.Implements<System::Collections::IEnumerator>();                                                                  \
    c.Implements<System::IDisposable>();                                                                               \
    MR_CTOR(c, ctor);                                                                                                  \
    MR_METHOD(c, MoveNext, mr::Public).Virtual();                                                                      \
    /* The non-generic members first: virtual lookup of the non-generic interfaces finds them. */                      \
    c.Property("Current", c.template Method<&P::get_Current>("get_Current", mr::Public).Virtual().Info(), nullptr);    \
    c.template Method<&P::get_CurrentTyped>("get_Current", mr::Public).Virtual();                                      \
    MR_METHOD(c, Reset, mr::Public).Virtual();                                                                         \
    MR_METHOD(c, Dispose, mr::Public).Virtual();                                                                       \
    c.template Method<&P::GetEnumerator>("GetEnumerator", mr::Public).Virtual();                                       \
    c.template Method<&P::GetEnumeratorTyped>("GetEnumerator", mr::Public).Virtual()

MR_DESCRIBE(Brelloq::EaseUtil::ProgressSequence, c)
{
    using P = Brelloq::EaseUtil::ProgressSequence;
    BRELLOQ_DESCRIBE_SEQUENCE(P, "ProgressSequence");
    MR_FIELD(c, speed, mr::Private);
    MR_FIELD(c, start, mr::Private);
    MR_FIELD(c, easeType, mr::Private);
    MR_FIELD(c, progress, mr::Private);
    MR_FIELD(c, step, mr::Private);
    MR_FIELD(c, finished, mr::Private);
    MR_FIELD(c, current, mr::Private);
    MR_FIELD(c, phase, mr::Private);
    MR_FIELD(c, handedOut, mr::Private);
}

MR_DESCRIBE(Brelloq::EaseUtil::DeltaSequence, c)
{
    using P = Brelloq::EaseUtil::DeltaSequence;
    BRELLOQ_DESCRIBE_SEQUENCE(P, "DeltaSequence");
    MR_FIELD(c, easeType, mr::Private);
    MR_FIELD(c, start, mr::Private);
    MR_FIELD(c, speed, mr::Private);
    MR_FIELD(c, previous, mr::Private);
    MR_FIELD(c, inner, mr::Private);
    MR_FIELD(c, current, mr::Private);
    MR_FIELD(c, delta, mr::Private);
    MR_FIELD(c, phase, mr::Private);
    MR_FIELD(c, handedOut, mr::Private);
}

MR_DESCRIBE(Brelloq::EaseUtil, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "EaseUtil")
        .Nested<Brelloq::EaseUtil::ProgressSequence>()
        .Nested<Brelloq::EaseUtil::DeltaSequence>();
    // The flag is or-ed in so that the attributes already set are kept. In .NET metadata an
    // abstract class cannot be instantiated.
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, initialised, mr::Private);
    MR_STATIC_FIELD(c, reportedTypes, mr::Private);
    MR_STATIC_FIELD(c, reportedListed, mr::Private);
    MR_STATIC_FIELD(c, reportedBits, mr::Private);
    MR_STATIC_METHOD(c, EnsureInitialised, mr::Public);
    MR_STATIC_METHOD(c, Evaluate, mr::Public);
    MR_STATIC_METHOD(c, EvaluatePingPong, mr::Public);
    MR_STATIC_METHOD(c, EaseVector2, mr::Public);
    MR_STATIC_METHOD(c, EaseVector3, mr::Public);
    MR_STATIC_METHOD(c, EaseVector4, mr::Public);
    MR_STATIC_METHOD(c, EaseColor, mr::Public);
    MR_STATIC_METHOD(c, EaseQuaternion, mr::Public);
    MR_STATIC_METHOD(c, InverseEvaluate, mr::Public);
    MR_STATIC_METHOD(c, Progress, mr::Public);
    MR_STATIC_METHOD(c, Deltas, mr::Public);
    MR_STATIC_METHOD(c, HasCurve, mr::Public);
}
