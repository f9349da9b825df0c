#include <algorithm>
#include <cmath>
#include <thread>

#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include "Platform/PhysicsKit/PhysicsKitInternal.h"

extern ContactAddedCallback gContactAddedCallback;

namespace PhysicsKit
{
namespace
{
// Bodies sleep after this long below their thresholds.
constexpr float kKitSleepDelay = 0.4f;

Shape* KitShapeOf(const btCollisionShape* shape)
{
    return shape != nullptr ? static_cast<Shape*>(shape->getUserPointer()) : nullptr;
}

RigidActor* KitActorOf(const btBroadphaseProxy* proxy)
{
    const btCollisionObject* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return object != nullptr ? static_cast<RigidActor*>(object->getUserPointer()) : nullptr;
}

bool TakesPartInPairs(const Shape& shape)
{
    return (shape.getFlags() & (kShapeSimulation | kShapeTrigger)) != 0;
}

// Actor pairs none of whose shape pairs survive the filter function never become broad-phase
// pairs. Two actors that carry one simulation shape each directly (no compound to filter the
// child pairs) become a pair only when their shapes are to generate contacts.
class KitPairFilter final : public btOverlapFilterCallback
{
public:
    explicit KitPairFilter(SceneImpl& scene) : m_Scene(scene) {}
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override
    {
        if ((proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) == 0 ||
            (proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask) == 0)
            return false;
        RigidActor* a = KitActorOf(proxy0);
        RigidActor* b = KitActorOf(proxy1);
        if (a == nullptr || b == nullptr)
            return true;
        const Shape* directA = a->getDirectShape();
        const Shape* directB = b->getDirectShape();
        if (directA != nullptr && directB != nullptr && (directA->getFlags() & directB->getFlags() & kShapeSimulation) != 0)
            return m_Scene.ShapesCollide(*directA, *directB);
        Shape* shapesA[8];
        Shape* shapesB[8];
        for (uint32_t i = 0; i < a->getNbShapes(); i += 8)
        {
            const uint32_t countA = a->getShapes(shapesA, 8, i);
            for (uint32_t j = 0; j < b->getNbShapes(); j += 8)
            {
                const uint32_t countB = b->getShapes(shapesB, 8, j);
                for (uint32_t x = 0; x < countA; ++x)
                {
                    if (!TakesPartInPairs(*shapesA[x]))
                        continue;
                    for (uint32_t y = 0; y < countB; ++y)
                    {
                        if (!TakesPartInPairs(*shapesB[y]))
                            continue;
                        const ShapePairDecision& d = m_Scene.Decide(*shapesA[x], *shapesB[y]);
                        if ((d.filterFlags & (kFilterKill | kFilterSuppress)) == 0)
                            return true;
                    }
                }
            }
        }
        return false;
    }

private:
    SceneImpl& m_Scene;
};

// Directly carried shapes that are not both simulation shapes (triggers, query shapes) stay
// broad-phase pairs but generate no contacts; every other pair was decided by the pair filter or
// is decided child by child.
class KitDispatcher final : public btCollisionDispatcher
{
public:
    explicit KitDispatcher(btCollisionConfiguration* configuration) : btCollisionDispatcher(configuration) {}
    bool needsCollision(const btCollisionObject* body0, const btCollisionObject* body1) override
    {
        if (!btCollisionDispatcher::needsCollision(body0, body1))
            return false;
        // The kinds kept on the objects: no actor, shape or flags is read for the pair.
        const int kindA = body0->getUserIndex();
        const int kindB = body1->getUserIndex();
        if ((kindA != kDirectSimulationShape && kindA != kDirectOtherShape) || (kindB != kDirectSimulationShape && kindB != kDirectOtherShape))
            return true;
        return kindA == kDirectSimulationShape && kindB == kDirectSimulationShape;
    }
};

// Child shapes of two actors generate contacts only when the pair asked for solve-contact.
bool KitChildPairCallback(const btCollisionShape* shape0, const btCollisionShape* shape1)
{
    Shape* a = KitShapeOf(shape0);
    Shape* b = KitShapeOf(shape1);
    if (a == nullptr || b == nullptr || a->getActor() == nullptr || a->getActor()->getScene() == nullptr)
        return true;
    return Impl(*a->getActor()->getScene()).ShapesCollide(*a, *b);
}

float Combine(float a, float b, CombineMode mode)
{
    switch (mode)
    {
    case kCombineMin: return std::min(a, b);
    case kCombineMultiply: return a * b;
    case kCombineMax: return std::max(a, b);
    default: return 0.5f * (a + b);
    }
}

bool KitContactAdded(btManifoldPoint& point, const btCollisionObjectWrapper* wrapper0, int, int, const btCollisionObjectWrapper* wrapper1, int,
    int)
{
    Shape* a = KitShapeOf(wrapper0->getCollisionShape());
    Shape* b = KitShapeOf(wrapper1->getCollisionShape());
    if (a == nullptr || b == nullptr || a->getMaterial() == nullptr || b->getMaterial() == nullptr)
        return false;
    const Material& m0 = *a->getMaterial();
    const Material& m1 = *b->getMaterial();
    point.m_combinedFriction = Combine(m0.getDynamicFriction(), m1.getDynamicFriction(),
        std::max(m0.getFrictionCombineMode(), m1.getFrictionCombineMode()));
    point.m_combinedRestitution = Combine(m0.getRestitution(), m1.getRestitution(),
        std::max(m0.getRestitutionCombineMode(), m1.getRestitutionCombineMode()));
    return true;
}

void InstallLibraryCallbacks()
{
    gCompoundCompoundChildShapePairCallback = &KitChildPairCallback;
    gCompoundChildShapePairCallback = &KitChildPairCallback;
    gContactAddedCallback = &KitContactAdded;
    gDeactivationTime = kKitSleepDelay;
}
} // namespace

bool SceneDesc::isValid() const
{
    return filterShader != nullptr && cpuDispatcher != nullptr && gravity.IsFinite() && std::isfinite(bounceThresholdVelocity) &&
        bounceThresholdVelocity > 0.0f && (broadPhaseType == 0 || broadPhaseType == 1);
}

Scene::Scene(Physics& physics, const SceneDesc& desc)
    : m_Physics(physics), m_FilterShader(desc.filterShader), m_FilterShaderData(desc.filterShaderData),
      m_FilterShaderDataSize(desc.filterShaderDataSize), m_EventCallback(desc.simulationEventCallback), m_TaskManager(desc.cpuDispatcher),
      m_Flags(desc.flags)
{
    ++m_Physics.m_SceneCount;
}

Scene::~Scene()
{
    --m_Physics.m_SceneCount;
}

SceneImpl::SceneImpl(Physics& physics, const SceneDesc& desc) : Scene(physics, desc)
{
    InstallLibraryCallbacks();
    // The library's default pools hold 4,096 contact manifolds and algorithms each and are written
    // through when made, which cost every scene megabytes of touched pages at start-up. Pools of
    // 256 cover ordinary scenes; past them the library allocates each one through our callbacks.
    btDefaultCollisionConstructionInfo construction;
    construction.m_defaultMaxPersistentManifoldPoolSize = 256;
    construction.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    m_Configuration = PHYSICS_KIT_NEW(btDefaultCollisionConfiguration, construction);
    m_Dispatcher = PHYSICS_KIT_NEW(KitDispatcher, m_Configuration);
    m_Broadphase = PHYSICS_KIT_NEW(btDbvtBroadphase);
    m_Solver = PHYSICS_KIT_NEW(btSequentialImpulseConstraintSolver);
    m_World = PHYSICS_KIT_NEW(btDiscreteDynamicsWorld, m_Dispatcher, m_Broadphase, m_Solver, m_Configuration);
    m_PairFilter = PHYSICS_KIT_NEW(KitPairFilter, *this);
    m_World->getPairCache()->setOverlapFilterCallback(m_PairFilter);
    // Only moving bodies' boxes are recomputed each step; static actors refresh theirs on change.
    m_World->setForceUpdateAllAabbs(false);
    m_World->setGravity(ToLibrary(desc.gravity));
    m_World->getSolverInfo().m_restitutionVelocityThreshold = desc.bounceThresholdVelocity;
    m_StepTask.scene = this;
}

SceneImpl::~SceneImpl()
{
    while (m_ActorCount > 0)
        removeActor(*m_Actors[m_ActorCount - 1], false);
    KitFree(m_Actors);
    KitDelete(m_World);
    KitDelete(static_cast<KitPairFilter*>(m_PairFilter));
    KitDelete(m_Solver);
    KitDelete(m_Broadphase);
    KitDelete(static_cast<KitDispatcher*>(m_Dispatcher));
    KitDelete(m_Configuration);
}

Scene* Physics::createScene(const SceneDesc& desc)
{
    if (!desc.isValid())
    {
        m_Foundation.error(kErrorInvalidParameter, __FILE__, __LINE__,
            "Physics::createScene: the description is invalid (it needs a filter function, a CPU dispatcher, finite gravity, a positive "
            "bounce threshold and a known broad-phase kind)");
        return nullptr;
    }
    SceneImpl* scene = PHYSICS_KIT_NEW(SceneImpl, *this, desc);
    if (scene != nullptr && scene->World() == nullptr)
    {
        KitDelete(scene);
        return nullptr;
    }
    return scene;
}

void Scene::release()
{
    if (m_Simulating)
    {
        PHYSICS_KIT_ERROR(kErrorInvalidOperation, "Scene::release: a step is pending; fetch its results first");
        return;
    }
    KitDelete(&Impl(*this));
}

void Scene::addActor(RigidActor& actor)
{
    if (actor.m_Scene != nullptr)
    {
        PHYSICS_KIT_ERROR(kErrorInvalidOperation, "Scene::addActor: the actor is in a scene already");
        return;
    }
    if (m_Simulating)
    {
        PHYSICS_KIT_ERROR(kErrorInvalidOperation, "Scene::addActor: not allowed while a step is pending");
        return;
    }
    SceneImpl& impl = Impl(*this);
    void** items = reinterpret_cast<void**>(impl.m_Actors);
    if (!GrowPointerArray(items, impl.m_ActorCount, impl.m_ActorCapacity, "Scene actors"))
        return;
    impl.m_Actors = reinterpret_cast<RigidActor**>(items);
    impl.m_Actors[impl.m_ActorCount++] = &actor;
    actor.m_Scene = this;
    actor.UpdateWorldMembership();
}

void Scene::removeActor(RigidActor& actor, bool wakeOnLostTouch)
{
    if (actor.m_Scene != this)
    {
        PHYSICS_KIT_ERROR(kErrorInvalidOperation, "Scene::removeActor: the actor is not in this scene");
        return;
    }
    SceneImpl& impl = Impl(*this);
    if (wakeOnLostTouch)
        actor.WakeTouching();
    actor.RemoveFromWorld();
    for (uint32_t i = 0; i < impl.m_ActorCount; ++i)
    {
        if (impl.m_Actors[i] == &actor)
        {
            impl.m_Actors[i] = impl.m_Actors[--impl.m_ActorCount];
            break;
        }
    }
    for (uint32_t i = 0; i < actor.m_ShapeCount; ++i)
        impl.ForgetShape(*actor.m_Shapes[i]);
    actor.m_Scene = nullptr;
}

uint32_t Scene::getNbActors(uint32_t typeFlags) const
{
    const SceneImpl& impl = Impl(*this);
    uint32_t count = 0;
    for (uint32_t i = 0; i < impl.m_ActorCount; ++i)
    {
        const uint32_t flag = impl.m_Actors[i]->getType() == kActorRigidStatic ? kActorTypeRigidStatic : kActorTypeRigidDynamic;
        count += (typeFlags & flag) != 0 ? 1 : 0;
    }
    return count;
}

void Scene::setGravity(const Vec3& gravity)
{
    if (!gravity.IsFinite())
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "Scene::setGravity: the gravity is not finite");
        return;
    }
    Impl(*this).World()->setGravity(ToLibrary(gravity));
}

Vec3 Scene::getGravity() const
{
    return FromLibrary(Impl(*this).World()->getGravity());
}

void Scene::setBounceThresholdVelocity(float velocity)
{
    if (!std::isfinite(velocity) || velocity <= 0.0f)
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "Scene::setBounceThresholdVelocity: %g is not a finite, positive speed", velocity);
        return;
    }
    Impl(*this).World()->getSolverInfo().m_restitutionVelocityThreshold = velocity;
}

float Scene::getBounceThresholdVelocity() const
{
    return Impl(*this).World()->getSolverInfo().m_restitutionVelocityThreshold;
}

void Scene::getSimulationStatistics(SimulationStatistics& out) const
{
    const SceneImpl& impl = Impl(*this);
    out = SimulationStatistics();
    for (uint32_t i = 0; i < impl.m_ActorCount; ++i)
    {
        const RigidActor& actor = *impl.m_Actors[i];
        if (actor.getType() == kActorRigidStatic)
            ++out.staticBodies;
        else if (static_cast<const RigidDynamic&>(actor).isKinematic())
            ++out.kinematicBodies;
        else
            ++out.dynamicBodies;
    }
}

bool Scene::hasStaticOrDynamicBodies() const
{
    const SceneImpl& impl = Impl(*this);
    for (uint32_t i = 0; i < impl.m_ActorCount; ++i)
    {
        const RigidActor& actor = *impl.m_Actors[i];
        if (actor.getType() == kActorRigidStatic || !static_cast<const RigidDynamic&>(actor).isKinematic())
            return true;
    }
    return false;
}

uint32_t Scene::addBroadPhaseRegion(const Bounds3& bounds)
{
    SceneImpl& impl = Impl(*this);
    if (!bounds.minimum.IsFinite() || !bounds.maximum.IsFinite() || !(bounds.minimum.x < bounds.maximum.x) ||
        !(bounds.minimum.y < bounds.maximum.y) || !(bounds.minimum.z < bounds.maximum.z))
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "Scene::addBroadPhaseRegion: the region is empty or not finite");
        return 0xFFFFFFFFu;
    }
    const uint32_t capacity = static_cast<uint32_t>(sizeof(impl.m_Regions) / sizeof(impl.m_Regions[0]));
    if (m_RegionCount >= capacity)
    {
        PHYSICS_KIT_ERROR(kErrorInvalidOperation, "Scene::addBroadPhaseRegion: no more than %u regions", capacity);
        return 0xFFFFFFFFu;
    }
    impl.m_Regions[m_RegionCount] = bounds;
    return m_RegionCount++;
}

btDiscreteDynamicsWorld* Scene::getDynamicsWorld() const
{
    return Impl(*this).World();
}

bool Scene::getPairFlags(const Shape& a, const Shape& b, uint16_t& pairFlags) const
{
    const ShapePairDecision* d = Impl(*this).FindDecision(a, b);
    if (d == nullptr || (d->filterFlags & (kFilterKill | kFilterSuppress)) != 0)
        return false;
    pairFlags = d->pairFlags;
    return true;
}

// ---- pair decisions ----------------------------------------------------------------------------

const ShapePairDecision* SceneImpl::FindDecision(const Shape& a, const Shape& b) const
{
    const ShapePairKey key(a.getSerial(), b.getSerial());
    const ShapePairDecision* d = m_Decisions.find(key);
    if (d == nullptr)
        return nullptr;
    const Shape& first = a.getSerial() < b.getSerial() ? a : b;
    const Shape& second = &first == &a ? b : a;
    if (d->generationA != first.getFilterGeneration() || d->generationB != second.getFilterGeneration())
        return nullptr;
    return d;
}

const ShapePairDecision& SceneImpl::Decide(const Shape& a, const Shape& b)
{
    if (const ShapePairDecision* d = FindDecision(a, b))
        return *d;
    const Shape& first = a.getSerial() < b.getSerial() ? a : b;
    const Shape& second = &first == &a ? b : a;
    ShapePairDecision decision;
    decision.generationA = first.getFilterGeneration();
    decision.generationB = second.getFilterGeneration();
    uint16_t pairFlags = 0;
    decision.filterFlags = m_FilterShader(FilterAttributesOf(first), first.getSimulationFilterData(), FilterAttributesOf(second),
        second.getSimulationFilterData(), pairFlags, m_FilterShaderData, m_FilterShaderDataSize);
    decision.pairFlags = pairFlags;
    const ShapePairKey key(a.getSerial(), b.getSerial());
    m_Decisions.insert(key, decision);
    return *m_Decisions.find(key);
}

bool SceneImpl::ShapesCollide(const Shape& a, const Shape& b)
{
    if ((a.getFlags() & kShapeSimulation) == 0 || (b.getFlags() & kShapeSimulation) == 0)
        return false;
    const ShapePairDecision& d = Decide(a, b);
    return (d.filterFlags & (kFilterKill | kFilterSuppress)) == 0 && (d.pairFlags & kPairSolveContact) != 0;
}

void SceneImpl::ForgetShape(const Shape& shape)
{
    const uint64_t serial = shape.getSerial();
    // A touching pair of the shape is lost at the next report, marked so that nobody reads it.
    for (int i = 0; i < m_Touching.size(); ++i)
    {
        TouchingPair& pair = *m_Touching.getAtIndex(i);
        if (pair.shapes[0] == &shape)
            pair.removed |= kReportRemovedShape0;
        if (pair.shapes[1] == &shape)
            pair.removed |= kReportRemovedShape1;
    }
    btAlignedObjectArray<ShapePairKey> stale;
    for (int i = 0; i < m_Decisions.size(); ++i)
    {
        const ShapePairKey key = m_Decisions.getKeyAtIndex(i);
        if (key.a == serial || key.b == serial)
            stale.push_back(key);
    }
    for (int i = 0; i < stale.size(); ++i)
        m_Decisions.remove(stale[i]);
}

void SceneImpl::RefreshTouchDistances(const Shape& shape)
{
    for (int i = 0; i < m_Touching.size(); ++i)
    {
        TouchingPair& pair = *m_Touching.getAtIndex(i);
        if (pair.removed == 0 && (pair.shapes[0] == &shape || pair.shapes[1] == &shape))
            pair.touchDistance = pair.shapes[0]->getContactOffset() + pair.shapes[1]->getContactOffset();
    }
}

// ---- the step ----------------------------------------------------------------------------------

bool Scene::simulate(float elapsedTime, BaseTask* completionTask, void*, uint32_t, bool)
{
    if (m_Simulating)
    {
        PHYSICS_KIT_ERROR(kErrorInvalidOperation, "Scene::simulate: a step is pending; fetch its results first");
        return false;
    }
    if (!std::isfinite(elapsedTime) || elapsedTime <= 0.0f)
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "Scene::simulate: the step %g is not finite and positive", elapsedTime);
        return false;
    }
    SceneImpl& impl = Impl(*this);
    m_Simulating = true;
    impl.m_StepLength = elapsedTime;
    impl.m_Completion = completionTask;
    impl.m_StepDone.store(false, std::memory_order_release);
    if (LightCpuTask* light = dynamic_cast<LightCpuTask*>(completionTask))
        light->addReference();
    m_TaskManager.submit(impl.m_StepTask);
    return true;
}

void SceneImpl::StepTask::run()
{
    scene->RunStep();
}

void SceneImpl::StepTask::release()
{
    scene->StepEnded();
}

void Scene::flushQueryUpdates()
{
    SceneImpl& impl = Impl(*this);
    for (int i = 0; i < impl.m_DirtyBounds.size(); ++i)
    {
        RigidActor* actor = impl.m_DirtyBounds[i];
        actor->m_BoundsDirty = false;
        impl.m_World->updateSingleAabb(static_cast<btCollisionObject*>(actor->m_LibraryObject));
    }
    impl.m_DirtyBounds.resize(0);
}

void Scene::addPendingBounds(RigidStatic* const* actors, uint32_t count)
{
    btAlignedObjectArray<RigidActor*>& dirty = Impl(*this).m_DirtyBounds;
    const int at = dirty.size();
    dirty.resize(at + static_cast<int>(count));
    for (uint32_t i = 0; i < count; ++i)
        dirty[at + static_cast<int>(i)] = actors[i];
}

void SceneImpl::RunStep()
{
    flushQueryUpdates();
    uint32_t iterations = 1;
    // The actors and their library bodies lie apart in memory: later ones are fetched ahead, the
    // actors' fields read here first, then the angular velocities of the bodies among them.
    constexpr uint32_t kActorsAhead = 8;
    constexpr uint32_t kBodiesAhead = 4;
    for (uint32_t i = 0; i < m_ActorCount; ++i)
    {
        if (i + kActorsAhead < m_ActorCount)
        {
            // Its type and library object, and a dynamic actor's iterations and step state, lie
            // in its first four cache lines.
            const char* later = reinterpret_cast<const char*>(m_Actors[i + kActorsAhead]);
            for (int line = 0; line < 4; ++line)
                __builtin_prefetch(later + 64 * line);
        }
        if (i + kBodiesAhead < m_ActorCount)
        {
            const RigidActor& later = *m_Actors[i + kBodiesAhead];
            if (later.m_Type == kActorRigidDynamic && later.m_LibraryObject != nullptr)
                __builtin_prefetch(&static_cast<const btRigidBody*>(later.m_LibraryObject)->getAngularVelocity());
        }
        if (m_Actors[i]->getType() != kActorRigidDynamic)
            continue;
        RigidDynamic& body = *static_cast<RigidDynamic*>(m_Actors[i]);
        iterations = std::max(iterations, body.getPositionIterations());
        if (!body.m_Kinematic)
            body.PrepareStep(m_StepLength);
        if (body.m_HasTarget)
        {
            static_cast<btRigidBody*>(body.m_LibraryObject)->setWorldTransform(ToLibrary(body.m_Target));
            body.m_HasTarget = false;
        }
    }
    m_World->getSolverInfo().m_numIterations = static_cast<int>(iterations);
    m_World->stepSimulation(m_StepLength, 0, m_StepLength);
    ++m_StepCount;
}

void SceneImpl::StepEnded()
{
    // The completion is told before the step counts as done, so that nothing of this scene is
    // touched here once fetchResults may go on.
    BaseTask* completion = m_Completion;
    m_Completion = nullptr;
    if (completion != nullptr)
    {
        if (LightCpuTask* light = dynamic_cast<LightCpuTask*>(completion))
            light->removeReference();
        else
            m_TaskManager.submit(*completion);
    }
    m_StepDone.store(true, std::memory_order_release);
}

bool Scene::checkResults(bool block)
{
    if (!m_Simulating)
        return false;
    SceneImpl& impl = Impl(*this);
    while (block && !impl.m_StepDone.load(std::memory_order_acquire))
        std::this_thread::yield();
    return impl.m_StepDone.load(std::memory_order_acquire);
}

bool Scene::fetchResults(bool block, uint32_t* errorState)
{
    if (errorState != nullptr)
        *errorState = 0;
    if (!checkResults(block))
        return false;
    m_Simulating = false;
    Impl(*this).ReportTouches();
    return true;
}

uint32_t ContactPair::extractContacts(ContactPairPoint* out, uint32_t capacity) const
{
    const uint32_t count = contactCount < capacity ? contactCount : capacity;
    for (uint32_t i = 0; i < count; ++i)
        out[i] = contacts[i];
    return count;
}

namespace
{
// The kit shape a manifold point's side stands for: the compound's child, or the one shape.
Shape* ShapeOfManifoldSide(const btCollisionObject* object, int childIndex)
{
    const btCollisionShape* shape = object->getCollisionShape();
    if (shape != nullptr && shape->isCompound())
    {
        const btCompoundShape* compound = static_cast<const btCompoundShape*>(shape);
        if (childIndex < 0 || childIndex >= compound->getNumChildShapes())
            return nullptr;
        shape = compound->getChildShape(childIndex);
    }
    return shape != nullptr ? static_cast<Shape*>(shape->getUserPointer()) : nullptr;
}
} // namespace

TouchingPair* SceneImpl::TouchPair(Shape& shape0, RigidActor& actor0, Shape& shape1, RigidActor& actor1)
{
    const ShapePairKey key(shape0.getSerial(), shape1.getSerial());
    if (TouchingPair* known = m_Touching.find(key))
        return known;
    const ShapePairDecision* decision = FindDecision(shape0, shape1);
    if (decision == nullptr || (decision->filterFlags & (kFilterKill | kFilterSuppress)) != 0)
        return nullptr;
    const bool trigger = ((shape0.getFlags() | shape1.getFlags()) & kShapeTrigger) != 0;
    if (!trigger && (decision->pairFlags & (kPairNotifyTouchFound | kPairNotifyTouchPersists | kPairNotifyTouchLost)) == 0)
        return nullptr;
    TouchingPair pair;
    pair.shapes[0] = &shape0;
    pair.shapes[1] = &shape1;
    pair.actors[0] = &actor0;
    pair.actors[1] = &actor1;
    pair.pairFlags = decision->pairFlags;
    pair.trigger = trigger;
    pair.triggerSide = (shape0.getFlags() & kShapeTrigger) != 0 ? 0 : 1;
    m_Touching.insert(key, pair);
    return m_Touching.find(key);
}

namespace
{
bool HasTriggerShape(const RigidActor& actor)
{
    if (const Shape* direct = actor.getDirectShape())
        return (direct->getFlags() & kShapeTrigger) != 0;
    Shape* shapes[8];
    for (uint32_t i = 0; i < actor.getNbShapes(); i += 8)
    {
        const uint32_t count = actor.getShapes(shapes, 8, i);
        for (uint32_t k = 0; k < count; ++k)
        {
            if ((shapes[k]->getFlags() & kShapeTrigger) != 0)
                return true;
        }
    }
    return false;
}
} // namespace

void SceneImpl::FindTriggerTouches(uint32_t step)
{
    if (m_TriggerShapes == 0)
        return;
    btBroadphasePairArray& pairs = m_Broadphase->getOverlappingPairCache()->getOverlappingPairArray();
    Shape* shapesA[8];
    Shape* shapesB[8];
    for (int p = 0; p < pairs.size(); ++p)
    {
        RigidActor* a = KitActorOf(pairs[p].m_pProxy0);
        RigidActor* b = KitActorOf(pairs[p].m_pProxy1);
        if (a == nullptr || b == nullptr || (!HasTriggerShape(*a) && !HasTriggerShape(*b)))
            continue;
        const Pose poseA = a->getGlobalPose();
        const Pose poseB = b->getGlobalPose();
        for (uint32_t i = 0; i < a->getNbShapes(); i += 8)
        {
            const uint32_t countA = a->getShapes(shapesA, 8, i);
            for (uint32_t j = 0; j < b->getNbShapes(); j += 8)
            {
                const uint32_t countB = b->getShapes(shapesB, 8, j);
                for (uint32_t x = 0; x < countA; ++x)
                {
                    Shape& shapeA = *shapesA[x];
                    if (!TakesPartInPairs(shapeA))
                        continue;
                    for (uint32_t y = 0; y < countB; ++y)
                    {
                        Shape& shapeB = *shapesB[y];
                        if (((shapeA.getFlags() | shapeB.getFlags()) & kShapeTrigger) == 0 || !TakesPartInPairs(shapeB))
                            continue;
                        const btCollisionShape* libraryA = static_cast<const btCollisionShape*>(shapeA.m_LibraryShape);
                        const btCollisionShape* libraryB = static_cast<const btCollisionShape*>(shapeB.m_LibraryShape);
                        if (libraryA == nullptr || libraryB == nullptr || !libraryA->isConvex() || !libraryB->isConvex())
                            continue; // meshes and height fields: not tested against triggers
                        const ShapePairDecision& decision = Decide(shapeA, shapeB);
                        if ((decision.filterFlags & (kFilterKill | kFilterSuppress)) != 0)
                            continue;
                        if (!ConvexShapesOverlap(*static_cast<const btConvexShape*>(libraryA), ToLibrary(poseA * shapeA.getLocalPose()),
                                *static_cast<const btConvexShape*>(libraryB), ToLibrary(poseB * shapeB.getLocalPose())))
                            continue;
                        if (TouchingPair* pair = TouchPair(shapeA, *a, shapeB, *b))
                            pair->lastSeen = step;
                    }
                }
            }
        }
    }
}

// The callbacks read each reported pair's actors and shapes with their user data and the bodies'
// velocities: those of later reports are fetched ahead, in two stages (the objects first, then
// what they point at), so that the walk over the reports does not wait on each one in turn.
// Removed shapes and their actors may be gone and are not read.
void SceneImpl::PrefetchReportedObjects(int r) const
{
    const btAlignedObjectArray<TouchReport>& reports = m_Reports;
    constexpr int kObjectsAhead = 6;
    constexpr int kTargetsAhead = 3;
    if (r + kObjectsAhead < reports.size())
    {
        const TouchingPair& pair = *m_Touching.getAtIndex(reports[r + kObjectsAhead].pair);
        for (int k = 0; k < 2; ++k)
        {
            if ((pair.removed & (k == 0 ? kReportRemovedShape0 : kReportRemovedShape1)) != 0)
                continue;
            __builtin_prefetch(&pair.actors[k]->userData);
            __builtin_prefetch(&pair.shapes[k]->userData);
        }
    }
    if (r + kTargetsAhead < reports.size())
    {
        const TouchingPair& pair = *m_Touching.getAtIndex(reports[r + kTargetsAhead].pair);
        for (int k = 0; k < 2; ++k)
        {
            if ((pair.removed & (k == 0 ? kReportRemovedShape0 : kReportRemovedShape1)) != 0)
                continue;
            const RigidActor& actor = *pair.actors[k];
            if (actor.userData != nullptr)
                __builtin_prefetch(actor.userData);
            if (pair.shapes[k]->userData != nullptr)
                __builtin_prefetch(pair.shapes[k]->userData);
            if (actor.getType() == kActorRigidDynamic && actor.m_LibraryObject != nullptr)
                __builtin_prefetch(&static_cast<const btRigidBody*>(actor.m_LibraryObject)->getLinearVelocity());
        }
    }
}

// The walk over the manifolds reads each one's point count and objects, then its points, which
// lie apart from one manifold to the next (and the manifolds past the library's pool lie anywhere):
// later manifolds are fetched ahead in two stages, their counts first, then the points they hold.
void SceneImpl::PrefetchManifold(btPersistentManifold* const* manifoldArray, int manifolds, int m) const
{
    constexpr int kCountsAhead = 8;
    constexpr int kPointsAhead = 4;
    if (m + kCountsAhead < manifolds)
    {
        const btPersistentManifold* later = manifoldArray[m + kCountsAhead];
        // The two objects and the point count lie just before the companion ids.
        const char* ids = reinterpret_cast<const char*>(&later->m_companionIdA);
        __builtin_prefetch(ids - 32);
        __builtin_prefetch(ids);
    }
    if (m + kPointsAhead < manifolds)
    {
        const btPersistentManifold* later = manifoldArray[m + kPointsAhead];
        for (int p = 0; p < later->getNumContacts(); ++p)
        {
            // The position, normal and distance, then the applied impulse.
            const btManifoldPoint& point = later->getContactPoint(p);
            __builtin_prefetch(&point.m_positionWorldOnB);
            __builtin_prefetch(&point.m_distance1);
            __builtin_prefetch(&point.m_appliedImpulse);
        }
    }
}

void SceneImpl::ReportTouches()
{
    if (m_EventCallback == nullptr)
    {
        m_Touching.clear(); // nobody listens: touches start afresh when somebody does
        return;
    }
    const uint32_t step = getStepCount();
    const uint16_t kNotify = kPairNotifyTouchFound | kPairNotifyTouchPersists | kPairNotifyTouchLost;
    using Report = TouchReport;
    btAlignedObjectArray<Report>& reports = m_Reports;
    reports.resize(0);
    m_ReportPoints.resize(0);

    // This step's touching pairs, with their points, from the contact manifolds. A pair that
    // goes on touching is reported only when it asks for persisting touches and one of its two
    // objects is awake: a pair at rest (both asleep, or asleep on a static) is not simulated and
    // reports nothing until it is woken, but it still counts as touching.
    const auto addPoint = [this, &reports, step](TouchingPair& known, const btManifoldPoint& point, bool flipped, bool resting) {
        if (known.lastSeen != step)
        {
            // First point of the pair this step: found or persisting.
            const bool persisting = !known.isNew;
            known.isNew = false;
            known.lastSeen = step;
            if (persisting && (resting || known.trigger || (known.pairFlags & kPairNotifyTouchPersists) == 0))
            {
                known.reportIndex = -1;
                return;
            }
            known.reportIndex = reports.size();
            Report report{static_cast<int>(&known - m_Touching.getAtIndex(0)), static_cast<uint16_t>(persisting ? kPairNotifyTouchPersists : kPairNotifyTouchFound), m_ReportPoints.size(), 0};
            reports.push_back(report);
        }
        if (known.reportIndex < 0)
            return; // touching, not reported this step
        // The points go with the pair's report while they come in one run (a compound's
        // pairs may interleave in one manifold: the first run is kept).
        Report& report = reports[known.reportIndex];
        if (report.firstPoint + report.pointCount != m_ReportPoints.size())
            return;
        ContactPairPoint out;
        out.position = FromLibrary(point.getPositionWorldOnB());
        out.separation = point.getDistance();
        const btVector3 normal = flipped ? -point.m_normalWorldOnB : point.m_normalWorldOnB;
        out.normal = FromLibrary(normal);
        out.impulse = FromLibrary(normal * point.getAppliedImpulse());
        m_ReportPoints.push_back(out);
        ++report.pointCount;
    };
    // The manifolds are read from the dispatcher's array (nothing in the walk adds or removes one).
    const int manifolds = m_Dispatcher->getNumManifolds();
    btPersistentManifold* const* manifoldArray = manifolds > 0 ? m_Dispatcher->getInternalManifoldPointer() : nullptr;
    for (int m = 0; m < manifolds; ++m)
    {
        PrefetchManifold(manifoldArray, manifolds, m);
        btPersistentManifold* manifold = manifoldArray[m];
        const int pointCount = manifold->getNumContacts();
        if (pointCount == 0)
            continue;
        const btCollisionObject* object0 = manifold->getBody0();
        const btCollisionObject* object1 = manifold->getBody1();
        // A manifold that reported its pair last step names the pair's record: the pair is read
        // from the dense table, not from the objects, their shapes and the hash table.
        const int cached = manifold->m_companionIdA - 1;
        if (cached >= 0 && cached < m_Touching.size())
        {
            TouchingPair& known = *m_Touching.getAtIndex(cached);
            if (known.manifold == manifold && known.manifoldObjects[0] == object0 && known.manifoldObjects[1] == object1 && known.removed == 0)
            {
                const bool resting = !object0->isActive() && !object1->isActive();
                for (int p = 0; p < pointCount; ++p)
                {
                    const btManifoldPoint& point = manifold->getContactPoint(p);
                    if (point.getDistance() > known.touchDistance)
                        continue;
                    addPoint(known, point, known.manifoldSwapped, resting);
                    if (known.reportIndex < 0)
                        break; // touching and not reported: its other points are not read
                }
                continue;
            }
        }
        RigidActor* actor0 = static_cast<RigidActor*>(object0->getUserPointer());
        RigidActor* actor1 = static_cast<RigidActor*>(object1->getUserPointer());
        if (actor0 == nullptr || actor1 == nullptr)
            continue;
        const bool resting = !object0->isActive() && !object1->isActive();
        // The points of one manifold mostly name one shape pair: its record is looked up once,
        // and a manifold of two single shapes that asked for no reports is passed over whole.
        Shape* lastShapes[2] = {nullptr, nullptr};
        TouchingPair* known = nullptr;
        if (!object0->getCollisionShape()->isCompound() && !object1->getCollisionShape()->isCompound())
        {
            lastShapes[0] = ShapeOfManifoldSide(object0, -1);
            lastShapes[1] = ShapeOfManifoldSide(object1, -1);
            if (lastShapes[0] == nullptr || lastShapes[1] == nullptr)
                continue;
            known = TouchPair(*lastShapes[0], *actor0, *lastShapes[1], *actor1);
            if (known == nullptr)
                continue;
            // Remembered for the next step (the table keeps its order until a pair is lost).
            known->manifold = manifold;
            known->manifoldObjects[0] = object0;
            known->manifoldObjects[1] = object1;
            known->manifoldSwapped = known->shapes[0] != lastShapes[0];
            known->touchDistance = lastShapes[0]->getContactOffset() + lastShapes[1]->getContactOffset();
            manifold->m_companionIdA = static_cast<int>(known - m_Touching.getAtIndex(0)) + 1;
        }
        for (int p = 0; p < pointCount; ++p)
        {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            Shape* shape0 = ShapeOfManifoldSide(object0, point.m_index0);
            Shape* shape1 = ShapeOfManifoldSide(object1, point.m_index1);
            if (shape0 == nullptr || shape1 == nullptr)
                continue;
            // Shapes touch within their contact offsets (the solver leaves resting shapes a hair apart).
            if (point.getDistance() > shape0->getContactOffset() + shape1->getContactOffset())
                continue;
            if (shape0 != lastShapes[0] || shape1 != lastShapes[1])
            {
                lastShapes[0] = shape0;
                lastShapes[1] = shape1;
                known = TouchPair(*shape0, *actor0, *shape1, *actor1);
            }
            if (known == nullptr)
                continue;
            addPoint(*known, point, known->shapes[0] != shape0, resting);
        }
    }
    // Trigger touches: found once, not reported while they persist. Pairs not seen this step are
    // lost (removed shapes among them): reported after every trigger found, they leave the table
    // once the callbacks have read them. One walk over the table finds both.
    FindTriggerTouches(step);
    btAlignedObjectArray<ShapePairKey>& lost = m_LostPairs;
    btAlignedObjectArray<int>& lostIndices = m_LostIndices;
    lost.resize(0);
    lostIndices.resize(0);
    for (int i = 0; i < m_Touching.size(); ++i)
    {
        TouchingPair& pair = *m_Touching.getAtIndex(i);
        if (pair.lastSeen == step)
        {
            if (pair.trigger && pair.isNew)
            {
                pair.isNew = false;
                Report report{i, kPairNotifyTouchFound, 0, 0};
                reports.push_back(report);
            }
            if (pair.removed == 0)
                continue;
        }
        lostIndices.push_back(i);
        lost.push_back(m_Touching.getKeyAtIndex(i));
    }
    for (int k = 0; k < lostIndices.size(); ++k)
    {
        Report report{lostIndices[k], kPairNotifyTouchLost, 0, 0};
        reports.push_back(report);
    }
    for (int r = 0; r < reports.size(); ++r)
    {
        PrefetchReportedObjects(r);
        const Report& report = reports[r];
        const TouchingPair& pair = *m_Touching.getAtIndex(report.pair);
        if (pair.trigger)
        {
            if (report.events == kPairNotifyTouchPersists || (pair.pairFlags & report.events) == 0)
                continue;
            // The trigger shape first.
            TriggerPair out;
            const int t = pair.triggerSide;
            out.triggerShape = pair.shapes[t];
            out.triggerActor = pair.actors[t];
            out.otherShape = pair.shapes[1 - t];
            out.otherActor = pair.actors[1 - t];
            out.status = report.events;
            if ((pair.removed & (t == 0 ? kReportRemovedShape0 : kReportRemovedShape1)) != 0)
            {
                out.flags |= kReportRemovedShape0;
                out.triggerActor = nullptr;
            }
            if ((pair.removed & (t == 0 ? kReportRemovedShape1 : kReportRemovedShape0)) != 0)
            {
                out.flags |= kReportRemovedShape1;
                out.otherActor = nullptr;
            }
            m_EventCallback->onTrigger(&out, 1);
            continue;
        }
        const uint16_t events = static_cast<uint16_t>(pair.pairFlags & kNotify & report.events);
        if (events == 0)
            continue;
        // The actor of a removed shape may have been released with it: it is flagged and not named.
        ContactPairHeader header;
        for (int k = 0; k < 2; ++k)
        {
            const bool removed = (pair.removed & (k == 0 ? kReportRemovedShape0 : kReportRemovedShape1)) != 0;
            header.actors[k] = removed ? nullptr : pair.actors[k];
            if (removed)
                header.flags |= k == 0 ? kContactHeaderRemovedActor0 : kContactHeaderRemovedActor1;
        }
        ContactPair out;
        out.shapes[0] = pair.shapes[0];
        out.shapes[1] = pair.shapes[1];
        out.events = events;
        out.flags = static_cast<uint8_t>(pair.removed | (report.pointCount > 0 ? kReportHasImpulses : 0));
        out.contactCount = static_cast<uint32_t>(report.pointCount);
        out.contacts = report.pointCount > 0 ? &m_ReportPoints[report.firstPoint] : nullptr;
        m_EventCallback->onContact(header, &out, 1);
    }
    for (int i = 0; i < lost.size(); ++i)
        m_Touching.remove(lost[i]);
}
} // namespace PhysicsKit
