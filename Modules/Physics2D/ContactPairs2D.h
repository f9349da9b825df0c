// Per-collider-pair contact records of 2D physics: the pair key and its hash, the fixture-level
// contacts kept between steps, the effector seam the filter consults, the native collision record
// a receiver gets, and the contact messages. The world reports through WorldContactListener2D;
// the manager advances each pair's state and delivers messages after the step. Main thread only.
#pragma once

#include <cstdint>

#include "Modules/Physics2D/Engine/b2WorldCallbacks.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/HashMap.h"
#include "Runtime/Math/Vector2.h"

namespace physics2d
{
class b2Contact;
class b2Fixture;
} // namespace physics2d

class Collider2D;
class PhysicsManager2D;

// Two colliders by instance id, the lower first.
struct ContactPairKey
{
    int32_t first = 0;
    int32_t second = 0;
    bool operator==(const ContactPairKey& other) const { return first == other.first && second == other.second; }
};
ContactPairKey MakeContactPairKey(int32_t instanceA, int32_t instanceB);

// The pair hash over both instance ids (32-bit arithmetic).
uint32_t HashContactPair(int32_t first, int32_t second);

struct ContactPairKeyHasher
{
    uint32_t operator()(const ContactPairKey& key) const { return HashContactPair(key.first, key.second); }
    bool Equal(const ContactPairKey& a, const ContactPairKey& b) const { return a == b; }
};

struct FixtureContact2D
{
    bool endedThisStep = false;
    bool enabled = false;
    physics2d::b2Fixture* fixtureA = nullptr;
    physics2d::b2Fixture* fixtureB = nullptr;
    int32_t childIndexA = 0;
    int32_t childIndexB = 0;
    int32_t pointCount = 0;
    Vector2f normal;             // from collider B toward collider A
    Vector2f points[2];          // world
    Vector2f relativeVelocities[2]; // velocity of B's body minus A's at the point
    float separations[2] = {0.0f, 0.0f};
    float normalImpulses[2] = {0.0f, 0.0f};
    float tangentImpulses[2] = {0.0f, 0.0f};
};

enum ContactPairState : int32_t
{
    kContactNone = 0,
    kContactEntered = 1,
    kContactExited = 2,
    kContactEnteredAndExited = 3,
    kContactStaying = 4,
};

// One touching collider pair. Sides are named by instance id so that a record outliving one of
// its colliders (destroyed between two steps) is never read through a stale pointer.
struct ContactPair2D
{
    ContactPair2D() : fixtureContacts(kMemPhysics2D) {}
    dynamic_array<FixtureContact2D> fixtureContacts;
    int32_t state = kContactNone;
    int32_t activeCount = 0;
    int32_t rigidbodyA = 0; // instance ids; 0 for the ground body
    int32_t rigidbodyB = 0;
    int32_t colliderA = 0;  // the lower instance id
    int32_t colliderB = 0;
    bool enabled = false;
    bool trigger = false;
    bool removed = false;
    int32_t receiver = 0;   // set during delivery: the collider whose game object is told
};

using ContactPairMap = HashMap<ContactPairKey, ContactPair2D*, ContactPairKeyHasher>;
using ContactIgnoredPairSet = HashMap<ContactPairKey, bool, ContactPairKeyHasher>;

// The native collision a receiver of a collision message gets.
struct Collision2DRecord
{
    int32_t otherCollider = 0;
    int32_t receiverCollider = 0;
    int32_t otherRigidbody = 0;
    int32_t receiverRigidbody = 0;
    void* contacts = nullptr;
    Vector2f relativeVelocity;
    int32_t enabled = 0;
};

// An effector's contact record: the collider's side of one engine contact.
struct EffectorContact2D
{
    bool flipped = false; // the collider is fixture B
    physics2d::b2Contact* contact = nullptr;
    Collider2D* collider = nullptr;
    Collider2D* otherCollider = nullptr;
    physics2d::b2Fixture* fixture = nullptr;
    physics2d::b2Fixture* otherFixture = nullptr;
    int32_t childIndex = 0;
    int32_t otherChildIndex = 0;
};

// What the filter and listener need of an effector component (effector components fill it).
class IEffector2D
{
public:
    virtual ~IEffector2D() {}
    virtual bool IsEffectorEnabled() const = 0;
    virtual uint32_t GetColliderMask() const = 0;
    // True when the effector claims the other collider (it is handled by the effector alone).
    virtual bool ClaimsCollider(const Collider2D& other) const { (void)other; return false; }
    // Whether the effector keeps the record (then it joins the effector's list).
    virtual bool AcceptContact(const EffectorContact2D& record) { (void)record; return true; }
    virtual void BeginContact(const EffectorContact2D& record) { (void)record; }
    virtual void PreSolveContact(const EffectorContact2D& record) { (void)record; }
    // Removes the records of an engine contact that ended.
    virtual void RemoveContact(physics2d::b2Contact* contact) { (void)contact; }
};

// The world's contact listener: forwards each event to the manager.
class WorldContactListener2D : public physics2d::b2ContactListener
{
public:
    explicit WorldContactListener2D(PhysicsManager2D* manager) : m_Manager(manager) {}
    void BeginContact(physics2d::b2Contact* contact) override;
    void EndContact(physics2d::b2Contact* contact) override;
    void PreSolve(physics2d::b2Contact* contact, const physics2d::b2Manifold* oldManifold) override;
    void PostSolve(physics2d::b2Contact* contact, const physics2d::b2ContactImpulse* impulse) override;

private:
    PhysicsManager2D* m_Manager;
};

// The 2D physics messages, registered at start-up in this order.
extern MessageIdentifier kCollisionEnter2D;
extern MessageIdentifier kCollisionExit2D;
extern MessageIdentifier kCollisionStay2D;
extern MessageIdentifier kTriggerEnter2D;
extern MessageIdentifier kTriggerExit2D;
extern MessageIdentifier kTriggerStay2D;
extern MessageIdentifier kJointBreak2D;
