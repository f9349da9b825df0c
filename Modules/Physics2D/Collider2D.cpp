/*
 * Builds a 2D collider's Box2D fixtures, or its contribution to a composite collider, and rebuilds
 * them when the body, scale or placement changes. Create asks ComputeBodyFrame which body owns the
 * collider and how it sits in that body's frame, then has shapes or paths extracted and passes
 * them on. DestroyFixtures undoes either result, and must run while the old composite link is
 * still set. SyncTransform compares the current frame with the one Create recorded and rebuilds on
 * a difference. Messages about layers, components and composites arrive through callbacks
 * registered once for the class.
 */
#include "Modules/Physics2D/Collider2D.h"

#include <algorithm>
#include <cmath>

#include "Modules/Physics2D/CompositeCollider2D.h"
#include "Modules/Physics2D/ContactPairs2D.h"
#include "Modules/Physics2D/Engine/b2Body.h"
#include "Modules/Physics2D/Engine/b2CapsuleShape.h"
#include "Modules/Physics2D/Engine/b2CircleShape.h"
#include "Modules/Physics2D/Engine/b2Contact.h"
#include "Modules/Physics2D/Engine/b2EdgeShape.h"
#include "Modules/Physics2D/Engine/b2Fixture.h"
#include "Modules/Physics2D/Engine/b2PolygonShape.h"
#include "Modules/Physics2D/Engine/b2World.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"

MessageIdentifier kSetPolygon2D("OnSetPolygon2D", MessageIdentifier::kNoOptions, &MessageParameterType::Polygon2D);
// Sent with the composite as the message's pointer value, which the callbacks below cast back.
MessageIdentifier kCompositeColliderAdded("OnCompositeColliderAdded");
MessageIdentifier kCompositeColliderRemoved("OnCompositeColliderRemoved");

namespace Collider2DDetail
{
constexpr float kMatrixTolerance = 1e-5f;
// Compared with a squared length: 1e-10 allows a scale difference of 1e-5.
constexpr float kScaleToleranceSquared = 1e-10f;

// Null until SetEffectorQuery installs one; until then, added and removed components leave the
// effector alone.
Collider2D::EffectorQuery g_EffectorQuery = nullptr;

// The first entry, the factory, is null: this base class is not produced by itself, but it does
// supply class-wide setup and cleanup.
const bool kCollider2DAttached = AttachClassImplementation(ClassType::Collider2D,
    ClassImplementation{nullptr, static_cast<int32_t>(sizeof(Collider2D)), &Collider2D::InitializeClass, nullptr,
        &Collider2D::CleanupClass});

Matrix4x4f RotationZ(float angle)
{
    Matrix4x4f m;
    // A quaternion holds half the angle: a quarter turn gives z = w = 0.707.
    QuaternionToMatrix(Quaternionf(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f)), m);
    return m;
}

Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // The product applies b first and then a, which ComputeBodyFrame relies on when it puts the
    // undoing rotation on the left.
    Matrix4x4f r = a;
    r *= b;
    return r;
}

bool MatricesClose(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
    {
        // The negated test makes a NaN element count as a difference.
        if (!(std::fabs(a[i] - b[i]) <= kMatrixTolerance))
            return false;
    }
    return true;
}

// The block allocator must be told on freeing the size it was asked for, so a new shape type needs
// its case here.
int32_t ShapeSize(physics2d::b2Shape::Type type)
{
    switch (type)
    {
    case physics2d::b2Shape::e_circle: return static_cast<int32_t>(sizeof(physics2d::b2CircleShape));
    case physics2d::b2Shape::e_edge: return static_cast<int32_t>(sizeof(physics2d::b2EdgeShape));
    case physics2d::b2Shape::e_polygon: return static_cast<int32_t>(sizeof(physics2d::b2PolygonShape));
    case physics2d::b2Shape::e_capsule: return static_cast<int32_t>(sizeof(physics2d::b2CapsuleShape));
    default: return 0;
    }
}

Rigidbody2D* RigidbodyOf(const GameObject* gameObject)
{
    return gameObject != nullptr ? static_cast<Rigidbody2D*>(gameObject->QueryComponentByType(ClassType::Rigidbody2D)) : nullptr;
}

void OnLayersChanged(Object* receiver, int, MessageData&)
{
    static_cast<Collider2D*>(receiver)->Refilter();
}

void OnDidAddComponent(Object* receiver, int, MessageData& data)
{
    Collider2D& collider = *static_cast<Collider2D*>(receiver);
    Component* added = static_cast<Component*>(data.pointerValue);
    if (added != nullptr && g_EffectorQuery != nullptr)
    {
        // A component that is no effector yields null and leaves the current effector in place.
        if (IEffector2D* effector = g_EffectorQuery(*added))
            collider.SetEffector(effector);
    }
}

void OnDidRemoveComponent(Object* receiver, int, MessageData& data)
{
    Collider2D& collider = *static_cast<Collider2D*>(receiver);
    Component* removed = static_cast<Component*>(data.pointerValue);
    // Compared by pointer, so removing some other effector does not clear the one in use.
    if (removed != nullptr && g_EffectorQuery != nullptr && collider.GetEffector() != nullptr &&
        g_EffectorQuery(*removed) == collider.GetEffector())
        collider.SetEffector(nullptr);
}

void OnSetPolygon(Object* receiver, int, MessageData& data)
{
    static_cast<Collider2D*>(receiver)->SetPolygon(data);
}

// Reacts to a composite appearing or going away. Composites themselves, an already linked
// composite and one on a different rigidbody are passed over.
void OnCompositeChanged(Collider2D& collider, CompositeCollider2D* composite, bool added)
{
    if (collider.IsCompositeCollider() || composite == nullptr)
        return;
    if (added && collider.GetCompositeLink() == composite)
        return;
    if (collider.GetAttachedRigidbody(true) != composite->GetAttachedRigidbody(true))
        return;
    // A collider not used by the composite has its own fixtures, which stay valid; recording the
    // link is enough.
    if (!collider.GetUsedByComposite())
    {
        collider.SetCompositeLink(added ? composite : nullptr);
        return;
    }
    // Must precede the link change: DestroyFixtures finds the composite to withdraw from through
    // the old link.
    collider.DestroyFixtures(false, true);
    collider.SetCompositeLink(added ? composite : nullptr);
    // With a null argument Create keeps the link set just above instead of looking it up again.
    if (collider.IsActiveAndEnabled())
        collider.Create(nullptr);
}

void OnCompositeAdded(Object* receiver, int, MessageData& data)
{
    OnCompositeChanged(*static_cast<Collider2D*>(receiver), static_cast<CompositeCollider2D*>(data.pointerValue), true);
}

void OnCompositeRemoved(Object* receiver, int, MessageData& data)
{
    OnCompositeChanged(*static_cast<Collider2D*>(receiver), static_cast<CompositeCollider2D*>(data.pointerValue), false);
}
} // namespace Collider2DDetail

Collider2D::Collider2D(MemLabelId label) : Behaviour(label), m_Fixtures(kMemPhysics2D)
{
    m_BodyRelativeMatrix.SetIdentity();
}

Collider2D::~Collider2D()
{
}

const TypeRecord* Collider2D::GetType() const
{
    return &ClassType::Collider2D;
}

void Collider2D::InitializeClass()
{
    using namespace Collider2DDetail;
    MessageHandler& handler = GetMessageHandler();
    // The callbacks are static functions that receive the collider as receiver, so one
    // registration serves the whole class.
    handler.RegisterMessageCallback(&ClassType::Collider2D, kLayersChanged, &OnLayersChanged, nullptr);
    handler.RegisterMessageCallback(&ClassType::Collider2D, kDidAddComponent, &OnDidAddComponent, &ClassType::Component);
    handler.RegisterMessageCallback(&ClassType::Collider2D, kDidRemoveComponent, &OnDidRemoveComponent, &ClassType::Component);
    handler.RegisterMessageCallback(&ClassType::Collider2D, kSetPolygon2D, &OnSetPolygon, &MessageParameterType::Polygon2D);
    handler.RegisterMessageCallback(&ClassType::Collider2D, kCompositeColliderAdded, &OnCompositeAdded, nullptr);
    handler.RegisterMessageCallback(&ClassType::Collider2D, kCompositeColliderRemoved, &OnCompositeRemoved, nullptr);
}

void Collider2D::CleanupClass()
{
}

CompositeCollider2D* Collider2D::GetCompositeLink() const
{
    // The link is an instance ID resolved on each call, so a destroyed composite gives null and
    // not a dangling pointer. The type tests come before the cast because the ID might name
    // another kind of object.
    if (m_CompositeID == 0)
        return nullptr;
    Object* object = Object::IDToPointer(m_CompositeID);
    if (object == nullptr || !object->IsDerivedFrom(&ClassType::Collider2D) || !static_cast<Collider2D*>(object)->IsCompositeCollider())
        return nullptr;
    return static_cast<CompositeCollider2D*>(object);
}

void Collider2D::SetCompositeLink(CompositeCollider2D* composite)
{
    m_CompositeID = composite != nullptr ? composite->GetInstanceID() : 0;
}

Collider2D::EffectorQuery Collider2D::SetEffectorQuery(EffectorQuery query)
{
    // The previous query is returned so that a caller can put it back.
    EffectorQuery previous = Collider2DDetail::g_EffectorQuery;
    Collider2DDetail::g_EffectorQuery = query;
    return previous;
}

void Collider2D::AddToManager()
{
    Create(nullptr);
}

void Collider2D::RemoveFromManager()
{
    // Drops the composite link as well if the collider was used by one; the body stays and gets
    // its mass recomputed.
    DestroyFixtures(false, true);
}

// The memory comes from the world's block allocator, so it has to go back through
// FreeTemporaryShapes. Null means there is no world.
void* Collider2D::AllocateTemporaryShape(int32_t size)
{
    PhysicsManager2D* manager = GetPhysicsManager2D();
    if (manager == nullptr || manager->GetWorld() == nullptr)
        return nullptr;
    return manager->GetWorld()->m_blockAllocator.Allocate(size);
}

void Collider2D::FreeTemporaryShapes(dynamic_array<physics2d::b2Shape*>& shapes)
{
    PhysicsManager2D* manager = GetPhysicsManager2D();
    for (physics2d::b2Shape* shape : shapes)
    {
        if (shape == nullptr)
            continue;
        // The type must be read before the destructor runs; afterwards the shape no longer exists.
        const int32_t size = Collider2DDetail::ShapeSize(shape->GetType());
        shape->~b2Shape();
        if (manager != nullptr && manager->GetWorld() != nullptr)
            manager->GetWorld()->m_blockAllocator.Free(shape, size);
    }
    // Leaves an empty list, so that Create can still pass it to a composite after freeing the
    // shapes.
    shapes.clear();
}

Rigidbody2D* Collider2D::GetAttachedRigidbody(bool search) const
{
    // Existing fixtures decide the answer, even when their body has no rigidbody; the hierarchy is
    // searched when there are none and the caller asks for it.
    if (!m_Fixtures.empty() && m_Fixtures[0]->GetBody() != nullptr)
        return static_cast<Rigidbody2D*>(m_Fixtures[0]->GetBody()->GetUserData());
    if (!search || m_GameObject == nullptr)
        return nullptr;
    return static_cast<Rigidbody2D*>(m_GameObject->GetComponentInParent(ClassType::Rigidbody2D));
}

// Walks from the object itself up to the root and takes the nearest rigidbody on an active object.
// Passing over excluded lets a collider find its next owner while the old one is being given up.
Rigidbody2D* Collider2D::FindOwningRigidbody(const GameObject* gameObject, const Rigidbody2D* excluded)
{
    const Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    for (; transform != nullptr; transform = transform->GetParent())
    {
        Rigidbody2D* body = Collider2DDetail::RigidbodyOf(transform->GetGameObject());
        if (body != nullptr && body != excluded && body->GetGameObject()->IsActive())
            return body;
    }
    return nullptr;
}

CompositeCollider2D* Collider2D::GetCompositeCollider(Rigidbody2D* rigidbody) const
{
    if (GetCompositeMode() == kCompositeNone || IsCompositeCollider())
        return nullptr;
    Rigidbody2D* owner = rigidbody != nullptr ? rigidbody : GetAttachedRigidbody(true);
    if (owner == nullptr || owner->GetGameObject() == nullptr)
        return nullptr;
    // The composite is looked for on the rigidbody's own object, and the first one in component
    // order wins.
    const GameObject& go = *owner->GetGameObject();
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Component* c = go.GetComponentPtrAtIndex(i);
        if (c != nullptr && c->IsDerivedFrom(&ClassType::Collider2D) && static_cast<Collider2D*>(c)->IsCompositeCollider())
            return static_cast<CompositeCollider2D*>(c);
    }
    return nullptr;
}

float ZAngleOfRotation(const Quaternionf& q)
{
    // q and -q are the same rotation, so the sign is brought to w >= 0 and the angle stays within
    // half a turn. For z = 0.707, w = -0.707 this gives -90 degrees rather than 270.
    const float z = q.w < 0.0f ? -q.z : q.z;
    return 2.0f * std::atan2(z, std::fabs(q.w));
}

// Finds the owning body and the matrix from collider space to its frame. The collider's own
// rigidbody is tried first, then the nearest ancestor's, then the world's ground body with a null
// owner. Rigidbodies without a live Box2D body are passed over.
void Collider2D::ComputeBodyFrame(const Rigidbody2D* excluded, physics2d::b2Body*& body, Matrix4x4f& bodyRelative,
    Rigidbody2D*& owner) const
{
    using namespace Collider2DDetail;
    Transform* transform = m_GameObject != nullptr ? m_GameObject->QueryTransform() : nullptr;
    Matrix4x4f local;
    if (transform != nullptr)
        local = transform->GetLocalToWorldMatrix();
    else
        local.SetIdentity();
    owner = nullptr;
    body = nullptr;

    Rigidbody2D* own = RigidbodyOf(m_GameObject);
    if (own != nullptr && own != excluded && own->GetGameObject()->IsActive() && own->GetBody() != nullptr)
    {
        owner = own;
        body = own->GetBody();
        // A composite's geometry is taken to be in the body's frame already, so no transform is
        // applied.
        if (IsCompositeCollider())
            bodyRelative.SetIdentity();
        else
            bodyRelative = Multiply(RotationZ(-ZAngleOfRotation(transform->GetRotation())), local);
        return;
    }
    for (Transform* t = transform != nullptr ? transform->GetParent() : nullptr; t != nullptr; t = t->GetParent())
    {
        Rigidbody2D* ancestor = RigidbodyOf(t->GetGameObject());
        if (ancestor != nullptr && ancestor != excluded && ancestor->GetGameObject()->IsActive() && ancestor->GetBody() != nullptr)
        {
            owner = ancestor;
            body = ancestor->GetBody();
            // A Box2D body has a position and one angle but no scale, so just those two are
            // undone; scale stays in the matrix and ends up in the shapes.
            const float a = ZAngleOfRotation(t->GetRotation());
            const Matrix4x4f unrotate = RotationZ(-a);
            Vector3f p = t->GetPosition();
            // The position is turned too, because the translation is applied after the rotation.
            // With the ancestor at (3,0) turned 90 degrees and the collider at (3,2), unrotating
            // gives (2,-3), rp is (0,-3), and the result is (2,0).
            Vector3f rp = Vector3f(unrotate.Get(0, 0) * p.x + unrotate.Get(0, 1) * p.y + unrotate.Get(0, 2) * p.z,
                unrotate.Get(1, 0) * p.x + unrotate.Get(1, 1) * p.y + unrotate.Get(1, 2) * p.z,
                unrotate.Get(2, 0) * p.x + unrotate.Get(2, 1) * p.y + unrotate.Get(2, 2) * p.z);
            Matrix4x4f translate;
            translate.SetTranslate(Vector3f(-rp.x, -rp.y, -rp.z));
            bodyRelative = Multiply(translate, Multiply(unrotate, local));
            return;
        }
    }
    PhysicsManager2D* manager = GetPhysicsManager2D();
    body = manager != nullptr ? manager->GetGroundBody() : nullptr;
    // No rigidbody owns the collider, so its world matrix is used unchanged.
    bodyRelative = local;
}

// Returns whether something was built. An excluded rigidbody is treated as absent when the owner
// is chosen, for a collider that is leaving it.
bool Collider2D::Create(Rigidbody2D* excluded)
{
    using namespace Collider2DDetail;
    if (m_GameObject == nullptr || !m_GameObject->IsActive() || !GetEnabled())
        return false;
    PhysicsManager2D* manager = GetPhysicsManager2D();
    if (manager == nullptr || manager->GetWorld() == nullptr)
        return false;

    physics2d::b2Body* body = nullptr;
    Matrix4x4f relative;
    Rigidbody2D* owner = nullptr;
    // Done before old fixtures are destroyed: if no body is found, what exists is left alone.
    ComputeBodyFrame(excluded, body, relative, owner);
    if (body == nullptr)
        return false;
    // Building again replaces what was built; a collider never holds two sets of fixtures.
    if (!m_Fixtures.empty())
        DestroyFixtures(true, true);
    if (Transform* transform = m_GameObject->QueryTransform())
        manager->SetColliderTransformInterest(*transform, true);

    // Leaving a body may change which composite applies. Without an exclusion the existing link is
    // trusted as the callers set it.
    if (excluded != nullptr)
        SetCompositeLink(GetCompositeCollider(owner));
    CompositeCollider2D* composite = GetCompositeLink();
    // A link alone is not enough; the collider must also be set to feed the composite and have a
    // mode for it.
    const bool toComposite = composite != nullptr && m_UsedByComposite && GetCompositeMode() != kCompositeNone;

    dynamic_array<physics2d::b2Shape*> shapes(kMemTempAlloc);
    // A collider that contributes paths needs no shapes, so extraction is skipped for it.
    if (!toComposite || GetCompositeMode() != kCompositePaths)
    {
        const bool extracted = ExtractShapes(relative, shapes);
        if (extracted && shapes.size() > static_cast<size_t>(kMaxShapesPerCollider))
        {
            ErrorStringObject(Format("Collider2D: %d shapes exceed the limit of %d per collider; the collider is not created.",
                                  static_cast<int>(shapes.size()), kMaxShapesPerCollider),
                GetInstanceID());
            // Freed first, which also empties the list: the composite then receives no polygons
            // instead of pointers to freed shapes.
            FreeTemporaryShapes(shapes);
            if (toComposite)
                composite->AddPolygons(*this, shapes);
            return false;
        }
        if (!extracted)
        {
            FreeTemporaryShapes(shapes);
            if (toComposite)
                composite->AddPolygons(*this, shapes);
            return false;
        }
    }
    if (toComposite)
    {
        if (GetCompositeMode() == kCompositePolygons)
        {
            // The composite reads the shapes before they are freed in the next step.
            composite->AddPolygons(*this, shapes);
            FreeTemporaryShapes(shapes);
        }
        else
        {
            CompositePaths paths(kMemTempAlloc);
            const bool extracted = ExtractPaths(relative, paths);
            // Handed over even if extraction failed, so the composite hears of the collider either
            // way.
            composite->AddPaths(*this, paths);
            if (!extracted)
                return false;
        }
    }
    else
    {
        const PhysicsMaterial2DValues material = GetMaterialValues();
        // The collider's density matters when the body derives its mass from its shapes; otherwise
        // a plain 1 is used.
        const bool autoDensity = owner != nullptr && owner->GetUseAutoMass() && owner->GetBodyType() == Rigidbody2D::kDynamic;
        for (physics2d::b2Shape* shape : shapes)
        {
            physics2d::b2FixtureDef def;
            def.shape = shape;
            // Lets a contact or query get from the fixture back to this collider.
            def.userData = this;
            def.friction = material.friction;
            def.restitution = material.bounciness;
            def.density = autoDensity ? m_Density : 1.0f;
            def.isSensor = m_IsTrigger;
            // The same for all fixtures, so Box2D's own mask test passes between them: 1 & 0xFFFF
            // is not zero.
            def.filter.categoryBits = 1;
            def.filter.maskBits = 0xFFFF;
            def.filter.groupIndex = 0;
            if (physics2d::b2Fixture* fixture = body->CreateFixture(&def, false))
                m_Fixtures.push_back(fixture);
            else
                ErrorStringObject("Collider2D: a shape was refused by the world; it gets no fixture.", GetInstanceID());
        }
        // Once after the loop, when the body has all its new fixtures.
        body->ResetMassData();
        // CreateFixture clones the shape it is given, so the temporaries are no longer needed.
        FreeTemporaryShapes(shapes);
    }
    // The frame and scale the fixtures were built with, kept for SyncTransform to compare against.
    m_BodyRelativeMatrix = relative;
    m_BodyScale = Vector3f(1.0f, 1.0f, 1.0f);
    if (owner != nullptr)
    {
        if (Transform* ownerTransform = owner->GetTransformPtr())
            m_BodyScale = ownerTransform->GetLocalScale();
    }
    return true;
}

// keepComposite retains the link for a rebuild that follows. bodyStays is false when the body need
// not have its mass recomputed afterwards.
void Collider2D::DestroyFixtures(bool keepComposite, bool bodyStays)
{
    if (m_UsedByComposite)
    {
        // A contributor may have no fixtures of its own, so its share is withdrawn before the
        // early return below, and before the ID that leads to the composite is cleared.
        if (CompositeCollider2D* composite = GetCompositeLink())
            composite->RemoveContribution(*this);
        if (!keepComposite)
            m_CompositeID = 0;
    }
    if (m_Fixtures.empty())
        return;
    // Fetched now because the fixtures cannot be asked once they are destroyed.
    physics2d::b2Body* body = m_Fixtures[0]->GetBody();
    // Copied: the world's goodbye for each fixture edits the array.
    dynamic_array<physics2d::b2Fixture*> fixtures(m_Fixtures);
    // Cleared before the loop, so a ForgetFixture call during destruction finds nothing to remove.
    m_Fixtures.clear();
    for (physics2d::b2Fixture* fixture : fixtures)
    {
        if (fixture->GetBody() != nullptr)
            fixture->GetBody()->DestroyFixture(fixture, false);
    }
    if (bodyStays && body != nullptr)
        body->ResetMassData();
}

void Collider2D::Recreate(Rigidbody2D* excluded)
{
    // The composite link survives, so Create can contribute to the same composite again. If Create
    // fails, the collider stays without fixtures.
    DestroyFixtures(true, true);
    Create(excluded);
}

// The first material that resolves wins: the collider's own, its rigidbody's, the project default,
// then the built-in values.
PhysicsMaterial2DValues Collider2D::GetMaterialValues() const
{
    PhysicsMaterial2DValues values;
    if (ResolvePhysicsMaterial2D(m_Material.GetInstanceID(), values))
        return values;
    // Searches the hierarchy because Create calls this while the collider still has no fixtures.
    if (Rigidbody2D* body = GetAttachedRigidbody(true))
    {
        if (ResolvePhysicsMaterial2D(body->GetMaterial().GetInstanceID(), values))
            return values;
    }
    if (ResolvePhysicsMaterial2D(GetPhysics2DSettingsValues().defaultMaterial.GetInstanceID(), values))
        return values;
    return PhysicsMaterial2DValues();
}

void Collider2D::RefreshMaterial()
{
    const PhysicsMaterial2DValues values = GetMaterialValues();
    for (physics2d::b2Fixture* fixture : m_Fixtures)
    {
        fixture->m_friction = values.friction;
        fixture->m_restitution = values.bounciness;
    }
    // Existing contacts keep the friction and restitution mixed when they began; Refilter mixes
    // them again from the new values.
    Refilter();
}

void Collider2D::Refilter()
{
    if (m_Fixtures.empty())
        return;
    for (physics2d::b2Fixture* fixture : m_Fixtures)
        fixture->Refilter();
    physics2d::b2Body* body = m_Fixtures[0]->GetBody();
    if (body == nullptr)
        return;
    // A sleeping body would not be simulated, and the change would go unnoticed until something
    // else woke it.
    body->SetAwake(true);
    // The list belongs to the body, so contacts of its other colliders are mixed again too; their
    // fixtures are unchanged, so they get the mix of their current values.
    for (physics2d::b2ContactEdge* edge = body->GetContactList(); edge != nullptr; edge = edge->next)
    {
        physics2d::b2Contact* c = edge->contact;
        c->m_friction = physics2d::b2MixFriction(c->GetFixtureA()->GetFriction(), c->GetFixtureB()->GetFriction());
        c->m_restitution = physics2d::b2MixRestitution(c->GetFixtureA()->GetRestitution(), c->GetFixtureB()->GetRestitution());
    }
}

void Collider2D::WakeContacts()
{
    if (m_Fixtures.empty() || m_Fixtures[0]->GetBody() == nullptr)
        return;
    for (physics2d::b2ContactEdge* edge = m_Fixtures[0]->GetBody()->GetContactList(); edge != nullptr; edge = edge->next)
    {
        physics2d::b2Contact* c = edge->contact;
        // Contacts kept while disabled do not count as a reason to wake the two bodies.
        if ((c->m_flags & physics2d::b2Contact::e_keptDisabledFlag) != 0)
            continue;
        c->GetFixtureA()->GetBody()->SetAwake(true);
        c->GetFixtureB()->GetBody()->SetAwake(true);
    }
}

bool Collider2D::OverlapPoint(const Vector2f& point) const
{
    for (physics2d::b2Fixture* fixture : m_Fixtures)
    {
        // The body's current transform places the shape in the world, so point is in world space.
        // A collider that feeds a composite has no fixtures here and gives false.
        if (fixture->GetShape()->TestPoint(fixture->GetBody()->GetTransform(), physics2d::b2Vec2(point.x, point.y)))
            return true;
    }
    return false;
}

void Collider2D::Reattach()
{
    CompositeCollider2D* composite = GetCompositeLink();
    Rigidbody2D* oldOwner = nullptr;
    // A contributor has no fixtures to name its body, so the composite's body stands for the old
    // owner.
    if (composite != nullptr && m_UsedByComposite)
        oldOwner = composite->GetAttachedRigidbody(false);
    else
        oldOwner = GetAttachedRigidbody(false);
    Rigidbody2D* newOwner = FindOwningRigidbody(m_GameObject, nullptr);
    // With a composite link the rebuild goes ahead even under the same owner.
    if (composite == nullptr && oldOwner == newOwner)
        return;
    // The old contribution is withdrawn through the old link before the next line replaces it.
    DestroyFixtures(false, true);
    SetCompositeLink(GetCompositeCollider(newOwner));
    // After a change of owner the old rigidbody is excluded, since it may still be found in the
    // hierarchy.
    if (!Create(oldOwner == newOwner ? nullptr : oldOwner))
        return;
}

void Collider2D::ReattachTo(Rigidbody2D* rigidbody)
{
    DestroyFixtures(false, true);
    // A null rigidbody clears the link, and the collider then builds fixtures of its own.
    SetCompositeLink(rigidbody != nullptr ? GetCompositeCollider(rigidbody) : nullptr);
    if (GetEnabled())
        Create(nullptr);
}

// Rebuilds when the collider has moved relative to its body. Moving both together leaves the
// relative matrix the same within tolerance and costs no rebuild.
void Collider2D::SyncTransform()
{
    physics2d::b2Body* body = nullptr;
    Matrix4x4f relative;
    Rigidbody2D* owner = nullptr;
    ComputeBodyFrame(nullptr, body, relative, owner);
    Vector3f scale(1.0f, 1.0f, 1.0f);
    if (owner != nullptr)
    {
        if (Transform* t = owner->GetTransformPtr())
            scale = t->GetLocalScale();
    }
    const float dx = scale.x - m_BodyScale.x, dy = scale.y - m_BodyScale.y, dz = scale.z - m_BodyScale.z;
    // Without fixtures there is no body to compare, so matrix and scale decide alone.
    const bool sameBody = m_Fixtures.empty() || m_Fixtures[0]->GetBody() == body;
    // A scale change of 0.001 on one axis gives 1e-6, above the limit of 1e-10, and rebuilds; one
    // of 0.000001 gives 1e-12 and does not.
    if (sameBody && dx * dx + dy * dy + dz * dz <= Collider2DDetail::kScaleToleranceSquared &&
        Collider2DDetail::MatricesClose(relative, m_BodyRelativeMatrix))
        return;
    Recreate(nullptr);
}

void Collider2D::ForgetFixture(physics2d::b2Fixture* fixture)
{
    // Taken by reference because erase needs the address of the element in the array, not of a
    // copy.
    for (physics2d::b2Fixture*& entry : m_Fixtures)
    {
        if (entry == fixture)
        {
            m_Fixtures.erase(&entry);
            // Erasing shifts the elements, so the loop must not continue. A fixture that is not in
            // the list is ignored.
            return;
        }
    }
}

bool IsActiveEnabledCollider2D(const Component* component)
{
    // The type test must come before the cast below; null is answered with false.
    if (component == nullptr || !component->IsDerivedFrom(&ClassType::Collider2D))
        return false;
    const Collider2D& collider = *static_cast<const Collider2D*>(component);
    return collider.GetEnabled() && collider.GetGameObject() != nullptr && collider.GetGameObject()->IsActive();
}
