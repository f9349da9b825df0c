/*
 * Moves a UI rectangle on a straight line between two anchored positions by the progress its base
 * supplies. CaptureStart and Apply both fetch the rectangle through one lazy lookup, and do
 * nothing when it finds none.
 */
#include "Game/Tweens/AnchoredPositionTweener.h"

#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Math/Mathf.h"

namespace Brelloq
{
mr::Ref<OndrelEngine::RectTransform> AnchoredPositionTweener::Rectangle()
{
    // The result is kept in the public field; a target that tests empty is looked up again at the
    // next call.
    if (!target)
        target = mr::As<OndrelEngine::RectTransform>(mr::Ref<mr::Object>(get_transform()));
    // The flag is never cleared here, so repeated Apply calls do not flood the log.
    if (!target && !reportedNoTarget)
    {
        reportedNoTarget = true;
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(u"AnchoredPositionTweener: no UI rectangle to slide on "_ms,
                                          ObjectUtil::GetObjectPath(get_transform()))),
            mr::Ref<OndrelEngine::Object>(this));
    }
    return target;
}

void AnchoredPositionTweener::CaptureStart()
{
    if (mr::Ref<OndrelEngine::RectTransform> rectangle = Rectangle())
    {
        from = rectangle->get_anchoredPosition();
        to = from;
    }
}

void AnchoredPositionTweener::Apply()
{
    // Clamping cuts off overshoot: from 10 to 30, a progress of 1.2 gives 30, not 34.
    if (mr::Ref<OndrelEngine::RectTransform> rectangle = Rectangle())
        rectangle->set_anchoredPosition(from + (to - from) * OndrelEngine::Mathf::Clamp01(get_Progress()));
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::AnchoredPositionTweener, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AnchoredPositionTweener");
    MR_FIELD(c, target, mr::Public);
    MR_FIELD(c, from, mr::Public);
    MR_FIELD(c, to, mr::Public);
    MR_FIELD(c, reportedNoTarget, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, CaptureStart, mr::Public);
    MR_METHOD(c, Apply, mr::Public).Virtual();
}
