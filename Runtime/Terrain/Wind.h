// Wind: the list of active wind zones, the force the zones exert on a box, and the per-frame
// update that hands the global and local wind to the trees. Main thread.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/LinkedList.h"
#include "Runtime/Math/Vector3.h"

class GameObject;

enum WindZoneMode
{
    kWindZoneDirectional = 0,
    kWindZoneSpherical = 1,
};

// What the wind code reads of an active wind zone; the zone links itself into the list.
struct WindZoneEntry
{
    GameObject* m_GameObject = nullptr; // its Transform gives the zone's position and orientation
    int m_Mode = kWindZoneDirectional;
    float m_Radius = 0.0f;        // reach of a spherical zone
    float m_WindMain = 0.0f;      // force magnitude
    float m_WindPulseMagnitude = 0.0f; // share by which the strength swings around m_WindMain
    float m_WindPulseFrequency = 0.0f; // how fast it swings
    ListNode<WindZoneEntry> m_Node{this};
};

using WindZoneList = List<WindZoneEntry>;

// The process-wide list of active zones; null before runtime initialisation.
WindZoneList* GetWindZoneList();

// Summed force of the listed zones of the given mode on the box (centre, extent).
Vector3f ComputeWindForce(const WindZoneList& zones, const Vector3f& center, const Vector3f& extent, int mode);

// What the manager needs from a tree's wind simulation.
class ITreeWind
{
public:
    virtual ~ITreeWind() = default;
    virtual Vector3f GetTargetDirection() const = 0;
    virtual void SetDirectionAndStrength(const Vector3f& direction, float strength) = 0;
    // Steps the simulation to time; changed tells it a new direction and strength arrived.
    virtual void Advance(float time, bool changed) = 0;
    virtual void SetTime(float time) = 0;
};

// A tree wind that also feels spherical zones at its bounds.
struct LocalWindRecord
{
    Vector3f m_Center;
    Vector3f m_Extent;
    ITreeWind* m_Wind = nullptr;
    bool m_NeedsUpdate = false;
};

class TreeWindManager
{
public:
    struct Entry
    {
        ITreeWind* wind;
        bool needsUpdate;
    };

    explicit TreeWindManager(const WindZoneList* zones);

    dynamic_array<Entry>& GetTreeWinds() { return m_TreeWinds; }
    dynamic_array<LocalWindRecord*>& GetLocalWinds() { return m_LocalWinds; }

    // Per-frame update of every tree wind with the time manager's current time.
    void Update(float time);

    const Vector3f& GetCachedGlobalWind() const { return m_CachedGlobalWind; }
    int GetGlobalWindComputations() const { return m_GlobalWindComputations; }

private:
    void HandOver(ITreeWind& wind, const Vector3f& force, float time);

    const WindZoneList* m_Zones;
    dynamic_array<Entry> m_TreeWinds;
    dynamic_array<LocalWindRecord*> m_LocalWinds;
    Vector3f m_CachedGlobalWind;
    float m_CacheStamp;
    float m_LastUpdateTime = 0.0f;
    int m_GlobalWindComputations = 0;
};

// The process-wide manager (null outside runtime initialisation) and the time its player-loop
// step passes; the time source belongs to the time manager and reads 0 until one is set.
TreeWindManager* GetTreeWindManager();
void SetTreeWindTimeSource(float (*currentTime)());
