/*
 * Sizes a rectangle from the screen's aspect, either by one blend per axis or by a pair of steps
 * chosen by orientation. Capture stores the present sizes so that they come out unchanged at every
 * aspect until the values are edited, unless AspectSizeSteps finds an AspectSizeBlend to convert.
 * Apply reads the stored values back through LerpByAspect and writes the size delta.
 */
#include "Game/UI/AspectSizeBlend.h"

#include <cmath>

#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
namespace
{
// A screen of no size has no shape: the sizes stay as they are.
bool ScreenHasShape()
{
    const float aspect = GameUtil::GetScreenAspect();
    return aspect != 0.0f && std::isfinite(aspect);
}

mr::Ref<OndrelEngine::RectTransform> RectOf(mr::Ref<OndrelEngine::RectTransform> bound, OndrelEngine::Component& owner)
{
    // Lets Capture work before Awake has bound Target. The component found is not stored, and it
    // may be missing, so callers test the result.
    return IsLive(bound) ? bound : owner.GetComponent<OndrelEngine::RectTransform>();
}
} // namespace

void AspectSizeBlend::Capture()
{
    mr::Ref<OndrelEngine::RectTransform> rect = RectOf(Target, *this);
    if (!IsLive(rect))
        return;
    const OndrelEngine::Vector2 size = rect->get_sizeDelta();
    firstRange = FloatRange(size.x);
    secondRange = FloatRange(size.y);
}

void AspectSizeBlend::Apply()
{
    // Apply is public and can be called without the base's checks, so it makes its own.
    if (!IsLive(Target) || !ScreenHasShape())
        return;
    Target->set_sizeDelta(OndrelEngine::Vector2(LerpByAspect(firstRange.min, firstRange.max), LerpByAspect(secondRange.min, secondRange.max)));
}

FloatRange AspectSizeSteps::OrientationPair(mr::Array<float> steps)
{
    if (!steps || steps.get_Length() < 3)
        return FloatRange();
    // Aspect is height over width, so above 1 is portrait. Steps of 100, 200, 300 give (200, 300)
    // at 1.78 and (100, 200) at 0.5625.
    const int i = GameUtil::GetScreenAspect() > 1.0f ? 1 : 0;
    return FloatRange(steps[i], steps[i + 1]);
}

void AspectSizeSteps::Capture()
{
    mr::Ref<AspectSizeBlend> old = GetComponent<AspectSizeBlend>();
    if (IsLive(old))
    {
        OndrelEngine::Debug::Log(u"AspectSizeSteps: taking the sizes over from the AspectSizeBlend beside it, which goes"_ms,
            OndrelEngine::LogContextRef(this));
        // A range of 100 to 200 becomes 100, 100, 200: the portrait pair keeps the old blend,
        // while the landscape pair is flat at 100.
        const float first[] = {old->firstRange.min, old->firstRange.min, old->firstRange.max};
        const float second[] = {old->secondRange.min, old->secondRange.min, old->secondRange.max};
        firstSteps = mr::Array<float>::New(3);
        secondSteps = mr::Array<float>::New(3);
        for (int i = 0; i < 3; ++i)
        {
            firstSteps[i] = first[i];
            secondSteps[i] = second[i];
        }
        // Comes after the ranges have been copied out, since they belong to the destroyed
        // component.
        OndrelEngine::Object::DestroyImmediate(old);
        return;
    }
    mr::Ref<OndrelEngine::RectTransform> rect = RectOf(Target, *this);
    if (!IsLive(rect))
        return;
    const OndrelEngine::Vector2 size = rect->get_sizeDelta();
    // New arrays also replace ones that were null or too short.
    firstSteps = mr::Array<float>::New(3);
    secondSteps = mr::Array<float>::New(3);
    for (int i = 0; i < 3; ++i)
    {
        firstSteps[i] = size.x;
        secondSteps[i] = size.y;
    }
}

void AspectSizeSteps::Apply()
{
    if (!IsLive(Target) || !ScreenHasShape())
        return;
    const FloatRange first = OrientationPair(firstSteps);
    const FloatRange second = OrientationPair(secondSteps);
    // Starting from the current size lets an axis with a bad step keep its value.
    OndrelEngine::Vector2 size = Target->get_sizeDelta();
    // Only the pair for the present orientation is tested; a NaN in the outer step of the other
    // pair shows up once the screen turns.
    const bool firstBad = std::isnan(first.min) || std::isnan(first.max);
    const bool secondBad = std::isnan(second.min) || std::isnan(second.max);
    if ((firstBad || secondBad) && !reportedBadSteps)
    {
        // Apply can run at every rectangle change, so the error is logged once per component;
        // nothing in this class clears the flag.
        reportedBadSteps = true;
        OndrelEngine::Debug::LogError(u"AspectSizeSteps: a size step is not a number; that size is left as it is"_ms, OndrelEngine::LogContextRef(this));
    }
    // With the default blendSteps of 0, 1, 1, an aspect of 0.5625 blends 100 to 200 into 156.25.
    // In portrait the aspect range is empty, progress is 0 and the middle step is used.
    if (!firstBad)
        size.x = LerpByAspect(first.min, first.max);
    if (!secondBad)
        size.y = LerpByAspect(second.min, second.max);
    Target->set_sizeDelta(size);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::AspectSizeBlend, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AspectSizeBlend");
    MR_FIELD(c, firstRange, mr::Public);
    MR_FIELD(c, secondRange, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Awake, mr::Protected).Virtual();
    MR_METHOD(c, Capture, mr::Public).Virtual();
    MR_METHOD(c, Apply, mr::Public).Virtual();
}

MR_DESCRIBE(Brelloq::AspectSizeSteps, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AspectSizeSteps");
    MR_FIELD(c, firstSteps, mr::Public);
    MR_FIELD(c, secondSteps, mr::Public);
    // GetAspectRange takes the range from here, so MinAspect and MaxAspect of the base have no
    // effect on this class.
    MR_FIELD(c, blendSteps, mr::Public);
    MR_FIELD(c, reportedBadSteps, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Awake, mr::Protected).Virtual();
    MR_STATIC_METHOD(c, OrientationPair, mr::Public);
    MR_METHOD(c, GetAspectRange, mr::Public).Virtual();
    MR_METHOD(c, Capture, mr::Public).Virtual();
    MR_METHOD(c, Apply, mr::Public).Virtual();
}
