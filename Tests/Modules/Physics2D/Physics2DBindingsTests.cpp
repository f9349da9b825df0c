// The 2D physics internal calls: the rigid body a collider belongs to (its first shape's body,
// else the first body on its game object or above it) in the 2D fixture's world, and through
// the managed module's classes the trigger setting both ways, the wrapper of the found body,
// null without one, and a destroyed collider; the scripts' ray queries with managed colliders in
// their hits, and the module's class cache.
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/Physics2DModule/Physics2D.h"
#include "Modules/Physics2D/Physics2DBindings.h"
#include "Modules/Physics2D/Physics2DScriptingClasses.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/BaseClasses/StaticallyLinkedModules.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Serialize/PersistentIdentifiers.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Modules/Physics2D/Physics2DComponentTestSupport.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"
#include "Tests/Runtime/Serialize/ObjectBytesWriter.h"
#include "Tests/Runtime/Serialize/SerializedFileBuilder.h"
#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"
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

// The settings push their values into the engine's tunables: they are put back when this goes.
struct SavedTunables
{
    SavedTunables()
    {
        for (int i = 0; i < Physics2DFixture::kTunableCount; ++i)
            values[i] = *Physics2DFixture::Tunables()[i];
    }
    ~SavedTunables()
    {
        for (int i = 0; i < Physics2DFixture::kTunableCount; ++i)
            *Physics2DFixture::Tunables()[i] = values[i];
    }
    float values[Physics2DFixture::kTunableCount] = {};
};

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
    SavedTunables tunables;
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
    // `moreTypes` registers a test's own types after the box collider.
    explicit ScriptQueryWorld(const std::function<void(TypeManager&)>& moreTypes = nullptr)
        : tunables(), harness({"OndrelEngine.Physics2DModule.dll"}, [&moreTypes](TypeManager& types) {
              Physics2DFixture::Register(types, TestBoxType, "TestBoxCollider2D", 930001, ClassType::Collider2D,
                  &TestBoxCollider2D::Produce, sizeof(TestBoxCollider2D));
              if (moreTypes)
                  moreTypes(types);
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

    SavedTunables tunables; // first, so that it puts them back last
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

// A 2D scene stored in a serialized file and loaded back as a scene load reads it: three box
// colliders on two layers, then a script that casts rays through the managed API and records the
// name and fraction of each hit.
namespace Physics2DSceneFile
{
inline TypeRecord StoredBoxType;

// A test box whose half extents are stored ("m_Size"), so that a file can hold it.
class StoredBoxCollider2D final : public TestBoxCollider2D
{
public:
    explicit StoredBoxCollider2D(MemLabelId label) : TestBoxCollider2D(label) {}
    const TypeRecord* GetType() const override { return &StoredBoxType; }
    static Object* Produce(MemLabelId label, ObjectCreationMode) { return ONDREL_NEW(StoredBoxCollider2D, label)(label); }
    ONDREL_DECLARE_OBJECT_SERIALIZE(StoredBoxCollider2D)
};

template <class TransferFunction>
void StoredBoxCollider2D::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    Vector2f size(hx, hy);
    transfer.Transfer(size, "m_Size");
    hx = size.x;
    hy = size.y;
}
ONDREL_IMPLEMENT_OBJECT_SERIALIZE(StoredBoxCollider2D)

// The probe: one ray per row, recorded as "<ray> <name> <fraction>" or "<ray> none".
class RayProbe : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(RayProbe, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    void Start()
    {
        using OndrelEngine::Physics2D;
        using OndrelEngine::Vector2;
        const Vector2 origin(0.0f, 0.0f);
        Report("east", Physics2D::Raycast(origin, Vector2(1.0f, 0.0f), 10.0f));
        Report("east-layer3", Physics2D::Raycast(origin, Vector2(1.0f, 0.0f), 10.0f, 1 << 3));
        Report("north-east", Physics2D::Raycast(origin, Vector2(0.8f, 0.6f), 10.0f));
        Report("south", Physics2D::Raycast(origin, Vector2(0.0f, -1.0f), 10.0f));
        OndrelEngine::ContactFilter2D all{};
        all.ClampLimits();
        mr::Array<OndrelEngine::RaycastHit2D> hits = mr::Array<OndrelEngine::RaycastHit2D>::New(4);
        const int32_t count = Physics2D::Raycast(origin, Vector2(1.0f, 0.0f), all, hits, 10.0f);
        for (int32_t i = 0; i < count; ++i)
            Report("east-all", hits[i]);
    }
    static void Report(const char* ray, const OndrelEngine::RaycastHit2D& hit)
    {
        char line[128];
        if (hit.get_collider().ObjectStart() == nullptr)
            std::snprintf(line, sizeof(line), "%s none", ray);
        else
            std::snprintf(line, sizeof(line), "%s %s %.4f", ray, hit.get_collider()->get_gameObject()->get_name().ToUtf8().c_str(),
                static_cast<double>(hit.m_Fraction));
        ScriptFixture::Record(line);
    }
};

// Casts one ray along +z through the plane at (2, 0) and records each hit, nearest first, as
// "<collider's object> <its rigid body's object>".
class DepthProbe : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(DepthProbe, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    void Start()
    {
        using OndrelEngine::Vector3;
        mr::Array<OndrelEngine::RaycastHit2D> hits =
            OndrelEngine::Physics2D::GetRayIntersectionAll(OndrelEngine::Ray(Vector3(2.0f, 0.0f, -10.0f), Vector3(0.0f, 0.0f, 1.0f)));
        for (int32_t i = 0; i < hits.get_Length(); ++i)
        {
            mr::Ref<OndrelEngine::Rigidbody2D> body = hits[i].get_rigidbody();
            const std::string line = hits[i].get_collider()->get_gameObject()->get_name().ToUtf8() + " " +
                (body.ObjectStart() != nullptr ? body->get_gameObject()->get_name().ToUtf8() : std::string("none"));
            ScriptFixture::Record(line.c_str());
        }
    }
};

// References written as path ids within the one scene file.
class FileReferences final : public IPersistentIdentifierConverter
{
public:
    std::map<int32_t, int64_t> pathIDs;
    void InstanceIDToLocalSerializedObjectIdentifier(int32_t instanceID, LocalSerializedObjectIdentifier& identifier) override
    {
        auto found = pathIDs.find(instanceID);
        identifier.localSerializedFileIndex = 0;
        identifier.localIdentifierInFile = found != pathIDs.end() ? found->second : 0;
    }
    int32_t LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier&) override { return 0; }
};
} // namespace Physics2DSceneFile

MR_DESCRIBE(Physics2DSceneFile::RayProbe, c)
{
    c.Name(ScriptFixture::kAssembly, "Physics2DSceneFile", "RayProbe");
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
}

MR_DESCRIBE(Physics2DSceneFile::DepthProbe, c)
{
    c.Name(ScriptFixture::kAssembly, "Physics2DSceneFile", "DepthProbe");
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
}

TEST(Physics2DBindings, AScriptsRayThroughThePlaneMeetsTheNearerBoxFirstWithItsBody)
{
    // Two boxes over one another at depths 2 and 1, each on its own rigid body.
    ScriptQueryWorld world;
    for (const auto& [name, depth] : {std::pair<const char*, float>{"Deep", 2.0f}, {"Shallow", 1.0f}})
    {
        GameObject& go = world.harness.NewGameObject(name, false);
        go.QueryTransform()->SetPosition(Vector3f(2.0f, 0.0f, depth));
        AddComponent<Rigidbody2D>(go, ClassType::Rigidbody2D);
        TestBoxCollider2D* box = AddComponent<TestBoxCollider2D>(go, TestBoxType);
        box->hx = box->hy = 0.5f;
        go.Activate();
        world.objects.push_back(&go);
    }
    GameObject& probe = world.harness.NewGameObject("Probe");
    world.harness.AddScript<Physics2DSceneFile::DepthProbe>(probe);
    world.objects.push_back(&probe);
    world.harness.Step(0.02f);
    EXPECT_EQ(world.harness.TakeEvents(), (std::vector<std::string>{"Shallow Shallow", "Deep Deep"}));
}

TEST(Physics2DBindings, AScriptRaycastsASceneLoadedFromAFile)
{
    using namespace Physics2DSceneFile;
    ScriptQueryWorld world([](TypeManager& types) {
        Physics2DFixture::Register(types, StoredBoxType, "StoredBoxCollider2D", 930006, ClassType::Collider2D,
            &StoredBoxCollider2D::Produce, sizeof(StoredBoxCollider2D));
    });
    const bool ownFileSystem = GetFileSystemPtr() == nullptr;
    if (ownFileSystem)
        CreateFileSystem();
    TemporaryFolder folder;
    const std::string path = folder / "boxes.assets";

    // Built in code: name, centre, half extents, layer; stored, then destroyed.
    struct Box
    {
        const char* name;
        float x, y, hx, hy;
        uint32_t layer;
    };
    const Box boxes[] = {{"Near", 2.0f, 0.0f, 0.5f, 0.5f, 0}, {"Far", 6.0f, 0.0f, 0.5f, 0.5f, 3}, {"High", 4.0f, 3.0f, 1.0f, 0.5f, 3}};
    {
        std::vector<Object*> stored;
        std::vector<GameObject*> made;
        for (const Box& box : boxes)
        {
            GameObject& go = world.harness.NewGameObject(box.name, false);
            go.QueryTransform()->SetPosition(Vector3f(box.x, box.y, 0.0f));
            go.SetLayer(box.layer);
            StoredBoxCollider2D* collider = AddComponent<StoredBoxCollider2D>(go, StoredBoxType);
            collider->hx = box.hx;
            collider->hy = box.hy;
            go.SetSelfActiveInternal(true); // stored active, never woken here
            made.push_back(&go);
            stored.push_back(&go);
            for (int i = 0; i < go.GetComponentCount(); ++i)
                stored.push_back(go.GetComponentPtrAtIndex(i));
        }
        FileReferences references;
        for (size_t i = 0; i < stored.size(); ++i)
            references.pathIDs[stored[i]->GetInstanceID()] = static_cast<int64_t>(i + 1);
        IPersistentIdentifierConverter* previous = GetPersistentIdentifierConverter();
        SetPersistentIdentifierConverter(&references);
        SerializedFileBuilder file;
        std::vector<std::unique_ptr<TypeTree>> trees;
        std::map<const TypeRecord*, int32_t> typeIndex;
        for (size_t i = 0; i < stored.size(); ++i)
        {
            Object& object = *stored[i];
            if (!typeIndex.count(object.GetType()))
            {
                trees.push_back(std::make_unique<TypeTree>());
                GenerateTypeTree(object, *trees.back(), 0);
                BuilderType type;
                type.classID = object.GetType()->persistentTypeID;
                type.tree = trees.back().get();
                typeIndex[object.GetType()] = static_cast<int32_t>(file.types.size());
                file.types.push_back(type);
            }
            BuilderObject entry;
            entry.pathID = static_cast<int64_t>(i + 1);
            entry.bytes = WriteObjectBytes(object, kTransferPersistentReferences);
            entry.type = typeIndex[object.GetType()];
            file.objects.push_back(entry);
        }
        SetPersistentIdentifierConverter(previous);
        const std::vector<uint8_t> bytes = file.Build();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        for (GameObject* go : made)
        {
            go->SetSelfActiveInternal(false);
            world.harness.Destroy(*go);
        }
    }

    // Loaded as a scene load reads it: the objects wake as they integrate, and their boxes join
    // the 2D world.
    std::vector<int64_t> pathIDs;
    for (int64_t id = 1; id <= 9; ++id)
        pathIDs.push_back(id);
    std::vector<int32_t> ids(pathIDs.size(), 0);
    {
        PathNamePersistentManager manager(kMemManager);
        LoadIntegrationQueues queues(kMemTempAlloc);
        const core::string scene(path.c_str());
        manager.LockManager();
        manager.LoadFileCompletelyThreaded(scene, pathIDs.data(), ids.data(), static_cast<int>(ids.size()), true, nullptr);
        manager.TakePendingIntoQueues(ids.data(), static_cast<int>(ids.size()), queues);
        manager.UnloadFile(scene, false);
        manager.UnlockManager();
        queues.RegisterAll();
        queues.IntegrateSortedByID();
    }
    std::vector<GameObject*> loaded;
    for (int32_t id : ids)
    {
        Object* object = Object::IDToPointer(id);
        ASSERT_NE(object, nullptr);
        if (object->GetType() == &ClassType::GameObject)
        {
            loaded.push_back(static_cast<GameObject*>(object));
        }
        else if (object->GetType() == &StoredBoxType)
        {
            EXPECT_FALSE(static_cast<StoredBoxCollider2D*>(object)->GetFixtures().empty()) << "a loaded box builds its shape";
        }
    }
    ASSERT_EQ(loaded.size(), 3u);
    world.objects.insert(world.objects.end(), loaded.begin(), loaded.end());

    GameObject& probe = world.harness.NewGameObject("Probe");
    world.harness.AddScript<RayProbe>(probe);
    world.objects.push_back(&probe);
    world.harness.Step(0.02f);

    // By hand: the east ray enters Near at x = 1.5 and Far at x = 5.5 (fractions of the 10 m
    // ray); the (0.8, 0.6) ray meets High's bottom face y = 2.5 at t = 2.5 / 0.6.
    const std::vector<std::string> expected = {"east Near 0.1500", "east-layer3 Far 0.5500", "north-east High 0.4167", "south none",
        "east-all Near 0.1500", "east-all Far 0.5500"};
    EXPECT_EQ(world.harness.TakeEvents(), expected);
    if (ownFileSystem)
        DestroyFileSystem();
}
