// The collision messages' managed argument made from a contact record for each told side: the
// other side's body and collider, the impulse, the relative velocity negated for side 0, the
// points with normals negated and collider ids swapped for side 1, and the accessors that read
// them back; a side without a body answers with its collider. And a collider's body through the
// engine's native: null without one, the null-reference exception once the collider is destroyed.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/PhysicsModule/Physics.h"
#include "Modules/Physics/BoxCollider.h"
#include "Modules/Physics/ManagedCollision.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsScriptingClasses.h"
#include "Modules/Physics/Rigidbody.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/StaticallyLinkedModules.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
using OndrelEngine::Vector3;

template <class T>
T* AddComponent(GameObject& gameObject, const TypeRecord& type)
{
    T* component = static_cast<T*>(Object::Produce(&type, &type, 0, kMemBaseObject, kCreateObjectDefault));
    component->Reset();
    gameObject.AddComponentInternal(component);
    return component;
}

std::string RaisedBy(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        auto* exception = static_cast<System::Exception*>(static_cast<mr::Object*>(e.Object()));
        return exception->GetClass()->m_FullName;
    }
    return "";
}

void ExpectVector(const Vector3& got, const Vector3f& want, const char* what)
{
    EXPECT_EQ(got.x, want.x) << what;
    EXPECT_EQ(got.y, want.y) << what;
    EXPECT_EQ(got.z, want.z) << what;
}

TEST(ManagedCollision, EachSideSeesTheOtherSideAndPointsFacingItself)
{
    // Wrapper classes are looked up in each class's module, as engine start-up stamps them.
    ScriptHarness::Harness harness({"OndrelEngine.PhysicsModule.dll"}, [](TypeManager&) {
        CoreCallbackLists lists;
        RegisterStaticallyLinkedModules(lists);
    });
    // Filled here, not through the first use, which would also register the table's refill with
    // the bridge for the rest of the process (and so for worlds without the physics module).
    PhysicsScriptingClasses::Initialize();
    // Inactive objects: the components have no kit shapes or actors, which the argument needs not.
    GameObject& first = harness.NewGameObject("First", false);
    Rigidbody* body = AddComponent<Rigidbody>(first, ClassType::Rigidbody);
    BoxCollider* box0 = AddComponent<BoxCollider>(first, ClassType::BoxCollider);
    GameObject& second = harness.NewGameObject("Second", false);
    BoxCollider* box1 = AddComponent<BoxCollider>(second, ClassType::BoxCollider);

    CollisionRecord record;
    record.events = 4;
    record.bodies[0] = body;
    record.colliders[0] = box0;
    record.colliders[1] = box1;
    record.impulse = Vector3f(0.0f, 3.0f, 0.5f);
    record.relativeVelocity = Vector3f(1.0f, -2.0f, 0.25f);
    record.contactCount = 2;
    const CollisionContact contacts[2] = {
        {box0, box1, Vector3f(0.5f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), -0.01f},
        {box0, box1, Vector3f(-0.5f, 0.0f, 0.25f), Vector3f(0.6f, 0.8f, 0.0f), 0.002f},
    };

    struct Side
    {
        bool flipped;
        Object* otherBody;
        Collider* otherCollider;
        Vector3f relativeVelocity;
        float normalSign;
        Collider* thisCollider;
    };
    const Side sides[] = {
        {false, nullptr, box1, Vector3f(-1.0f, 2.0f, -0.25f), 1.0f, box0},
        {true, body, box0, Vector3f(1.0f, -2.0f, 0.25f), -1.0f, box1},
    };
    for (const Side& side : sides)
    {
        record.flipped = side.flipped;
        ScriptingObjectPtr made = MakeManagedCollision(record, contacts);
        ASSERT_NE(made, nullptr) << side.flipped;
        mr::Ref<OndrelEngine::Collision> collision = mr::Ref<OndrelEngine::Collision>::FromObject(static_cast<mr::Object*>(made));
        EXPECT_EQ(collision->GetClass(), mr::ClassOf<OndrelEngine::Collision>());
        ExpectVector(collision->get_impulse(), record.impulse, "impulse");
        ExpectVector(collision->get_relativeVelocity(), side.relativeVelocity, "relative velocity");
        EXPECT_EQ(collision->get_rigidbody().ObjectStart(), side.otherBody != nullptr ? Scripting::WrapperOrNull(side.otherBody) : nullptr);
        EXPECT_EQ(collision->get_collider().ObjectStart(), Scripting::WrapperOrNull(side.otherCollider));
        EXPECT_EQ(Scripting::GetNativePtrFromWrapper(collision->get_collider().ObjectStart()), side.otherCollider);
        // The other side's object: the body's where there is one, else the collider's (both are
        // the game object of the other side here).
        GameObject* otherObject = side.otherCollider->GetGameObject();
        EXPECT_EQ(Scripting::GetNativePtrFromWrapper(collision->get_gameObject().ObjectStart()), otherObject) << side.flipped;

        mr::Array<OndrelEngine::ContactPoint> points = collision->get_contacts();
        ASSERT_EQ(points.get_Length(), 2);
        for (int32_t i = 0; i < 2; ++i)
        {
            const OndrelEngine::ContactPoint point = points[i];
            ExpectVector(point.get_point(), contacts[i].point, "point");
            ExpectVector(point.get_normal(), contacts[i].normal * side.normalSign, "normal");
            EXPECT_EQ(point.get_separation(), contacts[i].separation);
            EXPECT_EQ(point.m_ThisColliderInstanceID, side.thisCollider->GetInstanceID()) << side.flipped;
            EXPECT_EQ(point.m_OtherColliderInstanceID, side.otherCollider->GetInstanceID()) << side.flipped;
        }
    }

    // No points (or none the manager kept) give an empty array; an absent body and collider
    // give null members and the accessors answer null.
    record.flipped = false;
    record.colliders[1] = nullptr;
    ScriptingObjectPtr bare = MakeManagedCollision(record, nullptr);
    ASSERT_NE(bare, nullptr);
    mr::Ref<OndrelEngine::Collision> empty = mr::Ref<OndrelEngine::Collision>::FromObject(static_cast<mr::Object*>(bare));
    EXPECT_EQ(empty->get_contacts().get_Length(), 0);
    EXPECT_EQ(empty->get_collider().ObjectStart(), nullptr);
    EXPECT_EQ(empty->get_transform().ObjectStart(), nullptr);
    EXPECT_EQ(empty->get_gameObject().ObjectStart(), nullptr);

    harness.Destroy(first);
    harness.Destroy(second);
    PhysicsScriptingClasses::Release();
}

TEST(ManagedCollision, AColliderWithoutABodyAndADestroyedCollider)
{
    ScriptHarness::Harness harness({"OndrelEngine.PhysicsModule.dll"}, [](TypeManager&) {
        CoreCallbackLists lists;
        RegisterStaticallyLinkedModules(lists);
    });
    GameObject& alone = harness.NewGameObject("Alone", false);
    BoxCollider* box = AddComponent<BoxCollider>(alone, ClassType::BoxCollider);
    mr::Ref<OndrelEngine::Collider> managed = mr::Ref<OndrelEngine::Collider>::FromObject(static_cast<mr::Object*>(Scripting::WrapperOrNull(box)));
    ASSERT_NE(managed.ObjectStart(), nullptr);
    EXPECT_EQ(managed->GetClass(), mr::ClassOf<OndrelEngine::BoxCollider>());
    EXPECT_EQ(managed->get_attachedRigidbody().ObjectStart(), nullptr);
    DestroyObjectHighLevel(box, true);
    EXPECT_EQ(RaisedBy([&] { managed->get_attachedRigidbody(); }), "System.NullReferenceException");
    harness.Destroy(alone);
}
} // namespace
