/*
 * Implements rigid actors and their shapes on top of the Bullet library. An actor keeps one Bullet
 * collision object and one compound; its shapes become children of the compound, and
 * SelectLibraryShape gives the object either that compound or, for a single shape at the identity
 * pose, the shape's own library shape. AddToWorld and RemoveFromWorld move the object in and out
 * of the scene's dynamics world, and an edit that changes the object's shape, filtering or
 * kinematic state takes it out and puts it back. Moves within the world mark the actor's bounds
 * dirty and queue it with its scene instead. Dynamic actors keep mass, damping and sweep settings
 * in their own fields and push them to the Bullet body in ApplyMassProperties and PrepareStep.
 */
#include <algorithm>
#include <cmath>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <LinearMath/btConvexHullComputer.h>

#include "Platform/PhysicsKit/PhysicsKitInternal.h"
#include "Platform/PhysicsKit/PhysicsKitMesh.h"

namespace PhysicsKit
{
namespace
{
// Upper limit for the collision margin of boxes and hulls: a contact offset of 0.02 gives a margin
// of 0.02, one of 0.1 gives 0.04.
constexpr float kKitLargestMargin = 0.04f;

btCollisionObject* LibraryObjectOf(const RigidActor& actor, void* object)
{
    (void)actor;
    return static_cast<btCollisionObject*>(object);
}

// A convex mesh's hull for the simulation: the scaled vertices, shrunk by the collision margin
// that the library then adds back around it (so the surface stays where the mesh puts it, with
// its corners rounded by the margin).
btCollisionShape* MakeLibraryHull(const ConvexMesh& mesh, const Vec3& scale, float contactOffset)
{
    btAlignedObjectArray<btVector3> points;
    points.resize(static_cast<int>(mesh.getNbVertices()));
    for (uint32_t i = 0; i < mesh.getNbVertices(); ++i)
    {
        const Vec3& v = mesh.getVertices()[i];
        points[static_cast<int>(i)] = btVector3(v.x * scale.x, v.y * scale.y, v.z * scale.z);
    }
    btConvexHullComputer shrunk;
    const float margin = std::min(contactOffset, kKitLargestMargin);
    // The last argument limits the shrink to a quarter of the distance from the hull's centre to
    // its nearest face, so a thin hull is not shrunk away: with that distance at 0.1, a margin of
    // 0.04 becomes 0.025. The amount really applied is returned, and the margin set below must be
    // that amount, not the one asked for.
    const float applied = shrunk.compute(&points[0].x(), static_cast<int>(sizeof(btVector3)), points.size(), margin, 0.25f);
    // When shrinking fails, or leaves fewer than the four points a solid needs, the full-size
    // points are used with a margin of zero. Full-size points with a margin would push the surface
    // outward.
    const bool useShrunk = applied > 0.0f && shrunk.vertices.size() >= 4;
    const btAlignedObjectArray<btVector3>& used = useShrunk ? shrunk.vertices : points;
    btConvexHullShape* hull = PHYSICS_KIT_NEW(btConvexHullShape, &used[0].x(), used.size(), static_cast<int>(sizeof(btVector3)));
    if (hull != nullptr)
        hull->setMargin(useShrunk ? applied : 0.0f);
    return hull;
}

// A height field for the library: its terrain keeps the field's samples (column after column, as
// the library reads them) and centres itself on its own origin, so it sits in a compound at the
// offset that puts sample (0, 0) at the kit shape's origin. The compound owns the terrain.
class KitTerrainShape final : public btCompoundShape
{
public:
    // One child needs no bounding-volume tree, hence the false; the capacity of 1 matches the
    // single terrain.
    explicit KitTerrainShape(const Geometry& g) : btCompoundShape(false, 1)
    {
        const HeightField& field = *g.heightField;
        const float lo = static_cast<float>(field.getMinSample()), hi = static_cast<float>(field.getMaxSample());
        m_Terrain = PHYSICS_KIT_NEW(btHeightfieldTerrainShape, static_cast<int>(field.getNbRows()), static_cast<int>(field.getNbColumns()),
            field.getHeights(), 1.0f, lo, hi, 1, PHY_FLOAT, false);
        if (m_Terrain == nullptr)
            return;
        m_Terrain->setLocalScaling(btVector3(g.rowScale, g.heightScale, g.columnScale));
        // Bullet centres the terrain on the middle of its rows and columns and of its lowest and
        // highest sample. With 5 rows at a row scale of 2, row 0 lies at x = -4 and the offset of
        // 0.5 * 4 * 2 = 4 brings it to 0. With samples from 0 to 10 at a height scale of 0.5, the
        // y offset is 2.5, so a sample h ends at 0.5 * h.
        const btVector3 offset(0.5f * static_cast<float>(field.getNbRows() - 1) * g.rowScale, 0.5f * (lo + hi) * g.heightScale,
            0.5f * static_cast<float>(field.getNbColumns() - 1) * g.columnScale);
        btTransform place;
        place.setIdentity();
        place.setOrigin(offset);
        addChildShape(place, m_Terrain);
    }
    // btCompoundShape does not free its children, so the terrain has to be deleted here.
    ~KitTerrainShape() override { KitDelete(m_Terrain); }

private:
    btHeightfieldTerrainShape* m_Terrain = nullptr;
};

// The library's shape for a kit geometry (valid geometry only), its user pointer on the shape.
btCollisionShape* MakeLibraryShape(const Geometry& g, float contactOffset, Shape* owner)
{
    btCollisionShape* shape = nullptr;
    switch (g.type)
    {
    case kGeometryBox:
    {
        btBoxShape* box = PHYSICS_KIT_NEW(btBoxShape, ToLibrary(g.halfExtents));
        if (box != nullptr)
        {
            // Bullet takes a box's margin out of its half extents, so the outer size stays the
            // same, but a margin above the smallest half extent would turn the inner box negative.
            // Half extents of (0.01, 1, 1) with a contact offset of 0.02 give a margin of 0.01.
            const float smallest = std::min(g.halfExtents.x, std::min(g.halfExtents.y, g.halfExtents.z));
            box->setMargin(std::min(std::min(contactOffset, kKitLargestMargin), smallest));
        }
        shape = box;
        break;
    }
    case kGeometrySphere: shape = PHYSICS_KIT_NEW(btSphereShape, g.radius); break;
    // Bullet wants the full distance between the centres of the two caps: a half height of 0.5 is
    // passed as 1.0.
    case kGeometryCapsule: shape = PHYSICS_KIT_NEW(btCapsuleShapeX, g.radius, 2.0f * g.halfHeight); break;
    case kGeometryConvexMesh: shape = MakeLibraryHull(*g.convexMesh, g.meshScale.scale, contactOffset); break;
    case kGeometryTriangleMesh:
        // The wrapper adds this shape's scale to the mesh's one shared triangle tree, so shapes of
        // different scales can use the same mesh. It does not own the tree; the shape's reference
        // to the mesh keeps that alive.
        shape = PHYSICS_KIT_NEW(btScaledBvhTriangleMeshShape, static_cast<btBvhTriangleMeshShape*>(g.triangleMesh->getLibraryShape()),
            ToLibrary(g.meshScale.scale));
        break;
    case kGeometryHeightField: shape = PHYSICS_KIT_NEW(KitTerrainShape, g); break;
    default: break;
    }
    // For a height field the pointer lands on the KitTerrainShape compound, not on the terrain
    // inside it.
    if (shape != nullptr)
        shape->setUserPointer(owner);
    return shape;
}

// A shape holds a reference to the mesh or height field of its geometry.
KitMeshBase* MeshOf(const Geometry& g)
{
    // Boxes, spheres and capsules carry their sizes in the geometry itself and give null, which is
    // why callers test the result before counting references.
    switch (g.type)
    {
    case kGeometryConvexMesh: return g.convexMesh;
    case kGeometryTriangleMesh: return g.triangleMesh;
    case kGeometryHeightField: return g.heightField;
    default: return nullptr;
    }
}

// Records in the object's user index whether it uses one shape directly, and whether that shape
// simulates. The flags are read at the moment of the call, so the mark has to be made again after
// they change; AddToWorld does that.
void MarkDirectShapeKind(btCollisionObject& object, const Shape* direct)
{
    if (direct == nullptr)
        object.setUserIndex(kNoDirectShape);
    else
        object.setUserIndex((direct->getFlags() & kShapeSimulation) != 0 ? kDirectSimulationShape : kDirectOtherShape);
}

// Finds a child by pointer in a linear search, since removing children can change the indices of
// the others; -1 means that the compound does not hold it.
int ChildIndexOf(btCompoundShape& compound, const btCollisionShape* child)
{
    for (int i = 0; i < compound.getNumChildShapes(); ++i)
    {
        if (compound.getChildShape(i) == child)
            return i;
    }
    return -1;
}
} // namespace

uint32_t FilterAttributesOf(const Shape& shape)
{
    // A shape without an actor counts as static. A kinematic actor gets the kinematic attribute on
    // top of the dynamic one, so a test for dynamic alone also matches kinematic bodies.
    uint32_t attributes = kAttributeStatic;
    if (const RigidActor* actor = shape.getActor(); actor != nullptr && actor->getType() == kActorRigidDynamic)
    {
        attributes = kAttributeDynamic;
        if (static_cast<const RigidDynamic*>(actor)->isKinematic())
            attributes |= kAttributeKinematic;
    }
    if ((shape.getFlags() & kShapeTrigger) != 0)
        attributes |= kAttributeTrigger;
    return attributes;
}

// ---- shapes ------------------------------------------------------------------------------------

Shape::Shape(RigidActor& actor, const Geometry& geometry, Material& material, uint8_t flags, uint64_t serial)
    : m_Actor(&actor), m_Geometry(geometry), m_Material(&material), m_Flags(flags), m_Serial(serial)
{
    // The default is 2 % of the scene's typical length: 0.02 for a length of 1, and 2 for a length
    // of 100. The library shape is made after construction by createShape, because it needs this
    // value and its creation can fail.
    m_ContactOffset = 0.02f * actor.getPhysics().getTolerancesScale().length;
    material.acquireReference();
    if (KitMeshBase* mesh = MeshOf(m_Geometry))
        mesh->acquireReference();
}

Shape::~Shape()
{
    // The library shape goes before the mesh reference is released: a terrain or a scaled triangle
    // mesh points into data that the mesh owns, and the release may be the last one.
    KitDelete(static_cast<btCollisionShape*>(m_LibraryShape));
    if (m_Material != nullptr)
        m_Material->releaseReference();
    if (KitMeshBase* mesh = MeshOf(m_Geometry))
        mesh->releaseReference();
}

void Shape::RebuildLibraryShape()
{
    btCompoundShape* compound = static_cast<btCompoundShape*>(m_Actor->m_Compound);
    btCollisionShape* old = static_cast<btCollisionShape*>(m_LibraryShape);
    // The new shape is made while the old one still exists, so their addresses differ and the
    // pointer comparison in SelectLibraryShape is certain to see the change.
    btCollisionShape* made = MakeLibraryShape(m_Geometry, m_ContactOffset, this);
    if (made == nullptr)
        return;
    // Remembered because RemoveFromWorld clears the flag; an actor that was outside the world must
    // stay outside.
    const bool inWorld = m_Actor->m_InWorld;
    if (inWorld)
        m_Actor->RemoveFromWorld();
    if (old != nullptr)
        compound->removeChildShape(old);
    compound->addChildShape(ToLibrary(m_LocalPose), made);
    m_LibraryShape = made;
    // The object may be using the old shape directly, so it has to be switched to the new one
    // before the old one is deleted.
    m_Actor->SelectLibraryShape();
    KitDelete(old);
    ++m_FilterGeneration;
    if (inWorld)
        m_Actor->AddToWorld();
}

// Makes the world evaluate filtering again for the actor. Leaving the world drops its broad-phase
// pairs and entering it creates them anew.
void Shape::Refilter()
{
    // Counted up even outside the world, so a generation remembered from before the change no
    // longer matches.
    ++m_FilterGeneration;
    if (m_Actor->m_InWorld)
    {
        // Must come before the removal, because the neighbours are found through the broad-phase
        // pairs that the removal destroys. Bodies asleep on this actor would otherwise not react
        // to the new filtering.
        m_Actor->WakeTouching();
        m_Actor->RemoveFromWorld();
        m_Actor->AddToWorld();
    }
}

void Shape::setGeometry(const Geometry& geometry)
{
    // A shape keeps its geometry type for life; another type needs a new shape.
    if (geometry.type != m_Geometry.type || !geometry.IsValid())
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "Shape::setGeometry: the geometry is invalid or of another type than the shape's");
        return;
    }
    // The new mesh is acquired before the old one is released: if both are the same mesh with one
    // reference, the count goes 1, 2, 1 and never touches 0.
    if (KitMeshBase* mesh = MeshOf(geometry))
        mesh->acquireReference();
    if (KitMeshBase* mesh = MeshOf(m_Geometry))
        mesh->releaseReference();
    m_Geometry = geometry;
    RebuildLibraryShape();
}

void Shape::setLocalPose(const Pose& pose)
{
    if (!pose.IsSane())
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "Shape::setLocalPose: the pose is not finite with a unit rotation");
        return;
    }
    m_LocalPose = pose;
    btCompoundShape* compound = static_cast<btCompoundShape*>(m_Actor->m_Compound);
    // The compound's child is kept up to date even while the object uses the shape directly, so
    // that the compound is right when it takes over.
    const int index = ChildIndexOf(*compound, static_cast<btCollisionShape*>(m_LibraryShape));
    if (index >= 0)
        compound->updateChildTransform(index, ToLibrary(pose), true);
    // A move to or from the exact identity pose switches a lone shape between direct use and the
    // compound.
    m_Actor->SelectLibraryShape();
    m_Actor->RefreshStaticBounds();
}

void Shape::setSimulationFilterData(const FilterData& data)
{
    // There is no comparison with the old data, so setting equal data still wakes the neighbours
    // and re-enters the world; setFlags, in contrast, returns early when nothing changes.
    m_SimulationFilter = data;
    Refilter();
}

void Shape::setFlags(uint8_t flags)
{
    if ((flags & kShapeSimulation) != 0 && (flags & kShapeTrigger) != 0)
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "Shape::setFlags: a shape cannot be a simulation shape and a trigger at once");
        return;
    }
    if (flags == m_Flags)
        return;
    m_Flags = flags;
    Refilter();
}

void Shape::setContactOffset(float offset)
{
    // Together with setRestOffset this keeps the rest offset strictly below the contact offset. To
    // raise both past the current contact offset, set the contact offset first.
    if (!std::isfinite(offset) || offset <= 0.0f || offset <= m_RestOffset)
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "Shape::setContactOffset: %g must be finite, positive and above the rest offset %g",
            offset, m_RestOffset);
        return;
    }
    m_ContactOffset = offset;
    if (m_Geometry.type == kGeometryConvexMesh && m_LibraryShape != nullptr)
        RebuildLibraryShape(); // the hull's margin follows the offset
    // A box needs no new library shape, since its outer size does not depend on the margin;
    // changing the margin in place is enough.
    if (m_Geometry.type == kGeometryBox && m_LibraryShape != nullptr)
    {
        const float smallest = std::min(m_Geometry.halfExtents.x, std::min(m_Geometry.halfExtents.y, m_Geometry.halfExtents.z));
        static_cast<btCollisionShape*>(m_LibraryShape)->setMargin(std::min(std::min(offset, kKitLargestMargin), smallest));
        static_cast<btCompoundShape*>(m_Actor->m_Compound)->recalculateLocalAabb();
        m_Actor->RefreshStaticBounds();
    }
    // The object's threshold is the largest contact offset among its shapes, so a change to one
    // shape can raise or lower it.
    m_Actor->RecomputeContactThreshold();
    if (m_Actor != nullptr && m_Actor->getScene() != nullptr)
        Impl(*m_Actor->getScene()).RefreshTouchDistances(*this);
}

void Shape::setRestOffset(float offset)
{
    // Only the upper bound is checked, so a negative rest offset is accepted.
    if (!std::isfinite(offset) || offset >= m_ContactOffset)
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "Shape::setRestOffset: %g must be finite and below the contact offset %g", offset,
            m_ContactOffset);
        return;
    }
    m_RestOffset = offset;
}

void Shape::setMaterials(Material* const* materials, uint16_t count)
{
    if (materials == nullptr || count == 0 || materials[0] == nullptr)
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "Shape::setMaterials: at least one material is needed");
        return;
    }
    // Only the first material is kept, whatever the count. It is acquired before the old one is
    // released, so setting the same material again cannot drop its count to zero in between.
    materials[0]->acquireReference();
    if (m_Material != nullptr)
        m_Material->releaseReference();
    m_Material = materials[0];
}

// ---- actors ------------------------------------------------------------------------------------

RigidActor::RigidActor(Physics& physics, ActorType type, const Pose& pose, void* staticObjectStorage) : m_Physics(physics), m_Type(type)
{
    // A failed allocation here or below leaves a null pointer in the actor; the factories look for
    // that and delete the half-made actor.
    btCompoundShape* compound = PHYSICS_KIT_NEW(btCompoundShape, true, 1);
    m_Compound = compound;
    btCollisionObject* object = nullptr;
    if (type == kActorRigidStatic)
    {
        // Made in the static actor's own block (raw bytes that the static actor passes in and
        // that no constructor of it writes) and destroyed by the static actor's destructor.
        static_assert(sizeof(btCollisionObject) <= RigidStatic::kLibraryObjectStorage, "a static actor's room for its collision object");
        static_assert(alignof(btCollisionObject) <= 16, "a static actor's room for its collision object");
        object = new (staticObjectStorage) btCollisionObject;
        object->setCollisionShape(compound);
        // The material callback flag makes Bullet pass new contact points of this object to the
        // global contact-added callback; dynamic bodies get it below.
        object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    }
    else
    {
        // Mass and inertia of 1 are starting values that ApplyMassProperties replaces. Without a
        // motion state the body's world transform is the one place its pose lives, and
        // getGlobalPose reads it there.
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, compound, btVector3(1.0f, 1.0f, 1.0f));
        btRigidBody* body = PHYSICS_KIT_NEW(btRigidBody, info);
        if (body != nullptr)
            body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
        object = body;
    }
    if (object != nullptr)
    {
        object->setWorldTransform(ToLibrary(pose));
        object->setInterpolationWorldTransform(ToLibrary(pose));
        object->setUserPointer(this);
    }
    m_LibraryObject = object;
    // Counted even when an allocation above failed, because the destructor counts down in that
    // case too.
    ++m_Physics.m_ActorCount;
}

// Deletes the shapes and sets the count to zero, which makes a second call harmless: a static
// actor calls this from its own destructor and then again through the base class.
void RigidActor::ReleaseShapes()
{
    for (uint32_t i = 0; i < m_ShapeCount; ++i)
    {
        // The scene has to drop what it holds about the shape while the shape still exists.
        if (m_Scene != nullptr)
            Impl(*m_Scene).ForgetShape(*m_Shapes[i]);
        KitDelete(m_Shapes[i]);
        --m_Physics.m_ShapeCount;
    }
    m_ShapeCount = 0;
}

RigidActor::~RigidActor()
{
    ReleaseShapes();
    KitFree(m_Shapes);
    // A static actor's object lived in storage of the derived class and was destroyed by that
    // destructor, so only a dynamic body is deleted here. The compound follows, since the object
    // points at it.
    if (m_Type == kActorRigidDynamic)
        KitDelete(static_cast<btRigidBody*>(m_LibraryObject));
    KitDelete(static_cast<btCompoundShape*>(m_Compound));
    --m_Physics.m_ActorCount;
}

RigidStatic::RigidStatic(Physics& physics, const Pose& pose) : RigidActor(physics, kActorRigidStatic, pose, m_LibraryObjectStorage)
{
}

RigidStatic::~RigidStatic()
{
    // The shapes go first (their scene forgets them), while the object is still whole.
    ReleaseShapes();
    // Only the destructor is called: the object's memory is part of the actor's block and must not
    // be freed by itself.
    static_cast<btCollisionObject*>(m_LibraryObject)->~btCollisionObject();
    m_LibraryObject = nullptr;
}

RigidDynamic::RigidDynamic(Physics& physics, const Pose& pose) : RigidActor(physics, kActorRigidDynamic, pose)
{
    // Replaces Bullet's own sleeping thresholds with the kit's default. The null test matters
    // because the setter dereferences the body.
    if (m_LibraryObject != nullptr)
        setSleepThreshold(m_SleepThreshold);
}

// Ends the actor's life, so pointers to it are invalid afterwards. It leaves its scene first, and
// the cast by type makes the destructor of the actual class run.
void RigidActor::release()
{
    if (m_Scene != nullptr)
        m_Scene->removeActor(*this, true);
    if (m_Type == kActorRigidDynamic)
        KitDelete(static_cast<RigidDynamic*>(this));
    else
        KitDelete(static_cast<RigidStatic*>(this));
}

Pose RigidActor::getGlobalPose() const
{
    const btCollisionObject* object = static_cast<const btCollisionObject*>(m_LibraryObject);
    return object != nullptr ? FromLibrary(object->getWorldTransform()) : Pose();
}

void RigidActor::setGlobalPose(const Pose& pose, bool autowake)
{
    if (!pose.IsSane())
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "RigidActor::setGlobalPose: the pose is not finite with a unit rotation");
        return;
    }
    btCollisionObject* object = LibraryObjectOf(*this, m_LibraryObject);
    const btTransform t = ToLibrary(pose);
    object->setWorldTransform(t);
    // Bullet derives a kinematic body's velocity from the difference between the two transforms,
    // so both are set to keep a teleport from looking like motion.
    object->setInterpolationWorldTransform(t);
    // Only the actor itself is woken, not the bodies resting on it; a kinematic body is not put to
    // sleep and needs no waking.
    if (m_Type == kActorRigidDynamic && autowake && !static_cast<RigidDynamic*>(this)->isKinematic())
        object->activate(true);
    RefreshStaticBounds();
}

namespace
{
// The collision object in a static actor's block (made there by the actor's constructor).
btCollisionObject* LibraryObject(RigidStatic& actor)
{
    // The bytes were declared as plain storage and the object was created in them later, so
    // std::launder is needed for a valid pointer to it.
    return std::launder(static_cast<btCollisionObject*>(actor.LibraryObjectStorage()));
}

// The library transform of a pose that Pose::IsSane accepts, or false for one it refuses: the
// same numbers as ToLibrary's (the library's own rotation-matrix formula, operation for
// operation), four lanes at a time where the processor has them.
bool SanePoseToLibrary(const Pose& pose, btTransform& out)
{
    // On refusal the output must not be used: the SSE path returns before writing it.
    const float x = pose.q.x, y = pose.q.y, z = pose.q.z, w = pose.q.w;
    const float d = x * x + y * y + z * z + w * w;
#if defined(__SSE2__)
    // Loads all four components at once, which relies on x, y, z and w lying next to each other in
    // that order.
    const __m128 q = _mm_loadu_ps(&pose.q.x);
    const __m128 p = _mm_setr_ps(pose.p.x, pose.p.y, pose.p.z, 0.0f);
    // A rotation that is not finite fails the length test; x - x is 0 for a finite x and NaN
    // otherwise.
    const __m128 finite = _mm_sub_ps(p, p);
    // The comparison is written as a negated less-than so that a NaN length is refused as well.
    // The tolerance applies to the squared length: a length of 1.0004 gives about 1.0008 and
    // passes, 1.0006 gives about 1.0012 and fails.
    if (!(std::fabs(d - 1.0f) < 1e-3f) || _mm_movemask_ps(_mm_cmpunord_ps(finite, finite)) != 0)
        return false;
    // Dividing by the squared length corrects a quaternion that is slightly off unit length. For a
    // quarter turn about z, q = (0, 0, 0.7071, 0.7071), the factor is 2, so zz = 1 and wz = 1; row
    // 0 becomes (0, -1, 0) and row 1 becomes (1, 0, 0).
    const __m128 vs = _mm_mul_ps(q, _mm_set1_ps(2.0f / d));                                      // xs ys zs ws
    // _MM_SHUFFLE names its lanes from the highest down, so (2, 2, 2, 1) picks lanes 1, 2, 2, 2 in
    // reading order. The comments at the line ends list lanes from the lowest up, and a dash marks
    // a lane whose value is not used.
    const __m128 a = _mm_mul_ps(_mm_shuffle_ps(q, q, _MM_SHUFFLE(0, 0, 0, 0)), vs);              // xx xy xz -
    const __m128 b = _mm_mul_ps(_mm_shuffle_ps(q, q, _MM_SHUFFLE(2, 2, 1, 1)),
        _mm_shuffle_ps(vs, vs, _MM_SHUFFLE(2, 2, 2, 1)));                                         // yy yz zz -
    const __m128 wv = _mm_mul_ps(_mm_shuffle_ps(q, q, _MM_SHUFFLE(3, 3, 3, 3)), vs);             // wx wy wz -
    // The diagonal 1 - (yy + zz), 1 - (xx + zz), 1 - (xx + yy).
    const __m128 ba = _mm_shuffle_ps(b, a, _MM_SHUFFLE(0, 0, 0, 0));                             // yy yy xx xx
    const __m128 d1 = _mm_shuffle_ps(ba, ba, _MM_SHUFFLE(0, 2, 2, 0));                           // yy xx xx -
    const __m128 d2 = _mm_shuffle_ps(b, b, _MM_SHUFFLE(0, 0, 2, 2));                             // zz zz yy -
    const __m128 diagonal = _mm_sub_ps(_mm_set1_ps(1.0f), _mm_add_ps(d1, d2));
    // xy, xz, yz against wz, wy, wx.
    const __m128 pa = _mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 1));                             // xy xz yz yz
    const __m128 pw = _mm_shuffle_ps(wv, wv, _MM_SHUFFLE(0, 0, 1, 2));                           // wz wy wx wx
    const __m128 plus = _mm_add_ps(pa, pw);                                                      // xy+wz xz+wy yz+wx
    const __m128 minus = _mm_sub_ps(pa, pw);                                                     // xy-wz xz-wy yz-wx
    const __m128 zero = _mm_setzero_ps();
    // row 0: diag0, xy-wz, xz+wy, 0
    const __m128 r0lo = _mm_unpacklo_ps(diagonal, minus);                                        // diag0 xy-wz diag1 xz-wy
    const __m128 r0hi = _mm_unpacklo_ps(_mm_shuffle_ps(plus, plus, _MM_SHUFFLE(1, 1, 1, 1)), zero); // xz+wy 0
    const __m128 row0 = _mm_movelh_ps(r0lo, r0hi);
    // row 1: xy+wz, diag1, yz-wx, 0
    const __m128 r1lo = _mm_unpacklo_ps(plus, _mm_shuffle_ps(diagonal, diagonal, _MM_SHUFFLE(1, 1, 1, 1))); // xy+wz diag1
    const __m128 r1hi = _mm_unpacklo_ps(_mm_shuffle_ps(minus, minus, _MM_SHUFFLE(2, 2, 2, 2)), zero);       // yz-wx 0
    const __m128 row1 = _mm_movelh_ps(r1lo, r1hi);
    // row 2: xz-wy, yz+wx, diag2, 0
    const __m128 r2lo = _mm_unpacklo_ps(_mm_shuffle_ps(minus, minus, _MM_SHUFFLE(1, 1, 1, 1)),
        _mm_shuffle_ps(plus, plus, _MM_SHUFFLE(2, 2, 2, 2)));                                    // xz-wy yz+wx
    const __m128 r2hi = _mm_unpackhi_ps(diagonal, zero);                                         // diag2 0
    const __m128 row2 = _mm_movelh_ps(r2lo, r2hi);
    btMatrix3x3& basis = out.getBasis();
    // Unaligned stores make no demand on the output's alignment. Each writes four floats, so the
    // fourth lane of the rows and of the origin becomes 0.
    _mm_storeu_ps(basis[0].m_floats, row0);
    _mm_storeu_ps(basis[1].m_floats, row1);
    _mm_storeu_ps(basis[2].m_floats, row2);
    _mm_storeu_ps(out.getOrigin().m_floats, p);
    return true;
#else
    if (!pose.IsSane())
        return false;
    out = ToLibrary(pose);
    return true;
#endif
}
} // namespace

// Places many static actors and reports the ones whose bounds became out of date. They are marked
// here but not queued: the caller has to put the returned actors into their scene's dirty list, as
// RefreshStaticBounds skips an actor that is already marked. pendingBounds needs room for count
// entries. A refused pose is reported and skipped while the rest go on.
uint32_t RigidStatic::setGlobalPoses(RigidStatic* const* actors, const Pose* poses, uint32_t count, RigidStatic** pendingBounds)
{
    // The same work as setGlobalPose for each, in one tight loop over objects that lie in their
    // actors' blocks.
    uint32_t pending = 0;
    btTransform t;
    for (uint32_t i = 0; i < count; ++i)
    {
        RigidStatic& actor = *actors[i];
        if (!SanePoseToLibrary(poses[i], t))
        {
            PHYSICS_KIT_ERROR(kErrorInvalidParameter, "RigidActor::setGlobalPose: the pose is not finite with a unit rotation");
            continue;
        }
        btCollisionObject* object = LibraryObject(actor);
        object->setWorldTransform(t);
        object->setInterpolationWorldTransform(t);
        // The mark also removes duplicates: an actor listed twice takes the later pose but appears
        // once in pendingBounds.
        if (!actor.m_InWorld || actor.m_BoundsDirty)
            continue;
        actor.m_BoundsDirty = true;
        pendingBounds[pending++] = &actor;
    }
    return pending;
}

void RigidActor::RefreshStaticBounds()
{
    // Dynamic actors are marked too: the step recomputes their boxes, but a query between steps
    // must see a body that was placed since.
    if (!m_InWorld || m_BoundsDirty)
        return;
    // The flag keeps an actor in the queue at most once, however often it moves before the queue
    // is worked off.
    m_BoundsDirty = true;
    Impl(*m_Scene).m_DirtyBounds.push_back(this);
}

Shape* RigidActor::createShape(const Geometry& geometry, Material* const* materials, uint16_t materialCount, uint8_t flags)
{
    if (!geometry.IsValid())
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "RigidActor::createShape: the geometry (type %d) is invalid", static_cast<int>(geometry.type));
        return nullptr;
    }
    if ((flags & kShapeSimulation) != 0 && (flags & kShapeTrigger) != 0)
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "RigidActor::createShape: a shape cannot be a simulation shape and a trigger at once");
        return nullptr;
    }
    // Without a usable first material the shape falls back to the physics object's first one, and
    // creation fails if there is none.
    Material* material = materials != nullptr && materialCount > 0 ? materials[0] : nullptr;
    if (material == nullptr)
        material = m_Physics.getFirstMaterial();
    if (material == nullptr)
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "RigidActor::createShape: no material (the physics object has none)");
        return nullptr;
    }
    void** items = reinterpret_cast<void**>(m_Shapes);
    // Room in the array is secured before the shape is made, so that storing the finished shape
    // further down cannot fail.
    if (!GrowPointerArray(items, m_ShapeCount, m_ShapeCapacity, "RigidActor shapes"))
        return nullptr;
    m_Shapes = reinterpret_cast<Shape**>(items);
    Shape* shape = PHYSICS_KIT_NEW(Shape, *this, geometry, *material, flags, m_Physics.m_NextShapeSerial++);
    if (shape == nullptr)
        return nullptr;
    shape->m_LibraryShape = MakeLibraryShape(geometry, shape->m_ContactOffset, shape);
    // Up to here neither the compound nor the counts have been touched, so deleting the shape,
    // which gives back its material and mesh references, undoes the attempt.
    if (shape->m_LibraryShape == nullptr)
    {
        KitDelete(shape);
        return nullptr;
    }
    // The compound must not change while the broad phase holds a box and pairs computed from its
    // old children.
    const bool inWorld = m_InWorld;
    if (inWorld)
        RemoveFromWorld();
    static_cast<btCompoundShape*>(m_Compound)->addChildShape(ToLibrary(shape->m_LocalPose), static_cast<btCollisionShape*>(shape->m_LibraryShape));
    m_Shapes[m_ShapeCount++] = shape;
    ++m_Physics.m_ShapeCount;
    // A second shape ends direct use of the first, so the choice is made again once the new shape
    // is counted. UpdateWorldMembership then brings the actor back, or in for the first time if it
    // was waiting in a scene without shapes.
    SelectLibraryShape();
    RecomputeContactThreshold();
    UpdateWorldMembership();
    return shape;
}

uint32_t RigidActor::getShapes(Shape** out, uint32_t capacity, uint32_t start) const
{
    uint32_t written = 0;
    // Copies one window of the list. With 5 shapes, a start of 4 and a capacity of 2 give 1 shape;
    // a start at or past the count gives 0.
    for (uint32_t i = start; i < m_ShapeCount && written < capacity; ++i)
        out[written++] = m_Shapes[i];
    return written;
}

// Removes the shape and destroys it, so the caller's reference is dead afterwards. A shape of
// another actor is refused.
void RigidActor::detachShape(Shape& shape, bool wakeOnLostTouch)
{
    // The count itself serves as the value for not found, since valid indices are below it.
    uint32_t index = m_ShapeCount;
    for (uint32_t i = 0; i < m_ShapeCount; ++i)
    {
        if (m_Shapes[i] == &shape)
            index = i;
    }
    if (index == m_ShapeCount)
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "RigidActor::detachShape: the shape is not one of this actor's");
        return;
    }
    if (m_InWorld)
    {
        if (wakeOnLostTouch)
            WakeTouching();
        RemoveFromWorld();
    }
    static_cast<btCompoundShape*>(m_Compound)->removeChildShape(static_cast<btCollisionShape*>(shape.m_LibraryShape));
    // The later shapes move down by one, which keeps the order that getShapes reports.
    for (uint32_t i = index + 1; i < m_ShapeCount; ++i)
        m_Shapes[i - 1] = m_Shapes[i];
    --m_ShapeCount;
    if (m_Scene != nullptr)
        Impl(*m_Scene).ForgetShape(shape);
    // Has to run before the deletion: the object may be using this shape's library shape directly
    // and must be moved to the compound or to the one shape that is left.
    SelectLibraryShape();
    KitDelete(&shape);
    --m_Physics.m_ShapeCount;
    RecomputeContactThreshold();
    // Re-enters the world if shapes remain; after the last one is gone the actor stays in its
    // scene but out of the world.
    UpdateWorldMembership();
}

void RigidActor::RecomputeContactThreshold()
{
    // The object has a single threshold, so it takes the largest: offsets of 0.02 and 0.05 give
    // 0.05, and no shapes give 0.
    float threshold = 0.0f;
    for (uint32_t i = 0; i < m_ShapeCount; ++i)
        threshold = std::max(threshold, m_Shapes[i]->m_ContactOffset);
    if (btCollisionObject* object = static_cast<btCollisionObject*>(m_LibraryObject))
        object->setContactProcessingThreshold(threshold);
}

void RigidActor::SelectLibraryShape()
{
    btCollisionObject* object = static_cast<btCollisionObject*>(m_LibraryObject);
    if (object == nullptr)
        return;
    btCollisionShape* wanted = static_cast<btCollisionShape*>(m_Compound);
    if (m_ShapeCount == 1)
    {
        const Pose& local = m_Shapes[0]->m_LocalPose;
        // The comparison is exact on purpose of correctness: a nearly identical pose, or the equal
        // rotation with w = -1, goes through the compound, which applies the pose.
        const bool identity = local.p.x == 0.0f && local.p.y == 0.0f && local.p.z == 0.0f && local.q.x == 0.0f && local.q.y == 0.0f &&
            local.q.z == 0.0f && local.q.w == 1.0f;
        if (identity && m_Shapes[0]->m_LibraryShape != nullptr)
            wanted = static_cast<btCollisionShape*>(m_Shapes[0]->m_LibraryShape);
    }
    // The mark is renewed before the early return below, because flags can change while the shape
    // pointer stays the same.
    m_DirectShape = wanted != m_Compound ? m_Shapes[0] : nullptr;
    MarkDirectShapeKind(*object, m_DirectShape);
    if (object->getCollisionShape() == wanted)
        return;
    // The broad phase keeps the shape's pointer: leave the world while it changes.
    const bool inWorld = m_InWorld;
    if (inWorld)
        RemoveFromWorld();
    object->setCollisionShape(wanted);
    if (inWorld)
        AddToWorld();
}

// Keeps the rule that an actor is in the world exactly when it has a scene and at least one shape.
void RigidActor::UpdateWorldMembership()
{
    const bool wanted = m_Scene != nullptr && m_ShapeCount > 0;
    if (wanted && !m_InWorld)
        AddToWorld();
    else if (!wanted && m_InWorld)
        RemoveFromWorld();
}

void RigidActor::AddToWorld()
{
    if (m_InWorld || m_Scene == nullptr || m_ShapeCount == 0)
        return;
    btDiscreteDynamicsWorld* world = Impl(*m_Scene).World();
    // The direct shape's flags may have changed while out of the world.
    MarkDirectShapeKind(*static_cast<btCollisionObject*>(m_LibraryObject), m_DirectShape);
    if (m_Type == kActorRigidDynamic)
        world->addRigidBody(static_cast<btRigidBody*>(m_LibraryObject));
    else
    {
        btCollisionObject* object = static_cast<btCollisionObject*>(m_LibraryObject);
        // Not active: the step leaves its box alone (RefreshStaticBounds keeps it right).
        object->setActivationState(ISLAND_SLEEPING);
        // Static objects pair with everything except the static group. Bullet puts kinematic
        // bodies into that group too, so no pairs form between static and kinematic actors.
        world->addCollisionObject(object, btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    }
    m_InWorld = true;
    // Shapes and their flags change only out of the world (a flag change leaves and re-enters it).
    m_TriggerShapesInWorld = 0;
    for (uint32_t i = 0; i < m_ShapeCount; ++i)
        m_TriggerShapesInWorld += (m_Shapes[i]->m_Flags & kShapeTrigger) != 0 ? 1 : 0;
    Impl(*m_Scene).m_TriggerShapes += m_TriggerShapesInWorld;
}

void RigidActor::RemoveFromWorld()
{
    if (!m_InWorld)
        return;
    // The scene's queue holds plain pointers, so an actor that leaves must be taken out of it.
    if (m_BoundsDirty)
    {
        Impl(*m_Scene).m_DirtyBounds.remove(this);
        m_BoundsDirty = false;
    }
    btDiscreteDynamicsWorld* world = Impl(*m_Scene).World();
    if (m_Type == kActorRigidDynamic)
        world->removeRigidBody(static_cast<btRigidBody*>(m_LibraryObject));
    else
        world->removeCollisionObject(static_cast<btCollisionObject*>(m_LibraryObject));
    m_InWorld = false;
    // Subtracts the number stored on entry instead of counting again: setFlags writes the new
    // flags before the actor leaves, so a fresh count could differ from what was added.
    Impl(*m_Scene).m_TriggerShapes -= m_TriggerShapesInWorld;
    m_TriggerShapesInWorld = 0;
}

// Wakes the dynamic bodies whose broad-phase boxes overlap this actor's, which can include bodies
// that do not quite touch it. It walks all pairs of the world, so its cost grows with the scene
// and not with the number of neighbours.
void RigidActor::WakeTouching()
{
    if (!m_InWorld)
        return;
    btCollisionObject* self = static_cast<btCollisionObject*>(m_LibraryObject);
    btBroadphaseProxy* proxy = self->getBroadphaseHandle();
    btOverlappingPairCache* cache = Impl(*m_Scene).World()->getPairCache();
    btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i)
    {
        btBroadphaseProxy* other = pairs[i].m_pProxy0 == proxy ? pairs[i].m_pProxy1 : (pairs[i].m_pProxy1 == proxy ? pairs[i].m_pProxy0 : nullptr);
        if (other == nullptr)
            continue;
        // The upcast gives null for objects that are not rigid bodies, such as static actors.
        if (btRigidBody* body = btRigidBody::upcast(static_cast<btCollisionObject*>(other->m_clientObject)))
        {
            if (!body->isStaticOrKinematicObject())
                body->activate(true);
        }
    }
}

// ---- dynamic actors ----------------------------------------------------------------------------

namespace
{
btRigidBody& BodyOf(void* object)
{
    return *static_cast<btRigidBody*>(object);
}
} // namespace

void RigidDynamic::prefetchPose() const
{
    // The library body keeps its pose and activation state in its first four cache lines.
    const char* body = static_cast<const char*>(m_LibraryObject);
    if (body == nullptr)
        return;
    for (int line = 0; line < 4; ++line)
        __builtin_prefetch(body + 64 * line);
}

bool RigidDynamic::isSleeping() const
{
    return BodyOf(m_LibraryObject).getActivationState() == ISLAND_SLEEPING;
}

void RigidDynamic::wakeUp()
{
    if (!m_Kinematic)
        BodyOf(m_LibraryObject).activate(true);
}

void RigidDynamic::putToSleep()
{
    btRigidBody& body = BodyOf(m_LibraryObject);
    // The velocities are cleared so that the body does not carry on with its old motion when it
    // wakes.
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    if (!m_Kinematic)
        body.setActivationState(ISLAND_SLEEPING);
}

Vec3 RigidDynamic::getLinearVelocity() const
{
    return FromLibrary(BodyOf(m_LibraryObject).getLinearVelocity());
}

Vec3 RigidDynamic::getAngularVelocity() const
{
    return FromLibrary(BodyOf(m_LibraryObject).getAngularVelocity());
}

void RigidDynamic::setLinearVelocity(const Vec3& velocity, bool autowake)
{
    if (!velocity.IsFinite())
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "RigidDynamic::setLinearVelocity: the velocity is not finite");
        return;
    }
    BodyOf(m_LibraryObject).setLinearVelocity(ToLibrary(velocity));
    if (autowake)
        wakeUp();
}

void RigidDynamic::setAngularVelocity(const Vec3& velocity, bool autowake)
{
    if (!velocity.IsFinite())
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "RigidDynamic::setAngularVelocity: the velocity is not finite");
        return;
    }
    BodyOf(m_LibraryObject).setAngularVelocity(ToLibrary(velocity));
    if (autowake)
        wakeUp();
}

// Pushes the stored mass and inertia to the body. A kinematic body gets zero mass in Bullet, but
// m_Mass and m_Inertia keep their values, so switching back to dynamic restores them.
void RigidDynamic::ApplyMassProperties()
{
    btRigidBody& body = BodyOf(m_LibraryObject);
    if (m_Kinematic)
    {
        body.setMassProps(0.0f, btVector3(0, 0, 0));
        body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setActivationState(DISABLE_DEACTIVATION);
    }
    else
    {
        body.setMassProps(m_Mass, ToLibrary(m_Inertia));
        body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        // Bullet's setActivationState ignores changes while deactivation is disabled, so leaving
        // the kinematic state needs the forced variant.
        if (body.getActivationState() == DISABLE_DEACTIVATION)
            body.forceActivationState(ACTIVE_TAG);
    }
    // Bullet keeps an inverse inertia in world axes as well, and it must be recomputed from the
    // new values and the current rotation.
    body.updateInertiaTensor();
}

void RigidDynamic::setMass(float mass)
{
    if (!std::isfinite(mass) || mass <= 0.0f)
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "RigidDynamic::setMass: %g is not a finite, positive mass", mass);
        return;
    }
    // The inertia is not scaled along with the mass; setMassAndUpdateInertia derives both.
    m_Mass = mass;
    ApplyMassProperties();
}

void RigidDynamic::setMassSpaceInertiaTensor(const Vec3& inertia)
{
    // A zero component locks rotation about that axis (the library's inverse inertia is 0 there).
    if (!inertia.IsFinite() || inertia.x < 0.0f || inertia.y < 0.0f || inertia.z < 0.0f)
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "RigidDynamic::setMassSpaceInertiaTensor: the inertia must be finite and not negative");
        return;
    }
    m_Inertia = inertia;
    ApplyMassProperties();
}

void RigidDynamic::setKinematic(bool kinematic)
{
    if (kinematic == m_Kinematic)
        return;
    // Bullet chooses the collision group when a body is added, by whether it is static or
    // kinematic at that time, so the switch has to happen outside the world.
    const bool inWorld = m_InWorld;
    if (inWorld)
    {
        WakeTouching();
        RemoveFromWorld();
    }
    m_Kinematic = kinematic;
    // A target left from an earlier kinematic phase must not apply to the next one.
    m_HasTarget = false;
    ApplyMassProperties();
    // FilterAttributesOf depends on the kinematic state, so the filter result of each shape is out
    // of date.
    for (uint32_t i = 0; i < m_ShapeCount; ++i)
        ++m_Shapes[i]->m_FilterGeneration;
    if (inWorld)
        AddToWorld();
}

void RigidDynamic::setKinematicTarget(const Pose& target)
{
    if (!m_Kinematic)
    {
        PHYSICS_KIT_ERROR(kErrorInvalidOperation, "RigidDynamic::setKinematicTarget: the body is not kinematic");
        return;
    }
    if (!target.IsSane())
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "RigidDynamic::setKinematicTarget: the pose is not finite with a unit rotation");
        return;
    }
    m_Target = target;
    m_HasTarget = true;
}

bool RigidDynamic::getKinematicTarget(Pose& target) const
{
    if (!m_HasTarget)
        return false;
    target = m_Target;
    return true;
}

void RigidDynamic::setSleepThreshold(float threshold)
{
    if (!std::isfinite(threshold) || threshold < 0.0f)
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "RigidDynamic::setSleepThreshold: %g is not a finite, non-negative threshold", threshold);
        return;
    }
    m_SleepThreshold = threshold;
    // The threshold is kinetic energy per unit mass, v * v / 2, while Bullet compares speeds:
    // 0.005 becomes sqrt(0.01) = 0.1, used for both linear and angular speed.
    const float speed = std::sqrt(2.0f * threshold);
    BodyOf(m_LibraryObject).setSleepingThresholds(speed, speed);
}

void RigidDynamic::setSolverIterationCounts(uint32_t positionIterations, uint32_t velocityIterations)
{
    // Values outside 1 to 255 are clamped without an error: 0 becomes 1 and 300 becomes 255.
    m_PositionIterations = std::clamp<uint32_t>(positionIterations, 1, 255);
    m_VelocityIterations = std::clamp<uint32_t>(velocityIterations, 1, 255);
}

namespace
{
// Volume and inertia per unit mass about the shape's own centre, in its frame; false for
// geometry without a volume of its own here.
bool VolumeAndUnitInertia(const Geometry& g, float& volume, Vec3& unitInertia)
{
    constexpr float kPi = 3.14159265358979f;
    switch (g.type)
    {
    case kGeometryBox:
    {
        const Vec3 h = g.halfExtents;
        // Half extents of (1, 1, 1) give a volume of 8 and 2/3 about each axis, the same as the
        // usual (a * a + b * b) / 12 with full sides of 2.
        volume = 8.0f * h.x * h.y * h.z;
        unitInertia = Vec3(h.y * h.y + h.z * h.z, h.x * h.x + h.z * h.z, h.x * h.x + h.y * h.y) * (1.0f / 3.0f);
        return true;
    }
    case kGeometrySphere:
        volume = 4.0f / 3.0f * kPi * g.radius * g.radius * g.radius;
        unitInertia = Vec3(1.0f, 1.0f, 1.0f) * (0.4f * g.radius * g.radius);
        return true;
    case kGeometryCapsule:
    {
        // Along x: a cylinder of length 2h and two hemispheres, sharing the mass by volume.
        const float r = g.radius, h = g.halfHeight;
        const float cylinder = kPi * r * r * 2.0f * h;
        const float spheres = 4.0f / 3.0f * kPi * r * r * r;
        volume = cylinder + spheres;
        // Written as a negation so that a NaN volume is refused along with zero, before the
        // divisions below.
        if (!(volume > 0.0f))
            return false;
        const float mc = cylinder / volume, ms = spheres / volume;
        const float axial = mc * r * r * 0.5f + ms * 0.4f * r * r;
        // The caps' centres of mass lie away from the middle, which adds h * h + 0.75 * h * r.
        // With r = 1 and h = 1 the mass shares are 0.6 and 0.4, the axial value is 0.3 + 0.16 =
        // 0.46, and the value across is 0.35 + 0.86 = 1.21.
        const float across = mc * (r * r * 0.25f + h * h / 3.0f) + ms * (0.4f * r * r + h * h + 0.75f * h * r);
        unitInertia = Vec3(axial, across, across);
        return true;
    }
    default:
        return false;
    }
}

// The smallest size of a shape: what a continuous-collision sweep must not jump over.
float SmallestSize(const Geometry& g)
{
    switch (g.type)
    {
    case kGeometryBox: return std::min(g.halfExtents.x, std::min(g.halfExtents.y, g.halfExtents.z));
    case kGeometrySphere:
    case kGeometryCapsule: return g.radius;
    // Meshes and height fields report 0, and since PrepareStep takes the minimum, one such shape
    // brings the threshold to 0, which turns Bullet's sweep off for the body.
    default: return 0.0f;
    }
}
} // namespace

void RigidDynamic::setLinearDamping(float damping)
{
    if (!std::isfinite(damping) || damping < 0.0f)
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "RigidDynamic::setLinearDamping: %g is not a finite, non-negative damping", damping);
        return;
    }
    m_LinearDamping = damping;
    // Zero matches no real time step, so the next PrepareStep computes the library's damping
    // again.
    m_DampingStep = 0.0f;
}

void RigidDynamic::setAngularDamping(float damping)
{
    if (!std::isfinite(damping) || damping < 0.0f)
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "RigidDynamic::setAngularDamping: %g is not a finite, non-negative damping", damping);
        return;
    }
    m_AngularDamping = damping;
    m_DampingStep = 0.0f;
}

void RigidDynamic::setGravityDisabled(bool disabled)
{
    m_GravityDisabled = disabled;
    btRigidBody& body = BodyOf(m_LibraryObject);
    if (disabled)
    {
        // The flag stops the world from assigning its gravity when the body is added; the gravity
        // it already has must be cleared separately.
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
    else
    {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        // Outside a scene there is no gravity to restore; adding the body to a world assigns it.
        if (m_Scene != nullptr)
            body.setGravity(ToLibrary(m_Scene->getGravity()));
    }
}

void RigidDynamic::setContinuousCollision(bool enabled)
{
    m_Continuous = enabled;
    if (!enabled)
    {
        btRigidBody& body = BodyOf(m_LibraryObject);
        body.setCcdMotionThreshold(0.0f);
        body.setCcdSweptSphereRadius(0.0f);
    }
    m_DampingStep = 0.0f; // PrepareStep sizes the sweep from the shapes
}

void RigidDynamic::setCMassLocalPose(const Pose& pose)
{
    if (!pose.IsSane())
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "RigidDynamic::setCMassLocalPose: the pose is not finite with a unit rotation");
        return;
    }
    m_CMassLocalPose = pose;
}

void RigidDynamic::setMaxAngularVelocity(float velocity)
{
    if (!std::isfinite(velocity) || velocity < 0.0f)
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "RigidDynamic::setMaxAngularVelocity: %g is not a finite, non-negative speed", velocity);
        return;
    }
    m_MaxAngularVelocity = velocity;
}

void RigidDynamic::setMaxDepenetrationVelocity(float velocity)
{
    // The negated test refuses NaN but lets infinity through, unlike the finite checks of the
    // other setters.
    if (!(velocity > 0.0f))
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "RigidDynamic::setMaxDepenetrationVelocity: %g is not a positive speed", velocity);
        return;
    }
    m_MaxDepenetrationVelocity = velocity;
}

void RigidDynamic::addForce(const Vec3& force, ForceMode mode, bool autowake)
{
    if (!force.IsFinite())
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "RigidDynamic::addForce: the vector is not finite");
        return;
    }
    // Not an error: forces on a kinematic body or on one outside a scene are dropped silently.
    if (m_Kinematic || m_Scene == nullptr)
        return;
    btRigidBody& body = BodyOf(m_LibraryObject);
    // Impulses and velocity changes alter the velocity at once, while forces are collected until
    // the step. An acceleration is multiplied by the mass, so 3 on a mass of 2 becomes a force of
    // 6, and a velocity change ignores the mass.
    switch (mode)
    {
    case kForceModeImpulse: body.applyCentralImpulse(ToLibrary(force)); break;
    case kForceModeVelocityChange: body.setLinearVelocity(body.getLinearVelocity() + ToLibrary(force) * body.getLinearFactor()); break;
    case kForceModeAcceleration: body.applyCentralForce(ToLibrary(force * m_Mass)); break;
    default: body.applyCentralForce(ToLibrary(force)); break;
    }
    if (autowake)
        body.activate(true);
}

void RigidDynamic::addForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode, bool autowake)
{
    if (mode != kForceModeForce && mode != kForceModeImpulse)
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "RigidDynamic::addForceAtPosition: only force and impulse modes are supported");
        return;
    }
    if (!force.IsFinite() || !worldPoint.IsFinite())
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "RigidDynamic::addForceAtPosition: the vector or point is not finite");
        return;
    }
    if (m_Kinematic || m_Scene == nullptr)
        return;
    btRigidBody& body = BodyOf(m_LibraryObject);
    // Bullet expects the point relative to the centre of mass, in world axes.
    const btVector3 arm = ToLibrary(worldPoint) - body.getCenterOfMassPosition();
    if (mode == kForceModeImpulse)
        body.applyImpulse(ToLibrary(force), arm);
    else
        body.applyForce(ToLibrary(force), arm);
    if (autowake)
        body.activate(true);
}

bool RigidDynamic::setMassAndUpdateInertia(float mass, const Vec3* massLocalPosition, bool includeNonSimulationShapes)
{
    if (!std::isfinite(mass) || mass <= 0.0f || (massLocalPosition != nullptr && !massLocalPosition->IsFinite()))
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "RigidDynamic::setMassAndUpdateInertia: the mass or centre is not finite and positive");
        return false;
    }
    struct Part
    {
        float volume;
        Vec3 unitInertia;
        Pose pose;
    };
    btAlignedObjectArray<Part> parts;
    float totalVolume = 0.0f;
    for (uint32_t i = 0; i < m_ShapeCount; ++i)
    {
        const Shape& shape = *m_Shapes[i];
        // Triggers never contribute mass, even when shapes outside the simulation are included.
        if ((shape.m_Flags & kShapeTrigger) != 0 || (!includeNonSimulationShapes && (shape.m_Flags & kShapeSimulation) == 0))
            continue;
        Part part;
        if (!VolumeAndUnitInertia(shape.m_Geometry, part.volume, part.unitInertia) || !(part.volume > 0.0f))
            continue;
        part.pose = shape.m_LocalPose;
        parts.push_back(part);
        totalVolume += part.volume;
    }
    m_Mass = mass;
    // With no usable volume, for example with only mesh shapes, the mass is still applied,
    // together with an inertia of 1 about each axis, and false tells the caller that nothing was
    // derived.
    if (parts.size() == 0)
    {
        m_Inertia = Vec3(1.0f, 1.0f, 1.0f);
        ApplyMassProperties();
        return false;
    }
    Vec3 centre;
    if (massLocalPosition != nullptr)
        centre = *massLocalPosition;
    else
    {
        // Equal density is assumed, so volume is the weight: volumes 1 and 3 at x = 0 and x = 4
        // put the centre at 0.75 * 4 = 3.
        for (int i = 0; i < parts.size(); ++i)
            centre = centre + parts[i].pose.p * (parts[i].volume / totalVolume);
    }
    // The tensor about the centre: each part's own, turned into the body frame, plus its offset.
    btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (int i = 0; i < parts.size(); ++i)
    {
        const Part& part = parts[i];
        const float m = mass * part.volume / totalVolume;
        const btMatrix3x3 r(btQuaternion(part.pose.q.x, part.pose.q.y, part.pose.q.z, part.pose.q.w));
        // scaled() multiplies the columns, so this is R * D * transpose(R), the part's diagonal
        // tensor turned into the body's axes.
        const btMatrix3x3 own = r.scaled(ToLibrary(part.unitInertia * m)) * r.transpose();
        const btVector3 d = ToLibrary(part.pose.p - centre);
        // The parallel-axis term. For a total mass of 8 in the example of volumes 1 and 3, the
        // first part has a mass of 2 and lies 3 from the centre along x, which adds 2 * 9 = 18
        // about y and z and nothing about x.
        const btMatrix3x3 offset(m * (d.y() * d.y() + d.z() * d.z()), -m * d.x() * d.y(), -m * d.x() * d.z(), -m * d.x() * d.y(),
            m * (d.x() * d.x() + d.z() * d.z()), -m * d.y() * d.z(), -m * d.x() * d.z(), -m * d.y() * d.z(), m * (d.x() * d.x() + d.y() * d.y()));
        tensor = tensor + own + offset;
    }
    btMatrix3x3 axes;
    axes.setIdentity();
    // Turns the axes until the off-diagonal terms are negligible, in at most 16 rounds; the
    // diagonal then holds the principal moments and axes the rotation to them.
    tensor.diagonalize(axes, 1e-7f, 16);
    btQuaternion q;
    axes.getRotation(q);
    m_CMassLocalPose = Pose(centre, Quat(q.x(), q.y(), q.z(), q.w()));
    // Rounding can leave a tiny negative moment, which is not a valid inertia, so it is raised to
    // 0.
    m_Inertia = Vec3(std::max(0.0f, float(tensor[0][0])), std::max(0.0f, float(tensor[1][1])), std::max(0.0f, float(tensor[2][2])));
    ApplyMassProperties();
    return true;
}

void RigidDynamic::PrepareStep(float dt)
{
    btRigidBody& body = BodyOf(m_LibraryObject);
    // The power functions and the loop over the shapes run only when the time step changes or a
    // setter has reset m_DampingStep, not on each step.
    if (m_DampingStep != dt)
    {
        // The library scales velocities by (1 - d)^dt; 1 / (1 + c·dt) per step gives d.
        const auto libraryDamping = [dt](float c) { return c > 0.0f ? 1.0f - std::pow(1.0f + c * dt, -1.0f / dt) : 0.0f; };
        body.setDamping(libraryDamping(m_LinearDamping), libraryDamping(m_AngularDamping));
        if (m_Continuous)
        {
            float smallest = 0.0f;
            for (uint32_t i = 0; i < m_ShapeCount; ++i)
            {
                const float size = SmallestSize(m_Shapes[i]->m_Geometry);
                // The first shape sets the value; starting the minimum from 0 would keep it at 0.
                smallest = i == 0 ? size : std::min(smallest, size);
            }
            body.setCcdMotionThreshold(smallest);
            body.setCcdSweptSphereRadius(smallest * 0.5f);
        }
        m_DampingStep = dt;
    }
    const btVector3 w = body.getAngularVelocity();
    const float speed2 = w.length2();
    // Squares are compared so that the root is taken only when needed, and it cannot be zero here.
    // A spin of 20 with a limit of 7 is scaled by 0.35, which keeps its axis.
    if (speed2 > m_MaxAngularVelocity * m_MaxAngularVelocity)
        body.setAngularVelocity(w * (m_MaxAngularVelocity / std::sqrt(speed2)));
}

// ---- the physics object's factories ------------------------------------------------------------

RigidStatic* Physics::createRigidStatic(const Pose& pose)
{
    if (!pose.IsSane())
    {
        m_Foundation.error(kErrorInvalidParameter, __FILE__, __LINE__, "Physics::createRigidStatic: the pose is not finite with a unit rotation");
        return nullptr;
    }
    RigidStatic* actor = PHYSICS_KIT_NEW(RigidStatic, *this, pose);
    // A constructor cannot return a failure, so missing library objects are detected here;
    // deleting the actor also takes it off the actor count again.
    if (actor != nullptr && (actor->m_Compound == nullptr || actor->m_LibraryObject == nullptr))
    {
        KitDelete(actor);
        return nullptr;
    }
    return actor;
}

RigidDynamic* Physics::createRigidDynamic(const Pose& pose)
{
    if (!pose.IsSane())
    {
        m_Foundation.error(kErrorInvalidParameter, __FILE__, __LINE__, "Physics::createRigidDynamic: the pose is not finite with a unit rotation");
        return nullptr;
    }
    RigidDynamic* actor = PHYSICS_KIT_NEW(RigidDynamic, *this, pose);
    // As for static actors, a body without its compound or library object is not handed out,
    // because the other methods dereference both.
    if (actor != nullptr && (actor->m_Compound == nullptr || actor->m_LibraryObject == nullptr))
    {
        KitDelete(actor);
        return nullptr;
    }
    return actor;
}
} // namespace PhysicsKit
