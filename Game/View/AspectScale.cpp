/*
 * Works out a uniform scale from the screen's aspect ratio and writes it to the target transform.
 * Apply passes the two bounds and the current scale to ScaleForAspect and stores the result;
 * CaptureScale goes the other way and fills both bounds from the target. Both ask HasTarget first,
 * which warns once per object.
 */
#include "Game/View/AspectScale.h"

#include <cmath>

#include "Game/Util/GameUtil.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Math/Mathf.h"

namespace Brelloq
{
bool AspectScale::HasTarget()
{
    if (target)
        return true;
    if (!reportedNoTarget)
    {
        reportedNoTarget = true;
        OndrelEngine::Debug::LogWarning(mr::String::Concat(u"AspectScale: no target to scale on "_ms, ObjectUtil::GetObjectPath(get_transform())),
            mr::Ref<OndrelEngine::Object>(this));
    }
    return false;
}

void AspectScale::CaptureScale()
{
    if (!HasTarget())
        return;
    // With equal bounds Apply gives the same scale at every aspect until one of them is changed.
    scaleAtMin = scaleAtMax = target->get_localScale().x;
}

void AspectScale::Apply()
{
    if (!HasTarget())
        return;
    target->set_localScale(ScaleForAspect(scaleAtMin, scaleAtMax, target->get_localScale()));
}

OndrelEngine::Vector3 AspectScale::ScaleForAspect(float a, float b, OndrelEngine::Vector3 current)
{
    // A NaN would pass through the interpolation into the transform.
    if (std::isnan(a) || std::isnan(b))
    {
        OndrelEngine::Debug::LogError(u"AspectScale: a scale bound is not a number; the scale stays"_ms, mr::Ref<OndrelEngine::Object>(this));
        return current;
    }
    const FloatRange range = GetAspectRange();
    // With bounds 1 and 2 and an aspect a quarter of the way through the range, t is 0.25 and each
    // axis gets 1.25.
    const float t = OndrelEngine::Mathf::InverseLerp(range.min, range.max, GameUtil::GetScreenAspect());
    return OndrelEngine::Vector3::Lerp(OndrelEngine::Vector3(a, a, a), OndrelEngine::Vector3(b, b, b), OndrelEngine::Mathf::Clamp01(t));
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::AspectScale, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AspectScale").Implements<Brelloq::IPreparable>();
    MR_FIELD(c, target, mr::Public);
    MR_FIELD(c, scaleAtMin, mr::Public);
    MR_FIELD(c, scaleAtMax, mr::Public);
    MR_FIELD(c, reportedNoTarget, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, CaptureScale, mr::Public);
    MR_METHOD(c, Apply, mr::Public).Virtual();
    MR_METHOD(c, ScaleForAspect, mr::Public);
    MR_METHOD(c, Start, mr::Protected).Virtual();
    MR_METHOD(c, Prepare, mr::Public).Virtual();
}
