// The engine side of a script culling group: the handles to its managed object and its
// state-changed callback, the spheres it watches with their current and last reported states,
// and the distance bands around a reference point; and the global list of registered groups.
// Camera culling evaluates the groups in jobs (visibility for the target camera, distance bands
// for every camera) and then reports each sphere whose state changed. Main thread, except the
// evaluation jobs, which write only the state bytes of their own sphere ranges.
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

    // The spheres the script handed over (four floats each: centre and radius) with the length
    // of its array; the script keeps the array alive. Evaluation reads min(count, length).
    void SetSpheres(const float* spheres, int arrayLength);
    const float* GetSpheres() const { return m_Spheres; }
    int GetSphereArrayLength() const { return m_SphereArrayLength; }
    // Spheres evaluated: the count in use, never past the array the script gave.
    int GetEvaluatedSphereCount() const;

    // The camera (instance id) whose culling evaluates visibility; 0: none.
    void SetTargetCamera(int32_t cameraInstanceID) { m_TargetCamera = cameraInstanceID; }
    int32_t GetTargetCamera() const { return m_TargetCamera; }
    void SetReferencePoint(const Vector3f& point) { m_ReferencePoint = point; }
    // A transform (instance id) whose world position replaces the reference point; 0: none.
    void SetReferenceTransform(int32_t transformInstanceID) { m_ReferenceTransform = transformInstanceID; }
    // The reference transform's world position when it resolves, else the reference point.
    Vector3f GetReferencePosition() const;
    // Band thresholds, compared as stored with |centre - reference|^2 - radius^2; at most 127.
    void SetBandThresholds(const float* thresholds, int count);
    const dynamic_array<float>& GetBandThresholds() const { return m_BandThresholds; }
    void SetKeepVisibleBeyondLastBand(bool keep) { m_KeepVisibleBeyondLastBand = keep; }
    bool GetKeepVisibleBeyondLastBand() const { return m_KeepVisibleBeyondLastBand; }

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
    const float* m_Spheres = nullptr;
    int m_SphereArrayLength = 0;
    int32_t m_TargetCamera = 0;
    int32_t m_ReferenceTransform = 0;
    dynamic_array<float> m_BandThresholds;
    bool m_KeepVisibleBeyondLastBand = true;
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

// Evaluation mode of a group for one camera: bit 0 visibility (the camera is the target), bit 1
// distance bands (the group has bands).
enum CullingGroupMode : int
{
    kCullingGroupNone = 0,
    kCullingGroupVisibility = 1,
    kCullingGroupDistance = 2,
    kCullingGroupVisibilityAndDistance = 3,
};
CullingGroupMode GetCullingGroupMode(const CullingGroup& group, int32_t cameraInstanceID);

// Culling planes a group evaluation reads, at most.
inline constexpr int kMaxCullingGroupPlanes = 10;
// Spheres per evaluation job, at least.
inline constexpr int kCullingGroupMinSpheresPerJob = 256;

// Evaluates every registered group for the camera in jobs and waits for them. Dispatch (below)
// reports the changes afterwards.
void EvaluateCullingGroups(int32_t cameraInstanceID, const Plane* planes, int planeCount);
// For each group targeting the camera: the spheres that became visible are sent first, then
// every other changed sphere; each batch is sent (also when empty) through the group's managed
// event sender, which the scripting layer installs.
using CullingGroupEventSender = void (*)(CullingGroup& group, const void* events, int count);
CullingGroupEventSender SetCullingGroupEventSender(CullingGroupEventSender sender);
void DispatchCullingGroupEvents(int32_t cameraInstanceID);
// Evaluation, then dispatch: what camera culling runs (installed at start-up).
void UpdateCullingGroups(Camera& camera, const Plane* planes, int planeCount);
// The evaluation of the culling groups a camera drives, run by its culling against the camera's
// planes before its renderers are culled; the groups' state callbacks run inside it. The
// culling-group evaluation installs itself here; without it camera culling skips the step.
using CullingGroupCameraUpdate = void (*)(Camera& camera, const Plane* planes, int planeCount);
CullingGroupCameraUpdate SetCullingGroupCameraUpdate(CullingGroupCameraUpdate update);
