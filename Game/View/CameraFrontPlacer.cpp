/*
 * Moves the listed components to just in front of the main camera. PlaceAll hands each entry to
 * PlaceOne, which passes this object's own position to the static PlaceInFrontOfCamera; a false
 * from there, or a missing list, ends in ReportMissing.
 */
#include "Game/View/CameraFrontPlacer.h"

#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
bool CameraFrontPlacer::PlaceInFrontOfCamera(mr::Ref<OndrelEngine::Component> component, OndrelEngine::Vector3 point)
{
    if (!component)
        return false;
    mr::Ref<OndrelEngine::Camera> camera = OndrelEngine::Camera::get_main();
    if (!camera)
        return false;
    // Going to screen space and back gives the ray on which the camera sees the point. The small
    // step then follows the camera's forward vector, not the ray: origin (0, 0, 0) and forward (0,
    // 0, 1) give (0, 0, 0.01).
    const OndrelEngine::Ray ray = camera->ScreenPointToRay(camera->WorldToScreenPoint(point));
    component->get_transform()->set_position(ray.get_origin() + camera->get_transform()->get_forward() * 0.01f);
    return true;
}

void CameraFrontPlacer::PlaceOne(mr::Ref<OndrelEngine::Component> target)
{
    if (!PlaceInFrontOfCamera(target, get_transform()->get_position()))
        ReportMissing();
}

void CameraFrontPlacer::PlaceAll()
{
    if (!targets)
    {
        ReportMissing();
        return;
    }
    for (int32_t i = 0; i < targets->get_Count(); ++i)
        PlaceOne(targets->get_Item(i));
}

void CameraFrontPlacer::ReportMissing()
{
    // One flag covers a missing list, entry and camera, so the first report silences the later
    // ones.
    if (reportedMissing)
        return;
    reportedMissing = true;
    OndrelEngine::Debug::LogWarning(mr::String::Concat(u"CameraFrontPlacer: a target or the main camera is missing, nothing is placed for it on "_ms,
                                        ObjectUtil::GetObjectPath(get_transform())),
        mr::Ref<OndrelEngine::Object>(this));
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::CameraFrontPlacer, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "CameraFrontPlacer");
    MR_FIELD(c, targets, mr::Public);
    MR_FIELD(c, reportedMissing, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, PlaceInFrontOfCamera, mr::Public);
    MR_METHOD(c, PlaceOne, mr::Public);
    MR_METHOD(c, PlaceAll, mr::Public);
    MR_METHOD(c, LateUpdate, mr::Private);
}
