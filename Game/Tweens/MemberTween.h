// MemberTween<TValue>: a tween of a named public property or field of an object chosen in the
// scene (targetObject, memberName), reached through a MemberAccessor<TValue> built at
// initialisation. A missing object or a name that matches nothing leaves the tween without a
// target, reported once by each. Float and three-vector forms interpolate with the ease curve.
// Main thread.
#pragma once

#include "Game/Tweens/ValueTween.h"
#include "Game/Values/MemberAccessor.h"

namespace Brelloq
{
namespace MemberTweenDetail
{
void DescribeMissingObject(mr::Ref<GameBehaviourBase> tween);
} // namespace MemberTweenDetail

template <class TValue>
class MemberTween : public ValueTween<TValue>
{
    MR_CLASS(MemberTween, ValueTween<TValue>)
public:
    using typename ValueTween<TValue>::Accessor;
    using typename ValueTween<TValue>::Interpolator;

    mr::Ref<OndrelEngine::Object> targetObject;
    mr::String memberName;
    mr::Ref<MemberAccessor<TValue>> memberAccessor;

    void ctor() { Base::ctor(); }

    // The member binding first, then the tween's initialisation.
    void Initialise() override
    {
        if (targetObject)
            memberAccessor = mr::New<MemberAccessor<TValue>>(mr::Ref<mr::Object>(targetObject), memberName);
        else
            MemberTweenDetail::DescribeMissingObject(mr::Ref<GameBehaviourBase>(this));
        Base::Initialise();
    }
    mr::Ref<Accessor> FindDefaultTarget() override { return memberAccessor ? memberAccessor->ToAccessor() : nullptr; }
    Interpolator CreateInterpolator() override
    {
        if constexpr (std::is_same_v<TValue, float>)
            return [](EaseType kind, float from, float to, float t) { return EaseUtil::Evaluate(kind, from, to, t); };
        else if constexpr (std::is_same_v<TValue, OndrelEngine::Vector3>)
            return &EaseUtil::EaseVector3;
        else
            return nullptr;
    }
};
} // namespace Brelloq

MR_DESCRIBE_TEMPLATE((class TValue), Brelloq::MemberTween<TValue>, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "MemberTween`1").GenericInstance({mr::StorageClassOf<TValue>()});
    MR_FIELD(c, targetObject, mr::Public);
    MR_FIELD(c, memberName, mr::Public);
    MR_FIELD(c, memberAccessor, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Initialise, mr::Public).Virtual();
    MR_METHOD(c, FindDefaultTarget, mr::Protected).Virtual();
}
