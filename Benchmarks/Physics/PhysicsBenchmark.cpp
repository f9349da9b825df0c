// 3D physics beside the dynamics library used directly. KitStep: one 1/50 s step of a floor of
// 1,000 static boxes with 200 dynamic boxes falling onto it, through the physics kit (filter
// function, per-pair decisions, the engine's dispatcher and completion task), against the same
// library world stepped with stepSimulation(1/50, 0) (with the two settings the kit uses for static
// actors, so that the baseline is the library at its best); both run the same 250 steps from the same
// start, so they meet the same landing, resting and sleeping. SyncStatics: the physics manager's
// transform sync after 1,000 static box colliders moved, against a plain loop that sets the
// world transforms of 1,000 collision objects from the same moved transforms (what each side
// does is written at the two functions).
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "Modules/Physics/BoxCollider.h"
#include "Modules/Physics/MeshCooking.h"
#include "Modules/Physics/ParticleCollisionQueries.h"
#include "Modules/Physics/PhysicsKitAdapters.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/BaseClasses/BuiltinMessages.h"
#include "Modules/Physics/SceneQueries.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
constexpr int kStatics = 1000;
constexpr int kDynamics = 200;
constexpr int kSteps = 250;
constexpr float kStep = 1.0f / 50.0f;
using Clock = std::chrono::steady_clock;

// What a script handling "OnCollisionStay" costs the step: the message reaches a component that
// reads the collision it is given (bound to a class this program does not otherwise use).
class StayReceiver final : public Component
{
public:
    explicit StayReceiver(MemLabelId label) : Component(label) {}
    const TypeRecord* GetType() const override { return &ClassType::MeshFilter; }
    uint32_t GetSupportedMessages() override { return SupportedMessageBit(kStayContact); }
    static Object* Produce(MemLabelId label, ObjectCreationMode) { return ONDREL_NEW(StayReceiver, label)(label); }
    static void OnStay(Object* receiver, int, MessageData& data)
    {
        const CollisionRecord& record = *static_cast<const CollisionRecord*>(data.pointerValue);
        static_cast<StayReceiver*>(receiver)->contacts += record.contactCount;
    }
    size_t contacts = 0;
};

// The engine's start-up as far as physics needs it: classes, messages, the deletion thread that
// destroyed scenes hand their objects to, the module's kit objects and a physics manager.
struct EngineSetup
{
    PhysicsManager* manager = nullptr;
    EngineSetup()
    {
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
        BatchDelete::Initialize();
        ClassImplementation receiver = GetClassImplementation(ClassType::MeshFilter);
        receiver.factory = &StayReceiver::Produce;
        receiver.size = static_cast<int32_t>(sizeof(StayReceiver));
        AttachClassImplementation(ClassType::MeshFilter, receiver);
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        GetTypeManager()->InitializeAllTypes();
        GetMessageHandler().Initialize(&ClassType::Object);
        GetTypeManager()->CallInitializeClassCallbacks();
        GetMessageHandler().RegisterMessageCallback(&ClassType::MeshFilter, kStayContact, &StayReceiver::OnStay,
            &MessageParameterType::Collision);
        GetMessageHandler().ResolveCallbacks();
        manager = static_cast<PhysicsManager*>(
            Object::Produce(&ClassType::PhysicsManager, &ClassType::PhysicsManager, 0, kMemBaseObject, kCreateObjectDefault));
        manager->Reset();
        SetGameManager(PhysicsManager::kManagerIndex, manager);
    }
};

EngineSetup& GetEngine()
{
    static EngineSetup* setup = new EngineSetup;
    return *setup;
}

// Where the scene's boxes start: a 40 × 25 floor of unit boxes, and 200 boxes in two layers of
// 10 × 10 above it.
btVector3 StaticPosition(int i)
{
    return btVector3(static_cast<float>(i % 40) - 20.0f, -0.5f, static_cast<float>(i / 40) - 12.0f);
}
btVector3 DynamicPosition(int i)
{
    const int layer = i / 100;
    const int k = i % 100;
    return btVector3(static_cast<float>(k % 10) * 1.2f - 6.0f, 1.5f + static_cast<float>(layer) * 1.5f, static_cast<float>(k / 10) * 1.2f - 6.0f);
}

struct KitScene
{
    std::vector<PhysicsKit::RigidActor*> actors;
    KitScene()
    {
        PhysicsKit::Physics& physics = *GetPhysicsKit();
        PhysicsKit::Scene& scene = *GetPhysicsScene();
        const PhysicsKit::Geometry box = PhysicsKit::Geometry::Box(PhysicsKit::Vec3(0.5f, 0.5f, 0.5f));
        auto add = [&](PhysicsKit::RigidActor* actor, uint32_t word2) {
            PhysicsKit::Shape* shape = actor->createShape(box, nullptr, 0, PhysicsKit::kShapeSimulation | PhysicsKit::kShapeSceneQuery);
            shape->setSimulationFilterData(PhysicsKit::FilterData(0, 0, word2, 0));
            scene.addActor(*actor);
            actors.push_back(actor);
        };
        for (int i = 0; i < kStatics; ++i)
        {
            const btVector3 p = StaticPosition(i);
            add(physics.createRigidStatic(PhysicsKit::Pose(PhysicsKit::Vec3(p.x(), p.y(), p.z()), PhysicsKit::Quat())), 1);
        }
        for (int i = 0; i < kDynamics; ++i)
        {
            const btVector3 p = DynamicPosition(i);
            PhysicsKit::RigidDynamic* body = physics.createRigidDynamic(PhysicsKit::Pose(PhysicsKit::Vec3(p.x(), p.y(), p.z()), PhysicsKit::Quat()));
            body->setMass(1.0f);
            body->setMassSpaceInertiaTensor(PhysicsKit::Vec3(1.0f / 6.0f, 1.0f / 6.0f, 1.0f / 6.0f));
            add(body, 2);
        }
    }
    ~KitScene()
    {
        for (PhysicsKit::RigidActor* actor : actors)
            actor->release();
    }
    void Step()
    {
        PhysicsKit::Scene& scene = *GetPhysicsScene();
        static CompletionTask task;
        task.Init(scene);
        scene.simulate(kStep, &task, nullptr, 0, true);
        task.removeReference();
        task.WaitForCompletion();
        scene.fetchResults(true);
    }
    float Height() const
    {
        float sum = 0.0f;
        for (int i = kStatics; i < kStatics + kDynamics; ++i)
            sum += actors[static_cast<size_t>(i)]->getGlobalPose().p.y;
        return sum / kDynamics;
    }
    size_t Contacts() const { return 0; } // no receivers
};

// The same world built on the library directly.
struct LibraryScene
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
    std::vector<std::unique_ptr<btCollisionObject>> statics;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    LibraryScene()
    {
        world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
        // The library's best settings for a world of resting statics, as the kit uses them: no
        // per-step recomputation of static boxes, and statics that keep no pair awake.
        world.setForceUpdateAllAabbs(false);
        box.setMargin(0.02f);
        for (int i = 0; i < kStatics; ++i)
        {
            auto object = std::make_unique<btCollisionObject>();
            object->setCollisionShape(&box);
            object->setWorldTransform(btTransform(btQuaternion::getIdentity(), StaticPosition(i)));
            object->setActivationState(ISLAND_SLEEPING);
            world.addCollisionObject(object.get(), btBroadphaseProxy::StaticFilter,
                btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
            statics.push_back(std::move(object));
        }
        btVector3 inertia;
        box.calculateLocalInertia(1.0f, inertia);
        for (int i = 0; i < kDynamics; ++i)
        {
            motions.push_back(std::make_unique<btDefaultMotionState>(btTransform(btQuaternion::getIdentity(), DynamicPosition(i))));
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, motions.back().get(), &box, inertia);
            auto body = std::make_unique<btRigidBody>(info);
            world.addRigidBody(body.get());
            bodies.push_back(std::move(body));
        }
    }
    ~LibraryScene()
    {
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
        for (auto& object : statics)
            world.removeCollisionObject(object.get());
    }
    void Step() { world.stepSimulation(kStep, 0); }
    float Height() const
    {
        float sum = 0.0f;
        for (const auto& body : bodies)
            sum += body->getWorldTransform().getOrigin().y();
        return sum / kDynamics;
    }
    size_t Contacts() const { return 0; } // no receivers
};

// Each iteration is one step; the scene is built again (untimed) every sceneSteps steps. The
// last scene's mean box height must lie in [lowest, highest] (the boxes came to rest), and with
// receivers some contact must have reached them.
template<class Scene>
void RunSteps(benchmark::State& state, int sceneSteps, float lowest, float highest, bool receivers)
{
    GetEngine();
    std::unique_ptr<Scene> scene;
    int step = sceneSteps;
    float height = 0.0f;
    size_t contacts = 0;
    for (auto _ : state)
    {
        if (step == sceneSteps)
        {
            if (scene)
            {
                height = scene->Height();
                contacts = scene->Contacts();
            }
            scene.reset();
            scene = std::make_unique<Scene>();
            step = 0;
        }
        const Clock::time_point start = Clock::now();
        scene->Step();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        ++step;
    }
    if (scene && step == sceneSteps)
    {
        height = scene->Height();
        contacts = scene->Contacts();
    }
    if (height < lowest || height > highest)
        state.SkipWithError("the boxes did not come to rest");
    if (receivers && contacts == 0)
        state.SkipWithError("no contact reached the receivers");
    state.counters["mean height"] = height;
}

// Resting on the floor: centres at 0.5 and 1.5 when stacked, 0.5 when spread.
void BM_KitStep_Engine(benchmark::State& state)
{
    RunSteps<KitScene>(state, kSteps, 0.4f, 1.6f, false);
}
void BM_KitStep_Baseline(benchmark::State& state)
{
    RunSteps<LibraryScene>(state, kSteps, 0.4f, 1.6f, false);
}
BENCHMARK(BM_KitStep_Engine)->UseManualTime()->Iterations(kSteps * 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KitStep_Baseline)->UseManualTime()->Iterations(kSteps * 4)->Unit(benchmark::kMicrosecond);

// 1,000 game objects with transforms on the floor's places, each with a box collider when asked.
struct StaticObjects
{
    std::vector<Transform*> transforms;
    std::vector<GameObject*> objects;
    explicit StaticObjects(bool colliders)
    {
        for (int i = 0; i < kStatics; ++i)
        {
            GameObject* go = static_cast<GameObject*>(Object::Produce(&ClassType::GameObject, &ClassType::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
            Transform* transform = static_cast<Transform*>(Object::Produce(&ClassType::Transform, &ClassType::Transform, 0, kMemBaseObject, kCreateObjectDefault));
            go->AddComponentInternal(transform);
            const btVector3 p = StaticPosition(i);
            transform->SetPosition(Vector3f(p.x(), p.y(), p.z()));
            go->Activate();
            if (colliders)
            {
                BoxCollider* box = static_cast<BoxCollider*>(Object::Produce(&ClassType::BoxCollider, &ClassType::BoxCollider, 0, kMemBaseObject, kCreateObjectDefault));
                box->Reset();
                go->AddComponentInternal(box);
            }
            transforms.push_back(transform);
            objects.push_back(go);
        }
    }
    ~StaticObjects()
    {
        for (GameObject* go : objects)
            DestroyObjectHighLevel(go);
    }
    // What the game does before a sync: every transform moves (alternately by 0 and 0.25 in x).
    float Move(float offset)
    {
        offset = offset == 0.0f ? 0.25f : 0.0f;
        for (int i = 0; i < kStatics; ++i)
        {
            const btVector3 p = StaticPosition(i);
            transforms[static_cast<size_t>(i)]->SetPosition(Vector3f(p.x() + offset, p.y(), p.z()));
        }
        return offset;
    }
};

// Timed: the manager's sync of the moved colliders. It finds the moved transforms through the
// change dispatch (and clears their marks), finds their colliders' shapes, computes each shape's
// world pose from the transform hierarchy's storage, and sets it on the kit's static actor, which
// writes the library object's world and interpolation transforms and records the actor for the
// broad-phase box update. Untimed: the moves before, and the box update after (the kit makes it
// on the next step or query).
void BM_SyncStatics_Engine(benchmark::State& state)
{
    EngineSetup& engine = GetEngine();
    StaticObjects statics(true);
    engine.manager->SyncTransforms();
    GetPhysicsScene()->flushQueryUpdates();
    float offset = 0.0f;
    for (auto _ : state)
    {
        offset = statics.Move(offset);
        const Clock::time_point start = Clock::now();
        engine.manager->SyncTransforms();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        GetPhysicsScene()->flushQueryUpdates();
    }
    const BoxCollider* first = static_cast<const BoxCollider*>(statics.objects[0]->QueryComponentByType(ClassType::BoxCollider));
    if (first->GetShape() == nullptr || std::abs(first->GetShape()->getActor()->getGlobalPose().p.x - (StaticPosition(0).x() + offset)) > 1e-5f)
        state.SkipWithError("the kit did not follow the transforms");
}

// The same result by a plain loop that knows which objects moved (all of them) and where each
// one's transform lives: the same moves (untimed), then (timed) for each object its world pose
// read from the transform hierarchy's storage, written with setWorldTransform (and the
// interpolation transform, so that the move is a jump, as the kit makes it) into a collision
// object of a collision world, and the object recorded for the broad-phase box update, which
// (untimed) follows with updateSingleAabb.
void BM_SyncStatics_Baseline(benchmark::State& state)
{
    GetEngine();
    StaticObjects statics(false);
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<TransformAccess> places;
    for (int i = 0; i < kStatics; ++i)
    {
        objects.push_back(std::make_unique<btCollisionObject>());
        objects.back()->setCollisionShape(&box);
        objects.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), StaticPosition(i)));
        world.addCollisionObject(objects.back().get(), btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        statics.transforms[static_cast<size_t>(i)]->EnsureHierarchy();
        places.push_back(statics.transforms[static_cast<size_t>(i)]->GetTransformAccess());
    }
    std::vector<btCollisionObject*> moved;
    moved.reserve(kStatics);
    float offset = 0.0f;
    for (auto _ : state)
    {
        offset = statics.Move(offset);
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kStatics; ++i)
        {
            Vector3f p;
            Quaternionf q;
            CalculateGlobalPositionAndRotation(*places[static_cast<size_t>(i)].hierarchy, places[static_cast<size_t>(i)].index, p, q);
            const btTransform t(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.x, p.y, p.z));
            btCollisionObject* object = objects[static_cast<size_t>(i)].get();
            object->setWorldTransform(t);
            object->setInterpolationWorldTransform(t);
            moved.push_back(object);
        }
        benchmark::ClobberMemory();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        for (btCollisionObject* object : moved)
            world.updateSingleAabb(object);
        moved.clear();
    }
    if (std::abs(objects[0]->getWorldTransform().getOrigin().x() - (StaticPosition(0).x() + offset)) > 1e-5f)
        state.SkipWithError("the objects did not follow the transforms");
    for (auto& object : objects)
        world.removeCollisionObject(object.get());
}
BENCHMARK(BM_SyncStatics_Engine)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SyncStatics_Baseline)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
} // namespace

// Queries: 1,000 calls per iteration (100 iterations: 100,000 calls) against the floor of 1,000
// static boxes, the engine's scene queries (filters, hit conversion) against the library's own
// query on a collision world holding the same boxes. Rays start above the floor and go down at a
// slant onto it, from a fixed table; spheres of radius 0.75 sit on it.
constexpr int kQueriesPerIteration = 1000;

struct QueryTable
{
    std::vector<btVector3> origins;
    std::vector<btVector3> directions;
    QueryTable()
    {
        uint32_t seed = 11;
        auto random = [&seed](float lo, float hi) {
            seed = seed * 1664525u + 1013904223u;
            return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
        };
        for (int i = 0; i < kQueriesPerIteration; ++i)
        {
            origins.emplace_back(random(-15.0f, 15.0f), random(2.0f, 6.0f), random(-8.0f, 8.0f));
            directions.push_back(btVector3(random(-0.5f, 0.5f), -1.0f, random(-0.5f, 0.5f)).normalized());
        }
    }
};

// The library world of the floor's boxes for the baselines.
struct LibraryFloor
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    LibraryFloor()
    {
        for (int i = 0; i < kStatics; ++i)
        {
            objects.push_back(std::make_unique<btCollisionObject>());
            objects.back()->setCollisionShape(&box);
            objects.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), StaticPosition(i)));
            world.addCollisionObject(objects.back().get(), btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        }
        world.updateAabbs();
    }
    ~LibraryFloor()
    {
        for (auto& object : objects)
            world.removeCollisionObject(object.get());
    }
};

void BM_Raycast_Engine(benchmark::State& state)
{
    EngineSetup& engine = GetEngine();
    StaticObjects statics(true);
    engine.manager->SyncTransforms();
    const QueryTable table;
    SceneQueries& queries = engine.manager->GetSceneQueries();
    int hits = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kQueriesPerIteration; ++i)
        {
            const btVector3& o = table.origins[static_cast<size_t>(i)];
            const btVector3& d = table.directions[static_cast<size_t>(i)];
            RaycastHit hit;
            hits += queries.Raycast(Ray(Vector3f(o.x(), o.y(), o.z()), Vector3f(d.x(), d.y(), d.z())), hit, ~0u, 0, 100.0f) ? 1 : 0;
        }
    }
    if (hits != static_cast<int>(state.iterations()) * kQueriesPerIteration)
        state.SkipWithError("a ray missed the floor");
}

void BM_Raycast_Baseline(benchmark::State& state)
{
    GetEngine();
    LibraryFloor floor;
    const QueryTable table;
    int hits = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kQueriesPerIteration; ++i)
        {
            const btVector3& o = table.origins[static_cast<size_t>(i)];
            const btVector3 to = o + table.directions[static_cast<size_t>(i)] * 100.0f;
            btCollisionWorld::ClosestRayResultCallback result(o, to);
            floor.world.rayTest(o, to, result);
            hits += result.hasHit() ? 1 : 0;
        }
    }
    if (hits != static_cast<int>(state.iterations()) * kQueriesPerIteration)
        state.SkipWithError("a ray missed the floor");
}

void BM_OverlapSphere_Engine(benchmark::State& state)
{
    EngineSetup& engine = GetEngine();
    StaticObjects statics(true);
    engine.manager->SyncTransforms();
    const QueryTable table;
    SceneQueries& queries = engine.manager->GetSceneQueries();
    size_t found = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kQueriesPerIteration; ++i)
        {
            const btVector3& o = table.origins[static_cast<size_t>(i)];
            found += queries.OverlapSphere(Vector3f(o.x(), 0.5f, o.z()), ~0u, 0, 0.75f).size();
        }
    }
    state.counters["colliders per query"] = static_cast<double>(found) / static_cast<double>(state.iterations() * kQueriesPerIteration);
}

// The library's contact test of a sphere object, its callback collecting the objects it meets.
struct CollectingCallback final : btCollisionWorld::ContactResultCallback
{
    std::vector<const btCollisionObject*> objects;
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int, const btCollisionObjectWrapper* other, int, int) override
    {
        // Touching or overlapping only (the library also reports points within its contact
        // threshold).
        if (point.getDistance() <= 0.0f && std::find(objects.begin(), objects.end(), other->getCollisionObject()) == objects.end())
            objects.push_back(other->getCollisionObject());
        return 0.0f;
    }
};

void BM_OverlapSphere_Baseline(benchmark::State& state)
{
    GetEngine();
    LibraryFloor floor;
    const QueryTable table;
    btSphereShape sphere(0.75f);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    CollectingCallback callback;
    size_t found = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kQueriesPerIteration; ++i)
        {
            const btVector3& o = table.origins[static_cast<size_t>(i)];
            probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(o.x(), 0.5f, o.z())));
            callback.objects.clear();
            floor.world.contactTest(&probe, callback);
            found += callback.objects.size();
        }
    }
    state.counters["colliders per query"] = static_cast<double>(found) / static_cast<double>(state.iterations() * kQueriesPerIteration);
}
BENCHMARK(BM_Raycast_Engine)->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Raycast_Baseline)->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OverlapSphere_Engine)->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OverlapSphere_Baseline)->Iterations(100)->Unit(benchmark::kMicrosecond);

// Rigid bodies: one fixed step of 500 rigid unit boxes (stacks of five on a 10 × 10 grid, dropped
// just above their resting places) settling on a ground box, each box with one "OnCollisionStay"
// receiver. The engine path is PhysicsManager::Simulate: transform sync, the kit step, the
// bucketed write-back into the transforms and the delivery of the stay messages with their
// contact points. The baseline is the same world on the library alone, with the engine's
// settings (six solver iterations, box margin 0.01, friction 0.6 per contact, the same damping
// and sleep thresholds), stepped with stepSimulation and followed by a plain loop that copies the
// awake bodies' poses into an array and walks the contact manifolds, copying every point's
// position, normal and separation. Both run the same 200 steps from the same start (landing,
// settling, sleeping), the scene built again (untimed) every 200 steps.
namespace
{
constexpr int kBodies = 500;
constexpr int kBodySteps = 200;

Vector3f BodyStart(int i)
{
    const int layer = i / 100;
    const int k = i % 100;
    return Vector3f(static_cast<float>(k % 10) * 1.25f - 6.0f, 0.55f + static_cast<float>(layer) * 1.1f, static_cast<float>(k / 10) * 1.25f - 6.0f);
}

struct EngineBodies
{
    std::vector<GameObject*> objects;
    std::vector<StayReceiver*> receivers;
    template<class T>
    static T* Produce(const TypeRecord& type)
    {
        return static_cast<T*>(Object::Produce(&type, &type, 0, kMemBaseObject, kCreateObjectDefault));
    }
    GameObject* MakeObject(const Vector3f& position)
    {
        GameObject* go = Produce<GameObject>(ClassType::GameObject);
        Transform* transform = Produce<Transform>(ClassType::Transform);
        go->AddComponentInternal(transform);
        transform->SetPosition(position);
        go->Activate();
        objects.push_back(go);
        return go;
    }
    static BoxCollider* AddBox(GameObject& go, const Vector3f& size)
    {
        BoxCollider* box = Produce<BoxCollider>(ClassType::BoxCollider);
        box->Reset();
        go.AddComponentInternal(box);
        box->SetSize(size);
        return box;
    }
    EngineBodies()
    {
        GameObject* ground = MakeObject(Vector3f(0.0f, -0.5f, 0.0f));
        AddBox(*ground, Vector3f(40.0f, 1.0f, 40.0f));
        for (int i = 0; i < kBodies; ++i)
        {
            GameObject* go = MakeObject(BodyStart(i));
            AddBox(*go, Vector3f(1.0f, 1.0f, 1.0f));
            Rigidbody* body = Produce<Rigidbody>(ClassType::Rigidbody);
            body->Reset();
            go->AddComponentInternal(body);
            StayReceiver* receiver = Produce<StayReceiver>(ClassType::MeshFilter);
            go->AddComponentInternal(receiver);
            receivers.push_back(receiver);
        }
    }
    ~EngineBodies()
    {
        for (GameObject* go : objects)
            DestroyObjectHighLevel(go);
    }
    void Step() { GetEngine().manager->Simulate(kStep); }
    float Height() const
    {
        float sum = 0.0f;
        for (size_t i = 1; i < objects.size(); ++i)
            sum += objects[i]->QueryTransform()->GetPosition().y;
        return sum / kBodies;
    }
    size_t Contacts() const
    {
        size_t sum = 0;
        for (const StayReceiver* receiver : receivers)
            sum += receiver->contacts;
        return sum;
    }
};

struct LibraryBodies
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btBoxShape groundShape{btVector3(20.0f, 0.5f, 20.0f)};
    btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
    btCollisionObject ground;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    struct PoseCopy
    {
        btVector3 position;
        btQuaternion rotation;
    };
    struct PointCopy
    {
        btVector3 position;
        btVector3 normal;
        float separation;
    };
    std::vector<PoseCopy> poses;
    std::vector<PointCopy> points;
    size_t contacts = 0;
    LibraryBodies()
    {
        world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
        world.setForceUpdateAllAabbs(false);
        world.getSolverInfo().m_numIterations = 6;
        groundShape.setMargin(0.01f);
        box.setMargin(0.01f);
        const float friction = std::sqrt(0.6f);
        ground.setCollisionShape(&groundShape);
        ground.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0.0f, -0.5f, 0.0f)));
        ground.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        ground.setFriction(friction);
        ground.setActivationState(ISLAND_SLEEPING);
        world.addCollisionObject(&ground, btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        const float angular = 1.0f - std::pow(1.0f + 0.05f * kStep, -1.0f / kStep);
        const float sleep = std::sqrt(2.0f * 0.005f);
        for (int i = 0; i < kBodies; ++i)
        {
            const Vector3f p = BodyStart(i);
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &box, btVector3(1.0f / 6.0f, 1.0f / 6.0f, 1.0f / 6.0f));
            auto body = std::make_unique<btRigidBody>(info);
            body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            body->setFriction(friction);
            body->setDamping(0.0f, angular);
            body->setSleepingThresholds(sleep, sleep);
            body->setContactProcessingThreshold(0.01f);
            world.addRigidBody(body.get());
            bodies.push_back(std::move(body));
        }
        poses.resize(kBodies);
        points.reserve(4 * 4 * kBodies);
    }
    ~LibraryBodies()
    {
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
        world.removeCollisionObject(&ground);
    }
    void Step()
    {
        world.stepSimulation(kStep, 0, kStep);
        for (int i = 0; i < kBodies; ++i)
        {
            const btRigidBody& body = *bodies[static_cast<size_t>(i)];
            if (!body.isActive())
                continue;
            poses[static_cast<size_t>(i)] = PoseCopy{body.getWorldTransform().getOrigin(), body.getWorldTransform().getRotation()};
        }
        points.clear();
        const int manifolds = dispatcher.getNumManifolds();
        for (int m = 0; m < manifolds; ++m)
        {
            const btPersistentManifold& manifold = *dispatcher.getManifoldByIndexInternal(m);
            for (int c = 0; c < manifold.getNumContacts(); ++c)
            {
                const btManifoldPoint& point = manifold.getContactPoint(c);
                points.push_back(PointCopy{point.getPositionWorldOnB(), point.m_normalWorldOnB, point.getDistance()});
            }
        }
        contacts += points.size();
        benchmark::ClobberMemory();
    }
    float Height() const
    {
        float sum = 0.0f;
        for (const auto& body : bodies)
            sum += body->getWorldTransform().getOrigin().y();
        return sum / kBodies;
    }
    size_t Contacts() const { return contacts; }
};

// Stacks of five resting on the ground: a mean centre of 2.5 (the lowest 0.5, the highest 4.5).
void BM_RigidBodies_Engine(benchmark::State& state)
{
    RunSteps<EngineBodies>(state, kBodySteps, 2.3f, 2.7f, true);
}
void BM_RigidBodies_Baseline(benchmark::State& state)
{
    RunSteps<LibraryBodies>(state, kBodySteps, 2.3f, 2.7f, true);
}
BENCHMARK(BM_RigidBodies_Engine)->UseManualTime()->Iterations(kBodySteps * 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RigidBodies_Baseline)->UseManualTime()->Iterations(kBodySteps * 3)->Unit(benchmark::kMicrosecond);
} // namespace

// Particle collision: 10,000 particles (2,500 groups of four) falling 0.4 m through the tops of a
// 10 × 10 patch of the 1,000-box floor, each swept as the particle queries sweep (the radius less
// its back-off, the length plus it). Engine: CollideParticles on one thread (one broad-phase box
// query for the call, the candidates' boxes, the sweeps). Baseline: the library's convexSweepTest
// of the same sphere along the same segment against the whole world, once per particle.
namespace
{
constexpr int kParticles = 10000;
constexpr float kParticleRadius = 0.05f;

struct ParticleSet
{
    dynamic_array<ParticleCollisionGroup, 16> groups{kMemTempAlloc};
    ParticleSet()
    {
        groups.resize_uninitialized(kParticles / 4);
        for (int i = 0; i < kParticles; ++i)
        {
            ParticleCollisionGroup& g = groups[static_cast<size_t>(i / 4)];
            const int k = i % 4;
            // A 100 × 100 grid over the patch x in [-20, -10), z in [-12, -2).
            const float x = -20.0f + 0.1f * static_cast<float>(i % 100) + 0.05f, z = -12.0f + 0.1f * static_cast<float>(i / 100) + 0.05f;
            g.index[k] = i;
            g.previousX[k] = x;
            g.previousY[k] = 0.25f;
            g.previousZ[k] = z;
            g.currentX[k] = x + 0.01f;
            g.currentY[k] = -0.15f;
            g.currentZ[k] = z;
            g.radius[k] = kParticleRadius;
        }
    }
};

ParticleCollisionParams ParticleParams()
{
    ParticleCollisionParams params;
    params.candidateLimit = 256;
    return params;
}

void BM_CollideParticles_Engine(benchmark::State& state)
{
    EngineSetup& engine = GetEngine();
    StaticObjects statics(true);
    engine.manager->SyncTransforms();
    GetPhysicsScene()->flushQueryUpdates();
    const ParticleSet set;
    const float dt[4] = {0.02f, 0.02f, 0.02f, 0.02f};
    dynamic_array<ParticleCollisionHit, 16> hits(kMemTempAlloc);
    dynamic_array<ParticleForceRecord, 16> forces(kMemTempAlloc);
    for (auto _ : state)
    {
        hits.clear();
        CollideParticles(dt, set.groups, kParticles, ParticleParams(), hits, forces);
        benchmark::DoNotOptimize(hits.data());
    }
    if (hits.size() != static_cast<size_t>(kParticles))
        state.SkipWithError("a particle missed the floor");
    state.counters["hit y"] = hits.empty() ? 0.0f : hits[0].point.y;
}

void BM_CollideParticles_Baseline(benchmark::State& state)
{
    GetEngine();
    LibraryFloor floor;
    const ParticleSet set;
    const float backOff = 0.151f * kParticleRadius;
    btSphereShape sphere(kParticleRadius - backOff);
    size_t hits = 0;
    float y = 0.0f;
    for (auto _ : state)
    {
        hits = 0;
        for (const ParticleCollisionGroup& g : set.groups)
        {
            for (int k = 0; k < 4; ++k)
            {
                const btVector3 from(g.previousX[k], g.previousY[k], g.previousZ[k]);
                const btVector3 to(g.currentX[k], g.currentY[k], g.currentZ[k]);
                const btVector3 direction = (to - from).normalized();
                const btVector3 end = to + direction * backOff;
                btCollisionWorld::ClosestConvexResultCallback result(from, end);
                floor.world.convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from), btTransform(btQuaternion::getIdentity(), end),
                    result, 0.0f);
                if (result.hasHit())
                {
                    ++hits;
                    y = from.y() + (end.y() - from.y()) * result.m_closestHitFraction;
                }
            }
        }
        benchmark::DoNotOptimize(hits);
    }
    if (hits != static_cast<size_t>(kParticles))
        state.SkipWithError("a particle missed the floor");
    state.counters["hit y"] = y;
}
BENCHMARK(BM_CollideParticles_Engine)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollideParticles_Baseline)->Iterations(20)->Unit(benchmark::kMillisecond);

// The same work in eight particle jobs at once (a slice of the groups each) against one thread
// doing all of it: the "baseline" here is the one-thread run, so the ratio is the speed-up.
struct ParticleSlice
{
    const ParticleSet* set;
    size_t first, count;
    dynamic_array<ParticleCollisionHit, 16> hits{kMemTempJobAlloc};
    dynamic_array<ParticleForceRecord, 16> forces{kMemTempJobAlloc};
};

void CollideSlice(void* data, unsigned index)
{
    ParticleSlice& slice = static_cast<ParticleSlice*>(data)[index];
    // The slice's groups in place (borrowed, not copied), as a particle system's job hands its own.
    ParticleCollisionGroup* first = const_cast<ParticleCollisionGroup*>(slice.set->groups.data()) + slice.first;
    dynamic_array<ParticleCollisionGroup, 16> groups(first, slice.count, kMemTempAlloc);
    const float dt[4] = {0.02f, 0.02f, 0.02f, 0.02f};
    slice.hits.clear();
    CollideParticles(dt, groups, kParticles, ParticleParams(), slice.hits, slice.forces);
}

void RunParticleJobs(benchmark::State& state, int jobs)
{
    EngineSetup& engine = GetEngine();
    StaticObjects statics(true);
    engine.manager->SyncTransforms();
    GetPhysicsScene()->flushQueryUpdates();
    const ParticleSet set;
    std::vector<ParticleSlice> slices(static_cast<size_t>(jobs));
    const size_t per = (set.groups.size() + static_cast<size_t>(jobs) - 1) / static_cast<size_t>(jobs);
    for (int j = 0; j < jobs; ++j)
    {
        slices[static_cast<size_t>(j)].set = &set;
        slices[static_cast<size_t>(j)].first = std::min(set.groups.size(), per * static_cast<size_t>(j));
        slices[static_cast<size_t>(j)].count = std::min(per, set.groups.size() - slices[static_cast<size_t>(j)].first);
    }
    // The job system for this case only (the other cases run without workers).
    const bool ownJobs = jobs > 1 && GetJobSystem() == nullptr;
    if (ownJobs)
        CreateJobSystem();
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        if (jobs == 1)
            CollideSlice(slices.data(), 0);
        else
        {
            JobFence fence;
            ScheduleJobForEach(fence, &CollideSlice, slices.data(), jobs);
            SyncFence(fence);
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    if (ownJobs)
    {
        ShutdownJobSystem();
        DestroyJobSystem();
    }
    size_t hits = 0;
    for (const ParticleSlice& slice : slices)
        hits += slice.hits.size();
    if (hits != static_cast<size_t>(kParticles))
        state.SkipWithError("a particle missed the floor");
}
void BM_ParticleJobs_Engine(benchmark::State& state)
{
    RunParticleJobs(state, 8);
}
void BM_ParticleJobs_Baseline(benchmark::State& state)
{
    RunParticleJobs(state, 1);
}
BENCHMARK(BM_ParticleJobs_Engine)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParticleJobs_Baseline)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

// Cooking a 10,000-triangle mesh (of a 72 × 72 grid of a wavy surface): the engine's CookMeshToKitMesh
// (positions and triangles out of the mesh, checks and cleaning, the kit's arrays and the
// library's tree) against building the library's tree shape directly over the same positions and
// triangles already in arrays.
struct GridMesh
{
    std::vector<Vector3f> positions;
    std::vector<uint32_t> triangles;
    GridMesh()
    {
        constexpr int kSide = 72;
        for (int z = 0; z < kSide; ++z)
            for (int x = 0; x < kSide; ++x)
                positions.emplace_back(static_cast<float>(x), 0.3f * std::sin(0.4f * static_cast<float>(x)) * std::cos(0.3f * static_cast<float>(z)),
                    static_cast<float>(z));
        for (int z = 0; z + 1 < kSide; ++z)
            for (int x = 0; x + 1 < kSide; ++x)
            {
                const uint32_t a = static_cast<uint32_t>(z * kSide + x), b = a + 1, c = a + kSide, d = c + 1;
                for (uint32_t v : {a, c, b, b, c, d})
                    triangles.push_back(v);
            }
        triangles.resize(30000); // 10,000 triangles
    }
};

void BM_CookTriangleMesh_Engine(benchmark::State& state)
{
    GetEngine();
    const GridMesh grid;
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(&ClassType::Mesh, &ClassType::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->SetVertices(grid.positions.data(), static_cast<uint32_t>(grid.positions.size()));
    mesh->SetIndices(grid.triangles.data(), static_cast<uint32_t>(grid.triangles.size()), false, 0, kPrimitiveTriangles, 0);
    uint32_t triangles = 0;
    for (auto _ : state)
    {
        void* cooked = CookMeshToKitMesh(*mesh, false, kCookingDefaultOptions, MathConstants::Identity4x4(), 0, 0.0f);
        triangles = cooked != nullptr ? static_cast<PhysicsKit::TriangleMesh*>(KitMeshOfHandle(cooked))->getNbTriangles() : 0;
        if (cooked != nullptr)
            KitMeshOfHandle(cooked)->release();
    }
    DestroyObjectHighLevel(mesh);
    if (triangles != 10000)
        state.SkipWithError(("the mesh was not cooked whole: " + std::to_string(triangles) + " triangles").c_str());
}

void BM_CookTriangleMesh_Baseline(benchmark::State& state)
{
    const GridMesh grid;
    int triangles = 0;
    for (auto _ : state)
    {
        btTriangleIndexVertexArray array(10000, reinterpret_cast<int*>(const_cast<uint32_t*>(grid.triangles.data())), 12,
            static_cast<int>(grid.positions.size()), const_cast<float*>(&grid.positions[0].x), static_cast<int>(sizeof(Vector3f)));
        btBvhTriangleMeshShape shape(&array, true, true);
        triangles = array.getIndexedMeshArray()[0].m_numTriangles;
        benchmark::DoNotOptimize(shape.getOptimizedBvh());
    }
    if (triangles != 10000)
        state.SkipWithError("the mesh was not built whole");
}
BENCHMARK(BM_CookTriangleMesh_Engine)->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CookTriangleMesh_Baseline)->Iterations(60)->Unit(benchmark::kMillisecond);
} // namespace
