/*
 * Keeps the missing-object report outside the MemberTween template, whose header then needs no
 * ObjectUtil include.
 */
#include "Game/Tweens/MemberTween.h"

#include "Game/Util/ObjectUtil.h"

namespace Brelloq::MemberTweenDetail
{
void DescribeMissingObject(mr::Ref<GameBehaviourBase> tween)
{
    ObjectUtil::DescribeObject(mr::Ref<OndrelEngine::Object>(tween), u"MemberTween: no target object"_ms);
}
} // namespace Brelloq::MemberTweenDetail
