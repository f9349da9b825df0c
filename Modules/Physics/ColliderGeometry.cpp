/*
 * Replaces non-finite stored vectors and floats with reset values, gathering a note for each into
 * a string the caller owns, so that one warning can cover several bad fields; ReportStoredRepairs
 * therefore comes after the repair calls. It also refuses invalid kit geometry with an error and
 * reads the local box of a renderer on the same game object.
 */
#include "Modules/Physics/ColliderGeometry.h"

#include <cmath>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

void RepairStoredVector(Vector3f& value, const Vector3f& reset, const char* name, core::string& notes)
{
    if (IsFiniteVector(value))
        return;
    notes += Format(" non-finite %s reset to (%g, %g, %g);", name, static_cast<double>(reset.x), static_cast<double>(reset.y),
        static_cast<double>(reset.z));
    value = reset;
}

void RepairStoredFloat(float& value, float reset, const char* name, core::string& notes)
{
    if (std::isfinite(value))
        return;
    notes += Format(" non-finite %s reset to %g;", name, static_cast<double>(reset));
    value = reset;
}

void ReportStoredRepairs(const Object& object, const core::string& notes)
{
    if (!notes.empty())
        WarningStringObject(Format("%s repaired stored data:%s", object.GetType()->className, notes.c_str()), object.GetInstanceID());
}

bool CheckColliderGeometry(const Collider& collider, const PhysicsKit::Geometry& geometry)
{
    if (geometry.IsValid())
        return true;
    ErrorStringObject(core::string("Infinity or NaN floating point numbers appear when calculating the size of a Collider. ") +
            DescribeSceneHierarchyPath(const_cast<Collider*>(&collider)),
        collider.GetInstanceID());
    return false;
}

bool GetSiblingRendererLocalBounds(const Collider& collider, AABB& bounds, bool& staticallyCombined)
{
    staticallyCombined = false;
    GameObject* go = collider.GetGameObject();
    Component* component = go != nullptr ? go->QueryComponentByType(ClassType::Renderer) : nullptr;
    if (component == nullptr)
        return false;
    Renderer* renderer = static_cast<Renderer*>(component);
    bounds = renderer->GetLocalBounds();
    const Vector3f& e = bounds.m_Extent;
    // Only a box with all three extents zero counts as empty, so a flat one such as (1, 0, 1)
    // passes. A NaN extent gets through the first test, because NaN != 0 is true, and is stopped
    // by IsFiniteVector. bounds is already overwritten at this point, so callers must go by the
    // return value.
    if (!(e.x != 0.0f || e.y != 0.0f || e.z != 0.0f) || !IsFiniteVector(e) || !IsFiniteVector(bounds.m_Center))
        return false;
    staticallyCombined = renderer->GetStaticBatchInfo().subMeshCount != 0;
    return true;
}
