// The 2D physics internal calls: the rigid body a collider belongs to (its first shape's body,
// else the first body on its game object or above it) in the 2D fixture's world, and through
// the managed module's classes the trigger setting both ways, the wrapper of the found body,
// null without one, and a destroyed collider.
#include <gtest/gtest.h>

#include "Managed/OndrelEngine/Physics2DModule/Physics2D.h"
#include "Modules/Physics2D/Physics2DBindings.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/StaticallyLinkedModules.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Tests/Modules/Physics2D/Physics2DComponentTestSupport.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

using namespace Physics2DComponentTest;

namespace
{
class Physics2DBindingsWorld : public Physics2DFixture
{
};
} // namespace

TEST_F(Physics2DBindingsWorld, TheFirstShapesBodyElseTheNearestBodyAbove)
{
    // A body with a box on a child: before the shapes exist the parent walk finds the body,
    // afterwards the child's shape names it.
    GameObject* parent = MakeObject("Body");
    Rigidbody2D* body = AddRigidbody(*parent);
    GameObject* child = MakeObject("Child", 1.0f, 0.0f);
    Attach(*child, *parent);
    TestBoxCollider2D* box = AddBox(*child, 0.0f, 0.0f); // no size: no shapes yet
    parent->Activate();
    child->Activate();
    EXPECT_TRUE(box->GetFixtures().empty());
    EXPECT_EQ(Physics2DBindings::AttachedRigidbodyOf(*box), body);
    box->hx = box->hy = 0.5f;
    box->Recreate(nullptr);
    ASSERT_FALSE(box->GetFixtures().empty());
    EXPECT_EQ(Physics2DBindings::AttachedRigidbodyOf(*box), body);

    // A static box: its shape sits on the world's ground body, which belongs to no component.
    GameObject* ground = MakeObject("Ground", 0.0f, -5.0f);
    TestBoxCollider2D* groundBox = AddBox(*ground);
    ground->Activate();
    ASSERT_FALSE(groundBox->GetFixtures().empty());
    EXPECT_EQ(Physics2DBindings::AttachedRigidbodyOf(*groundBox), nullptr);
}

namespace
{
std::string RaisedBy(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        auto* exception = static_cast<System::Exception*>(static_cast<mr::Object*>(e.Object()));
        return exception->GetClass()->m_FullName + ": [" + exception->message.ToUtf8() + "]";
    }
    return "";
}

template <class T>
T* AddComponent(GameObject& gameObject, const TypeRecord& type)
{
    T* component = static_cast<T*>(Object::Produce(&type, &type, 0, kMemBaseObject, kCreateObjectDefault));
    component->Reset();
    gameObject.AddComponentInternal(component);
    return component;
}
} // namespace

TEST(Physics2DBindings, TheManagedMembersAnswerFromTheEngine)
{
    // The test box collider joins the engine's types (the engine registers no concrete 2D
    // collider), and the class records get their module names as engine start-up stamps them:
    // wrapper classes are looked up in each class's module.
    ScriptHarness::Harness harness({"OndrelEngine.Physics2DModule.dll"}, [](TypeManager& types) {
        Physics2DFixture::Register(types, TestBoxType, "TestBoxCollider2D", 930001, ClassType::Collider2D, &TestBoxCollider2D::Produce,
            sizeof(TestBoxCollider2D));
        CoreCallbackLists lists;
        RegisterStaticallyLinkedModules(lists);
    });
    // The trigger setting both ways, read from the settings manager.
    auto* settings = static_cast<Physics2DSettings*>(
        Object::Produce(&ClassType::Physics2DSettings, &ClassType::Physics2DSettings, 0, kMemBaseObject, kCreateObjectDefault));
    settings->Reset();
    SetGameManager(Physics2DSettings::kManagerIndex, settings);
    for (bool hits : {false, true, false})
    {
        settings->GetValues().queriesHitTriggers = hits;
        EXPECT_EQ(OndrelEngine::Physics2D::get_queriesHitTriggers(), hits);
    }
    SetGameManager(Physics2DSettings::kManagerIndex, nullptr);
    DestroyObjectHighLevel(settings, true);

    // Inactive objects: no shapes, so the parent walk answers.
    GameObject& parent = harness.NewGameObject("Body", false);
    Rigidbody2D* body = AddComponent<Rigidbody2D>(parent, ClassType::Rigidbody2D);
    GameObject& child = harness.NewGameObject("Child", false);
    child.QueryTransform()->SetParent(parent.QueryTransform());
    TestBoxCollider2D* collider = AddComponent<TestBoxCollider2D>(child, TestBoxType);
    GameObject& alone = harness.NewGameObject("Alone", false);
    TestBoxCollider2D* lonely = AddComponent<TestBoxCollider2D>(alone, TestBoxType);

    mr::Ref<OndrelEngine::Collider2D> managed(static_cast<OndrelEngine::Collider2D*>(Scripting::WrapperOrNull(collider)));
    ASSERT_NE(managed.ObjectStart(), nullptr);
    ASSERT_EQ(managed->GetClass(), mr::ClassOf<OndrelEngine::Collider2D>()) << managed->GetClass()->m_FullName;
    mr::Ref<OndrelEngine::Rigidbody2D> found = managed->get_attachedRigidbody();
    ASSERT_NE(found.ObjectStart(), nullptr);
    EXPECT_EQ(Scripting::GetNativePtrFromWrapper(found.ObjectStart()), body);
    EXPECT_EQ(found.ObjectStart(), Scripting::WrapperOrNull(body)) << "the body's one wrapper";

    mr::Ref<OndrelEngine::Collider2D> unattached(static_cast<OndrelEngine::Collider2D*>(Scripting::WrapperOrNull(lonely)));
    EXPECT_EQ(unattached->get_attachedRigidbody().ObjectStart(), nullptr);

    DestroyObjectHighLevel(lonely, true);
    EXPECT_EQ(RaisedBy([&] { unattached->get_attachedRigidbody(); }), "System.NullReferenceException: []");
    harness.Destroy(child);
    harness.Destroy(parent);
    harness.Destroy(alone);
}
