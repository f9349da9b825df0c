#include "Game/Steps/TargetedStepBehaviour.h"

#include "Game/Util/GameUtil.h"

namespace Brelloq
{
void TargetedStepBehaviour::Start()
{
    counter = 0;
    settings = GameUtil::GetOrAddComponent<TweenSettingsBehaviour>(get_gameObject());
    StartOverride();
}

void TargetedStepBehaviour::StartOverride()
{
    if (autoRun && targets && targets->get_Count() > 0)
    {
        Activate();
        Complete();
    }
}

void TargetedStepBehaviour::OnTarget(mr::Ref<OndrelEngine::Transform> target)
{
    if (!target)
        return;
    targetPosition = target->get_position();
    mr::Ref<TweenSettingsBehaviour> own = target->GetComponent<TweenSettingsBehaviour>();
    settings = own ? own : defaultSettings;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::TargetedStepBehaviour, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "TargetedStepBehaviour");
    MR_FIELD(c, targets, mr::Public);
    MR_FIELD(c, targetPosition, mr::Public);
    MR_FIELD(c, defaultSettings, mr::Public);
    MR_FIELD(c, autoRun, mr::Public);
    MR_FIELD(c, counter, mr::Private);
    MR_FIELD(c, settings, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Protected).Virtual();
    MR_METHOD(c, StartOverride, mr::Public).Virtual();
    MR_METHOD(c, OnTarget, mr::Public).Virtual();
    MR_METHOD(c, OnStep, mr::Public).Virtual();
}
