/*
 * Owns the list of contacts and keeps it in step with the broad phase. FindNewContacts has the
 * broad phase report pairs to AddPair, which filters them, creates a contact and links it into the
 * world list and into the lists of both bodies. Collide walks the world list, dropping contacts
 * that fail a filter or whose fat boxes have parted, and updates the rest that have an active
 * body. Destroy undoes the links in all three lists before the memory is released.
 */
#include "Modules/Physics2D/Engine/b2ContactManager.h"

#include "Modules/Physics2D/Engine/b2Body.h"
#include "Modules/Physics2D/Engine/b2Contact.h"
#include "Modules/Physics2D/Engine/b2WorldCallbacks.h"

namespace physics2d
{
namespace b2ContactManagerDetail
{
// The wake rule of a new pair, by which fixtures are sensors and which bodies are static.
bool NewPairWakesBodies(const b2Fixture* fixtureA, const b2Fixture* fixtureB)
{
    bool sensorA = fixtureA->IsSensor();
    bool sensorB = fixtureB->IsSensor();
    bool staticA = fixtureA->GetBody()->GetType() == b2_staticBody;
    bool staticB = fixtureB->GetBody()->GetType() == b2_staticBody;
    // The four terms come down to this: wake when neither fixture is a sensor, or when at least
    // one sensor sits on a static body. A sensor on a moving body that meets plain ground
    // therefore wakes nobody.
    return (!sensorA && !sensorB) || (!sensorA && sensorB && staticB) || (sensorA && staticA) ||
           (sensorA && !staticA && sensorB && staticB);
}

void WakeUnlessCreatedAsleep(b2Body* body)
{
    // A body created asleep is not woken by the mere appearance of a new pair.
    if ((body->m_flags & b2Body::e_createdAsleepFlag) == 0)
        body->SetAwake(true);
}

void LinkEdge(b2ContactEdge* edge, b2Body* body)
{
    // Inserts at the head, in constant time. The edge is a member of the contact, so linking
    // allocates nothing.
    edge->prev = nullptr;
    edge->next = body->m_contactList;
    if (body->m_contactList != nullptr)
        body->m_contactList->prev = edge;
    body->m_contactList = edge;
}

void UnlinkEdge(b2ContactEdge* edge, b2Body* body)
{
    if (edge->prev != nullptr)
        edge->prev->next = edge->next;
    if (edge->next != nullptr)
        edge->next->prev = edge->prev;
    // A first edge has no predecessor to patch, so the list head moves on instead. The edge keeps
    // its own links, which is harmless only because its contact is about to be freed.
    if (edge == body->m_contactList)
        body->m_contactList = edge->next;
}
} // namespace b2ContactManagerDetail

// The allocator starts null and has to be set before the first pair is added, since creating a
// contact allocates from it.
b2ContactManager::b2ContactManager()
    : m_contactList(nullptr), m_contactCount(0), m_contactFilter(b2GetDefaultContactFilter()),
      m_contactListener(b2GetDefaultContactListener()), m_allocator(nullptr)
{
}

void b2ContactManager::Destroy(b2Contact* contact)
{
    b2Body* bodyA = contact->GetFixtureA()->GetBody();
    b2Body* bodyB = contact->GetFixtureB()->GetBody();

    // The listener hears of the end while the contact is still linked and readable. A contact that
    // was not touching ends silently.
    if (m_contactListener != nullptr && contact->IsTouching())
        m_contactListener->EndContact(contact);

    if (contact->m_prev != nullptr)
        contact->m_prev->m_next = contact->m_next;
    if (contact->m_next != nullptr)
        contact->m_next->m_prev = contact->m_prev;
    if (contact == m_contactList)
        m_contactList = contact->m_next;

    b2ContactManagerDetail::UnlinkEdge(&contact->m_nodeA, bodyA);
    b2ContactManagerDetail::UnlinkEdge(&contact->m_nodeB, bodyB);

    // Comes last because it frees the contact; the unlinking above still reads its nodes and
    // neighbours.
    b2Contact::Destroy(contact, m_allocator);
    --m_contactCount;
}

void b2ContactManager::Collide()
{
    b2Contact* contact = m_contactList;
    while (contact != nullptr)
    {
        b2Fixture* fixtureA = contact->GetFixtureA();
        b2Fixture* fixtureB = contact->GetFixtureB();
        int32 indexA = contact->GetChildIndexA();
        int32 indexB = contact->GetChildIndexB();
        b2Body* bodyA = fixtureA->GetBody();
        b2Body* bodyB = fixtureB->GetBody();

        // Runs before the activity test, so a changed filter also removes contacts between
        // sleeping bodies.
        if ((contact->m_flags & b2Contact::e_filterFlag) != 0)
        {
            if (!bodyB->ShouldCollide(bodyA) ||
                (m_contactFilter != nullptr && !m_contactFilter->ShouldCollide(fixtureA, fixtureB)))
            {
                b2Contact* doomed = contact;
                // The successor is read first, because Destroy frees the contact that holds the
                // link.
                contact = doomed->GetNext();
                Destroy(doomed);
                continue;
            }
            contact->m_flags &= ~b2Contact::e_filterFlag;
        }

        bool activeA = bodyA->IsAwake() && bodyA->m_type != b2_staticBody;
        bool activeB = bodyB->IsAwake() && bodyB->m_type != b2_staticBody;
        // With no awake, non-static body nothing can have moved by simulation, so the contact
        // keeps its manifold and touching state.
        if (!activeA && !activeB)
        {
            contact = contact->GetNext();
            continue;
        }

        int32 proxyIdA = fixtureA->m_proxies[indexA].proxyId;
        int32 proxyIdB = fixtureB->m_proxies[indexB].proxyId;
        // Tests the fat boxes, not the shapes, so a contact may outlive the actual touch and is
        // removed only when the boxes part.
        if (!m_broadPhase.TestOverlap(proxyIdA, proxyIdB))
        {
            b2Contact* doomed = contact;
            contact = doomed->GetNext();
            Destroy(doomed);
            continue;
        }

        contact->Update(m_contactListener);
        // Read after the listener callbacks, so a callback must not destroy this contact.
        contact = contact->GetNext();
    }
}

void b2ContactManager::FindNewContacts()
{
    m_broadPhase.UpdatePairs(this);
}

// Both pointers must be b2FixtureProxy objects, as the casts are unchecked. The same pair may be
// reported again, and the search below makes that harmless.
void b2ContactManager::AddPair(void* proxyUserDataA, void* proxyUserDataB)
{
    b2FixtureProxy* proxyA = static_cast<b2FixtureProxy*>(proxyUserDataA);
    b2FixtureProxy* proxyB = static_cast<b2FixtureProxy*>(proxyUserDataB);
    b2Fixture* fixtureA = proxyA->fixture;
    b2Fixture* fixtureB = proxyB->fixture;
    int32 indexA = proxyA->childIndex;
    int32 indexB = proxyB->childIndex;
    b2Body* bodyA = fixtureA->GetBody();
    b2Body* bodyB = fixtureB->GetBody();

    if (bodyA == bodyB)
        return;

    // A contact is linked into the lists of both its bodies, so searching B's list alone finds it.
    for (b2ContactEdge* edge = bodyB->GetContactList(); edge != nullptr; edge = edge->next)
    {
        if (edge->other != bodyA)
            continue;
        const b2Contact* existing = edge->contact;
        const b2Fixture* fA = existing->GetFixtureA();
        const b2Fixture* fB = existing->GetFixtureB();
        int32 iA = existing->GetChildIndexA();
        int32 iB = existing->GetChildIndexB();
        if (fA == fixtureA && fB == fixtureB && iA == indexA && iB == indexB)
            return;
        // The reversed order is compared too, because the registry may have exchanged the fixtures
        // when the existing contact was created.
        if (fA == fixtureB && fB == fixtureA && iA == indexB && iB == indexA)
            return;
    }

    if (!bodyB->ShouldCollide(bodyA))
        return;
    if (m_contactFilter != nullptr && !m_contactFilter->ShouldCollide(fixtureA, fixtureB))
        return;

    b2Contact* contact = b2Contact::Create(fixtureA, indexA, fixtureB, indexB, m_allocator);
    // No class serves the pair or the allocation failed; nothing has been linked or counted yet,
    // so the pair is simply dropped.
    if (contact == nullptr)
        return;

    // The registry may have exchanged the roles of A and B.
    fixtureA = contact->GetFixtureA();
    fixtureB = contact->GetFixtureB();
    bodyA = fixtureA->GetBody();
    bodyB = fixtureB->GetBody();

    contact->m_prev = nullptr;
    contact->m_next = m_contactList;
    if (m_contactList != nullptr)
        m_contactList->m_prev = contact;
    m_contactList = contact;

    contact->m_nodeA.contact = contact;
    // Each node sits in one body's list and names the opposite body; the duplicate search above
    // relies on this.
    contact->m_nodeA.other = bodyB;
    b2ContactManagerDetail::LinkEdge(&contact->m_nodeA, bodyA);
    contact->m_nodeB.contact = contact;
    contact->m_nodeB.other = bodyA;
    b2ContactManagerDetail::LinkEdge(&contact->m_nodeB, bodyB);

    if (b2ContactManagerDetail::NewPairWakesBodies(fixtureA, fixtureB))
    {
        b2ContactManagerDetail::WakeUnlessCreatedAsleep(bodyA);
        b2ContactManagerDetail::WakeUnlessCreatedAsleep(bodyB);
    }

    ++m_contactCount;
}
} // namespace physics2d
