// Contacts of the 2D rigid-body engine: one per pair of fixture children whose fat boxes overlap
// and that pass the filters, with its manifold, touching and enabled state and mixed material;
// the registry of contact classes by shape-type pair. The world's thread only; the registry is
// filled once, safely from any thread.
#pragma once

#include "Modules/Physics2D/Engine/b2Collision.h"
#include "Modules/Physics2D/Engine/b2Fixture.h"

namespace physics2d
{
class b2Body;
class b2Contact;
class b2ContactListener;
class b2BlockAllocator;

/// A link of a body's contact list: the other body and the contact.
struct b2ContactEdge
{
    b2Body* other;
    b2Contact* contact;
    b2ContactEdge* prev;
    b2ContactEdge* next;
};

/// Friction of a pair: the geometric mean.
inline float b2MixFriction(float friction1, float friction2)
{
    return b2Sqrt(friction1 * friction2);
}

/// Restitution of a pair: the larger.
inline float b2MixRestitution(float restitution1, float restitution2)
{
    return restitution1 > restitution2 ? restitution1 : restitution2;
}

class b2Contact
{
public:
    enum Flags : uint32
    {
        e_islandFlag = 0x01,
        e_touchingFlag = 0x02,
        e_enabledFlag = 0x04,
        e_filterFlag = 0x08,
        e_toiFlag = 0x20,
        e_keptDisabledFlag = 0x40,
    };

    using CreateFunction = b2Contact* (*)(b2Fixture* fixtureA, int32 indexA, b2Fixture* fixtureB, int32 indexB,
        b2BlockAllocator* allocator);
    using DestroyFunction = void (*)(b2Contact* contact, b2BlockAllocator* allocator);

    /// The contact of the pair's class (its fixture A has the class's A type), or null when no
    /// class serves the two shape types.
    static b2Contact* Create(b2Fixture* fixtureA, int32 indexA, b2Fixture* fixtureB, int32 indexB,
        b2BlockAllocator* allocator);
    /// Wakes both bodies when the manifold has points and neither fixture is a sensor, then frees
    /// the contact.
    static void Destroy(b2Contact* contact, b2BlockAllocator* allocator);

    b2Manifold* GetManifold() { return &m_manifold; }
    const b2Manifold* GetManifold() const { return &m_manifold; }
    void GetWorldManifold(b2WorldManifold* worldManifold) const;
    bool IsTouching() const { return (m_flags & e_touchingFlag) != 0; }
    /// Disables the contact for this step (from PreSolve).
    void SetEnabled(bool flag)
    {
        if (flag)
            m_flags |= e_enabledFlag;
        else
            m_flags &= ~e_enabledFlag;
    }
    bool IsEnabled() const { return (m_flags & e_enabledFlag) != 0; }
    b2Contact* GetNext() { return m_next; }
    b2Fixture* GetFixtureA() { return m_fixtureA; }
    b2Fixture* GetFixtureB() { return m_fixtureB; }
    const b2Fixture* GetFixtureA() const { return m_fixtureA; }
    const b2Fixture* GetFixtureB() const { return m_fixtureB; }
    int32 GetChildIndexA() const { return m_indexA; }
    int32 GetChildIndexB() const { return m_indexB; }
    float GetFriction() const { return m_friction; }
    float GetRestitution() const { return m_restitution; }
    float GetTangentSpeed() const { return m_tangentSpeed; }
    void SetTangentSpeed(float speed) { m_tangentSpeed = speed; }
    /// Marks the contact for the filters at the next collide pass.
    void FlagForFiltering() { m_flags |= e_filterFlag; }

    /// Computes the manifold of the two child shapes at the two transforms.
    virtual void Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB) = 0;
    virtual ~b2Contact() {}

    /// Recomputes the manifold and touching state and reports the changes to the listener.
    void Update(b2ContactListener* listener);

    uint32 m_flags;
    b2Contact* m_prev;
    b2Contact* m_next;
    b2ContactEdge m_nodeA;
    b2ContactEdge m_nodeB;
    b2Fixture* m_fixtureA;
    b2Fixture* m_fixtureB;
    int32 m_indexA;
    int32 m_indexB;
    b2Manifold m_manifold;
    int32 m_toiCount;
    float m_toi;
    float m_friction;
    float m_restitution;
    float m_tangentSpeed;

protected:
    b2Contact(b2Fixture* fixtureA, int32 indexA, b2Fixture* fixtureB, int32 indexB);
    b2Contact(const b2Contact&) = delete;
    b2Contact& operator=(const b2Contact&) = delete;
};
} // namespace physics2d
