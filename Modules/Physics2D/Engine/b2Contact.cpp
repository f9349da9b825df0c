/*
 * Creates, updates and destroys contacts. Create and Destroy go through the registry of contact
 * classes, whose Evaluate does the shape-specific work for Update. Update runs the collision,
 * carries impulses over from the previous manifold, sets the touching flag and then calls the
 * listener, so a callback sees the finished state.
 */
#include "Modules/Physics2D/Engine/b2Contact.h"

#include "Modules/Physics2D/Engine/b2Body.h"
#include "Modules/Physics2D/Engine/b2ContactClasses.h"
#include "Modules/Physics2D/Engine/b2Distance.h"
#include "Modules/Physics2D/Engine/b2WorldCallbacks.h"

namespace physics2d
{
b2Contact* b2Contact::Create(b2Fixture* fixtureA, int32 indexA, b2Fixture* fixtureB, int32 indexB,
    b2BlockAllocator* allocator)
{
    const b2ContactRegister* cell = b2GetContactRegister(fixtureA->GetType(), fixtureB->GetType());
    if (cell == nullptr)
        return nullptr;
    // A cell that is not primary belongs to a class written for the opposite order, so fixtures
    // and child indices are exchanged together. A circle and a polygon arriving in that order
    // become polygon A and circle B.
    if (cell->primary)
        return cell->createFcn(fixtureA, indexA, fixtureB, indexB, allocator);
    return cell->createFcn(fixtureB, indexB, fixtureA, indexA, allocator);
}

void b2Contact::Destroy(b2Contact* contact, b2BlockAllocator* allocator)
{
    b2Fixture* fixtureA = contact->m_fixtureA;
    b2Fixture* fixtureB = contact->m_fixtureB;
    if (contact->m_manifold.pointCount > 0 && !fixtureA->IsSensor() && !fixtureB->IsSensor())
    {
        fixtureA->GetBody()->SetAwake(true);
        fixtureB->GetBody()->SetAwake(true);
    }
    // The types are read from the contact's own fixtures, and both orders of a pair hold the same
    // destroy function, so it matches the class that was created.
    const b2ContactRegister* cell = b2GetContactRegister(fixtureA->GetType(), fixtureB->GetType());
    if (cell != nullptr)
        cell->destroyFcn(contact, allocator);
}

b2Contact::b2Contact(b2Fixture* fixtureA, int32 indexA, b2Fixture* fixtureB, int32 indexB)
    : m_flags(e_enabledFlag), m_prev(nullptr), m_next(nullptr), m_nodeA{nullptr, nullptr, nullptr, nullptr},
      m_nodeB{nullptr, nullptr, nullptr, nullptr}, m_fixtureA(fixtureA), m_fixtureB(fixtureB), m_indexA(indexA),
      m_indexB(indexB), m_manifold(), m_toiCount(0), m_toi(0.0f),
      m_friction(b2MixFriction(fixtureA->m_friction, fixtureB->m_friction)),
      m_restitution(b2MixRestitution(fixtureA->m_restitution, fixtureB->m_restitution)), m_tangentSpeed(0.0f)
{
    m_manifold.pointCount = 0;
    m_manifold.type = b2Manifold::e_circles;
    m_manifold.radiusA = fixtureA->GetShape()->m_radius;
    m_manifold.radiusB = fixtureB->GetShape()->m_radius;
}

void b2Contact::GetWorldManifold(b2WorldManifold* worldManifold) const
{
    // Uses the radii stored with the manifold, so the result fits the last evaluation even if a
    // shape's radius has changed since.
    InitializeWorldManifold(worldManifold, m_manifold, m_fixtureA->GetBody()->GetTransform(), m_manifold.radiusA,
        m_fixtureB->GetBody()->GetTransform(), m_manifold.radiusB);
}

void b2Contact::Update(b2ContactListener* listener)
{
    // Evaluate overwrites m_manifold, while the impulse matching and PreSolve both need the
    // previous one.
    b2Manifold oldManifold = m_manifold;

    // Undoes last step's SetEnabled(false), unless e_keptDisabledFlag holds the contact disabled.
    if ((m_flags & e_keptDisabledFlag) == 0)
        m_flags |= e_enabledFlag;

    bool wasTouching = (m_flags & e_touchingFlag) != 0;
    bool sensor = m_fixtureA->IsSensor() || m_fixtureB->IsSensor();
    b2Body* bodyA = m_fixtureA->GetBody();
    b2Body* bodyB = m_fixtureB->GetBody();
    const b2Transform& xfA = bodyA->GetTransform();
    const b2Transform& xfB = bodyB->GetTransform();

    bool touching;
    if (sensor)
    {
        touching = TestOverlap(m_fixtureA->GetShape(), m_indexA, m_fixtureB->GetShape(), m_indexB, xfA, xfB);
        // A sensor reports touching without points, so no impulses are kept and PreSolve is not
        // called.
        m_manifold.pointCount = 0;
    }
    else
    {
        m_manifold.radiusA = m_fixtureA->GetShape()->m_radius;
        m_manifold.radiusB = m_fixtureB->GetShape()->m_radius;
        Evaluate(&m_manifold, xfA, xfB);
        touching = m_manifold.pointCount > 0;

        // Warm starting: a point keeps the impulses of the old point with the same features.
        for (int32 i = 0; i < m_manifold.pointCount; ++i)
        {
            b2ManifoldPoint* newPoint = m_manifold.points + i;
            // A point without a matching predecessor starts from zero.
            newPoint->normalImpulse = 0.0f;
            newPoint->tangentImpulse = 0.0f;
            for (int32 j = 0; j < oldManifold.pointCount; ++j)
            {
                const b2ManifoldPoint* oldPoint = oldManifold.points + j;
                if (oldPoint->id.key == newPoint->id.key)
                {
                    newPoint->normalImpulse = oldPoint->normalImpulse;
                    newPoint->tangentImpulse = oldPoint->tangentImpulse;
                    break;
                }
            }
        }

        // Both a new touch and a lost one can set resting bodies moving. Sensor pairs do not get
        // here and so wake nobody.
        if (touching != wasTouching)
        {
            bodyA->SetAwake(true);
            bodyB->SetAwake(true);
        }
    }

    // Stored before the callbacks, so IsTouching already gives the new answer inside them.
    if (touching)
        m_flags |= e_touchingFlag;
    else
        m_flags &= ~e_touchingFlag;

    if (listener == nullptr)
        return;
    if (!wasTouching && touching)
        listener->BeginContact(this);
    if (wasTouching && !touching)
        listener->EndContact(this);
    // Follows BeginContact in the first touching step and repeats in later ones. A
    // SetEnabled(false) made here lasts until the next Update.
    if (!sensor && touching)
        listener->PreSolve(this, &oldManifold);
}
} // namespace physics2d
