/*
 * Owns a private copy of a shape and keeps its broad-phase entries in step with the body. The
 * calls nest: Create allocates the shape and the proxy array, CreateProxies registers the array's
 * entries, Synchronize moves them, DestroyProxies unregisters them and Destroy frees the memory.
 * The broad phase is handed pointers into m_proxies, so DestroyProxies must come before Destroy,
 * which does not call it. m_proxyCount tells whether the entries are registered, not how many were
 * allocated.
 */
#include "Modules/Physics2D/Engine/b2Fixture.h"

#include "Modules/Physics2D/Engine/b2BlockAllocator.h"
#include "Modules/Physics2D/Engine/b2Body.h"
#include "Modules/Physics2D/Engine/b2BroadPhase.h"
#include "Modules/Physics2D/Engine/b2CapsuleShape.h"
#include "Modules/Physics2D/Engine/b2CircleShape.h"
#include "Modules/Physics2D/Engine/b2Contact.h"
#include "Modules/Physics2D/Engine/b2EdgeShape.h"
#include "Modules/Physics2D/Engine/b2PolygonShape.h"
#include "Modules/Physics2D/Engine/b2World.h"
#include "Runtime/Logging/LogAssert.h"

namespace physics2d
{
bool b2Fixture::IsValidDefinition(const b2FixtureDef* def)
{
    if (def == nullptr || def->shape == nullptr)
    {
        ErrorString("b2Body::CreateFixture: the definition has no shape");
        return false;
    }
    if (!b2IsValidShape(*def->shape))
        return false;
    // NaN and infinity are refused along with negatives; 0 is allowed for these values.
    auto usable = [](float value) { return b2IsValid(value) && value >= 0.0f; };
    if (!usable(def->density) || !usable(def->friction) || !usable(def->restitution))
    {
        ErrorString("b2Body::CreateFixture: density, friction and restitution must be finite and not negative");
        return false;
    }
    return true;
}

b2Fixture::b2Fixture()
    : m_massData{0.0f, b2Vec2(0.0f, 0.0f), 0.0f, 0.0f}, m_density(0.0f), m_next(nullptr), m_body(nullptr),
      m_shape(nullptr), m_friction(0.0f), m_restitution(0.0f), m_proxies(nullptr), m_proxyCount(0), m_filter(),
      m_isSensor(false), m_userData(nullptr)
{
}

// Clones the shape, so the definition's own shape is not kept. It reads the definition unchecked,
// which makes IsValidDefinition a precondition.
void b2Fixture::Create(b2BlockAllocator* allocator, b2Body* body, const b2FixtureDef* def)
{
    m_userData = def->userData;
    m_friction = def->friction;
    m_restitution = def->restitution;
    m_body = body;
    m_next = nullptr;
    m_filter = def->filter;
    m_isSensor = def->isSensor;
    m_shape = def->shape->Clone(allocator);

    int32 childCount = m_shape->GetChildCount();
    m_proxies = static_cast<b2FixtureProxy*>(allocator->Allocate(childCount * static_cast<int32>(sizeof(b2FixtureProxy))));
    for (int32 i = 0; i < childCount; ++i)
    {
        m_proxies[i].fixture = nullptr;
        m_proxies[i].childIndex = i;
        m_proxies[i].proxyId = b2BroadPhase::e_nullProxy;
    }
    // Stays 0 until CreateProxies runs, so Synchronize and Refilter touch no proxy before then.
    m_proxyCount = 0;
    m_density = def->density;
    m_massData = b2MassData{0.0f, b2Vec2(0.0f, 0.0f), 0.0f, 0.0f};
}

void b2Fixture::Destroy(b2BlockAllocator* allocator)
{
    // The allocator needs the same byte count as in Create, and that count comes from the shape,
    // so the array is freed while the shape is still alive.
    int32 childCount = m_shape->GetChildCount();
    allocator->Free(m_proxies, childCount * static_cast<int32>(sizeof(b2FixtureProxy)));
    m_proxies = nullptr;

    int32 shapeSize = 0;
    // The concrete size has to be looked up before the destructor runs, because the type can't be
    // read from a destroyed shape. A new shape type needs a case here.
    switch (m_shape->GetType())
    {
    case b2Shape::e_circle: shapeSize = static_cast<int32>(sizeof(b2CircleShape)); break;
    case b2Shape::e_edge: shapeSize = static_cast<int32>(sizeof(b2EdgeShape)); break;
    case b2Shape::e_polygon: shapeSize = static_cast<int32>(sizeof(b2PolygonShape)); break;
    case b2Shape::e_capsule: shapeSize = static_cast<int32>(sizeof(b2CapsuleShape)); break;
    default: break;
    }
    m_shape->~b2Shape();
    if (shapeSize > 0)
        allocator->Free(m_shape, shapeSize);
    m_shape = nullptr;
}

void b2Fixture::CreateProxies(b2BroadPhase* broadPhase, const b2Transform& xf)
{
    // Call this only while no proxies are registered: the loop overwrites the stored ids, and the
    // old entries could no longer be removed.
    m_proxyCount = m_shape->GetChildCount();
    for (int32 i = 0; i < m_proxyCount; ++i)
    {
        b2FixtureProxy* proxy = m_proxies + i;
        m_shape->ComputeAABB(&proxy->aabb, xf, i, true);
        proxy->proxyId = broadPhase->CreateProxy(proxy->aabb, proxy);
        proxy->fixture = this;
        proxy->childIndex = i;
    }
}

void b2Fixture::DestroyProxies(b2BroadPhase* broadPhase)
{
    for (int32 i = 0; i < m_proxyCount; ++i)
    {
        b2FixtureProxy* proxy = m_proxies + i;
        if (proxy->proxyId != b2BroadPhase::e_nullProxy)
            broadPhase->DestroyProxy(proxy->proxyId);
        proxy->proxyId = b2BroadPhase::e_nullProxy;
    }
    // With the count at 0, a second call does nothing.
    m_proxyCount = 0;
}

void b2Fixture::Synchronize(b2BroadPhase* broadPhase, const b2Transform& xf1, const b2Transform& xf2)
{
    if (m_proxyCount == 0)
        return;
    for (int32 i = 0; i < m_proxyCount; ++i)
    {
        b2FixtureProxy* proxy = m_proxies + i;
        b2AABB aabb1, aabb2;
        m_shape->ComputeAABB(&aabb1, xf1, proxy->childIndex, true);
        m_shape->ComputeAABB(&aabb2, xf2, proxy->childIndex, true);
        // The stored box covers both the start and end poses. A shape spanning x 0 to 1 that moves
        // 3 to the right gets a box from 0 to 4, so what lies between can still be paired with it.
        proxy->aabb.Combine(aabb1, aabb2);
        b2Vec2 displacement = xf2.p - xf1.p;
        broadPhase->MoveProxy(proxy->proxyId, proxy->aabb, displacement);
    }
}

void b2Fixture::SetFilterData(const b2Filter& filter)
{
    m_filter = filter;
    Refilter();
}

void b2Fixture::Refilter()
{
    if (m_body == nullptr)
        return;

    // The body's list also holds contacts of its other fixtures, hence the test on both sides.
    for (b2ContactEdge* edge = m_body->GetContactList(); edge != nullptr; edge = edge->next)
    {
        b2Contact* contact = edge->contact;
        if (contact->GetFixtureA() == this || contact->GetFixtureB() == this)
            contact->FlagForFiltering();
    }

    b2World* world = m_body->GetWorld();
    if (world == nullptr)
        return;
    // Flagging reaches existing contacts only. Touching the proxies makes the broad phase consider
    // their pairs again, so pairs the old filter kept apart can now form contacts.
    b2BroadPhase* broadPhase = &world->m_contactManager.m_broadPhase;
    for (int32 i = 0; i < m_proxyCount; ++i)
        broadPhase->TouchProxy(m_proxies[i].proxyId);
}
} // namespace physics2d
