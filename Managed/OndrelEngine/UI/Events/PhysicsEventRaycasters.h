// OndrelEngine.UI.PhysicsEventRaycaster and Physics2DEventRaycaster: raycasters that let scene
// objects with colliders take part in UI events. They cast the pointer's ray through a camera (the
// one on their own object, else the main camera) into the 3D or the 2D physics scene, through the
// physics query cache, and append one hit record per collider hit. A query that is not available
// gives no hits. maxHits 0 collects every hit into a fresh array; N > 0 collects at most N into a
// reused buffer. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/UI/Events/PhysicsQueryCache.h"
#include "Managed/OndrelEngine/UI/Events/UiRaycaster.h"

namespace OndrelEngine::UI
{
namespace PhysicsRaycasterText
{
// {0}: the refused value.
inline constexpr const char* kNegativeMaxHits = "maxHits cannot be negative ({0}); the raycaster keeps its previous value.";
inline constexpr const char* kNegativeStoredMaxHits = "This raycaster's maxHits is negative ({0}); it casts nothing until it is set to 0 or more.";
} // namespace PhysicsRaycasterText

class PhysicsEventRaycaster : public UiRaycaster
{
    MR_CLASS(PhysicsEventRaycaster, UiRaycaster)
public:
    static constexpr int32_t kNoCameraDepth = 0xFFFFFF;

    mr::Ref<Camera> cachedCamera;
    int32_t eventMask;
    int32_t maxHits;
    int32_t allocatedMaxHits;
    PhysicsQueryCache::Hits3D hitBuffer3D;
    bool negativeMaxHitsReported; // a stored negative maxHits is reported once

    void ctor();

    mr::Ref<Camera> get_raycastCamera() override;
    int32_t get_CameraDepth();
    int32_t get_EffectiveLayerMask();
    int32_t get_eventMask() { return eventMask; }
    void set_eventMask(int32_t value) { eventMask = value; }
    int32_t get_maxHits() { return maxHits; }
    // A negative value is refused with an error; the previous value stays.
    void set_maxHits(int32_t value);
    // The ray through the pointer and the largest distance worth casting.
    void ComputeRay(mr::Ref<PointerEventRecord> record, Ray& ray, float& distance);
    void Raycast(mr::Ref<PointerEventRecord> record, mr::Ref<RaycastResultList> results) override;

protected:
    // False, after one error per raycaster, while maxHits is negative (a stored value).
    bool MaxHitsUsable();
};

class Physics2DEventRaycaster : public PhysicsEventRaycaster
{
    MR_CLASS(Physics2DEventRaycaster, PhysicsEventRaycaster)
public:
    PhysicsQueryCache::Hits2D hitBuffer2D;

    void ctor() { Base::ctor(); }
    void Raycast(mr::Ref<PointerEventRecord> record, mr::Ref<RaycastResultList> results) override;
};
} // namespace OndrelEngine::UI
