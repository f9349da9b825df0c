/*
 * Starts a move towards a transform's position, choosing which settings component drives it. Start
 * creates the fallback that AimAt relies on, so it must run before AimAt meets a target without
 * settings of its own.
 */
#include "Game/Behaviours/TargetPointStep.h"

#include "Game/Util/GameUtil.h"
#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
void TargetPointStepBase::Start()
{
    // Set before the base's start, whose automatic run could otherwise meet a null fallback.
    auxiliarySettings = GameUtil::GetOrAddComponent<TweenSettingsBehaviour>(get_gameObject());
    Base::Start();
}

void TargetPointStepBase::AimAt(mr::Ref<OndrelEngine::Transform> target)
{
    if (!IsLive(target))
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"TargetPointStepBase: no target to aim at"_ms), OndrelEngine::LogContextRef(this));
        return;
    }
    // A copy of the position at this moment, not a link to the target.
    targetPosition = target->get_position();
    mr::Ref<TweenSettingsBehaviour> own = target->GetComponent<TweenSettingsBehaviour>();
    // Chosen afresh on each call, so an earlier target's settings do not carry over.
    settings = IsLive(own) ? own : auxiliarySettings;
    MoveToTarget(settings);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::TargetPointStepBase, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "TargetPointStepBase");
    MR_FIELD(c, auxiliarySettings, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Protected).Virtual();
    MR_METHOD(c, AimAt, mr::Public);
}

MR_DESCRIBE(Brelloq::TargetPointStep, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "TargetPointStep");
    MR_CTOR(c, ctor);
    MR_METHOD(c, SetTargetPoint, mr::Public);
}
