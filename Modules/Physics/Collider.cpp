/*
 * Ties a collider component to one kit shape for as long as its game object is active and the
 * collider is enabled. Derived classes supply geometry and offset; CreateShapeAndActor then hangs
 * the shape on the nearest body up the hierarchy or, failing that, on a static actor made for this
 * collider alone. That choice runs through everything after it: on a body the offset goes into the
 * shape's local pose, on a static actor into the actor's global pose. Settings are kept in fields
 * and filter words, so they outlive a shape that is dropped and built again. A null m_Shape is a
 * normal state that the methods here allow for.
 */
#include "Modules/Physics/Collider.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Modules/Physics/PhysicsManager.h"
#include "Platform/PhysicsKit/PhysicsKitGeometryQuery.h"
#include "Runtime/BaseClasses/BuiltinMessages.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/FieldTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"

MessageIdentifier kForceRecreateCollider("ForceRecreateCollider");

namespace ColliderDetail
{
// The limit that creation tests. It is a variable so that SetColliderShapeLimit can lower it for a
// while and put the returned previous value back.
uint32_t g_ShapeLimit = kColliderShapeLimit;

const bool kColliderAttached = AttachClassImplementation(ClassType::Collider,
    ClassImplementation{nullptr, static_cast<int32_t>(sizeof(Collider)), &Collider::InitializeClass, nullptr, &Collider::CleanupClass});

const char* const kNaNPoseText = "Infinity or NaN floating point numbers appear when calculating the transform matrix for a Collider. ";
const char* const kNoActorText = "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";

void OnLayersChanged(Object* receiver, int, MessageData&)
{
    static_cast<Collider*>(receiver)->SetLayerFilter();
}

void OnForceRecreate(Object* receiver, int, MessageData&)
{
    Collider& collider = *static_cast<Collider*>(receiver);
    GameObject* go = collider.GetGameObject();
    // Create is called even when a shape exists, since the point is to replace it; the box and
    // capsule versions drop the old shape first.
    if (go != nullptr && go->IsActive() && collider.GetEnabled())
        collider.Create(nullptr);
}

bool MeshGeometry(PhysicsKit::GeometryType type)
{
    // These surface geometries are treated apart: they do not simulate on a moving body and are
    // marked in the filter data.
    return type == PhysicsKit::kGeometryTriangleMesh || type == PhysicsKit::kGeometryHeightField;
}

bool FiniteRigidPart(const Matrix4x4f& m)
{
    // Covers the entries that make up rotation and translation, plus the last one; 3, 7 and 11 are
    // left out. One NaN or infinity among the checked ones rejects the matrix before a pose is
    // made from it.
    static const int kChecked[] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15};
    for (int i : kChecked)
    {
        if (!std::isfinite(m[i]))
            return false;
    }
    return true;
}

// Rotation and translation of a rigid matrix (no scale) as a kit pose.
PhysicsKit::Pose PoseOfMatrix(const Matrix4x4f& m)
{
    Quaternionf q;
    MatrixToQuaternion(m, q);
    q = Normalize(q);
    return ToKitPose(m.GetPosition(), q);
}

uint64_t AddressOf(const Collider* collider)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(collider));
}
} // namespace ColliderDetail

uint32_t SetColliderShapeLimit(uint32_t limit)
{
    const uint32_t previous = ColliderDetail::g_ShapeLimit;
    ColliderDetail::g_ShapeLimit = limit;
    return previous;
}

uint32_t SupportedMessageBit(const MessageIdentifier& message)
{
    // A message id becomes one bit of a 32-bit mask, so id 5 gives 32. An id that is negative, as
    // for a message without a valid number, or past the supported range gives 0, which matches no
    // mask and avoids an invalid shift.
    return message.messageID >= 0 && message.messageID < MessageIdentifierRegistry::kMaxSupportedMessages ? (1u << message.messageID) : 0u;
}

PhysicsKit::Pose ToKitPose(const Vector3f& position, const Quaternionf& rotation)
{
    return PhysicsKit::Pose(PhysicsKit::Vec3(position.x, position.y, position.z), PhysicsKit::Quat(rotation.x, rotation.y, rotation.z, rotation.w));
}

Collider::Collider(MemLabelId label) : Component(label), m_IgnoredColliders(kMemPhysics)
{
    // Without a manager the offset stays 0, which CreateShape takes as not set yet and fills in
    // later.
    const PhysicsManager* manager = GetPhysicsManagerIfExists();
    m_ContactOffset = manager != nullptr ? manager->GetDefaultContactOffset() : 0.0f;
}

Collider::~Collider()
{
    GetColliderShapeTable().Remove(*this);
    // Ignore lists are symmetric: whoever is in this list also holds this collider. Walking the
    // own list therefore finds every list with a pointer to this object. EraseIgnored changes only
    // the other collider's list, so the loop's iterators stay valid.
    for (Collider* other : m_IgnoredColliders)
        other->EraseIgnored(*this);
    m_IgnoredColliders.clear();
}

const TypeRecord* Collider::GetType() const
{
    return &ClassType::Collider;
}

void Collider::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(&ClassType::Collider, kLayersChanged, &ColliderDetail::OnLayersChanged, nullptr);
    handler.RegisterMessageCallback(&ClassType::Collider, kForceRecreateCollider, &ColliderDetail::OnForceRecreate, nullptr);
}

void Collider::CleanupClass()
{
}

void Collider::CleanupOnMainThread()
{
    // A destroyed collider leaves every ignore list, so that a new collider at its address
    // inherits nothing.
    for (Collider* other : m_IgnoredColliders)
        other->EraseIgnored(*this);
    m_IgnoredColliders.clear();
    // Interest is given up only if it was taken, and before the base cleanup, because finding the
    // transform goes through the game object.
    if (m_Registered)
        RegisterTransformInterest(false);
    if (PhysicsManager* manager = GetPhysicsManagerIfExists())
        manager->RemoveTriggerPairsForCollider(*this);
    Cleanup();
    Component::CleanupOnMainThread();
}

void Collider::AfterLoad(int mode)
{
    Component::AfterLoad(mode);
    GameObject* go = GetGameObject();
    // A collider that should not take part must not keep a shape from before the load.
    if (go == nullptr || !go->IsActive() || !m_Enabled)
    {
        Cleanup();
        return;
    }
    if (!m_Registered)
        RegisterTransformInterest(true);
    if (m_Shape != nullptr)
    {
        // The loaded fields are sent through their setters so that a shape that survived the load
        // takes them over. A shape made by CreateIfNeeded below reads the fields itself.
        if (SupportsMaterial())
            SetMaterial(m_Material);
        SetIsTrigger(m_IsTrigger);
    }
    CreateIfNeeded();
    UpdateAttachedBodyMass();
}

template<class TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        // Remapping concerns object references only, and the material is the one reference this
        // class stores.
        if (SupportsMaterial())
            transfer.Transfer(m_Material, "m_Material");
    }
    else
    {
        if (SupportsMaterial())
            TransferField(transfer, m_Material, "m_Material");
        if (SupportsIsTrigger())
            TransferField(transfer, m_IsTrigger, "m_IsTrigger");
        // Field order is part of the stored format: material, trigger flag, enabled flag, then
        // alignment. Derived classes append their own fields after this, so a field added here
        // shifts everything behind it in binary data.
        TransferField(transfer, m_Enabled, "m_Enabled", static_cast<TransferMetaFlags>(257));
        transfer.Align();
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(Collider)

template void Collider::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
// The template's body is in this source, while derived colliders call it from theirs. Explicit
// instantiation makes the code available to the linker, so a further transfer type needs a line
// here as well.
template void Collider::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void Collider::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);
template void Collider::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);
template void Collider::Transfer<TypeTreeCheckedReadTransfer>(TypeTreeCheckedReadTransfer&);

// ---- enable and activation --------------------------------------------------------------------

void Collider::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    GameObject* go = GetGameObject();
    const bool active = go != nullptr && go->IsActive();
    if (enabled && active)
    {
        if (!m_Registered)
            RegisterTransformInterest(true);
    }
    else if (!enabled)
    {
        if (m_Registered)
            RegisterTransformInterest(false);
        if (PhysicsManager* manager = GetPhysicsManagerIfExists())
            manager->RemoveTriggerPairsForCollider(*this);
    }
    // On an inactive object only the flag is stored; the shape waits until the object is active.
    // Disabling does go on, so that a leftover shape is removed, and CreateIfNeeded then does
    // nothing because the flag is off.
    if (enabled && !active)
        return;
    Cleanup();
    CreateIfNeeded();
}

void Collider::Deactivate(int deactivationMode)
{
    Component::Deactivate(deactivationMode);
    if (m_Registered)
        RegisterTransformInterest(false);
    if (PhysicsManager* manager = GetPhysicsManagerIfExists())
        manager->RemoveTriggerPairsForCollider(*this);
    Cleanup();
}

void Collider::RegisterTransformInterest(bool on)
{
    GameObject* go = GetGameObject();
    // An object without a game object or transform registers with id 0 or a null transform.
    // m_Registered records the last request, which lets callers pair each registration with one
    // removal.
    const int32_t id = go != nullptr ? go->GetInstanceID() : 0;
    Transform* transform = go != nullptr ? go->QueryTransform() : nullptr;
    if (on)
        AddColliderInterest(id, transform);
    else
        RemoveColliderInterest(id, transform);
    m_Registered = on;
}

Transform* Collider::GetTransformPtr() const
{
    GameObject* go = GetGameObject();
    return go != nullptr ? go->QueryTransform() : nullptr;
}

// ---- shapes -----------------------------------------------------------------------------------

void Collider::Cleanup()
{
    if (m_Shape == nullptr)
        return;
    PhysicsKit::Shape* shape = m_Shape;
    // The member is cleared before the kit is called, so anything that looks at this collider
    // meanwhile finds no shape. It also makes a second Cleanup return at once.
    m_Shape = nullptr;
    GetColliderShapeTable().Remove(*this);
    PhysicsKit::RigidActor* actor = shape->getActor();
    if (actor == nullptr)
        return;
    // An actor that belongs to a body carries other shapes and must live on, so only this shape is
    // detached. A static actor was made for this collider alone and is released with it.
    if (actor->getType() == PhysicsKit::kActorRigidDynamic && actor->userData != nullptr)
        actor->detachShape(*shape, true);
    else
        actor->release();
}

void Collider::Recreate()
{
    if (m_Shape == nullptr)
        return;
    // Create looks up the body again, so this is also how a collider moves from one body to
    // another, or between a body and a static actor.
    Cleanup();
    Create(nullptr);
}

void Collider::CreateIfNeeded()
{
    GameObject* go = GetGameObject();
    if (m_Shape == nullptr && go != nullptr && go->IsActive() && m_Enabled)
        Create(nullptr);
}

void Collider::RecreateIfRigidbodyChanged()
{
    // Compares the body the shape hangs on now with the one the hierarchy gives now. If a parent
    // with a body was added, removed or switched, they differ and the shape is rebuilt; otherwise
    // the costly rebuild is skipped.
    if (m_Shape != nullptr && GetAttachedRigidbody() != FindAttachedRigidbody(*this, nullptr))
        Recreate();
}

IPhysicsBody* Collider::GetAttachedRigidbody() const
{
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr)
        return nullptr;
    const PhysicsKit::RigidActor* actor = m_Shape->getActor();
    // The user data is read as a body only on dynamic actors; CreateShapeAndActor sets it to null
    // on static ones.
    return actor->getType() == PhysicsKit::kActorRigidDynamic ? static_cast<IPhysicsBody*>(actor->userData) : nullptr;
}

uint32_t Collider::RequestedReportFlags(uint32_t supportedMessages)
{
    // Stay is tested first, so an object that listens to both stay and enter gets the stay flags
    // alone.
    if ((supportedMessages & SupportedMessageBit(kStayContact)) != 0)
        return kColliderReportStayFlags;
    if ((supportedMessages & (SupportedMessageBit(kEnterContact) | SupportedMessageBit(kExitContact))) != 0)
        return kColliderReportEnterExitFlags;
    return 0;
}

uint32_t Collider::FilterWord0(uint32_t supportedMessages) const
{
    const GameObject* go = GetGameObject();
    const uint32_t layer = go != nullptr ? (go->GetLayer() & 0xFFu) : 0u;
    // The layer takes the low 8 bits and the report flags are added above it, which lets
    // SetLayerFilter and SupportedMessagesDidChange each replace their own part.
    return layer | RequestedReportFlags(supportedMessages);
}

PhysicsKit::Material* Collider::ResolveKitMaterial() const
{
    PhysicMaterialValues values;
    if (ResolvePhysicMaterial(m_Material.GetInstanceID(), values) && values.kitMaterial != nullptr)
        return values.kitMaterial;
    // With no usable material assigned, the kit's first material stands in. The result is null
    // only if there is no kit or it has no material.
    PhysicsKit::Physics* physics = GetPhysicsKit();
    return physics != nullptr ? physics->getFirstMaterial() : nullptr;
}

uint8_t Collider::ComputeShapeFlags(uint8_t current, PhysicsKit::GeometryType geometry) const
{
    uint8_t flags = current;
    if (m_IsTrigger)
    {
        // Trigger and simulation exclude each other: whichever is set, the other bit is cleared.
        // Scene query is on in both cases, and other bits in the current flags pass through.
        flags = static_cast<uint8_t>((flags | PhysicsKit::kShapeSceneQuery | PhysicsKit::kShapeTrigger) & ~PhysicsKit::kShapeSimulation);
        return flags;
    }
    const PhysicsKit::RigidActor* actor = m_Shape != nullptr ? m_Shape->getActor() : nullptr;
    const bool movingBody = actor != nullptr && actor->getType() == PhysicsKit::kActorRigidDynamic &&
        !static_cast<const PhysicsKit::RigidDynamic*>(actor)->isKinematic();
    // A mesh surface on a non-kinematic body stays visible to queries but does not collide. The
    // answer depends on the body's kinematic state at the time of the call, so it has to be worked
    // out again when that state changes.
    if (ColliderDetail::MeshGeometry(geometry) && movingBody)
        flags = static_cast<uint8_t>(flags & ~PhysicsKit::kShapeSimulation);
    else
        flags = static_cast<uint8_t>(flags | PhysicsKit::kShapeSimulation);
    return static_cast<uint8_t>((flags | PhysicsKit::kShapeSceneQuery) & ~PhysicsKit::kShapeTrigger);
}

void Collider::CreateShapeAndActor(const PhysicsKit::Geometry& geometry, const IPhysicsBody* skip)
{
    using namespace ColliderDetail;
    PhysicsKit::Physics* physics = GetPhysicsKit();
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (physics == nullptr || scene == nullptr)
        return;
    // At or past the limit (a count can skip past the exact value).
    if (physics->getNbShapes() >= g_ShapeLimit)
    {
        ErrorStringObject(Format("Could not create Collider. You cannot have more than %u Colliders enabled in total, including Tree Colliders. "
                                 "Try to disable some Colliders or merge adjacent Colliders together.",
                              kColliderShapeLimit),
            GetInstanceID());
        return;
    }
    // The body passed as skip is left out of the search, so a shape can be attached elsewhere
    // while that body still exists.
    IPhysicsBody* body = FindAttachedRigidbody(*this, skip);
    if (body != nullptr)
    {
        PhysicsKit::RigidDynamic* actor = body->CreateKitActorIfNeeded();
        if (actor == nullptr)
        {
            ErrorStringObject(kNoActorText, GetInstanceID());
            return;
        }
        CreateShape(geometry, *actor, body->GetCollisionDetectionMode(), !body->GetDetectCollisions());
        // A failed shape leaves the body as it was, with no pose to set and no mass to compute.
        if (m_Shape == nullptr)
            return;
        PhysicsKit::Pose pose;
        if (ComputeRelativePose(*body, pose))
            m_Shape->setLocalPose(pose);
        // Comes after the local pose, because where the shape sits affects the centre of mass and
        // inertia.
        body->UpdateMassAndInertia();
        return;
    }
    PhysicsKit::RigidStatic* actor = physics->createRigidStatic(PhysicsKit::Pose());
    if (actor == nullptr)
    {
        ErrorStringObject(kNoActorText, GetInstanceID());
        return;
    }
    // Null user data tells other code that no body stands behind this actor.
    actor->userData = nullptr;
    CreateShape(geometry, *actor, 0, false);
    if (m_Shape == nullptr)
    {
        // Nothing else refers to the new actor yet, so it has to be released here or it would
        // leak.
        actor->release();
        return;
    }
    // The actor is made at the identity pose and moved into place before it enters the scene, so
    // it is not first inserted at the origin.
    UpdateStaticActorPose();
    scene->addActor(*actor);
    GameObject* go = GetGameObject();
    // Runs last, as it works on the finished shape: it sets the report flags and, if the object
    // listens to trigger stay messages, adds this collider's stay pairs. On a body it would return
    // at once, so that branch does not call it.
    SupportedMessagesDidChange(go != nullptr ? go->GetSupportedMessages() : 0u);
}

void Collider::CreateShape(const PhysicsKit::Geometry& geometry, PhysicsKit::RigidActor& actor, int detectionMode, bool noCollide)
{
    using namespace ColliderDetail;
    PhysicsKit::Material* material = ResolveKitMaterial();
    PhysicsKit::Shape* shape = actor.createShape(geometry, &material, 1, kColliderCreationShapeFlags);
    if (shape == nullptr)
        return;
    // The member must be set before the flags are computed, because ComputeShapeFlags reads the
    // actor through m_Shape to learn whether the body moves.
    m_Shape = shape;
    shape->userData = this;
    if (const Transform* owner = GetGameObject() != nullptr ? GetGameObject()->QueryTransform() : nullptr)
    {
        PhysicsKit::RigidStatic* staticActor =
            actor.getType() == PhysicsKit::kActorRigidStatic ? static_cast<PhysicsKit::RigidStatic*>(&actor) : nullptr;
        // The table gets the offset with the shape, and a static actor only if there is one; a
        // null there marks a shape on a body.
        GetColliderShapeTable().Add(*this, *owner, staticActor, GetShapeOffset());
    }
    const uint8_t flags = ComputeShapeFlags(shape->getFlags(), geometry.type);

    // The supported messages of the collider's game object and, on a body, of the body's.
    GameObject* go = GetGameObject();
    uint32_t supported = go != nullptr ? go->GetSupportedMessages() : 0u;
    if (actor.getType() == PhysicsKit::kActorRigidDynamic && actor.userData != nullptr)
    {
        GameObject* bodyObject = static_cast<IPhysicsBody*>(actor.userData)->GetBodyComponent().GetGameObject();
        if (bodyObject != nullptr)
            supported |= bodyObject->GetSupportedMessages();
    }
    const uint64_t address = AddressOf(this);
    // A pointer does not fit one 32-bit filter word, so the collider's address is split:
    // 0x0000012345678900 is stored as 0x45678900 in word1 and 0x00000123 in word3.
    const uint32_t low = static_cast<uint32_t>(address);
    const uint32_t high = static_cast<uint32_t>(address >> 32);
    const uint32_t word0 = FilterWord0(supported);
    uint32_t word2 = actor.getType() == PhysicsKit::kActorRigidDynamic ? kColliderFilterDynamicActor : kColliderFilterStaticActor;
    if (MeshGeometry(geometry.type))
        word2 |= kColliderFilterMeshGeometry;
    shape->setSimulationFilterData(PhysicsKit::FilterData(word0, low, word2, high));
    // Queries share the layer and the address with simulation, but word2 holds only collision
    // settings and stays 0 here.
    shape->setQueryFilterData(PhysicsKit::FilterData(word0, low, 0, high));
    shape->setFlags(flags);
    shape->setRestOffset(0.0f);
    // A collider made before the manager existed takes the manager's offset now.
    if (!(m_ContactOffset > 0.0f))
    {
        if (const PhysicsManager* manager = GetPhysicsManagerIfExists())
            m_ContactOffset = manager->GetDefaultContactOffset();
    }
    if (m_ContactOffset > 0.0f)
        shape->setContactOffset(m_ContactOffset);
    // These two change single bits of word2 in the filter data already on the shape, so they must
    // follow the call that writes the whole word, which would otherwise wipe them out.
    SetDetectCollisions(!noCollide);
    SetCollisionDetectionMode(detectionMode);
}

bool Collider::ComputeRelativePose(const IPhysicsBody& body, PhysicsKit::Pose& pose)
{
    Transform* transform = GetTransformPtr();
    GameObject* bodyObject = const_cast<IPhysicsBody&>(body).GetBodyComponent().GetGameObject();
    Transform* bodyTransform = bodyObject != nullptr ? bodyObject->QueryTransform() : nullptr;
    if (transform == nullptr || bodyTransform == nullptr)
        return false;
    Matrix4x4f world;
    GetWorldMatrix(*transform, world);
    // Both matrices carry position and rotation but no scale, since scale is already part of the
    // geometry. With a body at (10, 0, 0) and a collider at (12, 0, 0), both unrotated, the local
    // position is (2, 0, 0), whatever the body's scale.
    Matrix4x4f relative = bodyTransform->GetWorldToLocalMatrixNoScale();
    relative *= world;
    if (!ColliderDetail::FiniteRigidPart(relative))
    {
        // On failure the caller keeps the shape's previous pose, and the hierarchy path in the
        // message helps to find the object.
        ErrorStringObject(core::string(ColliderDetail::kNaNPoseText) + DescribeSceneHierarchyPath(this), GetInstanceID());
        return false;
    }
    pose = ColliderDetail::PoseOfMatrix(relative);
    return true;
}

void Collider::GetWorldMatrix(Transform& transform, Matrix4x4f& out) const
{
    Vector3f position;
    Quaternionf rotation;
    GetWorldPose(transform, position, rotation);
    out.SetTR(position, rotation);
}

void Collider::GetWorldPose(Transform& transform, Vector3f& position, Quaternionf& rotation) const
{
    // The transform's hierarchy data is brought up to date before the access is read, as the
    // access would otherwise point at nothing usable.
    transform.EnsureHierarchy();
    const TransformAccess& access = transform.GetTransformAccess();
    if (access.hierarchy == nullptr)
    {
        transform.GetPositionAndRotation(position, rotation);
        return;
    }
    CalculateColliderWorldPose(*access.hierarchy, access.index, GetShapeOffset(), position, rotation);
}

void Collider::UpdateStaticActorPose()
{
    SetStaticActorPoseFromWorldMatrix();
}

void Collider::SetStaticActorPoseFromWorldMatrix()
{
    Transform* transform = GetTransformPtr();
    PhysicsKit::RigidActor* actor = m_Shape != nullptr ? m_Shape->getActor() : nullptr;
    // A shape on a body is placed by its local pose; moving the body's actor from here would drag
    // along every other shape on it.
    if (transform == nullptr || actor == nullptr || actor->getType() != PhysicsKit::kActorRigidStatic)
        return;
    Vector3f position;
    Quaternionf rotation;
    GetWorldPose(*transform, position, rotation);
    const PhysicsKit::Pose pose = ToKitPose(position, rotation);
    // A NaN or infinite pose never reaches the kit; the actor stays where it was.
    if (!pose.IsFinite())
    {
        ErrorStringObject(core::string(ColliderDetail::kNaNPoseText) + DescribeSceneHierarchyPath(this), GetInstanceID());
        return;
    }
    actor->setGlobalPose(pose, true);
}

void Collider::ApplyTransformChange(bool force)
{
    if (m_Shape == nullptr)
        return;
    // A forced change means that the centre or axis may be different, so the offset in the table
    // is renewed. A plain move leaves the offset alone.
    if (force)
        GetColliderShapeTable().SetOffset(*this, GetShapeOffset());
    IPhysicsBody* body = GetAttachedRigidbody();
    if (body == nullptr)
    {
        UpdateStaticActorPose();
        return;
    }
    PhysicsKit::Pose pose;
    if (ComputeRelativePose(*body, pose))
    {
        m_Shape->setLocalPose(pose);
        PhysicsKit::RigidActor* actor = m_Shape->getActor();
        // A sleeping body would not notice that one of its shapes moved. Only a non-kinematic
        // dynamic actor already in a scene is woken.
        if (actor->getType() == PhysicsKit::kActorRigidDynamic && actor->getScene() != nullptr &&
            !static_cast<PhysicsKit::RigidDynamic*>(actor)->isKinematic())
            static_cast<PhysicsKit::RigidDynamic*>(actor)->wakeUp();
    }
    // When the collider sits on the body's own object, a plain move carries both along and the
    // mass stays right. On a child object the shape shifts relative to the body, so mass and
    // inertia are computed again.
    if (force || body->GetBodyComponent().GetGameObject() != GetGameObject())
        UpdateAttachedBodyMass();
}

// ---- settings on the shape --------------------------------------------------------------------

void Collider::SetMaterial(PPtr<PhysicMaterial> material)
{
    if (!SupportsMaterial())
        ErrorStringObject(Format("Setting the Material property is not supported for Colliders of type %s.", GetType()->className), GetInstanceID());
    // The material is stored even without a shape, and creation resolves it later.
    m_Material = material;
    if (m_Shape == nullptr)
        return;
    PhysicsKit::Material* kit = ResolveKitMaterial();
    if (kit != nullptr)
        m_Shape->setMaterials(&kit, 1);
}

void Collider::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    if (m_Shape != nullptr)
        m_Shape->setFlags(ComputeShapeFlags(m_Shape->getFlags(), m_Shape->getGeometryType()));
    // Called without a test for a shape, since it finds no body in that case and does nothing.
    UpdateAttachedBodyMass();
}

void Collider::SupportedMessagesDidChange(uint32_t mask)
{
    // Applies to shapes on static actors only. On a body the flags also include the messages of
    // the body's object, and this mask alone would overwrite them.
    if (m_Shape == nullptr || GetAttachedRigidbody() != nullptr)
        return;
    PhysicsKit::FilterData data = m_Shape->getSimulationFilterData();
    // The low 8 bits hold the layer and are kept. The remaining bits are replaced rather than
    // added to, so a message no longer supported stops being reported.
    data.word0 = (data.word0 & 0xFFu) | RequestedReportFlags(mask);
    m_Shape->setSimulationFilterData(data);
    if ((mask & SupportedMessageBit(kStayTrigger)) != 0)
    {
        if (PhysicsManager* manager = GetPhysicsManagerIfExists())
            manager->AddStayPairsForCollider(*this);
    }
}

void Collider::SetLayerFilter()
{
    if (m_Shape == nullptr)
        return;
    const GameObject* go = GetGameObject();
    const uint32_t layer = go != nullptr ? (go->GetLayer() & 0xFFu) : 0u;
    const uint64_t address = ColliderDetail::AddressOf(this);
    PhysicsKit::FilterData simulation = m_Shape->getSimulationFilterData();
    PhysicsKit::FilterData query = m_Shape->getQueryFilterData();
    // Swaps the layer and keeps the report flags: 0x00000305 with new layer 8 becomes 0x00000308.
    // The same word is written to both filters, so queries and simulation agree on the layer.
    const uint32_t word0 = (simulation.word0 & ~0xFFu) | layer;
    simulation.word0 = query.word0 = word0;
    simulation.word1 = query.word1 = static_cast<uint32_t>(address);
    simulation.word3 = query.word3 = static_cast<uint32_t>(address >> 32);
    m_Shape->setSimulationFilterData(simulation);
    m_Shape->setQueryFilterData(query);
}

void Collider::SetDetectCollisions(bool detect)
{
    if (m_Shape == nullptr)
        return;
    PhysicsKit::FilterData data = m_Shape->getSimulationFilterData();
    // The bit is inverted, set meaning no collisions, so a word2 without it collides by default.
    data.word2 = detect ? (data.word2 & ~kColliderFilterNoCollisions) : (data.word2 | kColliderFilterNoCollisions);
    m_Shape->setSimulationFilterData(data);
}

void Collider::SetCollisionDetectionMode(int mode)
{
    if (m_Shape == nullptr)
        return;
    PhysicsKit::FilterData data = m_Shape->getSimulationFilterData();
    // Mode 2 selects continuous dynamic, mode 1 continuous, and any other value clears both. The
    // mask removes the earlier mode first, so two modes cannot mix.
    const uint32_t bits = mode == 2 ? kColliderFilterContinuousDynamic : (mode == 1 ? kColliderFilterContinuous : 0u);
    data.word2 = (data.word2 & ~kColliderFilterContinuousMask) | bits;
    m_Shape->setSimulationFilterData(data);
}

void Collider::UpdateAttachedBodyMass()
{
    if (IPhysicsBody* body = GetAttachedRigidbody())
        body->UpdateMassAndInertia();
}

// ---- ignoring ---------------------------------------------------------------------------------

void Collider::InsertIgnored(Collider& other)
{
    // The list is sorted by address and free of duplicates, which the binary search in IsIgnoring
    // depends on. Ignoring the same collider twice therefore adds one entry, and one erase undoes
    // it.
    auto it = std::lower_bound(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), &other);
    if (it == m_IgnoredColliders.end() || *it != &other)
        m_IgnoredColliders.insert(it, &other);
}

void Collider::EraseIgnored(const Collider& other)
{
    auto it = std::lower_bound(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), &other);
    if (it != m_IgnoredColliders.end() && *it == &other)
        m_IgnoredColliders.erase(it);
}

bool Collider::IsIgnoring(const Collider& other) const
{
    return std::binary_search(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), &other);
}

void Collider::IgnoreCollision(Collider& other, bool ignore)
{
    // A collider never enters its own list; the destructor's loop would otherwise erase from the
    // list it is walking.
    if (&other == this)
        return;
    if (ignore)
    {
        // Both sides are always changed together, so either collider can answer IsIgnoring and
        // each can clean up the other's list when it dies.
        InsertIgnored(other);
        other.InsertIgnored(*this);
    }
    else
    {
        EraseIgnored(other);
        other.EraseIgnored(*this);
    }
    // The kit decides the pairs again on the next step.
    if (m_Shape != nullptr)
        m_Shape->setSimulationFilterData(m_Shape->getSimulationFilterData());
    if (other.m_Shape != nullptr)
        other.m_Shape->setSimulationFilterData(other.m_Shape->getSimulationFilterData());
}

// ---- bounds and rays --------------------------------------------------------------------------

AABB Collider::GetBounds()
{
    if (m_Shape != nullptr)
    {
        // Transform changes still waiting are applied first, so the bounds match what the
        // transforms say now. The shape is then tested afresh instead of relying on the check
        // before the sync.
        if (PhysicsManager* manager = GetPhysicsManagerIfExists())
            manager->AutoSyncTransforms();
    }
    if (m_Shape != nullptr && m_Shape->getActor() != nullptr)
    {
        const PhysicsKit::Pose pose = m_Shape->getActor()->getGlobalPose() * m_Shape->getLocalPose();
        const PhysicsKit::Bounds3 b = PhysicsKit::GeometryQuery::getWorldBounds(m_Shape->getGeometry(), pose, 1.0f);
        const Vector3f lo = FromKitVec(b.minimum);
        const Vector3f hi = FromKitVec(b.maximum);
        // Minimum and maximum become centre and half extent: (0, 0, 0) and (2, 4, 6) give (1, 2,
        // 3) for both. Without a shape the result is a box of zero size at the transform's
        // position.
        return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    }
    Transform* transform = GetTransformPtr();
    return AABB(transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
}

bool Collider::Raycast(const Vector3f& origin, const Vector3f& direction, PhysicsKit::RaycastHit& hit, float maxDistance)
{
    if (m_Shape == nullptr)
        return false;
    if (PhysicsManager* manager = GetPhysicsManagerIfExists())
        manager->AutoSyncTransforms();
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr)
        return false;
    // From here on a miss leaves a blank hit with the largest distance and an invalid face index.
    // The returns above leave the caller's hit untouched.
    hit = PhysicsKit::RaycastHit();
    hit.distance = FLT_MAX;
    hit.faceIndex = 0xFFFFFFFFu;
    const float length = Magnitude(direction);
    // The negated test catches NaN as well as zero length, and the second test an overflow to
    // infinity, so the division below gives a proper unit direction.
    if (!(length > 0.0f) || !std::isfinite(length))
        return false;
    uint16_t flags = PhysicsKit::kHitPosition | PhysicsKit::kHitNormal | PhysicsKit::kHitDistance | PhysicsKit::kHitUV;
    const PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (manager != nullptr && manager->GetQueriesHitBackfaces())
        flags |= PhysicsKit::kHitMeshBothSides;
    // Infinity is the usual way to ask for an unlimited ray; the query gets the largest finite
    // float instead.
    const float distance = std::isinf(maxDistance) ? FLT_MAX : maxDistance;
    const PhysicsKit::Pose pose = m_Shape->getActor()->getGlobalPose() * m_Shape->getLocalPose();
    PhysicsKit::RaycastHit found;
    const uint32_t count =
        PhysicsKit::GeometryQuery::raycast(ToKitVec(origin), ToKitVec(direction * (1.0f / length)), m_Shape->getGeometry(), pose, distance, flags, 1, &found);
    // A hit at distance 0, as for a ray that starts on or inside the shape, counts as a miss.
    if (count == 0 || !(found.distance > 0.0f))
        return false;
    hit = found;
    // The geometry query knows only geometry and pose, so shape and actor are filled in by hand.
    hit.shape = m_Shape;
    hit.actor = m_Shape->getActor();
    return true;
}

// ---- attachment -------------------------------------------------------------------------------

IPhysicsBody* FindAttachedRigidbody(const Collider& collider, const IPhysicsBody* skip)
{
    GameObject* go = collider.GetGameObject();
    if (go == nullptr)
        return nullptr;
    Transform* transform = go->QueryTransform();
    if (transform == nullptr)
    {
        // With no transform there is no parent to climb to, so only the object itself can supply
        // the body.
        IPhysicsBody* body = go->IsActive() ? FindPhysicsBody(go) : nullptr;
        return body != skip ? body : nullptr;
    }
    // Starts at the collider's own object and goes up to the root, so the nearest body wins. An
    // inactive object or the skipped body does not end the search: with bodies on both parent and
    // grandparent and the parent's skipped, the grandparent's is returned.
    for (; transform != nullptr; transform = transform->GetParent())
    {
        GameObject* owner = transform->GetGameObject();
        if (owner == nullptr || !owner->IsActive())
            continue;
        IPhysicsBody* body = FindPhysicsBody(owner);
        if (body != nullptr && body != skip)
            return body;
    }
    return nullptr;
}
