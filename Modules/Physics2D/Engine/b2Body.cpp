/*
 * Builds a rigid body from its definition and keeps mass, pose, velocities, fixtures, contacts and
 * broad-phase proxies in step as they change. The sweep tracks the centre of mass while m_xf
 * tracks the body origin, so code that moves one must rebuild the other through
 * m_sweep.localCenter. Fixture, type and rotation-lock changes lead to ResetMassData, which may
 * shift that centre. Those changes, SetTransform and SetActive do nothing while the world is
 * locked; setting a velocity or waking the body does not look at the lock.
 */
#include "Modules/Physics2D/Engine/b2Body.h"

#include "Modules/Physics2D/Engine/b2Contact.h"
#include "Modules/Physics2D/Engine/b2World.h"
#include "Runtime/Logging/LogAssert.h"

namespace physics2d
{
namespace b2BodyDetail
{
constexpr float kMinOwnerMass = 0.0001f;
constexpr float kMaxOwnerMass = 1000000.0f;

bool IsUsablePositive(float value)
{
    return b2IsValid(value) && value > 0.0f;
}

// The owner's mass, clamped to the range a body can take; the computed mass without an owner.
float OwnerMass(const b2BodyMassOwner* owner, float computedMass)
{
    if (owner == nullptr)
        return computedMass;
    float mass = owner->GetMass();
    // This test has to come before the clamp: an infinite mass would otherwise clamp to 1000000,
    // while here it becomes 0.0001.
    if (!b2IsValid(mass))
    {
        WarningString("b2Body::ResetMassData: the owner's mass is not finite; the smallest mass is used");
        return kMinOwnerMass;
    }
    return b2Clamp(mass, kMinOwnerMass, kMaxOwnerMass);
}

// The owner's custom inertia when it has a usable one.
bool CustomInertia(const b2BodyMassOwner* owner, float* inertia)
{
    // A true result means *inertia can be divided by; after false the caller must ignore *inertia,
    // which may hold a rejected value.
    if (owner == nullptr || !owner->GetCustomInertia(inertia))
        return false;
    if (IsUsablePositive(*inertia))
        return true;
    WarningString("b2Body::ResetMassData: the custom inertia is not positive and finite; the computed inertia is used");
    return false;
}
} // namespace b2BodyDetail

// Needs no body, so it can run before one is constructed. Besides the numbers it rejects a null
// definition and a type outside the enum.
bool b2Body::IsValidDefinition(const b2BodyDef* def)
{
    if (def == nullptr)
    {
        ErrorString("b2World::CreateBody: no definition");
        return false;
    }
    bool finite = def->position.IsValid() && b2IsValid(def->angle) && def->linearVelocity.IsValid() &&
                  b2IsValid(def->angularVelocity) && b2IsValid(def->linearDamping) &&
                  b2IsValid(def->angularDamping) && b2IsValid(def->gravityScale);
    if (!finite)
    {
        ErrorString("b2World::CreateBody: the definition has a value that is not finite");
        return false;
    }
    if (def->type < b2_staticBody || def->type > b2_dynamicBody)
    {
        ErrorString("b2World::CreateBody: unknown body type");
        return false;
    }
    return true;
}

// Reads def without any checks, so it must already have passed IsValidDefinition. The body starts
// without fixtures, joints, contacts or mass owner.
b2Body::b2Body(const b2BodyDef* def, b2World* world)
{
    m_flags = 0;
    if (def->bullet)
        m_flags |= e_bulletFlag;
    if (def->fixedRotation)
        m_flags |= e_fixedRotationFlag;
    if (def->allowSleep)
        m_flags |= e_autoSleepFlag;
    if (def->awake)
        m_flags |= e_awakeFlag;
    else
        m_flags |= e_createdAsleepFlag;
    if (def->active)
        m_flags |= e_activeFlag;

    m_world = world;
    m_xf.p = def->position;
    m_xf.q.Set(def->angle);

    // With a zero local centre the centre of mass coincides with the body origin, so c0 and c can
    // both take the position. ResetMassData separates them once fixtures have mass.
    m_sweep.localCenter.SetZero();
    m_sweep.c0 = m_xf.p;
    m_sweep.c = m_xf.p;
    m_sweep.a0 = def->angle;
    m_sweep.a = def->angle;
    m_sweep.alpha0 = 0.0f;

    m_jointList = nullptr;
    m_contactList = nullptr;
    m_prev = nullptr;
    m_next = nullptr;

    m_linearVelocity = def->linearVelocity;
    m_angularVelocity = def->angularVelocity;
    m_linearDamping = def->linearDamping;
    m_angularDamping = def->angularDamping;
    m_gravityScale = def->gravityScale;
    m_force.SetZero();
    m_torque = 0.0f;
    m_sleepTime = 0.0f;
    m_type = def->type;
    m_islandIndex = 0;

    // A dynamic body needs a finite inverse mass even before it has a fixture, hence 1. An inverse
    // mass of 0 means that no force or impulse can move the body.
    if (m_type == b2_dynamicBody)
    {
        m_mass = 1.0f;
        m_invMass = 1.0f;
    }
    else
    {
        m_mass = 0.0f;
        m_invMass = 0.0f;
    }
    m_I = 0.0f;
    m_invI = 0.0f;

    m_userData = def->userData;
    m_massOwner = nullptr;
    m_fixtureList = nullptr;
    m_fixtureCount = 0;
}

// Pass resetMass as false when adding several fixtures, then call ResetMassData once; otherwise
// the fixture list is walked again for each fixture with density.
b2Fixture* b2Body::CreateFixture(const b2FixtureDef* def, bool resetMass)
{
    if (m_world->IsLocked())
        return nullptr;
    if (!b2Fixture::IsValidDefinition(def))
        return nullptr;

    b2BlockAllocator* allocator = &m_world->m_blockAllocator;
    void* memory = allocator->Allocate(static_cast<int32>(sizeof(b2Fixture)));
    b2Fixture* fixture = new (memory) b2Fixture;
    fixture->Create(allocator, this, def);

    // An inactive body has no proxies; SetActive(true) creates them for every fixture in the list.
    if (IsActive())
        fixture->CreateProxies(&m_world->m_contactManager.m_broadPhase, m_xf);

    fixture->m_next = m_fixtureList;
    m_fixtureList = fixture;
    ++m_fixtureCount;

    if (resetMass && fixture->m_density > 0.0f)
        ResetMassData();

    // The next step finds the new fixture's contacts.
    m_world->m_flags |= b2World::e_newFixture;
    return fixture;
}

void b2Body::DestroyFixture(b2Fixture* fixture, bool resetMass)
{
    if (fixture == nullptr || fixture->m_body != this || m_world->IsLocked())
        return;

    // node points at the link that leads to the fixture, so removing the list head needs no
    // special case.
    b2Fixture** node = &m_fixtureList;
    while (*node != nullptr && *node != fixture)
        node = &(*node)->m_next;
    if (*node == nullptr)
        return;
    *node = fixture->m_next;

    // Contacts go first, while the fixture still has its body, shape and proxies, because ending a
    // contact is reported to the listener.
    b2ContactEdge* edge = m_contactList;
    while (edge != nullptr)
    {
        b2Contact* contact = edge->contact;
        // The next edge is read before Destroy, since the edge belongs to the contact being
        // destroyed.
        edge = edge->next;
        if (contact->GetFixtureA() == fixture || contact->GetFixtureB() == fixture)
            m_world->m_contactManager.Destroy(contact);
    }

    b2BlockAllocator* allocator = &m_world->m_blockAllocator;
    if (IsActive())
        fixture->DestroyProxies(&m_world->m_contactManager.m_broadPhase);
    fixture->m_body = nullptr;
    fixture->m_next = nullptr;
    fixture->Destroy(allocator);
    // The fixture was made by placement new in allocator memory, so its destructor is called by
    // hand and the block goes back with the same size that was allocated.
    fixture->~b2Fixture();
    allocator->Free(fixture, static_cast<int32>(sizeof(b2Fixture)));
    --m_fixtureCount;

    if (resetMass)
        ResetMassData();
}

void b2Body::ResetMassData()
{
    m_mass = 0.0f;
    m_invMass = 0.0f;
    m_I = 0.0f;
    m_invI = 0.0f;
    m_sweep.localCenter.SetZero();

    // Only dynamic bodies carry mass. The others keep zero inverses, have their centre at the
    // origin, and return before the mass owner is consulted.
    if (m_type == b2_staticBody || m_type == b2_kinematicBody)
    {
        m_sweep.c0 = m_xf.p;
        m_sweep.c = m_xf.p;
        m_sweep.a0 = m_sweep.a;
        return;
    }

    b2Vec2 localCenter(0.0f, 0.0f);
    // Sums mass, mass-weighted centres and inertia about the body origin. Masses of 2 at (1,0) and
    // 2 at (3,0) give mass 4 and sum (8,0), which the division below turns into the centre (2,0).
    for (b2Fixture* fixture = m_fixtureList; fixture != nullptr; fixture = fixture->m_next)
    {
        if (fixture->m_density == 0.0f || fixture->m_isSensor)
            continue;
        b2MassData massData;
        fixture->GetShape()->ComputeMass(&massData, fixture->m_density);
        m_mass += massData.mass;
        localCenter += massData.mass * massData.center;
        m_I += massData.I;
        fixture->m_massData = massData;
    }

    if (m_mass > 0.0f)
    {
        m_invMass = 1.0f / m_mass;
        localCenter *= m_invMass;
    }
    else
    {
        // Without any fixture mass the body still gets mass 1, so that its inverse stays finite.
        m_mass = 1.0f;
        m_invMass = 1.0f;
    }

    b2BodyMassOwner* owner = m_massOwner;
    // SetMass runs before OwnerMass calls GetMass below, so the owner can already answer with the
    // new automatic mass.
    if (owner != nullptr && owner->GetUseAutoMass())
    {
        m_mass = b2Clamp(m_mass, b2BodyDetail::kMinOwnerMass, b2BodyDetail::kMaxOwnerMass);
        owner->SetMass(m_mass);
    }

    float customInertia = 0.0f;
    bool hasCustomInertia = b2BodyDetail::CustomInertia(owner, &customInertia);
    if ((m_flags & e_fixedRotationFlag) != 0)
    {
        // Fixed rotation keeps the mass but sets the inverse inertia to 0, so torques cannot turn
        // the body; a custom inertia has no effect here.
        m_mass = b2BodyDetail::OwnerMass(owner, m_mass);
        m_invMass = 1.0f / m_mass;
        m_I = 0.0f;
        m_invI = 0.0f;
    }
    else
    {
        if (m_I > 0.0f)
        {
            // Parallel axis theorem: moves the inertia from the body origin to the centre of mass.
            // With the two masses above, each with 0.5 of its own, the sum is 2.5 + 18.5 = 21, and
            // 21 - 4 * 4 = 5.
            m_I -= m_mass * b2Dot(localCenter, localCenter);
            // Rounding in the subtraction can leave zero or less, and m_I is divided by below.
            m_I = b2Max(m_I, b2_epsilon);
            // The computed mass is kept because the inertia scales with the owner's mass: inertia
            // 5 at computed mass 4 becomes 10 when the owner asks for 8. A custom inertia is taken
            // unscaled.
            float computedMass = m_mass;
            m_mass = b2BodyDetail::OwnerMass(owner, m_mass);
            m_I = hasCustomInertia ? customInertia : m_I * (m_mass / computedMass);
        }
        else
        {
            m_I = hasCustomInertia ? customInertia : 1.0f;
            m_mass = b2BodyDetail::OwnerMass(owner, m_mass);
        }
        m_invI = 1.0f / m_I;
        m_invMass = 1.0f / m_mass;
    }

    b2Vec2 customCenter;
    // A missing or non-finite custom centre leaves the computed one in place.
    if (owner != nullptr && owner->GetCustomCenterOfMass(&customCenter) && customCenter.IsValid())
        localCenter = customCenter;

    b2Vec2 oldCenter = m_sweep.c;
    m_sweep.localCenter = localCenter;
    m_sweep.c = b2Mul(m_xf, m_sweep.localCenter);
    m_sweep.c0 = m_sweep.c;

    // The velocity belongs to the centre of mass, so moving that point on a turning body changes
    // it. At angular velocity 2, a shift of (1,0) adds (0,2), and the motion of the body as a
    // whole stays the same.
    m_linearVelocity += b2Cross(m_angularVelocity, m_sweep.c - oldCenter);

    // Comes last because UpdateConstraints may call SetFixedRotation, which enters this method
    // again; by now all mass fields agree with each other.
    if (owner != nullptr)
        owner->UpdateConstraints();
}

void b2Body::SetTransform(const b2Vec2& position, float angle)
{
    if (m_world->IsLocked())
        return;
    if (!position.IsValid() || !b2IsValid(angle))
    {
        ErrorString("b2Body::SetTransform: the position or angle is not finite");
        return;
    }

    // m_xf must be complete before the centre is derived from it. Start and end of the sweep are
    // made equal, so the jump is not treated as motion to be swept.
    m_xf.q.Set(angle);
    m_xf.p = position;
    m_sweep.c = b2Mul(m_xf, m_sweep.localCenter);
    m_sweep.a = angle;
    m_sweep.c0 = m_sweep.c;
    m_sweep.a0 = angle;

    b2BroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    for (b2Fixture* fixture = m_fixtureList; fixture != nullptr; fixture = fixture->m_next)
        fixture->Synchronize(broadPhase, m_xf, m_xf);
}

void b2Body::SetLinearVelocity(const b2Vec2& v)
{
    if (!v.IsValid())
    {
        ErrorString("b2Body::SetLinearVelocity: the velocity is not finite");
        return;
    }
    if (m_type == b2_staticBody)
        return;
    // Setting a zero velocity stores it but does not wake a sleeping body.
    if (b2Dot(v, v) > 0.0f)
        SetAwake(true);
    m_linearVelocity = v;
}

void b2Body::SetAngularVelocity(float omega)
{
    if (!b2IsValid(omega))
    {
        ErrorString("b2Body::SetAngularVelocity: the velocity is not finite");
        return;
    }
    if (m_type == b2_staticBody)
        return;
    if (omega * omega > 0.0f)
        SetAwake(true);
    m_angularVelocity = omega;
}

void b2Body::DestroyContacts()
{
    b2ContactEdge* edge = m_contactList;
    while (edge != nullptr)
    {
        b2ContactEdge* doomed = edge;
        edge = edge->next;
        m_world->m_contactManager.Destroy(doomed->contact);
    }
    m_contactList = nullptr;
}

void b2Body::SetType(b2BodyType type)
{
    if (m_world->IsLocked() || m_type == type)
        return;
    if (type < b2_staticBody || type > b2_dynamicBody)
    {
        ErrorString("b2Body::SetType: unknown body type");
        return;
    }

    // ResetMassData branches on m_type, so the new type has to be stored first.
    m_type = type;
    ResetMassData();

    if (m_type == b2_staticBody)
    {
        m_linearVelocity.SetZero();
        m_angularVelocity = 0.0f;
        // Collapsing the sweep to its end makes SynchronizeFixtures fit the proxies to the resting
        // pose, without the path of the last motion.
        m_sweep.a0 = m_sweep.a;
        m_sweep.c0 = m_sweep.c;
        SynchronizeFixtures();
    }

    // For a static body this call takes the PutToSleep path.
    SetAwake(true);
    m_force.SetZero();
    m_torque = 0.0f;

    // Which pairs may collide depends on the body type, so the old contacts are dropped and found
    // afresh.
    DestroyContacts();

    b2BroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    for (b2Fixture* fixture = m_fixtureList; fixture != nullptr; fixture = fixture->m_next)
    {
        // The pair update queries only proxies in the move buffer. Without this touch, a body
        // resting inside its fat boxes would not get its contacts back.
        for (int32 i = 0; i < fixture->m_proxyCount; ++i)
            broadPhase->TouchProxy(fixture->m_proxies[i].proxyId);
    }
}

void b2Body::PutToSleep()
{
    m_flags &= ~e_awakeFlag;
    m_sleepTime = 0.0f;
    m_linearVelocity.SetZero();
    m_angularVelocity = 0.0f;
    m_force.SetZero();
    m_torque = 0.0f;
}

void b2Body::SetAwake(bool flag)
{
    if (flag && m_type != b2_staticBody)
    {
        // Waking a body that is already awake leaves m_sleepTime as it is, so repeated calls do
        // not restart the timer.
        if ((m_flags & e_awakeFlag) == 0)
        {
            m_flags |= e_awakeFlag;
            m_sleepTime = 0.0f;
        }
        return;
    }
    PutToSleep();
}

void b2Body::SetActive(bool flag)
{
    if (m_world->IsLocked() || flag == IsActive())
        return;

    b2BroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    if (flag)
    {
        m_flags |= e_activeFlag;
        for (b2Fixture* fixture = m_fixtureList; fixture != nullptr; fixture = fixture->m_next)
            fixture->CreateProxies(broadPhase, m_xf);
        return;
    }

    // The fixtures stay in the list, so the body can be activated again later.
    m_flags &= ~e_activeFlag;
    for (b2Fixture* fixture = m_fixtureList; fixture != nullptr; fixture = fixture->m_next)
        fixture->DestroyProxies(broadPhase);
    DestroyContacts();
}

void b2Body::SetFixedRotation(bool flag)
{
    // The early return also ends the recursion through ResetMassData and UpdateConstraints: a
    // nested call with the same flag stops here.
    if (m_world->IsLocked() || flag == IsFixedRotation())
        return;
    if (flag)
        m_flags |= e_fixedRotationFlag;
    else
        m_flags &= ~e_fixedRotationFlag;
    // Cleared before ResetMassData, so that a shift of the centre adds no linear velocity.
    m_angularVelocity = 0.0f;
    ResetMassData();
}

bool b2Body::ShouldCollide(const b2Body* other) const
{
    if (m_type == b2_staticBody && other->m_type == b2_staticBody)
        return false;
    // Two bodies may share several joints; a single one with m_collideConnected off is enough to
    // stop collision.
    for (const b2JointEdge* edge = m_jointList; edge != nullptr; edge = edge->next)
    {
        if (edge->other == other && !edge->joint->m_collideConnected)
            return false;
    }
    return true;
}

void b2Body::SynchronizeFixtures()
{
    b2Transform xf1;
    // c0 is a centre of mass, so the origin at the sweep's start is found by subtracting the
    // rotated local centre. m_xf must already match the sweep's end.
    xf1.q.Set(m_sweep.a0);
    xf1.p = m_sweep.c0 - b2Mul(xf1.q, m_sweep.localCenter);

    b2BroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    for (b2Fixture* fixture = m_fixtureList; fixture != nullptr; fixture = fixture->m_next)
        fixture->Synchronize(broadPhase, xf1, m_xf);
}

void b2Body::SynchronizeTransform()
{
    m_xf.q.Set(m_sweep.a);
    // Uses the rotation set just above. With centre (5,0), local centre (1,0) and a quarter turn,
    // the origin is (5,-1).
    m_xf.p = m_sweep.c - b2Mul(m_xf.q, m_sweep.localCenter);
}

void b2Body::Advance(float alpha)
{
    m_sweep.Advance(alpha);
    // The end of the sweep is pulled back to its new start, which discards the rest of the motion.
    m_sweep.c = m_sweep.c0;
    m_sweep.a = m_sweep.a0;
    SynchronizeTransform();
}
} // namespace physics2d
