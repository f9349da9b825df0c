// Fixtures of the 2D rigid-body engine: one shape attached to a body with its material, its
// filtering data and its broad-phase proxies (one per shape child). The world's thread only.
#pragma once

#include "Modules/Physics2D/Engine/b2Shape.h"

namespace physics2d
{
class b2Body;
class b2BroadPhase;
class b2Fixture;

/// Collision filtering data.
struct b2Filter
{
    uint16 categoryBits = 0x0001;
    uint16 maskBits = 0xFFFF;
    int16 groupIndex = 0;
};

struct b2FixtureDef
{
    const b2Shape* shape = nullptr;
    void* userData = nullptr;
    float friction = 0.2f;
    float restitution = 0.0f;
    float density = 0.0f;
    bool isSensor = false;
    b2Filter filter;
};

/// One shape child's entry in the broad phase.
struct b2FixtureProxy
{
    b2AABB aabb;
    b2Fixture* fixture;
    int32 childIndex;
    int32 proxyId;
};

class b2Fixture
{
public:
    b2Shape::Type GetType() const { return m_shape->GetType(); }
    b2Shape* GetShape() { return m_shape; }
    const b2Shape* GetShape() const { return m_shape; }
    bool IsSensor() const { return m_isSensor; }
    const b2Filter& GetFilterData() const { return m_filter; }
    /// Replaces the filter and refilters.
    void SetFilterData(const b2Filter& filter);
    /// Flags the fixture's contacts for filtering and touches its proxies.
    void Refilter();
    b2Body* GetBody() const { return m_body; }
    b2Fixture* GetNext() const { return m_next; }
    void* GetUserData() const { return m_userData; }
    void SetUserData(void* data) { m_userData = data; }
    float GetDensity() const { return m_density; }
    float GetFriction() const { return m_friction; }
    float GetRestitution() const { return m_restitution; }
    const b2MassData& GetMassData() const { return m_massData; }
    int32 GetProxyCount() const { return m_proxyCount; }
    const b2FixtureProxy& GetProxy(int32 index) const { return m_proxies[index]; }

    /// True when the definition may build a fixture: a valid shape and finite, non-negative
    /// density, friction and restitution. Logs the reason when not.
    static bool IsValidDefinition(const b2FixtureDef* def);

    b2Fixture();
    void Create(b2BlockAllocator* allocator, b2Body* body, const b2FixtureDef* def);
    void Destroy(b2BlockAllocator* allocator);
    void CreateProxies(b2BroadPhase* broadPhase, const b2Transform& xf);
    void DestroyProxies(b2BroadPhase* broadPhase);
    void Synchronize(b2BroadPhase* broadPhase, const b2Transform& xf1, const b2Transform& xf2);

    b2MassData m_massData;
    float m_density;
    b2Fixture* m_next;
    b2Body* m_body;
    b2Shape* m_shape;
    float m_friction;
    float m_restitution;
    b2FixtureProxy* m_proxies;
    int32 m_proxyCount;
    b2Filter m_filter;
    bool m_isSensor;
    void* m_userData;
};
} // namespace physics2d
