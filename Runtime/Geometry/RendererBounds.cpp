/*
 * Carries the box a renderer reports through world space into its game object's transform space.
 */
#include "Runtime/Geometry/RendererBounds.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Math/MatrixKernels.h"
#include "Runtime/Transform/Transform.h"

bool GetRendererLocalBounds(const GameObject& gameObject, AABB& out)
{
    // Cleared first, so each early return below leaves a zero box.
    out = AABB::zero;
    Renderer* renderer = static_cast<Renderer*>(gameObject.QueryComponentByType(ClassType::Renderer));
    Transform* transform = gameObject.QueryTransform();
    if (renderer == nullptr || transform == nullptr)
        return false;
    const RendererTransformInfo& info = renderer->GetTransformInfo();
    const Vector3f& extent = info.localBounds.m_Extent;
    // Only a box without extent on all three axes is refused; a flat one such as (1, 0, 1) passes.
    if (extent.x == 0.0f && extent.y == 0.0f && extent.z == 0.0f)
        return false;
    Matrix4x4f toObject;
    MultiplyMatrices4x4(transform->GetWorldToLocalMatrix(), info.worldMatrix, toObject);
    TransformAABB(info.localBounds, toObject, out);
    return true;
}
