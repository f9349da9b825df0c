/*
 * Turns the engine's fixture contact events into one record per collider pair and sends collision
 * and trigger messages from those records. Begin and end events count the touching fixture
 * contacts and move the pair's state; pre-solve and post-solve events fill in points, velocities
 * and impulses. DispatchContacts then copies pairs into a queue, advances or deletes the live
 * ones, and hands the queue to SendContactMessages, so handlers work on copies. Records name
 * colliders and rigid bodies by instance id, which is looked up again at delivery because either
 * may be gone by then.
 */
#include "Modules/Physics2D/ContactPairs2D.h"

#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/Engine/b2Body.h"
#include "Modules/Physics2D/Engine/b2Collision.h"
#include "Modules/Physics2D/Engine/b2Contact.h"
#include "Modules/Physics2D/Engine/b2Fixture.h"
#include "Modules/Physics2D/Engine/b2World.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"

// Registered at start-up in this order (one file: its static initialisers run in order).
MessageIdentifier kCollisionEnter2D("OnCollisionEnter2D", MessageIdentifier::kSendToScripts | MessageIdentifier::kUseNotificationMask,
    &MessageParameterType::Collision2D);
MessageIdentifier kCollisionExit2D("OnCollisionExit2D", MessageIdentifier::kSendToScripts | MessageIdentifier::kUseNotificationMask,
    &MessageParameterType::Collision2D);
MessageIdentifier kCollisionStay2D("OnCollisionStay2D", MessageIdentifier::kSendToScripts | MessageIdentifier::kUseNotificationMask,
    &MessageParameterType::Collision2D);
// Trigger messages pass the other collider itself, since a sensor contact is never solved and has
// no points or impulses to report.
MessageIdentifier kTriggerEnter2D("OnTriggerEnter2D", MessageIdentifier::kSendToScripts, &ClassType::Collider2D);
MessageIdentifier kTriggerExit2D("OnTriggerExit2D", MessageIdentifier::kSendToScripts, &ClassType::Collider2D);
MessageIdentifier kTriggerStay2D("OnTriggerStay2D", MessageIdentifier::kSendToScripts, &ClassType::Collider2D);
// The joint components' class is not part of this build; the argument is the joint component.
MessageIdentifier kJointBreak2D("OnJointBreak2D", MessageIdentifier::kSendToScripts, &ClassType::Component);

namespace ContactPairs2DDetail
{
Collider2D* ColliderOf(physics2d::b2Fixture* fixture)
{
    return fixture != nullptr ? static_cast<Collider2D*>(fixture->GetUserData()) : nullptr;
}

// Resolves an id at the moment of use. Id 0, a destroyed object and an object of another class all
// give null, so callers need a single test.
Collider2D* LiveCollider(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = Object::IDToPointer(instanceID);
    return object != nullptr && object->IsDerivedFrom(&ClassType::Collider2D) ? static_cast<Collider2D*>(object) : nullptr;
}

Rigidbody2D* LiveRigidbody(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = Object::IDToPointer(instanceID);
    return object != nullptr && object->IsDerivedFrom(&ClassType::Rigidbody2D) ? static_cast<Rigidbody2D*>(object) : nullptr;
}

// The engine contact's fixtures and child indices in key order (collider A first).
struct OrderedContact
{
    physics2d::b2Fixture* fixtureA;
    physics2d::b2Fixture* fixtureB;
    int32_t childA;
    int32_t childB;
    bool flipped; // the engine's fixture A belongs to the key's collider B
};

// Puts the engine's contact into the key's order, since the engine picks its own fixture A. For
// key {10, 20} and an engine fixture A on collider 20, the fixtures and child indices are swapped
// together and flipped is true. The same contact then gives the same four values in pre-solve,
// post-solve and end.
OrderedContact Order(physics2d::b2Contact* contact, const ContactPairKey& key)
{
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    const bool flipped = a == nullptr || a->GetInstanceID() != key.first;
    if (!flipped)
        return {contact->GetFixtureA(), contact->GetFixtureB(), contact->GetChildIndexA(), contact->GetChildIndexB(), false};
    return {contact->GetFixtureB(), contact->GetFixtureA(), contact->GetChildIndexB(), contact->GetChildIndexA(), true};
}

FixtureContact2D* FindFixtureContact(ContactPair2D& pair, const OrderedContact& o)
{
    for (FixtureContact2D& fc : pair.fixtureContacts)
    {
        // Child indices are part of the identity: a shape with several children, such as a chain,
        // can have several contacts between the same two fixtures.
        if (fc.fixtureA == o.fixtureA && fc.fixtureB == o.fixtureB && fc.childIndexA == o.childA && fc.childIndexB == o.childB)
            return &fc;
    }
    return nullptr;
}

// Stricter than GetUsedByEffector: the effector must also exist and be enabled. ShouldCollide uses
// this to choose between the layer matrix and the effector masks.
bool IsEffectorPresent(const Collider2D& collider)
{
    return collider.GetUsedByEffector() && collider.GetEffector() != nullptr && collider.GetEffector()->IsEffectorEnabled();
}

// One side of the effector test: a collider not used by an effector passes; a missing effector
// fails; a disabled one passes; otherwise the effector must not claim the other collider and its
// mask must hold the other's layer.
bool EffectorPasses(const Collider2D& self, const Collider2D& other)
{
    if (!self.GetUsedByEffector())
        return true;
    IEffector2D* effector = self.GetEffector();
    if (effector == nullptr)
        return false;
    if (!effector->IsEffectorEnabled())
        return true;
    const uint32_t layer = other.GetGameObject() != nullptr ? other.GetGameObject()->GetLayer() : 0;
    // The range test comes before the shift because shifting a 32-bit value by 32 or more is
    // undefined. With mask 5 (bits 0 and 2), layer 2 gives 4 and passes, while layer 1 gives 2 and
    // fails.
    return !effector->ClaimsCollider(other) && layer < 32 && (effector->GetColliderMask() & (1u << layer)) != 0;
}

bool FullKinematic(const physics2d::b2Body* body)
{
    if (body->GetType() != physics2d::b2_kinematicBody)
        return false;
    // The body's user data may be null, as for a body with no Rigidbody2D; such a body does not
    // count as full kinematic.
    const Rigidbody2D* rb = static_cast<const Rigidbody2D*>(body->GetUserData());
    return rb != nullptr && rb->GetUseFullKinematicContacts();
}

// Describes the contact from one collider's side: "own" is fixture B when colliderIsB is set, and
// everything named "other" is the opposite side. Both colliders can thus get a record of the same
// contact, each seeing itself first.
EffectorContact2D MakeEffectorRecord(physics2d::b2Contact* contact, bool colliderIsB)
{
    EffectorContact2D record;
    record.flipped = colliderIsB;
    record.contact = contact;
    physics2d::b2Fixture* own = colliderIsB ? contact->GetFixtureB() : contact->GetFixtureA();
    physics2d::b2Fixture* other = colliderIsB ? contact->GetFixtureA() : contact->GetFixtureB();
    record.fixture = own;
    record.otherFixture = other;
    record.collider = ColliderOf(own);
    record.otherCollider = ColliderOf(other);
    record.childIndex = colliderIsB ? contact->GetChildIndexB() : contact->GetChildIndexA();
    record.otherChildIndex = colliderIsB ? contact->GetChildIndexA() : contact->GetChildIndexB();
    return record;
}

bool AnyRigidbodyAwake(const ContactPair2D& pair)
{
    // Two colliders without rigid bodies have nothing that could be awake, so a staying pair of
    // them sends no stay messages.
    if (pair.rigidbodyA == 0 && pair.rigidbodyB == 0)
        return false;
    for (int32_t id : {pair.rigidbodyA, pair.rigidbodyB})
    {
        if (id == 0)
            continue;
        Rigidbody2D* rb = LiveRigidbody(id);
        // A rigid body without a world body counts as awake.
        if (rb == nullptr || rb->GetBody() == nullptr || rb->GetBody()->IsAwake())
            return true;
    }
    return false;
}
} // namespace ContactPairs2DDetail

// Makes the key independent of argument order: (40, -12) and (-12, 40) both give {-12, 40}.
// Lookups and inserts go through this function, or one pair could end up under two keys.
ContactPairKey MakeContactPairKey(int32_t instanceA, int32_t instanceB)
{
    return instanceA <= instanceB ? ContactPairKey{instanceA, instanceB} : ContactPairKey{instanceB, instanceA};
}

// Works on unsigned values so that overflow wraps in a defined way. The two ids are mixed in
// differently, so the result depends on their order and relies on the key being sorted already.
uint32_t HashContactPair(int32_t first, int32_t second)
{
    const uint32_t a = static_cast<uint32_t>(first);
    const uint32_t b = static_cast<uint32_t>(second);
    uint32_t h = a * 4097u + 0x7ED55D16u;
    h = h ^ b ^ (h >> 19) ^ 0xC761C23Cu;
    h = (h * 33u + 0xE9F8CC1Du) ^ (h * 0x4200u + 0xACCF6200u);
    return h;
}

void WorldContactListener2D::BeginContact(physics2d::b2Contact* contact)
{
    m_Manager->OnBeginContact(contact);
}

void WorldContactListener2D::EndContact(physics2d::b2Contact* contact)
{
    m_Manager->OnEndContact(contact);
}

void WorldContactListener2D::PreSolve(physics2d::b2Contact* contact, const physics2d::b2Manifold*)
{
    m_Manager->OnPreSolve(contact);
}

void WorldContactListener2D::PostSolve(physics2d::b2Contact* contact, const physics2d::b2ContactImpulse* impulse)
{
    m_Manager->OnPostSolve(contact, impulse);
}

// The map stores pointers to separately allocated records, so a returned pair keeps its address
// when the map grows. It is valid until DeletePair runs for its key.
ContactPair2D* PhysicsManager2D::FindPair(const ContactPairKey& key) const
{
    ContactPair2D* const* found = m_ContactPairs.Find(key);
    return found != nullptr ? *found : nullptr;
}

const ContactPair2D* PhysicsManager2D::FindContactPair(const Collider2D& a, const Collider2D& b) const
{
    return FindPair(MakeContactPairKey(a.GetInstanceID(), b.GetInstanceID()));
}

void PhysicsManager2D::DeletePair(const ContactPairKey& key)
{
    if (ContactPair2D* pair = FindPair(key))
    {
        // The entry leaves the map before the record is freed, so no lookup can return a freed
        // pair. An unknown key does nothing.
        m_ContactPairs.Erase(key);
        ONDREL_DELETE(pair, kMemPhysics2D);
    }
}

// The tests run in order: live and enabled colliders, body types, then layers or effectors, and
// last the explicit ignore list. One failed test is enough to refuse the contact.
bool PhysicsManager2D::ShouldCollide(physics2d::b2Fixture* fixtureA, physics2d::b2Fixture* fixtureB)
{
    using namespace ContactPairs2DDetail;
    Collider2D* a = ColliderOf(fixtureA);
    Collider2D* b = ColliderOf(fixtureB);
    if (a == nullptr || b == nullptr || !a->GetEnabled() || !b->GetEnabled())
        return false;
    const physics2d::b2Body* bodyA = fixtureA->GetBody();
    const physics2d::b2Body* bodyB = fixtureB->GetBody();
    // Without a dynamic body, neither side would be pushed by the contact. It is let through only
    // when one body asks for full kinematic contacts or one fixture is a sensor, so a plain
    // kinematic platform on static ground makes no contact.
    if (bodyA->GetType() != physics2d::b2_dynamicBody && bodyB->GetType() != physics2d::b2_dynamicBody)
    {
        if (!FullKinematic(bodyA) && !FullKinematic(bodyB) && !fixtureA->IsSensor() && !fixtureB->IsSensor())
            return false;
    }
    // One enabled effector on either side replaces the layer matrix for the pair, and then both
    // sides must pass. A collider marked as used by an effector but lacking one is refused only
    // here; if the other side has no active effector either, the layer matrix decides.
    if (!IsEffectorPresent(*a) && !IsEffectorPresent(*b))
    {
        const int layerA = a->GetGameObject() != nullptr ? static_cast<int>(a->GetGameObject()->GetLayer()) : 0;
        const int layerB = b->GetGameObject() != nullptr ? static_cast<int>(b->GetGameObject()->GetLayer()) : 0;
        if (Physics2DIgnoreLayerCollision(layerA, layerB))
            return false;
    }
    else if (!EffectorPasses(*a, *b) || !EffectorPasses(*b, *a))
        return false;
    return !IsCollisionIgnored(a, b);
}

bool PhysicsManager2D::IsCollisionIgnored(const Collider2D* a, const Collider2D* b) const
{
    if (a == nullptr || b == nullptr || a == b)
        return false;
    // Being in the map is what counts as ignored; the stored value is not read.
    return m_IgnoredPairs.Find(MakeContactPairKey(a->GetInstanceID(), b->GetInstanceID())) != nullptr;
}

void PhysicsManager2D::SetCollisionIgnored(const Collider2D& a, const Collider2D& b, bool ignored)
{
    if (&a == &b)
        return;
    const ContactPairKey key = MakeContactPairKey(a.GetInstanceID(), b.GetInstanceID());
    if (ignored)
        m_IgnoredPairs.Insert(key, true);
    else
        m_IgnoredPairs.Erase(key);
}

// Runs once per fixture contact that starts touching, not once per collider pair. The first
// creates the pair in the entered state; later ones raise activeCount. A collider whose two
// fixtures both touch a floor has a count of 2, so the exit comes only after both have ended.
void PhysicsManager2D::OnBeginContact(physics2d::b2Contact* contact)
{
    using namespace ContactPairs2DDetail;
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    if (a == nullptr || b == nullptr)
        return;
    for (int side = 0; side < 2; ++side)
    {
        Collider2D* collider = side == 0 ? a : b;
        IEffector2D* effector = collider->GetUsedByEffector() ? collider->GetEffector() : nullptr;
        if (effector == nullptr)
            continue;
        const EffectorContact2D record = MakeEffectorRecord(contact, side == 1);
        // AcceptContact is asked before the enabled test, so a disabled effector can still take
        // the record; only the BeginContact call depends on it being enabled. This loop runs
        // before the pair reads contact->IsEnabled(), so what an effector sets on the contact is
        // seen there.
        if (effector->AcceptContact(record) && effector->IsEffectorEnabled())
            effector->BeginContact(record);
    }
    const ContactPairKey key = MakeContactPairKey(a->GetInstanceID(), b->GetInstanceID());
    const bool trigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
    ContactPair2D* pair = FindPair(key);
    if (pair == nullptr)
    {
        pair = ONDREL_NEW(ContactPair2D, kMemPhysics2D)();
        pair->activeCount = 1;
        pair->state = kContactEntered;
        pair->enabled = contact->IsEnabled();
        pair->trigger = trigger;
        // Sides follow the key, not the engine's fixture order, so colliderA holds the lower id
        // and rigidbodyA belongs to the same side.
        Collider2D* first = a->GetInstanceID() == key.first ? a : b;
        Collider2D* second = first == a ? b : a;
        pair->colliderA = first->GetInstanceID();
        pair->colliderB = second->GetInstanceID();
        Rigidbody2D* rbA = first->GetAttachedRigidbody(false);
        Rigidbody2D* rbB = second->GetAttachedRigidbody(false);
        pair->rigidbodyA = rbA != nullptr ? rbA->GetInstanceID() : 0;
        pair->rigidbodyB = rbB != nullptr ? rbB->GetInstanceID() : 0;
        m_ContactPairs.Insert(key, pair);
        return;
    }
    pair->trigger = trigger;
    ++pair->activeCount;
    // The pair was marked by MarkContactsRemoved and is now touching again before a dispatch. Its
    // state remains staying, so receivers see neither an exit nor a second enter, and the new
    // contact inherits the old enabled decision. The engine enables a contact again on each
    // update, so the kept-disabled flag makes OnPreSolve disable it every time.
    if (pair->removed)
    {
        contact->SetEnabled(pair->enabled);
        if (!pair->enabled)
            contact->m_flags |= physics2d::b2Contact::e_keptDisabledFlag;
        return;
    }
    pair->enabled = contact->IsEnabled();
    // Touching again before the dispatch cancels the pending exit: exited returns to staying, and
    // entered-and-exited returns to entered. Other states are left alone, since a further fixture
    // contact is no new event for the pair.
    if (pair->state == kContactExited)
        pair->state = kContactStaying;
    else if (pair->state == kContactEnteredAndExited)
        pair->state = kContactEntered;
}

void PhysicsManager2D::OnEndContact(physics2d::b2Contact* contact)
{
    using namespace ContactPairs2DDetail;
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    // Effectors are told whether or not they are enabled or in use at this moment, so one that was
    // switched off during the contact does not keep a pointer to it.
    for (Collider2D* collider : {a, b})
    {
        if (collider != nullptr && collider->GetEffector() != nullptr)
            collider->GetEffector()->RemoveContact(contact);
    }
    // The engine keeps a contact object while the bounding boxes overlap, so it can touch again
    // later. Clearing the flag and enabling it stops an old disabled decision from carrying over.
    contact->m_flags &= ~physics2d::b2Contact::e_keptDisabledFlag;
    contact->SetEnabled(true);
    if (a == nullptr || b == nullptr)
        return;
    const ContactPairKey key = MakeContactPairKey(a->GetInstanceID(), b->GetInstanceID());
    ContactPair2D* pair = FindPair(key);
    if (pair == nullptr)
        return;
    --pair->activeCount;
    if (!pair->trigger)
    {
        if (FixtureContact2D* fc = FindFixtureContact(*pair, Order(contact, key)))
        {
            // In a pair whose enter message is still pending, the entry is only marked, so that
            // the queued copy still has its points. Otherwise it is removed at once; the order of
            // entries is not kept.
            if (pair->state == kContactEntered || pair->state == kContactEnteredAndExited)
                fc->endedThisStep = true;
            else
                pair->fixtureContacts.erase_swap_back(fc);
        }
    }
    // Other fixtures may still touch, in which case nothing has ended for the pair. For a removed
    // pair the decision waits until DispatchContacts, because its contacts may be created again
    // first.
    if (pair->activeCount > 0 || pair->removed)
        return;
    // An enter not yet delivered must not be lost when the contact ends in the same step, so it
    // gets its own combined state instead of becoming a plain exit.
    if (pair->state == kContactStaying)
        pair->state = kContactExited;
    else if (pair->state == kContactEntered)
        pair->state = kContactEnteredAndExited;
}

// Runs before the solver, so the velocities recorded here are those with which the bodies meet.
// Effectors come first because they may disable the contact, and the pair records the outcome.
void PhysicsManager2D::OnPreSolve(physics2d::b2Contact* contact)
{
    using namespace ContactPairs2DDetail;
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    // A contact that was carried over as disabled stays so without asking the effectors again.
    if ((contact->m_flags & physics2d::b2Contact::e_keptDisabledFlag) != 0)
        contact->SetEnabled(false);
    else
    {
        for (int side = 0; side < 2; ++side)
        {
            Collider2D* collider = side == 0 ? a : b;
            IEffector2D* effector = collider != nullptr && collider->GetUsedByEffector() ? collider->GetEffector() : nullptr;
            if (effector != nullptr && effector->IsEffectorEnabled())
                effector->PreSolveContact(MakeEffectorRecord(contact, side == 1));
        }
    }
    if (a == nullptr || b == nullptr)
        return;
    const ContactPairKey key = MakeContactPairKey(a->GetInstanceID(), b->GetInstanceID());
    ContactPair2D* pair = FindPair(key);
    if (pair == nullptr)
        return;
    const OrderedContact ordered = Order(contact, key);
    FixtureContact2D* fc = FindFixtureContact(*pair, ordered);
    if (fc == nullptr)
    {
        pair->fixtureContacts.push_back(FixtureContact2D());
        fc = &pair->fixtureContacts.back();
        fc->fixtureA = ordered.fixtureA;
        fc->fixtureB = ordered.fixtureB;
        fc->childIndexA = ordered.childA;
        fc->childIndexB = ordered.childB;
    }
    // The pair's flag is overwritten by each of its contacts, so it holds the value of the last
    // one handled; fc->enabled keeps the value per contact.
    pair->enabled = contact->IsEnabled();
    fc->enabled = pair->enabled;

    physics2d::b2WorldManifold manifold;
    contact->GetWorldManifold(&manifold);
    // The engine's normal points from its fixture A to B; stored from the key's B toward A.
    const float sign = ordered.flipped ? 1.0f : -1.0f;
    // For key A a floor and key B a box on top, an unflipped engine normal of (0, 1) is stored as
    // (0, -1), from the box toward the floor.
    fc->normal = Vector2f(manifold.normal.x * sign, manifold.normal.y * sign);
    fc->pointCount = contact->GetManifold()->pointCount;
    const physics2d::b2Body* bodyA = ordered.fixtureA->GetBody();
    const physics2d::b2Body* bodyB = ordered.fixtureB->GetBody();
    for (int32_t i = 0; i < fc->pointCount && i < 2; ++i)
    {
        const physics2d::b2Vec2 p = manifold.points[i];
        fc->points[i] = Vector2f(p.x, p.y);
        fc->separations[i] = manifold.separations[i];
        // Velocity at the point is the linear velocity plus the part due to spin, the cross
        // product of angular velocity and lever arm. A body at rest spinning at 2 with the point
        // at (0, -1) from its centre gives (2, 0) there.
        const physics2d::b2Vec2 va = bodyA->GetLinearVelocity() + physics2d::b2Cross(bodyA->GetAngularVelocity(), p - bodyA->GetWorldCenter());
        const physics2d::b2Vec2 vb = bodyB->GetLinearVelocity() + physics2d::b2Cross(bodyB->GetAngularVelocity(), p - bodyB->GetWorldCenter());
        fc->relativeVelocities[i] = Vector2f(vb.x - va.x, vb.y - va.y);
    }
}

void PhysicsManager2D::OnPostSolve(physics2d::b2Contact* contact, const physics2d::b2ContactImpulse* impulse)
{
    using namespace ContactPairs2DDetail;
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    if (a == nullptr || b == nullptr || impulse == nullptr)
        return;
    const ContactPairKey key = MakeContactPairKey(a->GetInstanceID(), b->GetInstanceID());
    ContactPair2D* pair = FindPair(key);
    FixtureContact2D* fc = pair != nullptr ? FindFixtureContact(*pair, Order(contact, key)) : nullptr;
    if (fc == nullptr)
        return;
    // Bounded by the recorded points, the array size and the solver's count. Manifold points keep
    // their order when the fixtures are swapped, so impulse i belongs to point i on both sides. If
    // the engine solves the contact more than once in a step, the last values stand.
    for (int32_t i = 0; i < fc->pointCount && i < 2 && i < impulse->count; ++i)
    {
        fc->normalImpulses[i] = impulse->normalImpulses[i];
        fc->tangentImpulses[i] = impulse->tangentImpulses[i];
    }
}

// Prepares for a collider's contacts being torn down and perhaps made anew. It has to run before
// they end: only then does OnEndContact leave the state alone, and the next dispatch turns the
// pair into an exit if nothing touches any more.
void PhysicsManager2D::MarkContactsRemoved(const Collider2D& collider)
{
    const int32_t id = collider.GetInstanceID();
    m_ContactPairs.ForEach([id](const ContactPairKey& key, ContactPair2D* pair) {
        if (key.first == id || key.second == id)
        {
            pair->removed = true;
            pair->state = kContactStaying;
        }
    });
}

// Advances the pairs of one collider, or every pair when filter is null. With deliver false,
// states still move on and ended pairs are still deleted, but no message is sent.
void PhysicsManager2D::DispatchContacts(const Collider2D* filter, bool deliver)
{
    using namespace ContactPairs2DDetail;
    // A nested dispatch during delivery queues nothing for delivery in that run.
    const bool queueing = deliver && !m_Dispatching;
    const int32_t filterID = filter != nullptr ? filter->GetInstanceID() : 0;
    m_DispatchKeys.clear();
    // Keys are collected first because the loop below erases from the map, which must not happen
    // while it is being walked.
    m_ContactPairs.ForEach([this, filterID](const ContactPairKey& key, ContactPair2D*) {
        if (filterID == 0 || key.first == filterID || key.second == filterID)
            m_DispatchKeys.push_back(key);
    });
    // Queue slots are kept and assigned over, so a steady scene allocates nothing per dispatch.
    dynamic_array<ContactPair2D>& queue = m_DispatchQueue;
    size_t queued = 0;
    auto enqueue = [&queue, &queued](const ContactPair2D& record) -> size_t {
        if (queued < queue.size())
            queue[queued] = record;
        else
            queue.push_back(record);
        return queued++;
    };
    for (size_t k = 0; k < m_DispatchKeys.size(); ++k)
    {
        const ContactPairKey key = m_DispatchKeys[k];
        ContactPair2D* pair = FindPair(key);
        if (pair == nullptr)
            continue;
        if (pair->removed)
        {
            // Settles what MarkContactsRemoved left open: with no contact back, the pair has truly
            // ended; otherwise it carries on as staying.
            pair->removed = false;
            if (pair->activeCount == 0)
                pair->state = kContactExited;
        }
        size_t slot = static_cast<size_t>(-1);
        // A staying pair is left out while its bodies sleep, so resting objects send no stay
        // messages; enters and exits are queued regardless. The copy is taken before the clean-up
        // and state change below, so it shows the pair as the step left it.
        if (queueing && !(pair->state == kContactStaying && !AnyRigidbodyAwake(*pair)))
            slot = enqueue(*pair);
        if (pair->fixtureContacts.size() != static_cast<size_t>(pair->activeCount))
        {
            // Walks backwards because erasing shifts only the entries after i, which have been
            // visited already.
            for (size_t i = pair->fixtureContacts.size(); i-- > 0;)
            {
                if (pair->fixtureContacts[i].endedThisStep)
                    pair->fixtureContacts.erase(pair->fixtureContacts.begin() + i);
            }
        }
        switch (pair->state)
        {
        case kContactEnteredAndExited:
            if (slot != static_cast<size_t>(-1))
            {
                queue[slot].state = kContactEntered;
                const size_t exit = enqueue(queue[slot]);
                queue[exit].state = kContactExited;
            }
            DeletePair(key);
            break;
        case kContactExited:
            DeletePair(key);
            break;
        case kContactEntered:
            // The enter has been reported once; from the next dispatch on, the pair counts as
            // staying.
            pair->state = kContactStaying;
            break;
        default:
            break;
        }
    }
    if (queueing)
        SendContactMessages(queue, queued);
}

void PhysicsManager2D::SendContactMessages(dynamic_array<ContactPair2D>& queue, size_t count)
{
    using namespace ContactPairs2DDetail;
    // A handler may cause another delivery; it is dropped here, so the queue being sent is not
    // sent again from inside itself.
    if (m_Dispatching)
        return;
    m_Dispatching = true;
    ScriptCallRestrictionsScope restrict(kDisallowImmediateDestruction);
    const bool changeStops = GetPhysics2DSettingsValues().changeStopsCallbacks;
    for (size_t i = 0; i < count; ++i)
    {
        ContactPair2D* record = &queue[i];
        if (record->state == kContactNone)
            continue;
        const int32_t ids[2] = {record->colliderA, record->colliderB};
        const int32_t bodies[2] = {record->rigidbodyA, record->rigidbodyB};
        // Up to four sends per record: 0 and 1 for side A, 2 and 3 for side B. Even sends go to
        // the collider's own game object, odd ones to its rigid body's game object when that is a
        // different one, so no object is told twice for the same side.
        for (int send = 0; send < 4; ++send)
        {
            record = &queue[i];
            if (send > 0 && changeStops && record->state == kContactNone)
                break;
            const int side = send / 2;
            // Looked up for each send, because a handler called earlier in this loop may have
            // destroyed the object.
            Collider2D* receiver = LiveCollider(ids[side]);
            // A destroyed side is not told.
            if (receiver == nullptr || receiver->GetGameObject() == nullptr)
                continue;
            GameObject* target = nullptr;
            if (send % 2 == 0)
                target = receiver->GetGameObject();
            else
            {
                Rigidbody2D* rb = LiveRigidbody(bodies[side]);
                if (rb == nullptr || rb->GetGameObject() == nullptr || rb->GetGameObject() == receiver->GetGameObject())
                    continue;
                target = rb->GetGameObject();
            }
            MessageData data;
            const MessageIdentifier* message = nullptr;
            if (record->trigger)
            {
                message = record->state == kContactEntered ? &kTriggerEnter2D
                    : record->state == kContactExited      ? &kTriggerExit2D
                                                           : &kTriggerStay2D;
                data.type = &ClassType::Collider2D;
                // The other side, null when it was destroyed.
                data.pointerValue = LiveCollider(ids[1 - side]);
            }
            else
            {
                message = record->state == kContactEntered ? &kCollisionEnter2D
                    : record->state == kContactExited      ? &kCollisionExit2D
                                                           : &kCollisionStay2D;
                // The record is shared by both sides, so the receiver is set anew before each
                // collision message. ConvertContactToCollision2D reads it to tell which side is
                // being told.
                record->receiver = ids[side];
                data.type = &MessageParameterType::Collision2D;
                data.pointerValue = record;
            }
            target->SendMessageAny(*message, data);
        }
    }
    m_Dispatching = false;
}

// Turns a queued record into the receiver's view, with receiver and other swapped when the
// receiver is collider B. Rigid bodies that no longer exist are given as 0.
void PhysicsManager2D::ConvertContactToCollision2D(const ContactPair2D& record, Collision2DRecord& out)
{
    const bool receiverIsB = record.receiver == record.colliderB;
    out.receiverCollider = record.receiver;
    out.otherCollider = receiverIsB ? record.colliderA : record.colliderB;
    out.receiverRigidbody = receiverIsB ? record.rigidbodyB : record.rigidbodyA;
    out.otherRigidbody = receiverIsB ? record.rigidbodyA : record.rigidbodyB;
    if (ContactPairs2DDetail::LiveRigidbody(out.receiverRigidbody) == nullptr)
        out.receiverRigidbody = 0;
    if (ContactPairs2DDetail::LiveRigidbody(out.otherRigidbody) == nullptr)
        out.otherRigidbody = 0;
    out.contacts = nullptr;
    Vector2f v(0.0f, 0.0f);
    // Only the first point of the first fixture contact is used; a pair without points reports
    // zero velocity.
    if (!record.fixtureContacts.empty() && record.fixtureContacts[0].pointCount > 0)
        v = record.fixtureContacts[0].relativeVelocities[0];
    // Stored velocities are B minus A, so negating for receiver B gives other minus receiver on
    // both sides. With A at rest and B moving at (0, -3), A is given (0, -3) and B is given (0,
    // 3).
    out.relativeVelocity = receiverIsB ? Vector2f(-v.x, -v.y) : v;
    out.enabled = record.enabled ? 1 : 0;
}
