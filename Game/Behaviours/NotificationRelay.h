// NotificationRelay<T>: binds, at start, to a target behaviour of type T (the scene's reference, or
// the T component found on its own object) and raises its own Notified whenever the target raises
// Changed. Without a target it logs once and never raises. ThresholdCondition<T> reads a number
// from the target and compares it with a threshold. Main thread.
#pragma once

#include <cmath>

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Game/Util/ObjectUtil.h"

namespace Brelloq
{
// The one empty handler every relay's Notified starts with, so that raising it needs no test.
class RelayHandlers : public mr::Object
{
    MR_CLASS(RelayHandlers, mr::Object)
public:
    struct Statics
    {
        mr::Ref<System::Action<>> doNothing;
    };
    MR_STATICS(Statics)
public:
    static void cctor();
    static mr::Ref<System::Action<>> DoNothing() { return S().doNothing; }
};

template <class T>
class NotificationRelay : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(NotificationRelay, OndrelEngine::MonoBehaviour)
public:
    mr::Ref<OndrelEngine::Object> targetReference;
    mr::Event<System::Action<>> notified;
    mr::Ref<T> target;

    void ctor()
    {
        notified.Add(RelayHandlers::DoNothing());
        Base::ctor();
    }
    void Start() { Bind(); }
    // targetReference as a T (an invalid-cast error when it is not one), else the T on this
    // object; then the subscription to its Changed, or one information line without a target.
    void Bind()
    {
        if (targetReference)
            target = mr::Cast<T>(mr::Ref<mr::Object>(targetReference));
        else
            target = this->template GetComponent<T>();
        if (target)
            target->add_Changed(mr::New<System::Action<>>(mr::Bind<&NotificationRelay::RaiseNotified>(mr::Ref<NotificationRelay>(this))));
        else
            ObjectUtil::DescribeObject(mr::Ref<OndrelEngine::Object>(this), u"NotificationRelay: no target to listen to"_ms);
        OnBound();
    }
    void RaiseNotified() { notified.Invoke(); }
    void add_Notified(mr::Ref<System::Action<>> handler) { notified.Add(handler); }
    void remove_Notified(mr::Ref<System::Action<>> handler) { notified.Remove(handler); }
    // After Bind.
    virtual void OnBound() {}
};

template <class T>
class ThresholdCondition : public NotificationRelay<T>
{
    MR_CLASS(ThresholdCondition, NotificationRelay<T>)
public:
    // 0 below, 1 custom, any other value above.
    int32_t comparison;
    float threshold;

    void ctor() { Base::ctor(); }
    // False without a live target; else the comparison of ReadValue with the threshold.
    bool IsMet()
    {
        if (!this->target)
            return false;
        const float value = ReadValue();
        if (comparison == 1)
            return CompareCustom(value);
        if (comparison == 0)
            return value < threshold;
        return value > threshold;
    }
    float DistanceToThreshold(float value) { return std::fabs(value - threshold); }
    // Within 0.1 of the threshold.
    bool IsAtThreshold(float value) { return DistanceToThreshold(value) < 0.1f; }
    virtual bool CompareCustom(float value)
    {
        (void)value;
        return false;
    }
    virtual float ReadValue() { return 0.0f; }
};
} // namespace Brelloq

MR_DESCRIBE_TEMPLATE((class T), Brelloq::NotificationRelay<T>, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "NotificationRelay`1").GenericInstance({mr::ClassOf<T>()});
    MR_FIELD(c, targetReference, mr::Public);
    MR_FIELD(c, notified, mr::Private);
    MR_FIELD(c, target, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, Bind, mr::Public);
    MR_METHOD(c, RaiseNotified, mr::Public);
    MR_METHOD(c, add_Notified, mr::Public);
    MR_METHOD(c, remove_Notified, mr::Public);
    MR_METHOD(c, OnBound, mr::Protected).Virtual();
}

MR_DESCRIBE_TEMPLATE((class T), Brelloq::ThresholdCondition<T>, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ThresholdCondition`1").GenericInstance({mr::ClassOf<T>()});
    MR_FIELD(c, comparison, mr::Public);
    MR_FIELD(c, threshold, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, IsMet, mr::Public);
    MR_METHOD(c, DistanceToThreshold, mr::Public);
    MR_METHOD(c, IsAtThreshold, mr::Public);
    MR_METHOD(c, CompareCustom, mr::Protected).Virtual();
    MR_METHOD(c, ReadValue, mr::Protected).Virtual();
}
