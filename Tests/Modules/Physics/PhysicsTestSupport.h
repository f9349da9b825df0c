#pragma once
// Shared by the 3D physics tests: an object model with private transform dispatches, the
// module's kit objects and a physics manager, a test rigid body (bound to the Rigidbody class)
// that owns a kit dynamic actor, a fake clock and play state, and helpers that build game objects
// with colliders. Everything the fixture installs is put back in TearDown.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Modules/Physics/BoxCollider.h"
#include "Modules/Physics/CapsuleCollider.h"
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/SphereCollider.h"
#include "Runtime/BaseClasses/BuiltinMessages.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestFixture.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace PhysicsTest
{
inline PhysicsClock g_PhysicsClock;
inline PhysicsClock FakePhysicsClock()
{
    return g_PhysicsClock;
}
inline bool g_PhysicsPlaying = true;
inline bool FakePhysicsPlaying()
{
    return g_PhysicsPlaying;
}

// A rigid body as the colliders and the manager see it: a kit dynamic actor made on demand at
// the transform's pose, with the modes a test sets and a record of the moves asked of it.
class FakeBody final : public Component, public IPhysicsBody
{
public:
    explicit FakeBody(MemLabelId label) : Component(label) {}
    const TypeRecord* GetType() const override { return &ClassType::Rigidbody; }
    static Object* Produce(MemLabelId label, ObjectCreationMode) { return ONDREL_NEW(FakeBody, label)(label); }

    void CleanupOnMainThread() override
    {
        ReleaseActor();
        if (PhysicsManager* manager = GetPhysicsManagerIfExists())
            manager->RemoveBody(*this);
        Component::CleanupOnMainThread();
    }
    // The attached colliders give up their shapes first, then the actor goes.
    void ReleaseActor()
    {
        if (m_Actor == nullptr)
            return;
        while (m_Actor->getNbShapes() > 0)
        {
            PhysicsKit::Shape* shape = nullptr;
            m_Actor->getShapes(&shape, 1);
            static_cast<Collider*>(shape->userData)->Cleanup();
        }
        m_Actor->release();
        m_Actor = nullptr;
    }

    Component& GetBodyComponent() override { return *this; }
    PhysicsKit::RigidDynamic* GetKitActor() const override { return m_Actor; }
    PhysicsKit::RigidDynamic* CreateKitActorIfNeeded() override
    {
        if (m_Actor != nullptr || failActorCreation)
            return m_Actor;
        Transform* transform = GetGameObject() != nullptr ? GetGameObject()->QueryTransform() : nullptr;
        Vector3f position(0.0f, 0.0f, 0.0f);
        Quaternionf rotation;
        if (transform != nullptr)
            transform->GetPositionAndRotation(position, rotation);
        m_Actor = GetPhysicsKit()->createRigidDynamic(ToKitPose(position, rotation));
        m_Actor->userData = static_cast<IPhysicsBody*>(this);
        m_Actor->setKinematic(kinematic);
        GetPhysicsScene()->addActor(*m_Actor);
        return m_Actor;
    }
    bool IsKinematic() const override { return kinematic; }
    int GetCollisionDetectionMode() const override { return detectionMode; }
    bool GetDetectCollisions() const override { return detectCollisions; }
    PhysicsInterpolationMode GetInterpolationMode() const override { return interpolationMode; }
    void UpdateMassAndInertia() override { ++massUpdates; }
    void MoveKitActorToTransform(bool asKinematicTarget) override
    {
        moves.push_back(asKinematicTarget ? "target" : "teleport");
        Transform* transform = GetGameObject()->QueryTransform();
        Vector3f position;
        Quaternionf rotation;
        transform->GetPositionAndRotation(position, rotation);
        if (asKinematicTarget)
            m_Actor->setKinematicTarget(ToKitPose(position, rotation));
        else
            m_Actor->setGlobalPose(ToKitPose(position, rotation));
        interpolation.skipThisFrame = true;
    }
    bool TakeKinematicTargetFlag() override
    {
        const bool flag = kinematicTargetPending;
        kinematicTargetPending = false;
        return flag;
    }

    bool kinematic = false;
    int detectionMode = 0;
    bool detectCollisions = true;
    bool failActorCreation = false;
    bool kinematicTargetPending = false;
    PhysicsInterpolationMode interpolationMode = kPhysicsInterpolateNone;
    int massUpdates = 0;
    std::vector<std::string> moves;

private:
    PhysicsKit::RigidDynamic* m_Actor = nullptr;
};

class PhysicsFixture : public ObjectModelTest::ObjectModelFixture
{
public:
    // The messages the colliders read join the fixture's registry (renumbered; TearDown puts the
    // ids back).
    void RegisterFixtureTypes(TypeManager&) override
    {
        for (int i = 0; i < kMessageCount; ++i)
        {
            m_SavedMessageIDs[i] = kMessages[i]->messageID;
            m_Registry.Add(kMessages[i]);
        }
    }

    // What the Rigidbody class produces in this fixture: the stand-in unless a test asks for the
    // real component.
    virtual ObjectFactory BodyFactory() const { return &FakeBody::Produce; }

    void SetUp() override
    {
        Bind(ClassType::Rigidbody, BodyFactory());
        ObjectModelFixture::SetUp();
        m_PreviousDispatch = SetTransformChangeDispatch(&m_Dispatch);
        m_PreviousHierarchyDispatch = SetTransformHierarchyChangeDispatch(&m_HierarchyDispatch);
        Transform::InitializeClass();
        Collider::InitializeClass();
        GetMessageHandler().ResolveCallbacks();
        m_PreviousClock = SetPhysicsClockSource(&FakePhysicsClock);
        m_PreviousPlaying = SetPhysicsPlayingQuery(&FakePhysicsPlaying);
        g_PhysicsClock = PhysicsClock();
        g_PhysicsPlaying = true;

        InitializePhysics();
        ASSERT_NE(GetPhysicsScene(), nullptr);
        m_Manager = Make<PhysicsManager>(ClassType::PhysicsManager);
        m_Manager->Reset();
        SetGameManager(PhysicsManager::kManagerIndex, m_Manager);
    }
    void TearDown() override
    {
        SetPhysicsStepSeam(nullptr);
        SetColliderShapeLimit(kColliderShapeLimit);
        // Bodies and colliders give their kit objects back while the kit exists; the manager goes
        // last (colliders reach it while they clean up). Game objects go first and whole, so that
        // no component is deleted under a game object that still lists it (a collider's clean-up
        // reads its game object's transform, which a test may have replaced).
        for (auto it = m_Owned.rbegin(); it != m_Owned.rend(); ++it)
        {
            Object* o = GetInstanceIDMap()->Find(*it);
            if (dynamic_cast<GameObject*>(o) != nullptr)
                DestroyObjectHighLevel(o, true);
        }
        for (auto it = m_Owned.rbegin(); it != m_Owned.rend(); ++it)
        {
            Object* o = GetInstanceIDMap()->Find(*it);
            if (o != nullptr && o != m_Manager)
                DeleteObjectInternal(o);
        }
        m_Owned.clear();
        SetGameManager(PhysicsManager::kManagerIndex, nullptr);
        DeleteObjectInternal(m_Manager);
        CleanupPhysics();
        SetPhysicsClockSource(m_PreviousClock);
        SetPhysicsPlayingQuery(m_PreviousPlaying);
        ObjectModelFixture::TearDown();
        Transform::CleanupClass();
        SetTransformChangeDispatch(m_PreviousDispatch);
        SetTransformHierarchyChangeDispatch(m_PreviousHierarchyDispatch);
        for (int i = 0; i < kMessageCount; ++i)
            kMessages[i]->messageID = m_SavedMessageIDs[i];
    }

    // A game object at a position (and scale), active unless asked otherwise.
    GameObject* MakeObject(const char* name, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f),
        const Vector3f& scale = Vector3f(1.0f, 1.0f, 1.0f), bool active = true)
    {
        GameObject* go = MakeGameObject(name, false);
        go->QueryTransform()->SetPosition(position);
        go->QueryTransform()->SetLocalScale(scale);
        if (active)
            go->Activate();
        return go;
    }
    template<class T>
    T* AddCollider(GameObject& go, const TypeRecord& type)
    {
        T* collider = Make<T>(type);
        collider->Reset();
        go.AddComponentInternal(collider);
        return collider;
    }
    BoxCollider* AddBox(GameObject& go, const Vector3f& size = Vector3f(1.0f, 1.0f, 1.0f))
    {
        BoxCollider* box = AddCollider<BoxCollider>(go, ClassType::BoxCollider);
        box->SetSize(size);
        return box;
    }
    FakeBody* AddBody(GameObject& go)
    {
        FakeBody* body = Make<FakeBody>(ClassType::Rigidbody);
        go.AddComponentInternal(body);
        return body;
    }
    // Moves the transforms' pending changes into the kit.
    void Sync() { m_Manager->SyncTransforms(); }

    PhysicsManager* m_Manager = nullptr;
    TransformChangeDispatch m_Dispatch;
    TransformHierarchyChangeDispatch m_HierarchyDispatch;
    TransformChangeDispatch* m_PreviousDispatch = nullptr;
    TransformHierarchyChangeDispatch* m_PreviousHierarchyDispatch = nullptr;
    PhysicsClockSource m_PreviousClock = nullptr;
    PhysicsPlayingQuery m_PreviousPlaying = nullptr;
    static constexpr int kMessageCount = 9;
    MessageIdentifier* const kMessages[kMessageCount] = {&kForceRecreateCollider, &kStayContact, &kEnterContact, &kExitContact,
        &kStayTrigger, &kDidVelocityChange, &kEnterTrigger, &kExitTrigger, &kJointBreak};
    int32_t m_SavedMessageIDs[kMessageCount] = {};
};

inline void ExpectVectorNear(const Vector3f& actual, const Vector3f& expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}
} // namespace PhysicsTest
