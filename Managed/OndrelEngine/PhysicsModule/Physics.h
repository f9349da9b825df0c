// OndrelEngine.Physics: the scene's ray queries. Hits of RaycastAll come in no particular order.
// A layer mask selects the layers a query sees; the trigger setting (0 the global setting, 1
// ignore triggers, 2 hit them) says whether trigger colliders count. Main thread.
#pragma once

#include "Managed/OndrelEngine/PhysicsModule/Collider.h"

namespace OndrelEngine
{
inline constexpr int32_t kDefaultRaycastLayers = -5; // every layer but "Ignore Raycast"

class Physics : public mr::Object
{
    MR_CLASS(Physics, mr::Object)
public:
    static mr::Array<RaycastHit> RaycastAll(Ray ray, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction);
    static mr::Array<RaycastHit> INTERNAL_CALL_RaycastAll(Vector3& origin, Vector3& direction, float maxDistance, int32_t layerMask,
        int32_t queryTriggerInteraction);
    // True with the first hit along the ray; hitInfo is cleared when nothing is hit.
    static bool Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction);
    static bool INTERNAL_CALL_Internal_Raycast(Vector3& origin, Vector3& direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
        int32_t queryTriggerInteraction);
};
} // namespace OndrelEngine
