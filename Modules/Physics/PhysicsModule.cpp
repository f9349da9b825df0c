/*
 * Registers startup and shutdown hooks for the 3D physics interface object and implements its
 * operations, largely as thin forwards. A static initialiser hands the hooks over; startup builds
 * the single object and publishes it with SetIPhysics, and shutdown withdraws it before destroying
 * it. Operations that need the physics manager look it up at the time of the call and fall back to
 * a neutral result when there is none: no hits, false or a default gravity. Two operations do real
 * work here: turning a collider into a shape description in world space, and filtering the
 * colliders found below a game object.
 */
#include "Modules/Physics/PhysicsModule.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Modules/Physics/BoxCollider.h"
#include "Modules/Physics/CapsuleCollider.h"
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/ManagedCollision.h"
#include "Modules/Physics/MeshCollider.h"
#include "Modules/Physics/MeshCooking.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics/SceneQueries.h"
#include "Modules/Physics/SphereCollider.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/StaticallyLinkedModules.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Transform/Transform.h"

namespace PhysicsModuleDetail
{
// The object owned by this module, null before startup and after shutdown. It also stays null when
// startup found another interface already published, which is why shutdown tests it and not
// GetIPhysics.
PhysicsModule* g_Module = nullptr;

void StaticallyLinkedModuleStartup()
{
    // A second startup would lose the first object, and an interface already published by someone
    // else is left in place.
    if (g_Module != nullptr || GetIPhysics() != nullptr)
        return;
    // Raw memory plus placement new charges the object to kMemPhysics. It must therefore end with
    // an explicit destructor call and FreeMemory under the same label, not with delete.
    void* memory = AllocateMemory(sizeof(PhysicsModule), 16, kMemPhysics, kAllocateOptionNone, __FILE__, __LINE__);
    g_Module = new (memory) PhysicsModule();
    SetIPhysics(g_Module);
}

// Fills the hook slot between startup and shutdown, which has no work to do for this module.
void NothingToDo()
{
}

void StaticallyLinkedModuleShutdown()
{
    if (g_Module == nullptr)
        return;
    // Withdrawn before destruction so that GetIPhysics cannot return a dying object, and only when
    // the published interface is this one.
    if (GetIPhysics() == g_Module)
        SetIPhysics(nullptr);
    g_Module->~PhysicsModule();
    FreeMemory(g_Module, kMemPhysics);
    g_Module = nullptr;
}

// The value itself carries no information; initialising it runs the registration during static
// initialisation, before the engine can ask for the hooks.
const bool kModuleHooksInstalled =
    SetStaticallyLinkedModuleHooks("Physics", &StaticallyLinkedModuleStartup, &NothingToDo, &StaticallyLinkedModuleShutdown);

Transform* TransformOf(const Component& component)
{
    GameObject* go = component.GetGameObject();
    return go != nullptr ? go->QueryTransform() : nullptr;
}

} // namespace PhysicsModuleDetail

// The signed mask keeps its bit pattern in the cast, so -1 becomes 0xFFFFFFFF and selects all 32
// layers. Without a manager the collector receives nothing.
void PhysicsModule::OverlapBox(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& rotation, int32_t layerMask,
    int32_t triggerInteraction, OverlapCollector& collector)
{
    if (PhysicsManager* manager = GetPhysicsManagerIfExists())
        manager->GetSceneQueries().OverlapBox(center, halfExtents, rotation, static_cast<uint32_t>(layerMask), triggerInteraction, collector);
}

// Read the result only when this returns true. A wrong type or a missing transform leaves it
// untouched, but a mesh collider without a mesh, or an unhandled collider type, fails after it has
// been reset and its collider set.
bool PhysicsModule::GetColliderDescription(Object& object, ColliderDescription& out)
{
    using namespace PhysicsModuleDetail;
    if (!object.IsDerivedFrom(&ClassType::Collider))
        return false;
    Collider& collider = static_cast<Collider&>(object);
    Transform* transform = TransformOf(collider);
    if (transform == nullptr)
        return false;
    out = ColliderDescription();
    out.collider = &collider;
    const TypeRecord* type = object.GetType();
    // The type records are compared for identity, so a class derived from one of these colliders
    // matches no branch and ends at the final return false.
    if (type == &ClassType::MeshCollider)
    {
        Mesh* mesh = static_cast<MeshCollider&>(collider).GetSharedMesh();
        if (mesh == nullptr)
            return false;
        const Matrix3x3f scale = transform->GetWorldScaleMatrix();
        out.kind = ColliderDescription::kMesh;
        out.center = transform->GetPosition();
        out.rotation = transform->GetRotation();
        // For a mesh the size holds scale factors, not dimensions. Only the diagonal of the world
        // scale matrix is taken, so any shear in the other elements is dropped.
        out.size = Vector3f(scale.Get(0, 0), scale.Get(1, 1), scale.Get(2, 2));
        out.mesh = mesh;
        return true;
    }
    if (type == &ClassType::BoxCollider)
    {
        BoxCollider& box = static_cast<BoxCollider&>(collider);
        out.kind = ColliderDescription::kBox;
        out.center = transform->TransformPoint(box.GetCenter());
        out.rotation = transform->GetRotation();
        out.size = box.GetEffectiveHalfExtents() * 2.0f;
        return true;
    }
    if (type == &ClassType::SphereCollider)
    {
        SphereCollider& sphere = static_cast<SphereCollider&>(collider);
        const Vector3f s = transform->GetLossyScale();
        // A sphere stays a sphere under uneven scale by following the largest absolute axis.
        // Radius 0.5 with scale (1, -3, 2) gives a diameter of 2 * 0.5 * 3 = 3.
        const float d = 2.0f * std::fabs(sphere.GetRadius()) * std::max(std::fabs(s.x), std::max(std::fabs(s.y), std::fabs(s.z)));
        out.kind = ColliderDescription::kSphere;
        out.center = transform->TransformPoint(sphere.GetCenter());
        out.rotation = transform->GetRotation();
        out.size = Vector3f(d, d, d);
        return true;
    }
    if (type == &ClassType::CapsuleCollider)
    {
        CapsuleCollider& capsule = static_cast<CapsuleCollider&>(collider);
        float r = 0.0f, h = 0.0f;
        capsule.GetEffectiveRadiusAndHeight(r, h);
        Quaternionf turn(0.0f, 0.0f, 0.0f, 1.0f);
        // The description has the capsule along its local y axis, so direction 0 needs a turn from
        // y to x and direction 2 one from y to z. Other values keep the identity.
        if (capsule.GetDirection() == 0)
            turn = FromToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f));
        else if (capsule.GetDirection() == 2)
            turn = FromToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f));
        out.kind = ColliderDescription::kCapsule;
        out.center = transform->TransformPoint(capsule.GetCenter());
        // The turn is on the right, so it acts first in the collider's own space and the
        // transform's rotation follows.
        out.rotation = transform->GetRotation() * turn;
        // The height h excludes the two caps, so they are added along y: r = 0.5 and h = 1 give
        // (1, 2, 1).
        out.size = Vector3f(2.0f * r, h + 2.0f * r, 2.0f * r);
        return true;
    }
    return false;
}

// Appends to the caller's list without clearing it. Unless disabled colliders are wanted, the
// filter then also runs over entries the caller had put there, drops null ones and does not keep
// the order.
void PhysicsModule::GetCollidersInChildren(GameObject& gameObject, bool includeInactive, bool includeDisabled, dynamic_array<Collider*>& out)
{
    dynamic_array<Component*> found(kMemTempAlloc);
    GetComponentsInChildren(gameObject, includeInactive, ClassType::Collider, found);
    for (Component* component : found)
        out.push_back(static_cast<Collider*>(component));
    if (includeDisabled)
        return;
    // Every entry, earlier ones too: a disabled one takes the last entry in its place, which is
    // tested next.
    for (size_t i = 0; i < out.size();)
    {
        if (out[i] != nullptr && out[i]->GetEnabled())
        {
            ++i;
            continue;
        }
        out[i] = out[out.size() - 1];
        out.pop_back();
    }
}

// Each setter checks its own value, so a part that is refused leaves the others applied. A body
// without an actor takes none of them.
void PhysicsModule::SetRigidbodyState(Rigidbody& body, const RigidbodyState& state)
{
    body.SetPosition(state.position);
    body.SetRotation(state.rotation);
    body.SetVelocity(state.velocity);
    body.SetAngularVelocity(state.angularVelocity);
}

void PhysicsModule::GetRigidbodyState(Rigidbody& body, RigidbodyState& out)
{
    out.position = body.GetPosition();
    out.rotation = body.GetRotation();
    out.velocity = body.GetVelocity();
    out.angularVelocity = body.GetAngularVelocity();
}

Vector3f PhysicsModule::GetRigidbodyVelocity(Rigidbody& body)
{
    return body.GetVelocity();
}

Vector3f PhysicsModule::GetGravity()
{
    // Without a manager the answer is standard downward gravity, so callers need no special case.
    const PhysicsManager* manager = GetPhysicsManagerIfExists();
    return manager != nullptr ? manager->GetGravity() : Vector3f(0.0f, -9.81f, 0.0f);
}

bool PhysicsModule::IsRigidbodyKinematic(Rigidbody& body)
{
    return body.GetIsKinematic();
}

void PhysicsModule::SetCapsuleHeight(CapsuleCollider& capsule, float height)
{
    capsule.SetHeight(height);
}

ScriptingObjectPtr PhysicsModule::ConvertCollisionToManaged(const CollisionRecord* collision)
{
    if (collision == nullptr)
        return nullptr;
    // The contacts live with the manager; without one the managed collision is built from the
    // record and a null contact pointer.
    const PhysicsManager* manager = GetPhysicsManagerIfExists();
    return MakeManagedCollision(*collision, manager != nullptr ? manager->GetCollisionContacts(*collision) : nullptr);
}

int32_t PhysicsModule::GetMaterialInstanceID(Collider& collider)
{
    return collider.GetMaterial().GetInstanceID();
}

int32_t PhysicsModule::GetMeshInstanceID(MeshCollider& collider)
{
    return collider.GetMeshInstanceID();
}

void* PhysicsModule::CookMeshToKitMesh(Mesh& mesh, bool convex, int32_t options, const Matrix4x4f& matrix, uint32_t transformType, float skinWidth)
{
    // The leading :: picks the free function. Without it the name would resolve to this member and
    // recurse without end; CookMeshToBytes needs it for the same reason.
    return ::CookMeshToKitMesh(mesh, convex, options, matrix, transformType, skinWidth);
}

void PhysicsModule::CookMeshToBytes(Mesh& mesh, bool convex, int32_t options, bool platformFlag, dynamic_array<uint8_t>& out)
{
    ::CookMeshToBytes(mesh, convex, options, platformFlag, out);
}

void PhysicsModule::ReleaseKitObject(void* kitObject)
{
    // Serves the triangle and the convex release alike, and a null handle is accepted.
    if (kitObject != nullptr)
        KitMeshOfHandle(kitObject)->release();
}

void* PhysicsModule::CreateHeightField(const HeightFieldDescription& description)
{
    PhysicsKit::Physics* physics = GetPhysicsKit();
    if (physics == nullptr)
        return nullptr;
    PhysicsKit::HeightFieldDesc desc;
    desc.rows = description.rows;
    desc.columns = description.columns;
    // The sample pointer is passed on without a copy here, so the caller's samples must stay valid
    // during the call.
    desc.samples = description.samples;
    PhysicsKit::HeightField* field = PhysicsKit::createHeightField(*physics, desc);
    return AsHandle(field);
}

void* PhysicsModule::CreateMeshFromBakedBytes(bool convex, const void* bytes, size_t length)
{
    return CreateKitMeshFromBakedBytes(convex, bytes, length);
}

void PhysicsModule::FreeBakedBytes(void* bytes)
{
    ::operator delete(bytes);
}

void PhysicsModule::AutoSyncTransforms()
{
    // Transform changes go to the manager first. Flushing the scene before that would bring the
    // queries up to date with the old poses.
    if (PhysicsManager* manager = GetPhysicsManagerIfExists())
        manager->AutoSyncTransforms();
    if (PhysicsKit::Scene* scene = GetPhysicsScene())
        scene->flushQueryUpdates();
}

bool PhysicsModule::GetAutoSyncTransforms()
{
    const PhysicsManager* manager = GetPhysicsManagerIfExists();
    return manager != nullptr && manager->GetAutoSyncTransforms();
}

void PhysicsModule::SetAutoSyncTransforms(bool sync)
{
    if (PhysicsManager* manager = GetPhysicsManagerIfExists())
        manager->SetAutoSyncTransforms(sync);
}

// On false the two outputs are left as they were, so callers must test the result before using
// them.
bool PhysicsModule::GetColliderBounds(Object& collider, Vector3f& center, Vector3f& extents)
{
    if (!collider.IsDerivedFrom(&ClassType::Collider))
        return false;
    const AABB bounds = static_cast<Collider&>(collider).GetBounds();
    center = bounds.m_Center;
    extents = bounds.m_Extent;
    return true;
}

// False means there is no rigid body and the velocity is untouched. A body that has no actor yet
// still gives true, with a zero velocity.
bool PhysicsModule::GetGameObjectRigidbodyVelocity(GameObject& gameObject, Vector3f& velocity)
{
    Component* component = gameObject.QueryComponentByType(ClassType::Rigidbody);
    if (component == nullptr || !component->IsDerivedFrom(&ClassType::Rigidbody))
        return false;
    Rigidbody* body = dynamic_cast<Rigidbody*>(component);
    if (body == nullptr)
        return false;
    velocity = body->GetVelocity();
    return true;
}
