// OndrelEngine.CullingGroup (the owner of an engine culling group through a raw pointer, told of
// visibility and distance-band changes of its spheres) with its sphere record BoundingSphere, its
// event record CullingGroupEvent and delegate type CullingGroup/StateChanged; and OndrelEngine.Gradient (the owner of an engine
// colour gradient). A culling group must be disposed on the main thread; its finaliser only
// reports a missing Dispose and hands the release to the main thread. Main thread, except the
// finalisers.
#pragma once

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector3.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Delegate.h"

namespace OndrelEngine
{
class Camera;

// A sphere a culling group watches: centre and radius, the four floats the engine reads.
struct BoundingSphere
{
    using Self = BoundingSphere;
    Vector3 position;
    float radius = 0.0f;

    constexpr BoundingSphere() = default;
    constexpr BoundingSphere(Vector3 inPosition, float inRadius) : position(inPosition), radius(inRadius) {}
    void ctor(Vector3 inPosition, float inRadius) { position = inPosition; radius = inRadius; }
};
static_assert(sizeof(BoundingSphere) == 16, "the engine reads four floats a sphere");

// 8 bytes: the sphere's index, its previous and current state (bit 7 visible, bits 0-6 band).
struct CullingGroupEvent
{
    using Self = CullingGroupEvent;
    static constexpr uint8_t kIsVisibleMask = 128;
    static constexpr uint8_t kDistanceMask = 127;

    int32_t m_Index;
    uint8_t m_PrevState;
    uint8_t m_ThisState;

    int32_t get_index() const { return m_Index; }
    bool get_isVisible() const { return (m_ThisState & kIsVisibleMask) != 0; }
    bool get_wasVisible() const { return (m_PrevState & kIsVisibleMask) != 0; }
    int32_t get_currentDistance() const { return m_ThisState & kDistanceMask; }
    int32_t get_previousDistance() const { return m_PrevState & kDistanceMask; }
};
static_assert(sizeof(CullingGroupEvent) == 8, "the engine sends 8-byte records");

class CullingGroup : public mr::Object
{
    MR_CLASS(CullingGroup, mr::Object)
public:
    class StateChanged : public mr::Delegate<void(CullingGroupEvent)>
    {
        MR_CLASS(StateChanged, System::MulticastDelegate)
    };

    mr::IntPtr m_Ptr;                        // the engine group, zero once disposed
    mr::Ref<StateChanged> m_OnStateChanged;  // may be null
    mr::Array<BoundingSphere> m_BoundingSpheres; // kept alive here: the engine reads it in place

    // A new engine group, registered with the engine's list.
    void ctor();
    void Init();

    mr::Ref<StateChanged> get_onStateChanged() { return m_OnStateChanged; }
    void set_onStateChanged(mr::Ref<StateChanged> value) { m_OnStateChanged = value; }
    // The camera whose culling decides visibility (null: none).
    mr::Ref<Camera> get_targetCamera();
    void set_targetCamera(mr::Ref<Camera> value);
    // The spheres to watch, read in place until the next call; the count in use is set apart
    // and never reaches past the array.
    void SetBoundingSpheres(mr::Array<BoundingSphere> array);
    // ArgumentException for a negative count.
    void SetBoundingSphereCount(int32_t count);

    // Releases the engine group; a second call does nothing.
    void Dispose();
    // Reports a missing Dispose, then the base finaliser (also when that throws, rethrown after).
    void Finalize() override;
    void FinalizerFailure();

    // Called by the engine by name with `count` events in a block; NullReferenceException for a
    // null group. The handler is re-read before each event.
    static void SendEvents(mr::Ref<CullingGroup> cullingGroup, mr::IntPtr eventsPtr, int32_t count);
};

class Gradient : public mr::Object
{
    MR_CLASS(Gradient, mr::Object)
public:
    mr::IntPtr m_Ptr; // the engine gradient, zero once cleaned up

    // Two white colour keys and two opaque alpha keys, at the start and the end.
    void ctor();
    // Cleanup in a protected block, then the base finaliser.
    void Finalize() override;

    void Init();
    void Cleanup();
};
} // namespace OndrelEngine
