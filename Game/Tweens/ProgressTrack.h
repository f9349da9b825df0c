// ProgressTrack and the value interfaces: a small value model that follows a numeric source each
// frame (smoothed or not), keeps the followed value inside the source's range (clamped, or folded
// back and forth when the source is cyclic), and hands every change on to its linked values, each
// scaled by its own factor, and to a change callback. IFloatValue and IRangedValue are what a
// followed source and its linked values offer. Main thread; the follow loop is a task on the
// scene's runner that acts once per frame at the end of the frame.
#pragma once

#include "Game/GameAssembly.h"
#include "Game/Tasks/Task.h"
#include "Managed/OndrelEngine/CoreModule/Object.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"

namespace Brelloq
{
class IFloatValue : public virtual mr::Interface
{
public:
    virtual float get_Value() = 0;
    virtual void set_Value(float value) = 0;
    // The factor between an input step and a value step.
    virtual float get_Scale() = 0;
    // Adds a delta, notifying when asked.
    virtual void Apply(bool notify, float delta) = 0;
    // The part of the delta the value can take.
    virtual float Limit(bool flag, float delta) = 0;
};

class IRangedValue : public virtual mr::Interface
{
public:
    virtual void ApplyDelta(float delta) = 0;
    // A delta handed on by a track this value is linked to.
    virtual void Push(float delta) = 0;
    virtual float get_Min() = 0;
    virtual float get_Max() = 0;
    virtual bool get_IsCyclic() = 0;
    virtual bool get_IsSmoothed() = 0;
    // An idle value is not followed.
    virtual bool get_IsIdle() = 0;
};

class ProgressTrack : public mr::Object
{
    MR_CLASS(ProgressTrack, mr::Object)
public:
    using LinkedList = System::Collections::Generic::List<mr::Ref<IFloatValue>>;
    using ChangedCallback = System::Action<float, float>;
    using SpeedCallback = System::Func<float>;

    static constexpr float kDefaultMaxSpeed = 50.0f;

    struct Statics
    {
        mr::Ref<SpeedCallback> defaultMaxSpeed;
    };
    MR_STATICS(Statics)
public:
    float value;
    mr::Ref<IFloatValue> source;
    mr::Ref<Task> followTask;
    float velocity;
    float smoothTime;
    mr::Ref<SpeedCallback> maxSpeed;
    mr::Ref<LinkedList> linked;
    mr::Ref<ChangedCallback> changed;
    bool bounded;
    // The linked values' two interfaces, two entries per value (as a value, then as a ranged
    // value; 0 where it is not one), resolved for one state of the linked list: a drag frame
    // calls through each linked value several times, and each call through a list reference
    // checks the index and probes the cast table. The list's references keep the objects alive.
    mr::Array<mr::IntPtr> linkedResolved;
    // The list object and the list version linkedResolved was taken for.
    mr::IntPtr linkedResolvedFor{0};
    int32_t linkedResolvedVersion;
    // A source scale of 0 (or no number) has been reported by LimitDelta.
    bool reportedScale;

    // source must offer both interfaces; an empty speed limit is the shared one of 50.
    void ctor(mr::Ref<IFloatValue> followed, mr::Ref<LinkedList> linkedValues, mr::Ref<ChangedCallback> onChanged, mr::Ref<SpeedCallback> speedLimit,
        bool isBounded, float smoothing);

    // Velocity 0, the value the clamped source value, and a new follow loop unless the source is idle.
    void Restart();
    void Stop();
    // x clamped to the source's range when bounded and the source is not cyclic.
    float Clamp(float x) { return bounded ? ClampBounded(x) : x; }
    // For a cyclic source on a bounded track, x folded back and forth inside the range (Min for a
    // range of no length).
    float Wrap(float x);
    float DeltaFromCurrent(float x) { return Clamp(x) - Clamp(SourceValue()); }
    // The part of the scaled step x that the source's range and every linked value can take (the
    // smallest magnitude), divided back by the source's scale when normalize is set (0, logged once
    // per track, for a scale of 0).
    float LimitDelta(bool normalize, float x);
    // The limited step goes to the linked values, then to the source, then (when notify) to the callback.
    void Apply(bool notify, float x);
    // The followed value moves by delta: the callback, then every linked value's push (delta x its scale).
    void AddDelta(float delta);

    float SourceValue()
    {
        IFloatValue* followed = Source();
        return followed ? followed->get_Value() : 0.0f;
    }
    float SourceScale()
    {
        IFloatValue* followed = Source();
        return followed ? followed->get_Scale() : 1.0f;
    }
    float get_Min();
    float get_Max();
    bool get_IsCyclic();
    bool get_IsIdle();
    static float DefaultMaxSpeed() { return kDefaultMaxSpeed; }

    static mr::Enumerator FollowRoutine(mr::Ref<ProgressTrack> track);

    // source as a ranged value (null when it is not one), taken once: every frame asks it.
    mr::Ref<IRangedValue> sourceRanged;
    // source as an engine object (null for a plain one): a destroyed one ends the follow loop.
    mr::Ref<OndrelEngine::Object> sourceEngineObject;

private:
    float ClampBounded(float x);
    // The source's two interfaces, resolved again only when the source object changes: a drag
    // frame asks them dozens of times, and each cast through a reference probes the cast table.
    // The references above keep the object alive.
    IFloatValue* Source()
    {
        if (source.ObjectStart() != reinterpret_cast<mr::Object*>(resolvedSourceObject.m_Value))
        {
            resolvedSourceObject.m_Value = reinterpret_cast<intptr_t>(source.ObjectStart());
            resolvedSource.m_Value = reinterpret_cast<intptr_t>(source.get());
        }
        return reinterpret_cast<IFloatValue*>(resolvedSource.m_Value);
    }
    IRangedValue* Ranged()
    {
        if (sourceRanged.ObjectStart() != reinterpret_cast<mr::Object*>(resolvedRangedObject.m_Value))
        {
            resolvedRangedObject.m_Value = reinterpret_cast<intptr_t>(sourceRanged.ObjectStart());
            resolvedRanged.m_Value = reinterpret_cast<intptr_t>(sourceRanged.get());
        }
        return reinterpret_cast<IRangedValue*>(resolvedRanged.m_Value);
    }

public:
    // What Source and Ranged resolved, and for which object (0: nothing yet).
    mr::IntPtr resolvedSourceObject{0};
    mr::IntPtr resolvedSource{0};
    mr::IntPtr resolvedRangedObject{0};
    mr::IntPtr resolvedRanged{0};
    // linkedResolved for the linked list as it is now (taken again after any change to it).
    void ResolveLinked();
    bool LinkedResolvedIsCurrent() const
    {
        return linked.ObjectStart() == reinterpret_cast<mr::Object*>(linkedResolvedFor.m_Value) && linked->_version == linkedResolvedVersion;
    }
    // The linked value at index (below the list's count) as a value and as a ranged value,
    // through linkedResolved while it is current.
    [[gnu::always_inline]] IFloatValue* LinkedValue(int32_t index)
    {
        if (LinkedResolvedIsCurrent()) [[likely]]
            return reinterpret_cast<IFloatValue*>(linkedResolved.Data()[2 * index].m_Value);
        return LookUpLinkedValue(index);
    }
    [[gnu::always_inline]] IRangedValue* LinkedRanged(int32_t index)
    {
        if (LinkedResolvedIsCurrent()) [[likely]]
            return reinterpret_cast<IRangedValue*>(linkedResolved.Data()[2 * index + 1].m_Value);
        return LookUpLinkedRanged(index);
    }
    // The same through the list (a linked value changed the list during a pass).
    IFloatValue* LookUpLinkedValue(int32_t index);
    IRangedValue* LookUpLinkedRanged(int32_t index);
};
} // namespace Brelloq
