/*
 * Outlines what the camera on this object sees. The gizmo matrix is set to the camera's pose, so
 * both shapes are given in local space with z pointing forward, and the shared drawing state is
 * put back at the end.
 */
#include "Game/Camera/CameraViewGizmo.h"

#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/Gizmos.h"
#include "Managed/OndrelEngine/CoreModule/Math/Matrix4x4.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"

namespace Brelloq
{
void CameraViewGizmo::OnDrawGizmos()
{
    if (!drawGizmo)
        return;
    mr::Ref<OndrelEngine::Camera> camera = GetComponent<OndrelEngine::Camera>();
    if (!OndrelEngine::Object::op_Implicit(mr::Ref<OndrelEngine::Object>(camera)))
        return;
    // Gizmo colour and matrix are static and outlast this call, so both are saved before the first
    // change; the early returns above leave them untouched.
    const OndrelEngine::Color savedColor = OndrelEngine::Gizmos::get_color();
    const OndrelEngine::Matrix4x4 savedMatrix = OndrelEngine::Gizmos::get_matrix();
    OndrelEngine::Gizmos::set_color(gizmoColor);
    mr::Ref<OndrelEngine::Transform> transform = get_transform();
    // The scale is fixed at 1 because the object's scale must not stretch the drawn volume.
    OndrelEngine::Gizmos::set_matrix(
        OndrelEngine::Matrix4x4::TRS(transform->get_position(), transform->get_rotation(), OndrelEngine::Vector3(1, 1, 1)));
    const float nearPlane = camera->get_nearClipPlane();
    const float farPlane = camera->get_farClipPlane();
    if (camera->get_orthographic())
    {
        const float size = camera->get_orthographicSize();
        const float depth = fullDepth ? farPlane - nearPlane : 0.0f;
        // With near 1, far 101, size 5 and aspect 1.6 the box is 16 wide, 10 high and 100 deep,
        // centred at z 51, so it spans both planes. Without fullDepth it is a flat rectangle at z
        // 51.
        OndrelEngine::Gizmos::DrawWireCube(OndrelEngine::Vector3(0, 0, (farPlane + nearPlane) * 0.5f),
            OndrelEngine::Vector3(camera->get_aspect() * size * 2.0f, size * 2.0f, depth));
    }
    else
    {
        OndrelEngine::Gizmos::DrawFrustum(OndrelEngine::Vector3(0, 0, 0), camera->get_fieldOfView(), farPlane, nearPlane, camera->get_aspect());
    }
    OndrelEngine::Gizmos::set_color(savedColor);
    OndrelEngine::Gizmos::set_matrix(savedMatrix);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::CameraViewGizmo, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "CameraViewGizmo");
    MR_FIELD(c, drawGizmo, mr::Public);
    MR_FIELD(c, fullDepth, mr::Public);
    MR_FIELD(c, gizmoColor, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnDrawGizmos, mr::Private);
}
