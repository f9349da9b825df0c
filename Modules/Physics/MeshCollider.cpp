/*
 * Keeps a collider's kit shape in step with its mesh, its settings and its transform's scale.
 * Create drops the old shape, GetKitMesh picks the mesh's shared kit mesh or cooks a private one,
 * and MakeShape puts it in a geometry or queues a warning; ScaleChanged swaps the geometry of a
 * living shape instead. m_SharedKitMesh tells who owns the kit mesh of the current shape, so it
 * may change only after the old private mesh has been dealt with. The setters store their value in
 * any case they accept, but build only on an active game object with the collider enabled.
 */
#include "Modules/Physics/MeshCollider.h"

#include <algorithm>
#include <cmath>

#include "Modules/Physics/ColliderGeometry.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Serialize/FieldTransfer.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"
#include "Runtime/Transform/Transform.h"

namespace MeshColliderDetail
{
// The value itself is not the point: its initializer hands the class's functions and size to the
// class registration.
const bool kMeshColliderAttached = AttachClassImplementation(ClassType::MeshCollider,
    ClassImplementation{&MeshCollider::Produce, static_cast<int32_t>(sizeof(MeshCollider)), &MeshCollider::InitializeClass, nullptr,
        &MeshCollider::CleanupClass});

const char* const kConcaveTriggerText = "Triggers on concave MeshColliders are not supported";
const char* const kReadableText = "This MeshCollider requires the mesh to be marked as readable in order to be usable with the given transform.";
const char* const kScaleFailedText = "Setting scale failed, ignoring request. Please check all scaling axes are non-zero.";
const char* const kNonConvexTriggerText =
    "Non-convex MeshCollider cannot be used as a trigger in Ondrel 5.\nIf you want to use this mesh as a trigger you have to make the "
    "MeshCollider convex.";
const char* const kNonKinematicText =
    "Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported in Ondrel 5.\nIf you want to use a non-convex mesh either "
    "make the Rigidbody kinematic or remove the Rigidbody component.";

// The shape goes with the mesh it was made from; Cleanup also takes the collider off the mesh's
// user list.
void OnMeshDeleted(Object* receiver, int, MessageData&)
{
    static_cast<MeshCollider*>(receiver)->Cleanup();
}

// Only sets the flag, so the present shape stays in use. The flag makes the next SetSharedMesh
// rebuild even when it is given the same id.
void OnMeshModified(Object* receiver, int, MessageData&)
{
    static_cast<MeshCollider*>(receiver)->MarkMeshDirty();
}

// The cast down is right only for a handle made as a convex mesh, so callers choose between this
// and AsTriangles by m_Convex or by the geometry's type.
PhysicsKit::ConvexMesh* AsConvex(void* handle)
{
    return static_cast<PhysicsKit::ConvexMesh*>(KitMeshOfHandle(handle));
}

PhysicsKit::TriangleMesh* AsTriangles(void* handle)
{
    return static_cast<PhysicsKit::TriangleMesh*>(KitMeshOfHandle(handle));
}
} // namespace MeshColliderDetail

MeshCollider::MeshCollider(MemLabelId label) : Collider(label), m_MeshUser(this)
{
    m_ShapeWarning.context = this;
    m_ShapeWarning.isWarning = false;
}

// The warning is a member, so it must be out of the manager's queue before the collider's memory
// goes.
MeshCollider::~MeshCollider()
{
    m_ShapeWarning.link.RemoveFromList();
}

Object* MeshCollider::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(MeshCollider, label)(label);
}

// Both callbacks are for messages sent by a Mesh. Create puts the collider on the mesh's user list
// once there is a kit mesh.
void MeshCollider::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(&ClassType::MeshCollider, kDidModifyMeshDelete, &MeshColliderDetail::OnMeshDeleted, &ClassType::Mesh);
    handler.RegisterMessageCallback(&ClassType::MeshCollider, kDidModifyMesh, &MeshColliderDetail::OnMeshModified, &ClassType::Mesh);
}

void MeshCollider::CleanupClass()
{
}

const TypeRecord* MeshCollider::GetType() const
{
    return &ClassType::MeshCollider;
}

// Leaves the three lists that hold nodes inside this object: the mesh's users, the body's mesh
// colliders and the queued warnings.
void MeshCollider::UnlinkAll()
{
    m_MeshUser.Clear();
    bodyLink.RemoveFromList();
    m_ShapeWarning.link.RemoveFromList();
}

void MeshCollider::CleanupOnMainThread()
{
    UnlinkAll();
    Collider::CleanupOnMainThread();
}

// Brings a living shape in line with freshly loaded fields. SetConvex rebuilds when the kind
// differs, and a successful rebuild updates m_ShapeMesh, m_MeshDirty and, with hull inflation,
// m_SkinWidthUsed, so the two setters after it find nothing left to do. The shape is tested again
// because the rebuild may end without one.
void MeshCollider::AfterLoad(int mode)
{
    if (m_Shape != nullptr && m_Convex != (m_Shape->getGeometryType() == PhysicsKit::kGeometryConvexMesh))
        SetConvex(m_Convex);
    if (m_Shape != nullptr)
    {
        SetSharedMesh(m_Mesh.GetInstanceID());
        SetSkinWidth(m_SkinWidth);
    }
    Collider::AfterLoad(mode);
}

// The width must stay above zero: 0 or -1 becomes kMinSkinWidth.
void MeshCollider::CheckConsistency()
{
    Collider::CheckConsistency();
    m_SkinWidth = std::clamp(m_SkinWidth, kMinSkinWidth, kMaxSkinWidth);
}

void MeshCollider::Reset()
{
    Collider::Reset();
    GameObject* go = GetGameObject();
    // A mesh that is already set is kept; only an empty reference is filled from the game object's
    // MeshFilter.
    if (m_Mesh.GetInstanceID() == 0 && go != nullptr)
    {
        if (Component* filter = go->QueryComponentByType(ClassType::MeshFilter))
        {
            const int32_t mesh = static_cast<MeshFilter*>(filter)->GetMeshInstanceID();
            // The collider's id is 0 here, so this passes only when the filter names a mesh.
            if (mesh != m_Mesh.GetInstanceID())
            {
                m_Mesh.SetInstanceID(mesh);
                if (go->IsActive() && GetEnabled())
                    Create(nullptr);
            }
        }
    }
    m_Convex = false;
    m_CookingOptions = kCookingDefaultOptions;
    m_OptionsUsed = kCookingDefaultOptions;
    m_SkinWidth = 0.01f;
    m_MeshDirty = true;
}

template<class TransferFunction>
void MeshCollider::Transfer(TransferFunction& transfer)
{
    Collider::Transfer(transfer);
    transfer.SetVersion(kClassVersion);
    // Remapping references concerns only object references, and the mesh is the one this class
    // adds.
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        transfer.Transfer(m_Mesh, "m_Mesh");
    }
    else
    {
        TransferField(transfer, m_Convex, "m_Convex");
        transfer.Align();
        bool cookingOptionsRead = false;
        if constexpr (std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
        {
            // Data up to version 2 holds a bool in place of the options. It becomes the default
            // options, with the inflate flag added when the bool is true, and the read of
            // m_CookingOptions below is skipped.
            if (transfer.IsVersionSmallerOrEqual(2))
            {
                bool inflate = false;
                ReadOptionalBool(transfer, "m_InflateMesh", inflate);
                m_CookingOptions = kCookingDefaultOptions | (inflate ? kCookingInflateConvexHull : 0);
                cookingOptionsRead = true;
            }
        }
        if (!cookingOptionsRead)
            TransferField(transfer, m_CookingOptions, "m_CookingOptions", static_cast<TransferMetaFlags>(0x800000));
        transfer.Align();
        TransferField(transfer, m_SkinWidth, "m_SkinWidth");
        TransferField(transfer, m_Mesh, "m_Mesh");
        if constexpr (TransferFunction::IsReading())
        {
            core::string notes;
            // The repair comes before the clamp, since a NaN compares false with both limits and
            // would pass through the clamp.
            RepairStoredFloat(m_SkinWidth, 0.01f, "m_SkinWidth", notes);
            ReportStoredRepairs(*this, notes);
            m_SkinWidth = std::clamp(m_SkinWidth, kMinSkinWidth, kMaxSkinWidth);
        }
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(MeshCollider)

Mesh* MeshCollider::GetSharedMesh() const
{
    Object* object = m_Mesh.GetInstanceID() != 0 ? m_Mesh.Dereference() : nullptr;
    return object != nullptr && object->IsDerivedFrom(&ClassType::Mesh) ? static_cast<Mesh*>(object) : nullptr;
}

const char* MeshCollider::GetDescribedMeshName() const
{
    const Mesh* mesh = GetSharedMesh();
    return mesh != nullptr ? mesh->GetName() : nullptr;
}

// Together with the same test in SetConvex this keeps a trigger convex, whichever of the two is
// set first. Transfer writes m_Convex without the test, so MakeShape still has to deal with a
// non-convex trigger.
void MeshCollider::SetIsTrigger(bool trigger)
{
    if (trigger && !m_Convex)
    {
        ErrorStringObject(MeshColliderDetail::kConcaveTriggerText, GetInstanceID());
        return;
    }
    Collider::SetIsTrigger(trigger);
}

void MeshCollider::SetConvex(bool convex)
{
    if (!convex && m_IsTrigger)
    {
        ErrorStringObject(MeshColliderDetail::kConcaveTriggerText, GetInstanceID());
        return;
    }
    m_Convex = convex;
    GameObject* go = GetGameObject();
    if (go != nullptr && go->IsActive() && GetEnabled())
        Create(nullptr);
}

void MeshCollider::SetSharedMesh(int32_t meshInstanceID)
{
    // m_ShapeMesh is the id Create last ran with, whether or not a shape came of it.
    if (meshInstanceID == m_ShapeMesh && !m_MeshDirty)
        return;
    m_Mesh.SetInstanceID(meshInstanceID);
    GameObject* go = GetGameObject();
    if (go != nullptr && go->IsActive() && GetEnabled())
        Create(nullptr);
}

void MeshCollider::SetSkinWidth(float width)
{
    // A NaN would pass through the clamp and then differ from m_SkinWidthUsed at each comparison.
    if (std::isnan(width))
        return;
    m_SkinWidth = std::clamp(width, kMinSkinWidth, kMaxSkinWidth);
    GameObject* go = GetGameObject();
    // The width counts as a reason to rebuild only for an inflated convex hull; in other cases it
    // is stored for the next cook.
    if (m_Convex && (m_CookingOptions & kCookingInflateConvexHull) != 0 && m_SkinWidth != m_SkinWidthUsed && go != nullptr && go->IsActive() &&
        GetEnabled())
        Create(nullptr);
}

// The private kit mesh in the shape's geometry, on which the collider holds a reference besides
// the shape's own. Null when there is no shape, when the mesh is shared, or for a geometry of
// another type; callers may then skip the release.
PhysicsKit::KitMeshBase* OwnKitMeshOf(const PhysicsKit::Shape* shape, bool shared)
{
    if (shape == nullptr || shared)
        return nullptr;
    const PhysicsKit::Geometry& g = shape->getGeometry();
    if (g.type == PhysicsKit::kGeometryConvexMesh)
        return g.convexMesh;
    if (g.type == PhysicsKit::kGeometryTriangleMesh)
        return g.triangleMesh;
    return nullptr;
}

void* MeshCollider::OwnKitMesh() const
{
    return OwnKitMeshOf(m_Shape, m_SharedKitMesh);
}

// A null result leaves the current shape's private mesh unreleased, so a living shape can go on
// using it. On success that old reference is already let go, and the caller must store the new
// shared flag and use the returned mesh. A private result carries one reference for the collider.
void* MeshCollider::GetKitMesh(Vector3f& scale, bool& shared)
{
    using namespace MeshColliderDetail;
    Mesh* mesh = GetSharedMesh();
    if (mesh == nullptr || mesh->GetVertexCount() == 0 || mesh->GetPrimitiveCount() == 0)
        return nullptr;
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return nullptr;
    // The hierarchy has to exist before the access is read, because the transform type comes from
    // its storage.
    transform->EnsureHierarchy();
    const TransformAccess& access = transform->GetTransformAccess();
    const uint32_t type = access.hierarchy != nullptr ? GetWorldTransformType(*access.hierarchy, access.index) : 0u;
    const Matrix3x3f m = transform->GetWorldScaleMatrix();
    // A scale with a zero or non-finite axis gives no kit mesh (the cooker would only refuse it).
    const float det = m.Get(0, 0) * (m.Get(1, 1) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 1)) -
        m.Get(0, 1) * (m.Get(1, 0) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 0)) + m.Get(0, 2) * (m.Get(1, 0) * m.Get(2, 1) - m.Get(1, 1) * m.Get(2, 0));
    // Scale (1, 0, 1) gives determinant 0 and ends here.
    if (!std::isfinite(det) || det == 0.0f)
        return nullptr;
    if ((m_CookingOptions & kCookingInflateConvexHull) != 0)
        m_SkinWidthUsed = m_SkinWidth;
    // Taken while m_SharedKitMesh still describes the old shape; the parameter shared is about the
    // new mesh.
    PhysicsKit::KitMeshBase* remembered = OwnKitMeshOf(m_Shape, m_SharedKitMesh);

    bool skewed = false, mirrored = false;
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
        {
            const float v = m.Get(r, c);
            // Off-diagonal terms up to 0.01 pass as rounding: 0.005 is no skew, 0.02 is.
            if (r != c && !(std::fabs(v) <= 0.01f))
                skewed = true;
            if (r == c && v < 0.0f)
                mirrored = true;
        }
    }
    const bool nonUniform = (type & kNonUniformScaleTransform) != 0;
    void* kitMesh = nullptr;
    // The shared mesh was cooked with default options from unchanged vertices, and its geometry
    // can carry only a scale along the axes. Anything beyond that needs a private cook: scale (2,
    // 1, 1) without skew stays shared, while the same scale with a 0.3 off the diagonal is cooked.
    if (m_CookingOptions != kCookingDefaultOptions || mesh->IsCollisionMeshDirty() || (nonUniform && (skewed || mirrored)))
    {
        // Cooking reads the vertices and indices, which the shared path below does not need.
        if (!mesh->IsReadable())
        {
            ErrorStringObject(kReadableText, GetInstanceID());
            return nullptr;
        }
        kitMesh = CookMeshToKitMesh(*mesh, m_Convex, m_CookingOptions, Matrix4x4f(m), type, m_SkinWidth);
        // The scale is in the vertices now. Passing it on as well would apply it twice, turning a
        // factor of 2 into 4.
        scale = Vector3f(1.0f, 1.0f, 1.0f);
        shared = false;
    }
    else
    {
        scale = Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
        kitMesh = mesh->GetBakedCollisionMesh(m_Convex ? Mesh::kCollisionMeshConvex : Mesh::kCollisionMeshTriangle);
        shared = true;
    }
    // Released only once a replacement exists. In ScaleChanged the shape still points at the old
    // mesh and keeps it alive with its own reference until setGeometry.
    if (kitMesh != nullptr && remembered != nullptr)
        remembered->release();
    return kitMesh;
}

// Leaves m_Shape null when the geometry check fails or the combination is not supported; Create
// then releases a private mesh.
void MeshCollider::MakeShape(void* kitMesh, const IPhysicsBody* skip, const Vector3f& scale)
{
    using namespace MeshColliderDetail;
    // A warning still queued from an earlier attempt no longer applies.
    m_ShapeWarning.link.RemoveFromList();
    PhysicsKit::MeshScale meshScale;
    meshScale.scale = ToKitVec(scale);
    if (m_Convex)
    {
        const PhysicsKit::Geometry geometry = PhysicsKit::Geometry::Convex(AsConvex(kitMesh), meshScale);
        if (CheckColliderGeometry(*this, geometry))
            CreateShapeAndActor(geometry, skip);
        return;
    }
    IPhysicsBody* body = FindAttachedRigidbody(*this, skip);
    // The link is made before it is known whether a shape follows, so a collider refused because
    // of its body is on the body's list too. Convex colliders returned above and are not on it.
    if (body != nullptr)
        body->meshColliders.push_back(bodyLink);
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    // Triangles need a static or kinematic owner and no trigger. On a non-kinematic body the
    // warning is about the body, even when the collider is a trigger as well.
    if (body == nullptr || body->IsKinematic())
    {
        if (!m_IsTrigger)
        {
            const PhysicsKit::Geometry geometry = PhysicsKit::Geometry::Triangles(AsTriangles(kitMesh), meshScale);
            if (CheckColliderGeometry(*this, geometry))
                CreateShapeAndActor(geometry, skip);
            return;
        }
        m_ShapeWarning.message = kNonConvexTriggerText;
    }
    else
        m_ShapeWarning.message = kNonKinematicText;
    if (manager != nullptr)
        manager->QueueDeferredWarning(m_ShapeWarning);
}

// The body in skip is passed on to the search for the attached body. When no kit mesh can be had,
// the collider is left without a shape and TransformChanged tries again later.
void MeshCollider::Create(const IPhysicsBody* skip)
{
    using namespace MeshColliderDetail;
    if (m_Shape != nullptr)
        Cleanup();
    m_ShapeMesh = m_Mesh.GetInstanceID();
    m_OptionsUsed = m_CookingOptions;
    Vector3f scale;
    bool shared = false;
    void* kitMesh = GetKitMesh(scale, shared);
    if (kitMesh == nullptr)
        return;
    m_SharedKitMesh = shared;
    if (Mesh* mesh = GetSharedMesh())
    {
        // Leaves the former mesh's user list before joining this one, so that the messages come
        // from the mesh the shape was made from.
        m_MeshUser.Clear();
        mesh->GetUsers().AddUser(m_MeshUser);
    }
    MakeShape(kitMesh, skip, scale);
    // A private kit mesh the shape did not take (no shape was made) goes now; the shape holds its
    // own reference otherwise, and Cleanup lets the collider's go.
    if (!shared && m_Shape == nullptr)
        KitMeshOfHandle(kitMesh)->release();
    m_MeshDirty = false;
}

// The order matters: the private mesh is found through the shape's geometry, so it is read before
// the base class lets the shape go and released after, when the shape no longer needs it.
void MeshCollider::Cleanup()
{
    UnlinkAll();
    PhysicsKit::KitMeshBase* own = OwnKitMeshOf(m_Shape, m_SharedKitMesh);
    Collider::Cleanup();
    if (own != nullptr)
        own->release();
    m_MeshDirty = false;
}

// Keeps the shape and replaces only its geometry. When no kit mesh fits the new scale, the shape
// stays as it was and a warning is printed.
void MeshCollider::ScaleChanged()
{
    using namespace MeshColliderDetail;
    if (m_Shape == nullptr)
        return;
    if (m_Convex != (m_Shape->getGeometryType() == PhysicsKit::kGeometryConvexMesh))
    {
        Create(nullptr); // the kind changed since the shape was made
        return;
    }
    Vector3f scale;
    bool shared = false;
    void* kitMesh = GetKitMesh(scale, shared);
    if (kitMesh == nullptr)
    {
        WarningStringObject(kScaleFailedText, GetInstanceID());
        return;
    }
    // Stored after GetKitMesh, which needs the old value to decide whether to release the old
    // mesh.
    m_SharedKitMesh = shared;
    PhysicsKit::Geometry geometry = m_Shape->getGeometry();
    geometry.meshScale.scale = ToKitVec(scale);
    // The test at the top made sure that the shape's type matches m_Convex, and so the kind of
    // mesh GetKitMesh returned.
    if (geometry.type == PhysicsKit::kGeometryConvexMesh)
        geometry.convexMesh = AsConvex(kitMesh);
    else
        geometry.triangleMesh = AsTriangles(kitMesh);
    m_Shape->setGeometry(geometry);
    // A new scale changes the volume, on which the body's mass properties can depend.
    UpdateAttachedBodyMass();
}

// Without a shape the change may be what makes one possible, for example a scale axis going from 0
// to 1, so a full Create is tried.
void MeshCollider::TransformChanged(bool force)
{
    if (m_Shape != nullptr)
    {
        ApplyTransformChange(force);
        return;
    }
    GameObject* go = GetGameObject();
    if (go != nullptr && go->IsActive() && GetEnabled())
        Create(nullptr);
}
