// The 2D rigid-body world: owns the bodies, fixtures, joints, contacts and the broad phase with
// all their memory; steps the simulation with a discrete island solve and a time-of-impact phase
// for bullets; answers area and ray queries. Single-threaded: the owner's thread only. While a
// step runs the world is locked against changes from listener callbacks.
#pragma once

#include "Modules/Physics2D/Engine/b2BlockAllocator.h"
#include "Modules/Physics2D/Engine/b2ContactManager.h"
#include "Modules/Physics2D/Engine/b2StackAllocator.h"
#include "Modules/Physics2D/Engine/b2WorldCallbacks.h"

namespace physics2d
{
class b2Body;
class b2Joint;
class b2Island;
struct b2BodyDef;
struct b2JointDef;

class b2World
{
public:
    enum Flags : int32
    {
        e_newFixture = 0x1,
        e_locked = 0x2,
        e_clearForces = 0x4,
    };

    explicit b2World(const b2Vec2& gravity);
    /// Frees every fixture (telling the destruction listener), then all memory at once.
    ~b2World();
    b2World(const b2World&) = delete;
    b2World& operator=(const b2World&) = delete;

    /// Told of joints and fixtures freed with their body or the world; null for none.
    void SetDestructionListener(b2DestructionListener* listener) { m_destructionListener = listener; }
    void SetContactFilter(b2ContactFilter* filter) { m_contactManager.m_contactFilter = filter; }
    void SetContactListener(b2ContactListener* listener) { m_contactManager.m_contactListener = listener; }

    /// Null while locked or for an invalid definition (logged).
    b2Body* CreateBody(const b2BodyDef* def);
    /// Nothing while locked.
    void DestroyBody(b2Body* body);
    /// Null while locked, for a definition without two distinct bodies, or an unknown type.
    b2Joint* CreateJoint(const b2JointDef* def);
    /// Nothing while locked.
    void DestroyJoint(b2Joint* joint);

    /// One simulation step of dt seconds. Refused (logged) while a step runs; a dt that is not
    /// finite or negative is logged and taken as 0; iteration counts below 0 count as 0.
    void Step(int32 velocityIterations, int32 positionIterations, float dt);

    void QueryAABB(b2QueryCallback* callback, const b2AABB& aabb) const;
    void QueryAABBProxies(b2QueryProxyCallback* callback, const b2AABB& aabb) const;
    void RayCast(b2RayCastCallback* callback, const b2Vec2& point1, const b2Vec2& point2) const;
    /// Empties the broad-phase move buffer and destroys every contact.
    void DestroyAllContacts();

    b2Body* GetBodyList() { return m_bodyList; }
    b2Joint* GetJointList() { return m_jointList; }
    b2Contact* GetContactList() { return m_contactManager.m_contactList; }
    int32 GetBodyCount() const { return m_bodyCount; }
    int32 GetJointCount() const { return m_jointCount; }
    int32 GetContactCount() const { return m_contactManager.m_contactCount; }
    int32 GetProxyCount() const { return m_contactManager.m_broadPhase.GetProxyCount(); }
    bool IsLocked() const { return (m_flags & e_locked) != 0; }
    const b2Profile& GetProfile() const { return m_profile; }
    const b2Vec2& GetGravity() const { return m_gravity; }
    void SetGravity(const b2Vec2& gravity) { m_gravity = gravity; }
    void SetAllowSleeping(bool flag) { m_allowSleep = flag; }
    void SetWarmStarting(bool flag) { m_warmStarting = flag; }
    void SetContinuousPhysics(bool flag) { m_continuousPhysics = flag; }
    void SetSubStepping(bool flag) { m_subStepping = flag; }
    void SetAutoClearForces(bool flag)
    {
        if (flag)
            m_flags |= e_clearForces;
        else
            m_flags &= ~e_clearForces;
    }

    b2BlockAllocator m_blockAllocator;
    b2StackAllocator m_stackAllocator;
    int32 m_flags;
    b2ContactManager m_contactManager;
    b2Body* m_bodyList;
    b2Joint* m_jointList;
    int32 m_bodyCount;
    int32 m_jointCount;
    b2Vec2 m_gravity;
    bool m_allowSleep;
    float m_inv_dt0;
    bool m_warmStarting;
    bool m_continuousPhysics;
    bool m_subStepping;
    bool m_stepComplete;
    b2Profile m_profile;
    b2DestructionListener* m_destructionListener;

private:
    void Solve(const b2TimeStep& step);
    void SolveTOI(const b2TimeStep& step);
    /// Finds the earliest time-of-impact event of the contacts; null when there is none.
    b2Contact* FindEarliestTOI(float* minAlpha);
    /// Adds the touching neighbours of the event bodies to the time-of-impact island.
    void AddTOINeighbours(b2Island* island, b2Body* body, float minAlpha);
    void RefreshSensorContacts();
    /// Flags for filtering every contact of body B with body A.
    static void FlagContactsForFiltering(b2Body* bodyA, b2Body* bodyB);
};
} // namespace physics2d
