/*
 * Turns the active wind zones into a force and feeds it to the registered tree winds once per
 * player-loop step. Runtime initialisation creates the manager and hooks TreeWindPlayerLoopStep
 * into its slot; the step fetches the time and calls Update. Update sums the directional zones
 * into a cached global wind, adds the spherical zones for each local wind that asks for an update,
 * and hands the result over. Entries whose flag is not set only get the new time.
 */
#include "Runtime/Terrain/Wind.h"

#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RegisteredStatic.h"

namespace
{
RegisteredStatic<WindZoneList> s_WindZones(kMemWind);
TreeWindManager* s_TreeWindManager = nullptr;
float (*s_TreeWindTimeSource)() = nullptr;

struct WindStaticInit
{
    WindStaticInit() { s_WindZones.Init("WindZoneList", "Wind", kRegisteredStaticCreateAtInitialize, 0); }
} s_WindStaticInit;

// One zone's direction and strength on the box; false when it contributes nothing.
bool ZoneContribution(const WindZoneEntry& zone, const Vector3f& center, const Vector3f& extent, Vector3f& direction, float& strength)
{
    Transform* transform = zone.m_GameObject ? zone.m_GameObject->QueryTransform() : nullptr;
    if (!transform)
        return false;
    if (zone.m_Mode != kWindZoneDirectional)
    {
        const Vector3f p = transform->GetPosition();
        const float d2 = CalculateSqrDistance(p, AABB(center, extent));
        // Radius 10 and a squared distance of 36 give 1 - 36/100 = 0.64, so the zone counts. The
        // result is only a gate: strength does not fall off with distance.
        const float r2 = zone.m_Radius * zone.m_Radius;
        // Written so that radius 0 (0/0 or x/0) and NaN contribute nothing.
        if (!(1.0f - d2 / r2 > 0.0f))
            return false;
        const Vector3f toSample = Vector3f(center.x, center.y + extent.y * 0.5f, center.z) - p;
        const float length = Magnitude(toSample);
        // A zone at the sample point has no direction to push in.
        if (!(length > 0.0f))
            return false;
        direction = toSample / length;
    }
    else
    {
        const Vector3f forward = transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f));
        const float length = Magnitude(forward);
        if (!(length > 0.0f))
            return false;
        direction = forward / length;
    }
    strength = zone.m_WindMain;
    return true;
}

void TreeWindPlayerLoopStep()
{
    if (s_TreeWindManager)
        s_TreeWindManager->Update(s_TreeWindTimeSource ? s_TreeWindTimeSource() : 0.0f);
}

void CreateTreeWindManager(void*)
{
    if (s_TreeWindManager)
        return;
    // The zone list pointer is read once, here, and kept by the manager, so the list must already
    // exist: it is registered at order 0, the manager at 1.
    s_TreeWindManager = ONDREL_NEW(TreeWindManager, kMemTerrain)(s_WindZones.Get());
    GetPlayerLoopCallbacks().phases[kPlayerLoopWindUpdateSlot] = &TreeWindPlayerLoopStep;
}

void DestroyTreeWindManager(void*)
{
    // Unhooks the step before the delete, and only if the slot still holds it.
    if (GetPlayerLoopCallbacks().phases[kPlayerLoopWindUpdateSlot] == &TreeWindPlayerLoopStep)
        GetPlayerLoopCallbacks().phases[kPlayerLoopWindUpdateSlot] = nullptr;
    DeleteObjectWithLabel(s_TreeWindManager, kMemTerrain);
    s_TreeWindManager = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_TreeWindManagerRegistration(&CreateTreeWindManager, &DestroyTreeWindManager, 1);
}

WindZoneList* GetWindZoneList()
{
    return s_WindZones.Get();
}

TreeWindManager* GetTreeWindManager()
{
    return s_TreeWindManager;
}

void SetTreeWindTimeSource(float (*currentTime)())
{
    s_TreeWindTimeSource = currentTime;
}

Vector3f ComputeWindForce(const WindZoneList& zones, const Vector3f& center, const Vector3f& extent, int mode)
{
    // An empty list leaves this zero; opposing zones cancel, so (3, 0, 0) and (-1, 0, 0) give (2,
    // 0, 0).
    Vector3f force(0.0f, 0.0f, 0.0f);
    for (const ListNode<WindZoneEntry>* node = zones.front(); node; node = zones.next(*node))
    {
        const WindZoneEntry& zone = *node->GetOwner();
        if (zone.m_Mode != mode)
            continue;
        Vector3f direction;
        float strength;
        if (ZoneContribution(zone, center, extent, direction, strength))
            force += direction * strength;
    }
    return force;
}

// The stamp starts below every time so that the first update fills the cache.
TreeWindManager::TreeWindManager(const WindZoneList* zones)
    : m_Zones(zones), m_TreeWinds(kMemTerrain), m_LocalWinds(kMemTerrain),
      m_CacheStamp(-std::numeric_limits<float>::infinity())
{
}

void TreeWindManager::HandOver(ITreeWind& wind, const Vector3f& force, float time)
{
    // A force of (0, 3, 4) becomes direction (0, 0.6, 0.8) and strength 5. Near zero there is no
    // direction to divide out, so the wind keeps its target direction at strength 0.
    const float length = Magnitude(force);
    if (length <= 0.000001f)
        wind.SetDirectionAndStrength(wind.GetTargetDirection(), 0.0f);
    else
        wind.SetDirectionAndStrength(force / length, length);
    wind.Advance(time, true);
}

void TreeWindManager::Update(float time)
{
    // Compares with the previous update's time, not with the argument. For updates at 1, 2, 2, 2
    // the first three compute and the fourth, finding stamp and last time both 2, reuses the
    // cache.
    if (m_CacheStamp != m_LastUpdateTime)
    {
        // Directional zones ignore the box, so its values do not matter.
        m_CachedGlobalWind = m_Zones ? ComputeWindForce(*m_Zones, Vector3f(), Vector3f(), kWindZoneDirectional) : Vector3f();
        m_CacheStamp = m_LastUpdateTime;
        ++m_GlobalWindComputations;
    }
    const Vector3f global = m_CachedGlobalWind;

    for (Entry& entry : m_TreeWinds)
    {
        if (!entry.wind)
            continue;
        if (entry.needsUpdate)
        {
            HandOver(*entry.wind, global, time);
            // One-shot: the flag must be set again before this wind gets a new force.
            entry.needsUpdate = false;
        }
        else
            entry.wind->SetTime(time);
    }
    for (LocalWindRecord* record : m_LocalWinds)
    {
        if (!record || !record->m_Wind)
            continue;
        if (record->m_NeedsUpdate)
        {
            Vector3f local = global;
            if (m_Zones)
                local += ComputeWindForce(*m_Zones, record->m_Center, record->m_Extent, kWindZoneSpherical);
            HandOver(*record->m_Wind, local, time);
            record->m_NeedsUpdate = false;
        }
        else
            record->m_Wind->SetTime(time);
    }
    // Set last, because the check at the top needs the previous time.
    m_LastUpdateTime = time;
}
