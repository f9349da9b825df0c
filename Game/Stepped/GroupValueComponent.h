// GroupValueComponent<T>: the base of the components that publish one value of a stepped value
// group (a flag or its value) to other scene components. At start it takes its target as the group
// (or, without a target, the group on its own object), raises its own Changed whenever the group
// raises Changed, and calls the set-up hook; subclasses give the value. Without a group it logs an
// error naming itself and never raises. Main thread.
#pragma once

#include "Game/Behaviours/NotificationRelay.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Game/World/SteppedValueAnimator.h"

namespace Brelloq
{
template <class T>
class GroupValueComponent : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(GroupValueComponent, OndrelEngine::MonoBehaviour)
public:
    // ---- settings (scene data)
    mr::Ref<OndrelEngine::Component> target;
    // ---- state
    mr::Event<System::Action<>> changed;
    mr::Ref<SteppedValueAnimator> group;

    void ctor()
    {
        changed.Add(RelayHandlers::DoNothing());
        Base::ctor();
    }
    void Start()
    {
        group = target ? mr::As<SteppedValueAnimator>(mr::Ref<mr::Object>(target)) : this->template GetComponent<SteppedValueAnimator>();
        if (group)
            group->add_Changed(mr::New<System::Action<>>(mr::Bind<&GroupValueComponent::RaiseChanged>(mr::Ref<GroupValueComponent>(this))));
        else
            OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(u"GroupValueComponent: no stepped value group to watch: "_ms,
                                              ObjectUtil::GetHierarchyPath(this->get_transform()))),
                OndrelEngine::LogContextRef(this));
        OnGroupResolved();
    }
    void RaiseChanged() { changed.Invoke(); }
    void add_Changed(mr::Ref<System::Action<>> handler) { changed.Add(handler); }
    void remove_Changed(mr::Ref<System::Action<>> handler) { changed.Remove(handler); }
    // After the group is resolved (it may be missing).
    virtual void OnGroupResolved() {}
    virtual T GetValue() { return T{}; }
};

class SteppedValueIdleCondition : public GroupValueComponent<bool>
{
    MR_CLASS(SteppedValueIdleCondition, GroupValueComponent<bool>)
public:
    float idleSeconds;
    float lastChangeTime;
    void ctor()
    {
        idleSeconds = 2.0f;
        Base::ctor();
    }
    void OnGroupResolved() override;
    void Touch();
    // More than idleSeconds since the group's last change, and the group not blocked.
    bool GetValue() override;
};

class SteppedValueHeldCondition : public GroupValueComponent<bool>
{
    MR_CLASS(SteppedValueHeldCondition, GroupValueComponent<bool>)
public:
    void ctor() { Base::ctor(); }
    bool GetValue() override { return group && group->isHeld; }
};

class SteppedValueMovingCondition : public GroupValueComponent<bool>
{
    MR_CLASS(SteppedValueMovingCondition, GroupValueComponent<bool>)
public:
    void ctor() { Base::ctor(); }
    bool GetValue() override { return group && group->isMoving; }
};

class SteppedValueSource : public GroupValueComponent<float>
{
    MR_CLASS(SteppedValueSource, GroupValueComponent<float>)
public:
    void ctor() { Base::ctor(); }
    float GetValue() override { return group ? group->ClampedValue() : 0.0f; }
};
} // namespace Brelloq

MR_DESCRIBE_TEMPLATE((class T), Brelloq::GroupValueComponent<T>, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "GroupValueComponent`1").GenericInstance({mr::ClassOf<T>()});
    MR_FIELD(c, target, mr::Public);
    MR_FIELD(c, changed, mr::Private);
    MR_FIELD(c, group, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, RaiseChanged, mr::Public);
    MR_METHOD(c, add_Changed, mr::Public);
    MR_METHOD(c, remove_Changed, mr::Public);
    MR_METHOD(c, OnGroupResolved, mr::Protected).Virtual();
    MR_METHOD(c, GetValue, mr::Public).Virtual();
}
