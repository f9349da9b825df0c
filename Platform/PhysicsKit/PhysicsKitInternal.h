// What the physics kit's sources share: allocation through the foundation, error reports, the
// conversions to the library's types and the scene's implementation. Kit sources only.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <new>
#include <utility>

#include "Platform/PhysicsKit/PhysicsKit.h"

namespace PhysicsKit
{
// Blocks from the current foundation's allocator (the system heap when there is none), each
// remembering where it came from so that it returns there.
void* KitAllocate(size_t size, size_t alignment, const char* typeName, const char* file, int line);
void KitFree(void* pointer);

template<class T, class... Args>
T* KitNew(const char* typeName, const char* file, int line, Args&&... args)
{
    void* memory = KitAllocate(sizeof(T), alignof(T) > 16 ? alignof(T) : 16, typeName, file, line);
    return memory != nullptr ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

template<class T>
void KitDelete(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    KitFree(object);
}

#define PHYSICS_KIT_NEW(T, ...) ::PhysicsKit::KitNew<T>(#T, __FILE__, __LINE__, ##__VA_ARGS__)

// Reports through the current foundation (nothing without one).
#define PHYSICS_KIT_ERROR(code, ...)                                                   \
    do                                                                                 \
    {                                                                                  \
        if (::PhysicsKit::Foundation* kitFoundation = ::PhysicsKit::Foundation::get()) \
            kitFoundation->error((code), __FILE__, __LINE__, __VA_ARGS__);             \
    } while (0)

inline btVector3 ToLibrary(const Vec3& v)
{
    return btVector3(v.x, v.y, v.z);
}
inline Vec3 FromLibrary(const btVector3& v)
{
    return Vec3(v.x(), v.y(), v.z());
}
inline btTransform ToLibrary(const Pose& pose)
{
    return btTransform(btQuaternion(pose.q.x, pose.q.y, pose.q.z, pose.q.w), ToLibrary(pose.p));
}
inline Pose FromLibrary(const btTransform& t)
{
    const btQuaternion q = t.getRotation();
    return Pose(FromLibrary(t.getOrigin()), Quat(q.x(), q.y(), q.z(), q.w()));
}

// A decided shape pair: the filter's result and pair flags, valid while both shapes' filter
// generations are the ones recorded.
struct ShapePairKey
{
    uint64_t a = 0, b = 0; // shape serials, a < b

    ShapePairKey() = default;
    ShapePairKey(uint64_t x, uint64_t y) : a(x < y ? x : y), b(x < y ? y : x) {}
    unsigned int getHash() const
    {
        uint64_t h = a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull + (a << 6) + (a >> 2));
        return static_cast<unsigned int>(h ^ (h >> 32));
    }
    bool equals(const ShapePairKey& other) const { return a == other.a && b == other.b; }
};

struct ShapePairDecision
{
    uint32_t generationA = 0, generationB = 0; // of the shapes in key order
    uint16_t filterFlags = 0;
    uint16_t pairFlags = 0;
};

// A shape pair that touched after the last step (with contact points), kept to find the next
// step's found, persisting and lost touches.
struct TouchingPair
{
    Shape* shapes[2] = {nullptr, nullptr};
    RigidActor* actors[2] = {nullptr, nullptr};
    uint16_t pairFlags = 0;
    bool trigger = false;
    int triggerSide = 0; // which shape is the trigger (read once: a removed shape is not read)
    uint8_t removed = 0; // ReportFlags removed bits, set when a shape left the scene
    bool isNew = true;   // not yet reported
    uint32_t lastSeen = 0; // the step count when it last touched
    int reportIndex = -1;  // this step's report of the pair, while reports are gathered
    // The manifold of two directly carried shapes that last reported the pair, with its two
    // objects: while the manifold names the pair (its first companion id is the pair's index + 1)
    // the next step reads the pair from here instead of from the objects, shapes and hash table.
    const btPersistentManifold* manifold = nullptr;
    const btCollisionObject* manifoldObjects[2] = {nullptr, nullptr};
    bool manifoldSwapped = false; // the manifold's first object carries shapes[1]
    float touchDistance = 0.0f;   // the two shapes' contact offsets together
};

// One pair's report of a step, gathered before the callbacks run. The pair is named by its
// index in the touching table, which keeps its order until the lost pairs leave it after the
// callbacks.
struct TouchReport
{
    int pair;
    uint16_t events;
    int firstPoint;
    int pointCount;
};

// What the dispatcher's per-pair test needs of an actor, kept in its library object's user index
// so that the test reads only the two objects: whether the object carries one shape directly, and
// whether that shape is a simulation shape. Set whenever the direct shape or its flags change.
enum DirectShapeKind : int
{
    kNoDirectShape = 0, // the compound (or no kit actor): decided shape pair by shape pair
    kDirectSimulationShape = 1,
    kDirectOtherShape = 2, // a trigger or query shape: its pairs generate no contacts
};

// True when the two convex shapes touch or overlap (the queries' and the triggers' test).
bool ConvexShapesOverlap(const btConvexShape& a, const btTransform& ta, const btConvexShape& b, const btTransform& tb);
// The sphere of this centre and margin (a sphere shape's whole radius is its margin) against the
// box shape at its place, in closed form where the answer lies clearly away from the surface that
// ConvexShapesOverlap tests against (the box's core grown by both margins): 1 when they overlap,
// 0 when they do not, -1 when the centre lies too near that surface, or the numbers are too large,
// to be sure of giving ConvexShapesOverlap's own answer.
int SphereBoxOverlapOutsideTolerance(const btVector3& centre, float sphereMargin, const btBoxShape& box, const btTransform& place);

class SceneImpl final : public Scene
{
public:
    SceneImpl(Physics& physics, const SceneDesc& desc);
    ~SceneImpl();

    btDiscreteDynamicsWorld* World() const { return m_World; }
    // The pair's decision, made when missing or out of date.
    const ShapePairDecision& Decide(const Shape& a, const Shape& b);
    // True when the two shapes should generate contacts.
    bool ShapesCollide(const Shape& a, const Shape& b);
    const ShapePairDecision* FindDecision(const Shape& a, const Shape& b) const;
    void ForgetShape(const Shape& shape);
    // Refreshes the touching pairs' contact distance after the shape's contact offset changed.
    void RefreshTouchDistances(const Shape& shape);
    // Compares the touching shape pairs with the last step's and reports the differences.
    void ReportTouches();
    // Fetches ahead the manifolds after the m-th that the report walk reads.
    void PrefetchManifold(btPersistentManifold* const* manifoldArray, int manifolds, int m) const;
    // Fetches ahead what the callbacks of the reports after the r-th read.
    void PrefetchReportedObjects(int r) const;
    // Adds this step's trigger touches (found by overlap tests: triggers make no contacts).
    void FindTriggerTouches(uint32_t step);
    // The pair's touching record, added when new; null for pairs the filter dropped and for pairs
    // that asked for no reports.
    TouchingPair* TouchPair(Shape& shape0, RigidActor& actor0, Shape& shape1, RigidActor& actor1);
    void RunStep();
    void StepEnded();

    class StepTask final : public LightCpuTask
    {
    public:
        void run() override;
        const char* getName() const override { return "PhysicsKit.Step"; }
        void release() override;
        SceneImpl* scene = nullptr;
    };

    float m_StepLength = 0.0f;
    BaseTask* m_Completion = nullptr;
    std::atomic<bool> m_StepDone{true};
    StepTask m_StepTask;
    btDefaultCollisionConfiguration* m_Configuration = nullptr;
    btCollisionDispatcher* m_Dispatcher = nullptr;
    btBroadphaseInterface* m_Broadphase = nullptr;
    btSequentialImpulseConstraintSolver* m_Solver = nullptr;
    btDiscreteDynamicsWorld* m_World = nullptr;
    btOverlapFilterCallback* m_PairFilter = nullptr;
    btHashMap<ShapePairKey, ShapePairDecision> m_Decisions;
    btHashMap<ShapePairKey, TouchingPair> m_Touching;
    btAlignedObjectArray<ContactPairPoint> m_ReportPoints;
    // Kept from step to step so that their storage is reused.
    btAlignedObjectArray<TouchReport> m_Reports;
    btAlignedObjectArray<ShapePairKey> m_LostPairs;
    btAlignedObjectArray<int> m_LostIndices; // into the touching table, in its order
    RigidActor** m_Actors = nullptr;
    btAlignedObjectArray<RigidActor*> m_DirtyBounds; // static actors marked by RefreshStaticBounds
    uint32_t m_ActorCount = 0;
    uint32_t m_ActorCapacity = 0;
    // Trigger shapes of the actors in the library world: while there are none, no step looks
    // for trigger touches.
    uint32_t m_TriggerShapes = 0;
    Bounds3 m_Regions[256];
};

inline SceneImpl& Impl(Scene& scene)
{
    return static_cast<SceneImpl&>(scene);
}
inline const SceneImpl& Impl(const Scene& scene)
{
    return static_cast<const SceneImpl&>(scene);
}

// The world box of a mesh or height-field geometry (valid geometry, sane pose), before inflation.
Bounds3 MeshWorldBounds(const Geometry& geometry, const Pose& pose);
// GeometryQuery::raycast for mesh and height-field geometries (checked input).
uint32_t MeshRaycast(const Vec3& origin, const Vec3& unitDirection, const Geometry& geometry, const Pose& pose, float maxDistance,
    uint16_t hitFlags, RaycastHit& hit);

// Whether the convex query shape at place touches a triangle-mesh or height-field geometry at pose.
bool ConvexOverlapsMesh(const btConvexShape& query, const btTransform& place, const Geometry& geometry, const Pose& pose);

// Filter attributes of a shape as its actor stands now.
uint32_t FilterAttributesOf(const Shape& shape);
// Grows an array of pointers from the kit's allocator (capacity doubles from 4); false when full.
bool GrowPointerArray(void**& items, uint32_t count, uint32_t& capacity, const char* typeName);
} // namespace PhysicsKit
