// The engine side of a script culling group: the handles to its managed object and its
// state-changed callback, the spheres it watches with their current and last reported states,
// and the distance bands around a reference point; and the global list of registered groups.
// Visibility and distance evaluation during camera culling build on this record. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Vector3.h"

class CullingGroup
{
public:
    // Bit 7 of a sphere state: visible; bits 0-6: the distance band.
    static constexpr uint8_t kVisibleBit = 0x80;

    CullingGroup();
    ~CullingGroup();
    CullingGroup(const CullingGroup&) = delete;
    CullingGroup& operator=(const CullingGroup&) = delete;

    // The managed wrapper (the kind says how it is held) and the state-changed callback.
    ScriptingObjectHandle& GetManagedObject() { return m_ManagedObject; }
    ScriptingObjectHandle& GetStateChangedCallback() { return m_StateChangedCallback; }
    int GetListIndex() const { return m_ListIndex; }
    // Grows or shrinks the per-sphere state arrays (new spheres start at state 0).
    void SetSphereCount(int count);
    int GetSphereCount() const { return m_SphereCount; }
    dynamic_array<uint8_t>& GetStates() { return m_States; }
    dynamic_array<uint8_t>& GetPreviousStates() { return m_PreviousStates; }

private:
    friend void CullingGroupRegister(CullingGroup* group, bool add);
    friend void CullingGroupDestroy(CullingGroup* group);
    friend void CleanupCullingGroups();

    ScriptingObjectHandle m_ManagedObject;
    int m_ListIndex = -1;
    int m_SphereCount = 0;
    dynamic_array<uint8_t> m_States;
    dynamic_array<uint8_t> m_PreviousStates;
    Vector3f m_ReferencePoint;
    ScriptingObjectHandle m_StateChangedCallback;
};

// Add appends the group to the global list and records its position; remove moves the last
// entry into its place. Adding a registered group or removing an unregistered one does nothing.
void CullingGroupRegister(CullingGroup* group, bool add);
// Unregisters the group, releases both managed handles and frees its state arrays; the record
// itself stays for its owner to free.
void CullingGroupDestroy(CullingGroup* group);
// The registered groups in list order (empty before the first registration).
size_t GetRegisteredCullingGroupCount();
CullingGroup* GetRegisteredCullingGroup(size_t index);
// Frees the global list (runtime cleanup); registered groups are only forgotten.
void CleanupCullingGroups();

class Camera;
struct Plane;
// The evaluation of the culling groups a camera drives, run by its culling against the camera's
// planes before its renderers are culled; the groups' state callbacks run inside it. The
// culling-group evaluation installs itself here; without it camera culling skips the step.
using CullingGroupCameraUpdate = void (*)(Camera& camera, const Plane* planes, int planeCount);
CullingGroupCameraUpdate SetCullingGroupCameraUpdate(CullingGroupCameraUpdate update);
