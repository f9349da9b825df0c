/*
 * Owns the bodies and joints of a simulation as linked lists in block-allocated memory and
 * advances them in time. Step finds new contact pairs, updates contacts, solves groups of
 * connected bodies (islands) in Solve, then handles the impacts of fast bodies in SolveTOI and
 * finally refreshes sensor contacts. The locked flag is set for most of Step, so create and
 * destroy calls made from callbacks do nothing. Islands share the world's stack allocator and mark
 * visited bodies, contacts and joints with flags, which each phase has to clear before the next
 * relies on them. Queries and ray casts reach user callbacks through small adapters over the
 * broad-phase.
 */
#include "Modules/Physics2D/Engine/b2World.h"

#include <new>

#include "Modules/Physics2D/Engine/b2Body.h"
#include "Modules/Physics2D/Engine/b2Contact.h"
#include "Modules/Physics2D/Engine/b2GearJoint.h"
#include "Modules/Physics2D/Engine/b2Island.h"
#include "Modules/Physics2D/Engine/b2TimeOfImpact.h"
#include "Modules/Physics2D/Engine/b2Timer.h"
#include "Runtime/Logging/LogAssert.h"

namespace physics2d
{
namespace b2WorldDetail
{
// Adapts the tree's proxy-id callbacks to the world's query interfaces.
struct QueryWrapper
{
    // Reports the fixture behind a proxy. Proxies exist per child shape, so a fixture with several
    // children can be reported more than once.
    bool QueryCallback(int32 proxyId)
    {
        b2FixtureProxy* proxy = static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId));
        return callback->ReportFixture(proxy->fixture);
    }
    const b2BroadPhase* broadPhase;
    b2QueryCallback* callback;
};

struct QueryProxyWrapper
{
    // Hands over the proxy itself, so the receiver can also tell which child of the fixture was
    // found.
    bool QueryCallback(int32 proxyId)
    {
        return callback->ReportProxy(static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId)));
    }
    const b2BroadPhase* broadPhase;
    b2QueryProxyCallback* callback;
};

struct RayCastWrapper
{
    // The returned fraction tells the tree how far the ray still has to reach. A miss returns the
    // current maximum and leaves the ray unchanged; on a hit the user's callback decides.
    float RayCastCallback(const b2RayCastInput& input, int32 proxyId)
    {
        b2FixtureProxy* proxy = static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId));
        b2Fixture* fixture = proxy->fixture;
        b2RayCastOutput output;
        bool hit = fixture->GetShape()->RayCast(&output, input, fixture->GetBody()->GetTransform(), proxy->childIndex);
        if (!hit)
            return input.maxFraction;
        float fraction = output.fraction;
        // Interpolates along the ray: fraction 0.25 from (0, 0) to (8, 0) gives the point (2, 0).
        b2Vec2 point = (1.0f - fraction) * input.p1 + fraction * input.p2;
        return callback->ReportFixture(fixture, point, output.normal, fraction);
    }
    const b2BroadPhase* broadPhase;
    b2RayCastCallback* callback;
};

// Puts the edge at the head of the body's joint list. The edge is a member of the joint, so
// linking allocates nothing.
void LinkJointEdge(b2JointEdge* edge, b2Joint* joint, b2Body* body, b2Body* other)
{
    edge->joint = joint;
    edge->other = other;
    edge->prev = nullptr;
    edge->next = body->m_jointList;
    if (body->m_jointList != nullptr)
        body->m_jointList->prev = edge;
    body->m_jointList = edge;
}

void UnlinkJointEdge(b2JointEdge* edge, b2Body* body)
{
    if (edge->prev != nullptr)
        edge->prev->next = edge->next;
    if (edge->next != nullptr)
        edge->next->prev = edge->prev;
    // A head edge has no predecessor to patch, so the body's list pointer has to move on instead.
    if (edge == body->m_jointList)
        body->m_jointList = edge->next;
    edge->prev = nullptr;
    edge->next = nullptr;
}

bool IsSensorContact(const b2Contact* contact)
{
    return contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
}

// Kinematic bodies count as moving; static and sleeping ones do not.
bool IsMovingBody(const b2Body* body)
{
    return body->IsAwake() && body->GetType() != b2_staticBody;
}
} // namespace b2WorldDetail

// The stored inverse step starts at 0, which makes dtRatio 0 in the first step, so there is no old
// impulse to carry over.
b2World::b2World(const b2Vec2& gravity)
    : m_flags(e_clearForces), m_bodyList(nullptr), m_jointList(nullptr), m_bodyCount(0), m_jointCount(0),
      m_gravity(gravity), m_allowSleep(true), m_inv_dt0(0.0f), m_warmStarting(true), m_continuousPhysics(true),
      m_subStepping(false), m_stepComplete(true), m_profile(), m_destructionListener(nullptr)
{
    // Contacts come from the same block allocator as bodies and joints, which is why the
    // destructor can leave them to it.
    m_contactManager.m_allocator = &m_blockAllocator;
    // A steady scene then makes no heap allocation per step.
    m_stackAllocator.SetKeepSpilledBlocks(true);
}

b2World::~b2World()
{
    // Joints and contacts are not destroyed one by one: their destructors do no work and the
    // block allocator returns their memory. Owners still hear of every joint and fixture.
    if (m_destructionListener != nullptr)
    {
        for (b2Joint* joint = m_jointList; joint != nullptr; joint = joint->m_next)
            m_destructionListener->SayGoodbye(joint);
    }
    for (b2Body* body = m_bodyList; body != nullptr; body = body->m_next)
    {
        b2Fixture* fixture = body->m_fixtureList;
        while (fixture != nullptr)
        {
            // The link is read before Destroy releases what the fixture holds.
            b2Fixture* next = fixture->m_next;
            if (m_destructionListener != nullptr)
                m_destructionListener->SayGoodbye(fixture);
            // The broad-phase goes away with the world, so the proxies are not removed singly; the
            // count is just cleared before Destroy.
            fixture->m_proxyCount = 0;
            fixture->Destroy(&m_blockAllocator);
            fixture = next;
        }
    }
}

// Returns null while the world is locked or when the definition is rejected, so callers have to
// check. A new body goes to the head of the list.
b2Body* b2World::CreateBody(const b2BodyDef* def)
{
    if (IsLocked())
        return nullptr;
    if (!b2Body::IsValidDefinition(def))
        return nullptr;

    void* memory = m_blockAllocator.Allocate(static_cast<int32>(sizeof(b2Body)));
    b2Body* body = new (memory) b2Body(def, this);

    body->m_prev = nullptr;
    body->m_next = m_bodyList;
    if (m_bodyList != nullptr)
        m_bodyList->m_prev = body;
    m_bodyList = body;
    ++m_bodyCount;
    return body;
}

// Takes down joints, contacts and fixtures before the body, because all of them point to it. Does
// nothing on null or while the world is locked.
void b2World::DestroyBody(b2Body* body)
{
    if (IsLocked() || body == nullptr)
        return;

    // Always the list's head: destroying one joint may take gear joints further down the list
    // with it.
    while (b2JointEdge* doomed = body->m_jointList)
    {
        // The listener is told first, while the joint is still intact and can be examined.
        if (m_destructionListener != nullptr)
            m_destructionListener->SayGoodbye(doomed->joint);
        DestroyJoint(doomed->joint);
    }

    b2ContactEdge* contactEdge = body->m_contactList;
    while (contactEdge != nullptr)
    {
        b2ContactEdge* doomed = contactEdge;
        // Steps on before the contact is destroyed, since the edge belongs to that contact and
        // goes with it.
        contactEdge = contactEdge->next;
        m_contactManager.Destroy(doomed->contact);
    }
    body->m_contactList = nullptr;

    b2Fixture* fixture = body->m_fixtureList;
    while (fixture != nullptr)
    {
        b2Fixture* doomed = fixture;
        fixture = fixture->m_next;
        if (m_destructionListener != nullptr)
            m_destructionListener->SayGoodbye(doomed);
        // The order matters: proxies leave the broad-phase first, then the fixture's own resources
        // go, then the object, then its memory.
        doomed->DestroyProxies(&m_contactManager.m_broadPhase);
        doomed->Destroy(&m_blockAllocator);
        doomed->~b2Fixture();
        m_blockAllocator.Free(doomed, static_cast<int32>(sizeof(b2Fixture)));
        // Moves the list head past the freed fixture at once, so the next goodbye callback does
        // not see a dangling entry on the body.
        body->m_fixtureList = fixture;
        --body->m_fixtureCount;
    }
    body->m_fixtureList = nullptr;
    body->m_fixtureCount = 0;

    if (body->m_prev != nullptr)
        body->m_prev->m_next = body->m_next;
    if (body->m_next != nullptr)
        body->m_next->m_prev = body->m_prev;
    if (body == m_bodyList)
        m_bodyList = body->m_next;
    --m_bodyCount;
    body->~b2Body();
    m_blockAllocator.Free(body, static_cast<int32>(sizeof(b2Body)));
}

// Searches just one body's contacts, because a contact between the two appears in the lists of
// both.
void b2World::FlagContactsForFiltering(b2Body* bodyA, b2Body* bodyB)
{
    for (b2ContactEdge* edge = bodyB->GetContactList(); edge != nullptr; edge = edge->next)
    {
        if (edge->other == bodyA)
            edge->contact->FlagForFiltering();
    }
}

// Returns null when the world is locked, the bodies are unsuitable or the type's own creation
// fails; in these cases no list has been touched.
b2Joint* b2World::CreateJoint(const b2JointDef* def)
{
    if (IsLocked())
        return nullptr;
    // A gear joint takes its bodies from the two joints it couples; its class checks those.
    const bool bodiesFromJoints = def != nullptr && def->type == e_gearJoint;
    if (def == nullptr ||
        (!bodiesFromJoints && (def->bodyA == nullptr || def->bodyB == nullptr || def->bodyA == def->bodyB)))
    {
        ErrorString("b2World::CreateJoint: a joint needs two distinct bodies");
        return nullptr;
    }

    b2Joint* joint = b2Joint::CreateByType(def, &m_blockAllocator);
    if (joint == nullptr)
        return nullptr;

    joint->m_prev = nullptr;
    joint->m_next = m_jointList;
    if (m_jointList != nullptr)
        m_jointList->m_prev = joint;
    m_jointList = joint;
    ++m_jointCount;

    b2WorldDetail::LinkJointEdge(&joint->m_edgeA, joint, joint->m_bodyA, joint->m_bodyB);
    b2WorldDetail::LinkJointEdge(&joint->m_edgeB, joint, joint->m_bodyB, joint->m_bodyA);

    // A contact may already exist between two bodies that should no longer collide, so its filter
    // decision has to be made again.
    if (!def->collideConnected)
        FlagContactsForFiltering(joint->m_bodyA, joint->m_bodyB);
    return joint;
}

void b2World::DestroyJoint(b2Joint* joint)
{
    if (IsLocked() || joint == nullptr)
        return;

    // A gear joint keeps pointers to the joints it couples: it goes first, announced like a
    // joint that goes with its body.
    if (joint->m_type == e_revoluteJoint || joint->m_type == e_prismaticJoint)
    {
        b2Joint* other = m_jointList;
        while (other != nullptr)
        {
            // Saved before the recursive call, which frees other. The recursion ends there,
            // because a gear joint does not enter this branch itself.
            b2Joint* next = other->m_next;
            if (other->m_type == e_gearJoint && static_cast<b2GearJoint*>(other)->Uses(joint))
            {
                if (m_destructionListener != nullptr)
                    m_destructionListener->SayGoodbye(other);
                DestroyJoint(other);
            }
            other = next;
        }
    }

    // Copied now because the joint's memory is gone by the time the value is needed at the end.
    bool collideConnected = joint->m_collideConnected;

    if (joint->m_prev != nullptr)
        joint->m_prev->m_next = joint->m_next;
    if (joint->m_next != nullptr)
        joint->m_next->m_prev = joint->m_prev;
    if (joint == m_jointList)
        m_jointList = joint->m_next;

    b2Body* bodyA = joint->m_bodyA;
    b2Body* bodyB = joint->m_bodyB;
    // Sleeping bodies may have been at rest just because of this joint, so both have to be
    // simulated again without it.
    bodyA->SetAwake(true);
    bodyB->SetAwake(true);

    b2WorldDetail::UnlinkJointEdge(&joint->m_edgeA, bodyA);
    b2WorldDetail::UnlinkJointEdge(&joint->m_edgeB, bodyB);

    b2Joint::DestroyByType(joint, &m_blockAllocator);
    --m_jointCount;

    if (!collideConnected)
        FlagContactsForFiltering(bodyA, bodyB);
}

// Runs one time step in a fixed order: pairs, contact update, islands, impacts, force clearing,
// sensors. A step of zero length still updates contacts but moves nothing.
void b2World::Step(int32 velocityIterations, int32 positionIterations, float dt)
{
    if (IsLocked())
    {
        ErrorString("b2World::Step: called while a step is running (from a callback); ignored");
        return;
    }
    if (!b2IsValid(dt) || dt < 0.0f)
    {
        ErrorString("b2World::Step: the time step is not finite or negative; nothing moves");
        dt = 0.0f;
    }
    velocityIterations = b2Max(velocityIterations, 0);
    positionIterations = b2Max(positionIterations, 0);

    b2Timer stepTimer;

    // Fixtures added since the last step have no contacts yet; their pairs are needed before
    // Collide can test them.
    if ((m_flags & e_newFixture) != 0)
    {
        m_contactManager.FindNewContacts();
        m_flags &= ~e_newFixture;
    }

    // From here to the end of the step, listener callbacks cannot create or destroy bodies and
    // joints or start another step.
    m_flags |= e_locked;

    b2TimeStep step;
    step.dt = dt;
    step.velocityIterations = velocityIterations;
    step.positionIterations = positionIterations;
    step.inv_dt = dt > 0.0f ? 1.0f / dt : 0.0f;
    // Ratio of this step to the last one, used to scale warm-start impulses: after a step of 1/60
    // s, a step of 1/30 s gives 60 / 30 = 2.
    step.dtRatio = m_inv_dt0 * dt;
    step.warmStarting = m_warmStarting;

    {
        b2Timer timer;
        m_contactManager.Collide();
        m_profile.collide = timer.GetMilliseconds();
    }

    // While a sub-stepped step is unfinished the islands were already solved, so this call just
    // goes on with the remaining impacts.
    if (m_stepComplete && step.dt > 0.0f)
    {
        b2Timer timer;
        Solve(step);
        m_profile.solve = timer.GetMilliseconds();
    }

    if (m_continuousPhysics && step.dt > 0.0f)
    {
        b2Timer timer;
        SolveTOI(step);
        m_profile.solveTOI = timer.GetMilliseconds();
    }

    // A zero-length step keeps the previous value, so the next real step still scales its impulses
    // correctly.
    if (step.dt > 0.0f)
        m_inv_dt0 = step.inv_dt;

    // Forces then last for one step. With the flag off they stay on the bodies and act again in
    // the next step.
    if ((m_flags & e_clearForces) != 0)
    {
        for (b2Body* body = m_bodyList; body != nullptr; body = body->GetNext())
        {
            body->m_force.SetZero();
            body->m_torque = 0.0f;
        }
    }

    RefreshSensorContacts();

    m_profile.step = stepTimer.GetMilliseconds();
    m_flags &= ~e_locked;
}

void b2World::RefreshSensorContacts()
{
    // Sensor events follow the positions this step reached.
    for (b2Contact* contact = m_contactManager.m_contactList; contact != nullptr; contact = contact->GetNext())
    {
        if (!contact->IsEnabled() || !b2WorldDetail::IsSensorContact(contact))
            continue;
        // If neither body moves, the overlap cannot have changed and the contact keeps its state.
        if (!b2WorldDetail::IsMovingBody(contact->GetFixtureA()->GetBody()) &&
            !b2WorldDetail::IsMovingBody(contact->GetFixtureB()->GetBody()))
            continue;
        contact->Update(m_contactManager.m_contactListener);
    }
}

// Splits the world into islands by a depth-first walk over touching contacts and joints, and
// solves each on its own. This lets an island rest or move without regard to the others.
void b2World::Solve(const b2TimeStep& step)
{
    m_profile.solveInit = 0.0f;
    m_profile.solveVelocity = 0.0f;
    m_profile.solvePosition = 0.0f;

    b2Island island(m_bodyCount, m_contactManager.m_contactCount, m_jointCount, &m_stackAllocator,
        m_contactManager.m_contactListener);

    for (b2Body* body = m_bodyList; body != nullptr; body = body->m_next)
        body->m_flags &= ~(b2Body::e_islandFlag | b2Body::e_createdAsleepFlag);
    for (b2Contact* contact = m_contactManager.m_contactList; contact != nullptr; contact = contact->m_next)
        contact->m_flags &= ~b2Contact::e_islandFlag;
    for (b2Joint* joint = m_jointList; joint != nullptr; joint = joint->m_next)
        joint->m_islandFlag = false;

    int32 stackSize = m_bodyCount;
    // Room for every body is enough: a body is flagged when pushed, so it cannot be on the stack
    // twice during one walk.
    b2Body** stack = static_cast<b2Body**>(m_stackAllocator.Allocate(stackSize * static_cast<int32>(sizeof(b2Body*))));
    for (b2Body* seed = m_bodyList; seed != nullptr; seed = seed->m_next)
    {
        if ((seed->m_flags & b2Body::e_islandFlag) != 0)
            continue;
        // A sleeping body does not start an island but can be pulled into one by an awake
        // neighbour.
        if (!seed->IsAwake() || !seed->IsActive() || seed->GetType() == b2_staticBody)
            continue;

        island.Clear();
        int32 stackCount = 0;
        stack[stackCount++] = seed;
        seed->m_flags |= b2Body::e_islandFlag;

        while (stackCount > 0)
        {
            b2Body* body = stack[--stackCount];
            island.Add(body);
            // Wakes a sleeping body that was reached through a contact or joint, so that it takes
            // part in the solve.
            body->SetAwake(true);

            // Static bodies do not carry an island further.
            if (body->GetType() == b2_staticBody)
                continue;

            for (b2ContactEdge* edge = body->m_contactList; edge != nullptr; edge = edge->next)
            {
                b2Contact* contact = edge->contact;
                if ((contact->m_flags & b2Contact::e_islandFlag) != 0)
                    continue;
                if (!contact->IsEnabled() || !contact->IsTouching())
                    continue;
                if (b2WorldDetail::IsSensorContact(contact))
                    continue;
                // Contacts without a dynamic body are reported but never solved.
                if (contact->GetFixtureA()->GetBody()->GetType() != b2_dynamicBody &&
                    contact->GetFixtureB()->GetBody()->GetType() != b2_dynamicBody)
                    continue;

                // Added even if the other body is already in the island. In a ring of three
                // touching bodies the last contact leads to a known body but still has to be
                // solved.
                island.Add(contact);
                contact->m_flags |= b2Contact::e_islandFlag;

                b2Body* other = edge->other;
                if ((other->m_flags & b2Body::e_islandFlag) != 0)
                    continue;
                stack[stackCount++] = other;
                other->m_flags |= b2Body::e_islandFlag;
            }

            for (b2JointEdge* edge = body->m_jointList; edge != nullptr; edge = edge->next)
            {
                if (edge->joint->m_islandFlag)
                    continue;
                b2Body* other = edge->other;
                // A joint to an inactive body is left out altogether, since that body is not
                // simulated.
                if (!other->IsActive())
                    continue;

                island.Add(edge->joint);
                edge->joint->m_islandFlag = true;

                if ((other->m_flags & b2Body::e_islandFlag) != 0)
                    continue;
                stack[stackCount++] = other;
                other->m_flags |= b2Body::e_islandFlag;
            }
        }

        // A fresh profile per island, because the totals of the step are summed up from the
        // separate results below.
        b2Profile profile = {};
        island.Solve(&profile, step, m_gravity, m_allowSleep);
        m_profile.solveInit += profile.solveInit;
        m_profile.solveVelocity += profile.solveVelocity;
        m_profile.solvePosition += profile.solvePosition;

        // Static bodies may take part in other islands.
        for (int32 i = 0; i < island.m_bodyCount; ++i)
        {
            b2Body* body = island.m_bodies[i];
            if (body->GetType() == b2_staticBody)
                body->m_flags &= ~b2Body::e_islandFlag;
        }
    }
    // Released before the island, which took its memory earlier: the stack allocator frees in
    // reverse order.
    m_stackAllocator.Free(stack);

    b2Timer timer;
    for (b2Body* body = m_bodyList; body != nullptr; body = body->GetNext())
    {
        // A body without the flag was in no island and did not move, so its proxies are still
        // right. Static bodies lost the flag above and are skipped too.
        if ((body->m_flags & b2Body::e_islandFlag) == 0 || body->GetType() == b2_staticBody)
            continue;
        body->SynchronizeFixtures();
    }
    // Bodies have new positions now, so pairs that came close are registered before the impact
    // phase looks at contacts.
    m_contactManager.FindNewContacts();
    m_profile.broadphase = timer.GetMilliseconds();
}

// Finds the contact with the earliest impact, as a fraction of the whole step. Returns null with
// minAlpha 1 if no impact lies before the end of the step. It may advance the start of a lagging
// body's sweep on the way.
b2Contact* b2World::FindEarliestTOI(float* minAlpha)
{
    b2Contact* minContact = nullptr;
    *minAlpha = 1.0f;

    for (b2Contact* contact = m_contactManager.m_contactList; contact != nullptr; contact = contact->m_next)
    {
        if (!contact->IsEnabled())
            continue;
        // At most this many events per contact and step.
        if (contact->m_toiCount > b2_maxSubSteps)
            continue;

        float alpha = 1.0f;
        if ((contact->m_flags & b2Contact::e_toiFlag) != 0)
        {
            // The cached result holds until one of the bodies is moved by an impact; SolveTOI then
            // clears the flag.
            alpha = contact->m_toi;
        }
        else
        {
            b2Fixture* fixtureA = contact->GetFixtureA();
            b2Fixture* fixtureB = contact->GetFixtureB();
            if (fixtureA->IsSensor() || fixtureB->IsSensor())
                continue;
            b2Body* bodyA = fixtureA->GetBody();
            b2Body* bodyB = fixtureB->GetBody();
            if (!b2WorldDetail::IsMovingBody(bodyA) && !b2WorldDetail::IsMovingBody(bodyB))
                continue;
            // Continuous collision is for bullets only, against every kind of body.
            if (!bodyA->IsBullet() && !bodyB->IsBullet())
                continue;

            // Both sweeps start at the same fraction of the step.
            float alpha0 = bodyA->m_sweep.alpha0;
            // An earlier impact may have brought one body further than the other. With starts 0.3
            // and 0.5 the first is advanced to 0.5, so that both sweeps cover the same time.
            if (bodyA->m_sweep.alpha0 < bodyB->m_sweep.alpha0)
            {
                alpha0 = bodyB->m_sweep.alpha0;
                bodyA->m_sweep.Advance(alpha0);
            }
            else if (bodyB->m_sweep.alpha0 < bodyA->m_sweep.alpha0)
            {
                alpha0 = bodyA->m_sweep.alpha0;
                bodyB->m_sweep.Advance(alpha0);
            }

            b2TOIInput input;
            input.proxyA.Set(fixtureA->GetShape(), contact->GetChildIndexA());
            input.proxyB.Set(fixtureB->GetShape(), contact->GetChildIndexB());
            input.sweepA = bodyA->m_sweep;
            input.sweepB = bodyB->m_sweep;
            input.tMax = 1.0f;

            b2TOIOutput output;
            TimeOfImpact(&output, &input);

            // Beta is a fraction of what is left of the step, not of the whole: a start of 0.5 and
            // beta 0.4 give 0.5 + 0.5 * 0.4 = 0.7.
            float beta = output.t;
            // Any state but touching, including failure and initial overlap, counts as no impact
            // and yields 1.
            if (output.state == b2TOIOutput::e_touching)
                alpha = b2Min(alpha0 + (1.0f - alpha0) * beta, 1.0f);
            else
                alpha = 1.0f;

            contact->m_toi = alpha;
            contact->m_flags |= b2Contact::e_toiFlag;
        }

        // The earliest wins; an equal later one does not replace it.
        if (alpha < *minAlpha)
        {
            minContact = contact;
            *minAlpha = alpha;
        }
    }
    return minContact;
}

// Adds the contacts that touch a body at the moment of impact, with the bodies behind them, so the
// impact does not push it into its neighbours. Just direct neighbours are taken; the walk goes no
// further.
void b2World::AddTOINeighbours(b2Island* island, b2Body* body, float minAlpha)
{
    if (body->GetType() != b2_dynamicBody)
        return;

    for (b2ContactEdge* edge = body->m_contactList; edge != nullptr; edge = edge->next)
    {
        // The impact island has a fixed size, so neighbours beyond it are left out instead of
        // overflowing its arrays.
        if (island->m_bodyCount == island->m_bodyCapacity || island->m_contactCount == island->m_contactCapacity)
            break;

        b2Contact* contact = edge->contact;
        if ((contact->m_flags & b2Contact::e_islandFlag) != 0)
            continue;
        b2Body* other = edge->other;
        // Two dynamic bodies are linked here just if one is a bullet; static and kinematic
        // neighbours always qualify.
        if (other->GetType() == b2_dynamicBody && !body->IsBullet() && !other->IsBullet())
            continue;
        if (b2WorldDetail::IsSensorContact(contact))
            continue;

        // Tentatively move the other body to the time of impact.
        b2Sweep backup = other->m_sweep;
        // A body already in the island stands at minAlpha, so it must not be advanced again.
        if ((other->m_flags & b2Body::e_islandFlag) == 0)
            other->Advance(minAlpha);

        contact->Update(m_contactManager.m_contactListener);
        if (!contact->IsEnabled() || !contact->IsTouching())
        {
            // Undoes the tentative move. The transform is derived from the sweep, so both have to
            // go back together.
            other->m_sweep = backup;
            other->SynchronizeTransform();
            continue;
        }

        // Marked at once, because the same contact may come up again from the other impact body.
        contact->m_flags |= b2Contact::e_islandFlag;
        island->Add(contact);

        if ((other->m_flags & b2Body::e_islandFlag) != 0)
            continue;
        other->m_flags |= b2Body::e_islandFlag;
        if (other->GetType() != b2_staticBody)
            other->SetAwake(true);
        island->Add(other);
    }
}

// Handles impacts in order of time: take the earliest, move its two bodies there, solve a small
// island for the rest of the step, then search again because the paths have changed.
void b2World::SolveTOI(const b2TimeStep& step)
{
    b2Island island(b2_maxTOIBodies, b2_maxTOIContacts, 0, &m_stackAllocator, m_contactManager.m_contactListener);

    // A resumed sub-step skips this reset, because sweep starts, impact counts and cached times
    // have to carry over from the previous call.
    if (m_stepComplete)
    {
        for (b2Body* body = m_bodyList; body != nullptr; body = body->m_next)
        {
            body->m_flags &= ~b2Body::e_islandFlag;
            body->m_sweep.alpha0 = 0.0f;
        }
        for (b2Contact* contact = m_contactManager.m_contactList; contact != nullptr; contact = contact->m_next)
        {
            contact->m_flags &= ~(b2Contact::e_toiFlag | b2Contact::e_islandFlag);
            contact->m_toiCount = 0;
            contact->m_toi = 1.0f;
        }
    }

    for (;;)
    {
        float minAlpha = 1.0f;
        b2Contact* minContact = FindEarliestTOI(&minAlpha);
        // An impact within rounding distance of the step's end is ignored. This also keeps the
        // remaining time above zero, which is divided by below.
        if (minContact == nullptr || 1.0f - 10.0f * b2_epsilon < minAlpha)
        {
            m_stepComplete = true;
            break;
        }

        b2Fixture* fixtureA = minContact->GetFixtureA();
        b2Fixture* fixtureB = minContact->GetFixtureB();
        b2Body* bodyA = fixtureA->GetBody();
        b2Body* bodyB = fixtureB->GetBody();

        // Kept so that both bodies can return to their old paths if the contact turns out not to
        // count.
        b2Sweep backupA = bodyA->m_sweep;
        b2Sweep backupB = bodyB->m_sweep;
        bodyA->Advance(minAlpha);
        bodyB->Advance(minAlpha);

        minContact->Update(m_contactManager.m_contactListener);
        // This impact is used up; without clearing the flag the search would return the same
        // cached time again. The counter limits how often one contact can come back.
        minContact->m_flags &= ~b2Contact::e_toiFlag;
        ++minContact->m_toiCount;

        if (!minContact->IsEnabled() || !minContact->IsTouching())
        {
            // Disabled by the listener, or not touching after all: leave it out for this step.
            minContact->SetEnabled(false);
            // The search skips disabled contacts, so after this rollback it moves on to the next
            // candidate.
            bodyA->m_sweep = backupA;
            bodyB->m_sweep = backupB;
            bodyA->SynchronizeTransform();
            bodyB->SynchronizeTransform();
            continue;
        }

        bodyA->SetAwake(true);
        bodyB->SetAwake(true);

        island.Clear();
        island.Add(bodyA);
        island.Add(bodyB);
        island.Add(minContact);
        bodyA->m_flags |= b2Body::e_islandFlag;
        bodyB->m_flags |= b2Body::e_islandFlag;
        minContact->m_flags |= b2Contact::e_islandFlag;

        AddTOINeighbours(&island, bodyA, minAlpha);
        AddTOINeighbours(&island, bodyB, minAlpha);

        b2TimeStep subStep;
        // Covers just the time after the impact: minAlpha 0.75 in a step of 0.02 s leaves 0.005 s.
        subStep.dt = (1.0f - minAlpha) * step.dt;
        subStep.inv_dt = 1.0f / subStep.dt;
        subStep.dtRatio = 1.0f;
        subStep.positionIterations = b2_toiPositionIterations;
        subStep.velocityIterations = step.velocityIterations;
        // Stored impulses belong to the full step and would be wrong for this shorter one, so the
        // solve starts without them.
        subStep.warmStarting = false;
        // The two indices tell the island solver which of its bodies caused the impact.
        island.SolveTOI(subStep, bodyA->m_islandIndex, bodyB->m_islandIndex);

        for (int32 i = 0; i < island.m_bodyCount; ++i)
        {
            b2Body* body = island.m_bodies[i];
            body->m_flags &= ~b2Body::e_islandFlag;
            if (body->GetType() != b2_dynamicBody)
                continue;
            // The bodies left their old paths, so proxies are updated and cached impact times of
            // all their contacts are dropped, to be computed anew in the next search.
            body->SynchronizeFixtures();
            for (b2ContactEdge* edge = body->m_contactList; edge != nullptr; edge = edge->next)
                edge->contact->m_flags &= ~(b2Contact::e_toiFlag | b2Contact::e_islandFlag);
        }

        // The new paths may lead to bodies with no contact yet; the next search sees just those in
        // the contact list.
        m_contactManager.FindNewContacts();

        if (m_subStepping)
        {
            // One impact per call: the next Step finds the flag unset, skips Solve and continues
            // here.
            m_stepComplete = false;
            break;
        }
    }
}

// The broad-phase compares bounding boxes and no exact shapes are tested here, so a reported
// fixture need not truly overlap the box.
void b2World::QueryAABB(b2QueryCallback* callback, const b2AABB& aabb) const
{
    b2WorldDetail::QueryWrapper wrapper{&m_contactManager.m_broadPhase, callback};
    m_contactManager.m_broadPhase.Query(&wrapper, aabb);
}

void b2World::QueryAABBProxies(b2QueryProxyCallback* callback, const b2AABB& aabb) const
{
    b2WorldDetail::QueryProxyWrapper wrapper{&m_contactManager.m_broadPhase, callback};
    m_contactManager.m_broadPhase.Query(&wrapper, aabb);
}

void b2World::RayCast(b2RayCastCallback* callback, const b2Vec2& point1, const b2Vec2& point2) const
{
    b2WorldDetail::RayCastWrapper wrapper{&m_contactManager.m_broadPhase, callback};
    b2RayCastInput input;
    // A maximum of 1 covers the segment from point1 to point2 and nothing beyond it.
    input.maxFraction = 1.0f;
    input.p1 = point1;
    input.p2 = point2;
    m_contactManager.m_broadPhase.RayCast(&wrapper, input);
}

void b2World::DestroyAllContacts()
{
    // Drops pending moves first, so that the next pair search does not bring contacts back from
    // old movement.
    m_contactManager.m_broadPhase.ClearMoveBuffer();
    // Takes the head each time, because Destroy removes it from the list.
    while (m_contactManager.m_contactList != nullptr)
        m_contactManager.Destroy(m_contactManager.m_contactList);
}
} // namespace physics2d
