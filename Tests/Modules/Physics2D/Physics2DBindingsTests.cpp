// The 2D physics internal calls: the rigid body a collider belongs to (its first shape's body,
// else the first body on its game object or above it) in the 2D fixture's world, and through
// the managed module's classes the trigger setting both ways, the wrapper of the found body,
// null without one, and a destroyed collider; the scripts' ray queries with managed colliders in
// their hits, and the module's class cache.
#include <gtest/gtest.h>

#include "Managed/OndrelEngine/Physics2DModule/Physics2D.h"
#include "Modules/Physics2D/Physics2DBindings.h"
#include "Modules/Physics2D/Physics2DScriptingClasses.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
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

namespace
{
// The script-facing 2D world of the query tests: a manager with its world published as the 2D
// interface, the settings manager, and boxes on the x axis.
class ScriptQueryWorld
{
public:
    ScriptQueryWorld()
        : harness({"OndrelEngine.Physics2DModule.dll"}, [](TypeManager& types) {
              Physics2DFixture::Register(types, TestBoxType, "TestBoxCollider2D", 930001, ClassType::Collider2D,
                  &TestBoxCollider2D::Produce, sizeof(TestBoxCollider2D));
              CoreCallbackLists lists;
              RegisterStaticallyLinkedModules(lists);
          })
    {
        settings = static_cast<Physics2DSettings*>(
            Object::Produce(&ClassType::Physics2DSettings, &ClassType::Physics2DSettings, 0, kMemBaseObject, kCreateObjectDefault));
        settings->Reset();
        SetGameManager(Physics2DSettings::kManagerIndex, settings);
        previous = GetIPhysics2D();
        manager = ONDREL_NEW(PhysicsManager2D, kMemPhysics2D)(kMemPhysics2D);
        SetIPhysics2D(manager);
        manager->CreateWorld(physics2d::b2Vec2(0.0f, 0.0f));
    }
    ~ScriptQueryWorld()
    {
        for (GameObject* go : objects)
            harness.Destroy(*go);
        manager->DestroyWorld();
        SetIPhysics2D(previous);
        ONDREL_DELETE(manager, kMemPhysics2D);
        SetGameManager(Physics2DSettings::kManagerIndex, nullptr);
        DestroyObjectHighLevel(settings, true);
    }
    TestBoxCollider2D* Box(const char* name, float x, float y, int layer)
    {
        GameObject& go = harness.NewGameObject(name, false);
        go.QueryTransform()->SetPosition(Vector3f(x, y, 0.0f));
        go.SetLayer(static_cast<uint32_t>(layer));
        TestBoxCollider2D* box = AddComponent<TestBoxCollider2D>(go, TestBoxType);
        box->hx = box->hy = 0.5f;
        go.Activate();
        objects.push_back(&go);
        return box;
    }

    ScriptHarness::Harness harness;
    Physics2DSettings* settings = nullptr;
    IPhysics2D* previous = nullptr;
    PhysicsManager2D* manager = nullptr;
    std::vector<GameObject*> objects;
};

ScriptingObjectPtr ColliderRef(const OndrelEngine::RaycastHit2D& hit)
{
    return hit.get_collider().ObjectStart();
}
} // namespace

TEST(Physics2DBindings, ScriptRaycastsGetHitsWithManagedColliders)
{
    ScriptQueryWorld world;
    TestBoxCollider2D* near = world.Box("Near", 2.0f, 0.0f, 0);
    TestBoxCollider2D* far = world.Box("Far", 5.0f, 0.0f, 3);
    TestBoxCollider2D* off = world.Box("Off", 5.0f, 4.0f, 0);
    ASSERT_FALSE(near->GetFixtures().empty());
    using OndrelEngine::Physics2D;
    using OndrelEngine::Vector2;

    // The nearest hit, through the managed overloads and the native by its full signature.
    OndrelEngine::RaycastHit2D hit = Physics2D::Raycast(Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), 10.0f);
    EXPECT_EQ(ColliderRef(hit), Scripting::WrapperOrNull(near));
    EXPECT_NEAR(hit.get_distance(), 1.5f, 1e-4f);
    EXPECT_NEAR(hit.m_Fraction, 0.15f, 1e-5f);
    EXPECT_EQ(ColliderRef(Physics2D::Raycast(Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), 10.0f, 1 << 3)),
        Scripting::WrapperOrNull(far))
        << "the layer mask leaves the near box out";
    EXPECT_EQ(ColliderRef(Physics2D::Raycast(Vector2(0.0f, 0.0f), Vector2(0.0f, -1.0f), 10.0f)), nullptr);

    // The array form: a null or empty array gives 0; a short array takes the nearest hits.
    OndrelEngine::ContactFilter2D filter{};
    filter.ClampLimits();
    using Hits = mr::Array<OndrelEngine::RaycastHit2D>;
    EXPECT_EQ(Physics2D::Raycast(Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), filter, Hits(), 10.0f), 0);
    EXPECT_EQ(Physics2D::Raycast(Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), filter, Hits::New(0), 10.0f), 0);
    Hits one = Hits::New(1);
    EXPECT_EQ(Physics2D::Raycast(Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), filter, one, 10.0f), 1);
    EXPECT_EQ(ColliderRef(one[0]), Scripting::WrapperOrNull(near));
    Hits four = Hits::New(4);
    ASSERT_EQ(Physics2D::Raycast(Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), filter, four, 10.0f), 2);
    EXPECT_EQ(ColliderRef(four[0]), Scripting::WrapperOrNull(near));
    EXPECT_EQ(ColliderRef(four[1]), Scripting::WrapperOrNull(far));
    EXPECT_NEAR(four[1].get_point().x, 4.5f, 1e-4f);
    EXPECT_EQ(ColliderRef(four[2]), nullptr) << "elements past the count are untouched";

    // Non-finite input hits nothing.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(Physics2D::Raycast(Vector2(nan, 0.0f), Vector2(1.0f, 0.0f), filter, four, 10.0f), 0);
    EXPECT_EQ(Physics2D::Raycast(Vector2(0.0f, 0.0f), Vector2(INFINITY, 0.0f), filter, four, 10.0f), 0);
    EXPECT_EQ(Physics2D::Raycast(Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), filter, four, nan), 0);

    // A 3D ray through the plane meets the box it crosses; one parallel to the plane gives an
    // empty array, never null.
    using OndrelEngine::Ray;
    using OndrelEngine::Vector3;
    Hits through = Physics2D::GetRayIntersectionAll(Ray(Vector3(5.0f, 4.0f, -10.0f), Vector3(0.0f, 0.0f, 1.0f)));
    ASSERT_NE(through.ObjectStart(), nullptr);
    ASSERT_EQ(through.get_Length(), 1);
    EXPECT_NE(ColliderRef(through[0]), nullptr);
    EXPECT_EQ(Scripting::GetNativePtrFromWrapper(ColliderRef(through[0])), off);
    for (const Ray& ray : {Ray(Vector3(0.0f, 0.0f, -10.0f), Vector3(1.0f, 0.0f, 0.0f)),
             Ray(Vector3(nan, 0.0f, -10.0f), Vector3(0.0f, 0.0f, 1.0f))})
    {
        Hits none = Physics2D::GetRayIntersectionAll(ray);
        ASSERT_NE(none.ObjectStart(), nullptr);
        EXPECT_EQ(none.get_Length(), 0);
    }
}

TEST(Physics2DBindings, TheClassCacheIsBuiltOnFirstUseAndRebuiltAfterAReload)
{
    ScriptQueryWorld world;
    Physics2DScriptingClasses::Release();
    Physics2DLogCapture log;
    const Physics2DScriptingClasses first = Physics2DScriptingClasses::Get();
    EXPECT_NE(first.collision2D, nullptr);
    EXPECT_EQ(first.contactPoint2D, nullptr) << "not in the module yet; looked up silently";
    EXPECT_NE(first.raycast, nullptr);
    EXPECT_NE(first.getRayIntersectionAll, nullptr);
    EXPECT_NE(first.raycastHit2D, nullptr);
    EXPECT_EQ(log.messages.size(), 0u);

    // A domain reload releases the cache and refills it.
    Scripting::RunClassCacheReleasers();
    EXPECT_FALSE(Physics2DScriptingClasses::Exists());
    Scripting::RunClassCacheInitializers();
    ASSERT_TRUE(Physics2DScriptingClasses::Exists());
    EXPECT_EQ(Physics2DScriptingClasses::Get().raycastHit2D, first.raycastHit2D);
    Physics2DScriptingClasses::Release();
    EXPECT_EQ(Physics2DScriptingClasses::Get().collision2D, first.collision2D) << "rebuilt on the next use";
    Physics2DScriptingClasses::Release();
}

TEST(Physics2DBindings, WithoutTheModuleOnlyTheThreeRequiredEntriesLog)
{
    // No managed runtime: every lookup misses; the collision class and the two query methods say
    // so, the contact point and hit classes stay quiet.
    Physics2DLogCapture log;
    Physics2DScriptingClasses::Initialize();
    EXPECT_EQ(log.messages.size(), 3u);
    EXPECT_EQ(log.CountContaining("Collision2D"), 1u);
    EXPECT_EQ(log.CountContaining("Raycast"), 1u);
    EXPECT_EQ(log.CountContaining("GetRayIntersectionAll"), 1u);
    EXPECT_EQ(Physics2DScriptingClasses::Get().raycastHit2D, nullptr);
    Physics2DScriptingClasses::Release();
}
