#include "Game/Tweens/ProgressTrack.h"

#include <cmath>

#include "Game/Util/GameUtil.h"
#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Coroutines.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Math/Mathf.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"

namespace Brelloq
{
void ProgressTrack::ctor(mr::Ref<IFloatValue> followed, mr::Ref<LinkedList> linkedValues, mr::Ref<ChangedCallback> onChanged, mr::Ref<SpeedCallback> speedLimit,
    bool isBounded, float smoothing)
{
    Base::ctor();
    source = followed;
    sourceRanged = mr::As<IRangedValue>(mr::Ref<mr::Object>::FromObject(followed.ObjectStart()));
    sourceEngineObject = mr::As<OndrelEngine::Object>(mr::Ref<mr::Object>::FromObject(followed.ObjectStart()));
    linked = linkedValues ? linkedValues : mr::New<LinkedList>();
    changed = onChanged;
    if (!speedLimit)
    {
        if (!S().defaultMaxSpeed)
            S().defaultMaxSpeed = mr::New<SpeedCallback>(mr::FromLambda([]() { return DefaultMaxSpeed(); }));
        speedLimit = S().defaultMaxSpeed;
    }
    maxSpeed = speedLimit;
    bounded = isBounded;
    smoothTime = smoothing;
}

float ProgressTrack::get_Min()
{
    IRangedValue* ranged = Ranged();
    return ranged ? ranged->get_Min() : 0.0f;
}

float ProgressTrack::get_Max()
{
    IRangedValue* ranged = Ranged();
    return ranged ? ranged->get_Max() : 0.0f;
}

bool ProgressTrack::get_IsCyclic()
{
    IRangedValue* ranged = Ranged();
    return ranged && ranged->get_IsCyclic();
}

bool ProgressTrack::get_IsIdle()
{
    IRangedValue* ranged = Ranged();
    return !ranged || ranged->get_IsIdle();
}

void ProgressTrack::Restart()
{
    velocity = 0.0f;
    value = Clamp(SourceValue());
    // The linked values are resolved here, so that the loop's first change allocates nothing
    // either.
    if (linked && !LinkedResolvedIsCurrent())
        ResolveLinked();
    Stop();
    if (!get_IsIdle())
        followTask = mr::New<Task>(FollowRoutine(this), false, true);
}

void ProgressTrack::Stop()
{
    if (followTask)
        followTask->Stop();
}

float ProgressTrack::ClampBounded(float x)
{
    if (get_IsCyclic())
        return x;
    return OndrelEngine::Mathf::Clamp(x, get_Min(), get_Max());
}

float ProgressTrack::Wrap(float x)
{
    if (!get_IsCyclic())
        return Clamp(x);
    if (!bounded)
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"ProgressTrack: a cyclic source needs a bounded track"_ms));
        return Clamp(x);
    }
    // Folded over the range measured from its lower end (the same as from 0 for a range that starts
    // there), so a value already inside stays where it is. A range of no length holds only its end.
    const float low = get_Min();
    const float length = std::fabs(low - get_Max());
    if (!(length > 0.0f))
        return low;
    return low + OndrelEngine::Mathf::PingPong(x - low, length);
}

float ProgressTrack::LimitDelta(bool normalize, float x)
{
    // The source's value read once (DeltaFromCurrent of a + s x would read it again).
    IFloatValue* const followed = Source();
    const float scale = followed ? followed->get_Scale() : 1.0f;
    const float current = followed ? followed->get_Value() : 0.0f;
    float c = Clamp(current + scale * x) - Clamp(current);
    if (linked->get_Count() > 0 && !LinkedResolvedIsCurrent())
        ResolveLinked();
    for (int32_t i = 0; i < linked->get_Count(); ++i)
        if (IFloatValue* value = LinkedValue(i))
            c = GameUtil::AbsMin(c, value->Limit(true, c));
    if (!normalize)
        return c;
    // A source that does not move with its input has no step to give back: 0, reported once.
    if (scale == 0.0f || !std::isfinite(scale))
    {
        if (!reportedScale)
        {
            reportedScale = true;
            OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"ProgressTrack: the source's scale is 0 or no number, a normalised step is 0"_ms));
        }
        return 0.0f;
    }
    // c / 1 is c itself: a nested group's limit (scale 1 as a rule) skips the division, which
    // lies on the chain of every drag frame's limit pass.
    return scale == 1.0f ? c : c / scale;
}

void ProgressTrack::Apply(bool notify, float x)
{
    const float c = LimitDelta(false, x);
    for (int32_t i = 0; i < linked->get_Count(); ++i)
        if (IFloatValue* value = LinkedValue(i))
            value->Apply(notify, c);
    if (IRangedValue* ranged = Ranged())
        ranged->ApplyDelta(c);
    if (notify && changed)
        changed->Invoke(SourceValue(), c);
}

IFloatValue* ProgressTrack::LookUpLinkedValue(int32_t index)
{
    return linked->get_Item(index).get();
}

IRangedValue* ProgressTrack::LookUpLinkedRanged(int32_t index)
{
    return mr::As<IRangedValue>(mr::Ref<mr::Object>::FromObject(linked->get_Item(index).ObjectStart())).get();
}

void ProgressTrack::ResolveLinked()
{
    const int32_t count = linked ? linked->get_Count() : 0;
    // The table is made again only when the count changed: a list edited in place is
    // resolved into the same table.
    if (!linkedResolved || linkedResolved.get_Length() != 2 * count)
        linkedResolved = mr::Array<mr::IntPtr>::New(2 * count);
    mr::IntPtr* entries = linkedResolved.Data();
    for (int32_t i = 0; i < count; ++i)
    {
        const mr::Ref<IFloatValue> value = linked->get_Item(i);
        entries[2 * i].m_Value = reinterpret_cast<intptr_t>(value.get());
        entries[2 * i + 1].m_Value = reinterpret_cast<intptr_t>(mr::As<IRangedValue>(mr::Ref<mr::Object>::FromObject(value.ObjectStart())).get());
    }
    linkedResolvedFor.m_Value = reinterpret_cast<intptr_t>(linked.ObjectStart());
    linkedResolvedVersion = linked ? linked->_version : 0;
}

void ProgressTrack::AddDelta(float delta)
{
    value += delta;
    if (changed)
        changed->Invoke(value, delta);
    if (!linked)
        return;
    const int32_t count = linked->get_Count();
    if (!LinkedResolvedIsCurrent())
        ResolveLinked();
    for (int32_t i = 0; i < count; ++i)
        if (IRangedValue* ranged = LinkedRanged(i))
        {
            // A linked value whose scale is no number would be pushed off its range for good.
            const float pushed = delta * LinkedValue(i)->get_Scale();
            if (std::isfinite(pushed))
                ranged->Push(pushed);
        }
}

mr::Enumerator ProgressTrack::FollowRoutine(mr::Ref<ProgressTrack> track)
{
    const mr::Ref<OndrelEngine::WaitForEndOfFrame> endOfFrame = mr::New<OndrelEngine::WaitForEndOfFrame>();
    while (true)
    {
        co_yield endOfFrame;
        // A source destroyed with its scene object ends the loop.
        if (!track->source || (track->sourceEngineObject && !IsLive(track->sourceEngineObject)))
            co_return;
        const float target = track->Clamp(track->SourceValue());
        IRangedValue* ranged = track->Ranged();
        float next = target;
        if (ranged && ranged->get_IsSmoothed())
            next = OndrelEngine::Mathf::SmoothDamp(track->value, target, track->velocity, track->smoothTime,
                track->maxSpeed ? track->maxSpeed->Invoke() : kDefaultMaxSpeed, OndrelEngine::Time::get_deltaTime());
        // A frame of no time that lands on the target leaves 0 / 0 as the velocity, which would
        // keep every later step from being a number: the smoothing starts again from rest.
        if (!std::isfinite(track->velocity))
            track->velocity = 0.0f;
        const float delta = next - track->value;
        if (delta != 0.0f && !std::isnan(delta))
            track->AddDelta(delta);
    }
}
} // namespace Brelloq

MR_DESCRIBE_INTERFACE(Brelloq::IFloatValue, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "IFloatValue");
    MR_METHOD(c, get_Value, mr::Public).Virtual();
    MR_METHOD(c, set_Value, mr::Public).Virtual();
    MR_METHOD(c, get_Scale, mr::Public).Virtual();
    MR_METHOD(c, Apply, mr::Public).Virtual();
    MR_METHOD(c, Limit, mr::Public).Virtual();
}

MR_DESCRIBE_INTERFACE(Brelloq::IRangedValue, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "IRangedValue");
    MR_METHOD(c, ApplyDelta, mr::Public).Virtual();
    MR_METHOD(c, Push, mr::Public).Virtual();
    MR_METHOD(c, get_Min, mr::Public).Virtual();
    MR_METHOD(c, get_Max, mr::Public).Virtual();
    MR_METHOD(c, get_IsCyclic, mr::Public).Virtual();
    MR_METHOD(c, get_IsSmoothed, mr::Public).Virtual();
    MR_METHOD(c, get_IsIdle, mr::Public).Virtual();
}

MR_DESCRIBE(Brelloq::ProgressTrack, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ProgressTrack");
    MR_FIELD(c, value, mr::Public);
    MR_FIELD(c, source, mr::Private);
    MR_FIELD(c, followTask, mr::Private);
    MR_FIELD(c, velocity, mr::Public);
    MR_FIELD(c, smoothTime, mr::Private);
    MR_FIELD(c, maxSpeed, mr::Private);
    MR_FIELD(c, linked, mr::Private);
    MR_FIELD(c, changed, mr::Private);
    MR_FIELD(c, bounded, mr::Private);
    MR_FIELD(c, linkedResolved, mr::Private);
    MR_FIELD(c, linkedResolvedFor, mr::Private);
    MR_FIELD(c, linkedResolvedVersion, mr::Private);
    MR_FIELD(c, reportedScale, mr::Private);
    MR_FIELD(c, sourceRanged, mr::Private);
    MR_FIELD(c, sourceEngineObject, mr::Private);
    MR_FIELD(c, resolvedSourceObject, mr::Private);
    MR_FIELD(c, resolvedSource, mr::Private);
    MR_FIELD(c, resolvedRangedObject, mr::Private);
    MR_FIELD(c, resolvedRanged, mr::Private);
    MR_STATIC_FIELD(c, defaultMaxSpeed, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Restart, mr::Public);
    MR_METHOD(c, Stop, mr::Public);
    MR_METHOD(c, Clamp, mr::Public);
    MR_METHOD(c, Wrap, mr::Public);
    MR_METHOD(c, DeltaFromCurrent, mr::Public);
    MR_METHOD(c, LimitDelta, mr::Public);
    MR_METHOD(c, Apply, mr::Public);
    MR_METHOD(c, AddDelta, mr::Public);
    MR_STATIC_METHOD(c, DefaultMaxSpeed, mr::Public);
}
