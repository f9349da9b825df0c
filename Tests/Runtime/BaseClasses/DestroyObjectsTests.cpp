/*
 * Destroys game objects, components and assets through DestroyObjectHighLevel and checks what
 * goes, what stays and what is logged. Refusals are told apart by the line number in the captured
 * log, since several share one text. Hooks on fixture components stand in for managed code that
 * destroys things in the middle of a deactivation or removal. Destroyed objects leave dangling
 * pointers, so the tests read instance ids beforehand and ask IsAlive about those. The last test
 * covers the helpers for display text, hierarchy paths, the main camera and broadcasts.
 */
#include "Runtime/BaseClasses/DestroyObjects.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Tests/Runtime/BaseClasses/LifecycleTestSupport.h"

namespace
{

// Keyed by the instance id of the game object that receives the ping; the value is the game object
// it then destroys. The broadcast test fills it just before sending.
std::map<int32_t, GameObject*> s_Partner;
std::vector<int32_t> s_Pinged;
void DestroyPartnerOnPing(Object* receiver, int, MessageData&)
{
    GameObject* go = static_cast<Component*>(receiver)->GetGameObject();
    s_Pinged.push_back(go->GetInstanceID());
    auto found = s_Partner.find(go->GetInstanceID());
    if (found == s_Partner.end())
        return;
    GameObject* partner = found->second;
    // Emptied before the destruction, after the partner has been copied out of the entry. The
    // callback can therefore destroy one game object at most per filling, and no pointer to it is
    // left in the map.
    s_Partner.clear();
    DestroyObjectHighLevel(partner);
}

class DestroyObjectsTest : public LifecycleTest::LifecycleFixture
{
protected:
    // Which walk lines the captured log holds, and how often each.
    static int CountAtLine(const LogCapture& log, int line)
    {
        int n = 0;
        for (const CapturedLog& entry : log.Entries())
            n += entry.line == line ? 1 : 0;
        return n;
    }
    void ParentTo(GameObject& child, GameObject& parent)
    {
        ASSERT_TRUE(child.QueryTransform()->SetParent(parent.QueryTransform()));
    }
};
} // namespace

TEST_F(DestroyObjectsTest, RefusalsAreReportedOnceAtTheirLineAndChangeNothing)
{
    FakeClass& needed = scripting.AddClass("Needed");
    FakeClass& needing = scripting.AddClass("Needing");
    needing.required = {&needed};
    // One refusal: make builds a fresh object in the refused state, forced is the second argument
    // of DestroyObjectHighLevel, and line is what the log entry must carry.
    struct Case
    {
        const char* name;
        std::function<Object*()> make;
        std::string message;
        int line;
        bool forced;
    };
    const std::vector<Case> cases = {
        {"script destroyed twice", [&] {
             FakeScriptBehaviour* s = AddScript(*MakeGameObject("Go"), &needed);
             s->destroying = true;
             return s;
         },
            "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.", 1472, false},
        {"component while immediate destruction is forbidden", [&] { return AddFixture(*MakeGameObject("Go"), ClassType::AudioSource); },
            "Destroying components immediately is not permitted during physics trigger/contact, animation event callbacks or OnValidate. You must use Destroy instead.",
            1482, false},
        {"component of a game object being destroyed", [&] {
             GameObject* go = MakeGameObject("Go");
             FixtureComponent* c = AddFixture(*go, ClassType::AudioSource);
             // The component itself is untouched; its owner's state is what gets it refused. The
             // text equals that of the script and game object cases, so only the line tells the
             // three apart.
             go->WillDestroyGameObject();
             return c;
         },
            "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.", 1488, false},
        {"needed script", [&] {
             scripting.ScriptFor(&needed); // made here, not by the refusal
             GameObject* go = MakeGameObject("Go");
             FakeScriptBehaviour* s = AddScript(*go, &needed);
             AddScript(*go, &needing);
             return s;
         },
            "Can't remove Needed (Script) because Needing (Script) depends on it", 1502, false},
        {"needed native", [&] {
             GameObject* go = MakeGameObject("Go");
             FixtureComponent* b = AddFixture(*go, LifecycleTest::FixtureTypes::B);
             AddFixture(*go, LifecycleTest::FixtureTypes::DerivedA);
             return b;
         },
            "Can't remove FixtureB because FixtureDerivedA depends on it", 1502, false},
        {"transform", [&] { return MakeGameObject("Go")->QueryTransform(); },
            "Can't destroy Transform component of 'Go'. If you want to destroy the game object, please call 'Destroy' on the game object instead. Destroying the transform component is not allowed.",
            1502, false},
        {"forced transform", [&] { return MakeGameObject("Go")->QueryTransform(); },
            "Can't destroy Transform component of 'Go'. If you want to destroy the game object, please call 'Destroy' on the game object instead. Destroying the Transform component is not allowed.",
            1518, true},
        {"rect transform", [&] {
             // This transform is refused at the later check (1518) without force, whereas the
             // plain transform gets that far only when forced and is otherwise stopped at 1502.
             GameObject* go = MakeGameObject("Go", true, false);
             go->AddComponentInternal(Make<Transform>(ClassType::RectTransform));
             return go->QueryTransform();
         },
            "Can't destroy RectTransform component of 'Go'. If you want to destroy the game object, please call 'Destroy' on the game object instead. Destroying the RectTransform component is not allowed.",
            1518, false},
        {"component its game object does not list", [&] {
             GameObject* go = MakeGameObject("Go");
             FixtureComponent* c = Make<FixtureComponent>(ClassType::AudioSource);
             // The component points to its game object, but the game object's list does not hold
             // it. The removal logs the failure and leaves the component alive.
             c->SetGameObjectInternal(go);
             return c;
         },
            "Component Removing internal failure", 1544, false},
        {"game object while immediate destruction is forbidden", [&] { return MakeGameObject("Go"); },
            "Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event callbacks or OnValidate. You must use Destroy instead.",
            1562, false},
        {"game object being destroyed", [&] {
             GameObject* go = MakeGameObject("Go");
             go->WillDestroyGameObject();
             return go;
         },
            "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.", 1569, false},
        {"asset bundle", [&] { return MakeAsset(LifecycleTest::FixtureTypes::AssetBundle, "Bundle"); },
            "Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an AssetBundle.", 1597, false},
    };
    for (const Case& c : cases)
    {
        Object* object = c.make();
        const int32_t id = object->GetInstanceID();
        const uint32_t live = GetInstanceIDMap()->Size();
        LogCapture log;
        {
            // Only the two cases about forbidden immediate destruction run under the restriction;
            // elsewhere it could cause a refusal for the wrong reason. The scope ends before the
            // checks below.
            const bool forbid = c.line == 1482 || c.line == 1562;
            ScriptCallRestrictionsScope restrictions(forbid ? uint32_t(kDisallowImmediateDestruction) : 0u);
            DestroyObjectHighLevel(object, c.forced);
        }
        ASSERT_EQ(log.Entries().size(), 1u) << c.name;
        EXPECT_EQ(log.Entries()[0].message, c.message) << c.name;
        EXPECT_EQ(log.Entries()[0].line, c.line) << c.name;
        EXPECT_EQ(log.Entries()[0].mode, 1) << c.name;
        EXPECT_EQ(log.Entries()[0].file, "") << c.name;
        EXPECT_TRUE(IsAlive(id)) << c.name;
        // An unchanged count also catches objects created by the refusal itself, which is why the
        // needed script case makes its script object beforehand.
        EXPECT_EQ(GetInstanceIDMap()->Size(), live) << c.name;
    }

    Object* guarded = MakeAsset(ClassType::Mesh, "Guarded");
    EXPECT_TRUE(CheckDestructionAllowed(guarded));
    guarded->SetDestructionAllowed(false);
    LogCapture log;
    EXPECT_FALSE(CheckDestructionAllowed(guarded));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Destroying object \"Guarded\" is not allowed at this time.");
    EXPECT_EQ(log.Entries()[0].line, 1294);
    DestroyObjectHighLevel(nullptr);
}

TEST_F(DestroyObjectsTest, RefusalsWhileActivating)
{
    GameObject* parent = MakeGameObject("Parent");
    GameObject* go = MakeGameObject("Go");
    ParentTo(*go, *parent);
    FixtureComponent* trigger = AddFixture(*go, ClassType::AudioSource);
    FixtureComponent* victim = AddFixture(*go, ClassType::Camera);
    GameObject* child = MakeGameObject("Child");
    ParentTo(*child, *go);
    // Each target comes with the line of its refusal: a component of the deactivating game object,
    // the game object itself and a child of it. The component goes first, so the first log entry
    // is its refusal, whose instance id is checked at the end.
    std::vector<std::pair<Object*, int>> attempts = {{victim, 1495}, {go, 1575}, {child, 1585}};
    LogCapture log;
    // Managed code running in the deactivation tries to destroy the object and its neighbours.
    trigger->onDeactivate = [&](FixtureComponent&) {
        for (auto& attempt : attempts)
            DestroyObjectHighLevel(attempt.first);
    };
    // Runs the hook while go is still changing state, which is what makes all three refusals
    // apply.
    go->Deactivate(0);
    // The hook refers to locals of this test, so it must not be left for a later deactivation.
    trigger->onDeactivate = nullptr;
    for (auto& attempt : attempts)
    {
        EXPECT_EQ(CountAtLine(log, attempt.second), 1) << attempt.second;
        EXPECT_TRUE(IsAlive(attempt.first->GetInstanceID())) << attempt.second;
    }
    EXPECT_EQ(log.Entries()[0].instanceID, go->GetInstanceID()) << "the activation refusal names the game object";
}

TEST_F(DestroyObjectsTest, HierarchiesGoChildrenFirstThroughBatches)
{
    GameObject* parent = MakeGameObject("Parent");
    GameObject* root = MakeGameObject("Root");
    ParentTo(*root, *parent);
    // Grows by three ids for each child below, in the order game object, transform, extra
    // component; the parent lookup relies on that order.
    std::vector<int32_t> doomed = {root->GetInstanceID(), root->QueryTransform()->GetInstanceID()};
    // 2 + 100 × (game object, transform, one more component) objects: two batches.
    for (int i = 0; i < 100; ++i)
    {
        GameObject* child = MakeGameObject("Child");
        // Even children hang under the root, odd ones under the child made just before, whose game
        // object id is the third from the end. That gives 50 branches of two. The first child is
        // even, so the lookup is not reached while doomed holds only two ids.
        ParentTo(*child, i % 2 == 0 ? *root : *static_cast<GameObject*>(GetInstanceIDMap()->Find(doomed[doomed.size() - 3])));
        FixtureComponent* extra = AddFixture(*child, ClassType::AudioSource);
        doomed.insert(doomed.end(), {child->GetInstanceID(), child->QueryTransform()->GetInstanceID(), extra->GetInstanceID()});
    }
    // The counters may already include earlier deletions, so only the difference is compared: 2 +
    // 100 × 3 = 302 objects.
    const BatchDelete::Statistics before = BatchDelete::GetStatistics();
    LogCapture log;
    DestroyObjectHighLevel(root);
    EXPECT_TRUE(log.Entries().empty());
    for (int32_t id : doomed)
        EXPECT_FALSE(IsAlive(id));
    EXPECT_EQ(parent->QueryTransform()->GetChildrenCount(), 0);
    EXPECT_FALSE(GetActiveGameObjectLists()->activeNodes.empty()); // the parent is still listed
    BatchDelete::Cleanup();
    const BatchDelete::Statistics after = BatchDelete::GetStatistics();
    BatchDelete::Initialize();
    EXPECT_EQ(after.batches - before.batches, 2u);
    EXPECT_EQ(after.deleted - before.deleted, doomed.size());

    // Components leave their game objects one at a time, after deactivation and the hook.
    GameObject* go = MakeGameObject("Go");
    FixtureComponent* component = AddFixture(*go, ClassType::AudioSource);
    std::vector<std::string> steps;
    component->onDeactivate = [&](FixtureComponent&) { steps.push_back("deactivate"); };
    component->onWillDestroy = [&](FixtureComponent&) { steps.push_back("will destroy"); };
    const int32_t id = component->GetInstanceID();
    DestroyObjectHighLevel(component);
    EXPECT_FALSE(IsAlive(id));
    EXPECT_EQ(go->GetComponentCount(), 1);
    EXPECT_EQ(steps, (std::vector<std::string>{"deactivate", "will destroy"}));

    // Managed code that destroys the component in its hook stops the removal.
    FixtureComponent* selfDestroying = AddFixture(*go, ClassType::AudioSource);
    selfDestroying->onWillDestroy = [](FixtureComponent& c) {
        c.onWillDestroy = nullptr;
        // Deletes the component directly, past the high-level removal, so the game object's list
        // is not updated. The outer call must notice that the component is gone and stop.
        DeleteObjectInternal(&c);
    };
    DestroyObjectHighLevel(selfDestroying);
    EXPECT_EQ(go->GetComponentCount(), 2) << "the list still names the deleted component; nothing touched it";
    // Entry 0 is the transform and entry 1 the dangling pointer. It is taken out by hand so that
    // no later walk over the components follows it.
    go->GetComponentArrayInternal().erase(go->GetComponentArrayInternal().begin() + 1);
}

TEST_F(DestroyObjectsTest, ActivatingChildInTheMiddleIsDetachedAndKept)
{
    GameObject* root = MakeGameObject("Root");
    GameObject* first = MakeGameObject("First");
    GameObject* busy = MakeGameObject("Busy");
    GameObject* grandchild = MakeGameObject("Grandchild");
    const int32_t grandchildID = grandchild->GetInstanceID();
    GameObject* last = MakeGameObject("Last");
    ParentTo(*first, *root);
    ParentTo(*busy, *root);
    ParentTo(*grandchild, *busy);
    ParentTo(*last, *root);
    // busy is not in this list because its state is changing when the root is destroyed;
    // grandchild stays with it.
    const int32_t doomed[] = {root->GetInstanceID(), first->GetInstanceID(), last->GetInstanceID()};
    FixtureComponent* trigger = AddFixture(*busy, ClassType::AudioSource);
    LogCapture log;
    // While the busy child deactivates, managed code destroys the whole hierarchy.
    trigger->onDeactivate = [root](FixtureComponent& c) {
        c.onDeactivate = nullptr;
        DestroyObjectHighLevel(root);
    };
    busy->Deactivate(0);

    for (int32_t id : doomed)
        EXPECT_FALSE(IsAlive(id));
    EXPECT_EQ(CountAtLine(log, 1357), 1);
    EXPECT_EQ(CountAtLine(log, 1343), 1);
    ASSERT_TRUE(IsAlive(busy->GetInstanceID()));
    ASSERT_TRUE(IsAlive(grandchildID));
    EXPECT_EQ(busy->QueryTransform()->GetParent(), nullptr) << "the kept subtree became a root";
    EXPECT_EQ(grandchild->QueryTransform()->GetParent(), busy->QueryTransform());
    EXPECT_FALSE(busy->IsDestroying());
    // The kept subtree is whole: it can be moved and destroyed like any other.
    busy->Activate();
    GameObject* newParent = MakeGameObject("NewParent");
    ParentTo(*busy, *newParent);
    // Destroying the new parent must reach grandchild two levels down, which shows that the links
    // through busy are intact.
    DestroyObjectHighLevel(newParent);
    EXPECT_FALSE(IsAlive(grandchildID));
}

TEST_F(DestroyObjectsTest, OneOfTwoNeededScriptsMayGo)
{
    FakeClass& needed = scripting.AddClass("Needed");
    FakeClass& needing = scripting.AddClass("Needing");
    needing.required = {&needed};
    GameObject* go = MakeGameObject("Go");
    FakeScriptBehaviour* first = AddScript(*go, &needed);
    FakeScriptBehaviour* second = AddScript(*go, &needed);
    const int32_t secondID = second->GetInstanceID();
    AddScript(*go, &needing);
    core::string error;
    // Two Needed scripts are present, so removing one still leaves Needing satisfied; the error
    // stays empty.
    EXPECT_TRUE(CanRemoveComponent(*first, &error));
    EXPECT_STREQ(error.c_str(), "");
    DestroyObjectHighLevel(first);
    EXPECT_FALSE(CanRemoveComponent(*second, &error));
    EXPECT_STREQ(error.c_str(), "Can't remove Needed (Script) because Needing (Script) depends on it");
    // Force skips the dependency check that has just refused this same script.
    DestroyObjectHighLevel(second, true);
    EXPECT_FALSE(IsAlive(secondID));
    // Not in its game object's list (or without one): never removable.
    FixtureComponent* loose = Make<FixtureComponent>(ClassType::AudioSource);
    const int32_t looseID = loose->GetInstanceID();
    // Without a game object there is no list to be found in, so the answer is no.
    // DestroyObjectHighLevel still deletes such a component, unlike one that points to a game
    // object which does not list it.
    EXPECT_FALSE(CanRemoveComponent(*loose, &error));
    DestroyObjectHighLevel(loose);
    EXPECT_FALSE(IsAlive(looseID));
}

TEST_F(DestroyObjectsTest, DisplayTextPathsCamerasAndBroadcast)
{
    GameObject* cube = MakeGameObject("Cube");
    // A native type is shown with its namespace, a script by its class name alone; a component
    // borrows the name of its game object.
    EXPECT_STREQ(GetObjectDisplayText(cube).c_str(), "Cube (OndrelEngine.GameObject)");
    EXPECT_STREQ(GetObjectDisplayText(nullptr).c_str(), "null");
    FakeClass& mover = scripting.AddClass("Mover");
    EXPECT_STREQ(GetObjectDisplayText(AddScript(*cube, &mover)).c_str(), "Cube (Mover)");
    EXPECT_STREQ(GetObjectDisplayText(cube->QueryTransform()).c_str(), "Cube (OndrelEngine.Transform)");

    GameObject* root = MakeGameObject("root");
    GameObject* middle = MakeGameObject("middle");
    ParentTo(*middle, *root);
    ParentTo(*cube, *middle);
    EXPECT_STREQ(GetSceneHierarchyPath(cube->QueryTransform()).c_str(), "root/middle/Cube");
    EXPECT_STREQ(DescribeSceneHierarchyPath(cube).c_str(), "Scene hierarchy path \"root/middle/Cube\"");
    EXPECT_STREQ(DescribeSceneHierarchyPath(root).c_str(), "Scene hierarchy path \"root\"");
    EXPECT_STREQ(DescribeSceneHierarchyPath(MakeAsset(ClassType::Mesh, "Mesh")).c_str(), "");
    EXPECT_EQ(GetTransformOfObject(cube), cube->QueryTransform());
    // This AudioSource also makes cube a receiver of the broadcast at the end.
    EXPECT_EQ(GetTransformOfObject(AddFixture(*cube, ClassType::AudioSource)), cube->QueryTransform());
    EXPECT_EQ(GetTransformOfObject(MakeAsset(ClassType::Mesh, "Mesh")), nullptr);

    EXPECT_EQ(FindMainCamera(), nullptr);
    std::vector<FixtureComponent*> cameras;
    for (const char* name : {"Untagged", "Disabled", "Main"})
    {
        GameObject* go = MakeGameObject(name);
        FixtureComponent* camera = AddFixture(*go, ClassType::Camera);
        // Each of the first two cameras fails one condition: one has no main camera tag, the other
        // has the tag but is disabled.
        if (std::string(name) != "Untagged")
        {
            go->SetTagInternal(kMainCameraTag);
            go->UpdateActiveListMembership();
        }
        camera->SetEnabledRaw(std::string(name) != "Disabled");
        cameras.push_back(camera);
    }
    EXPECT_EQ(FindMainCamera(), cameras[2]);
    // The camera keeps its tag and stays enabled; the inactive game object alone rules it out, and
    // the disabled camera is no substitute.
    cameras[2]->GetGameObject()->Deactivate(0);
    EXPECT_EQ(FindMainCamera(), nullptr);

    // Two receivers that each destroy the other when pinged: whichever comes first is the only
    // one sent to. An inactive game object is never sent to.
    GameObject* a = MakeGameObject("A");
    GameObject* b = MakeGameObject("B");
    GameObject* inactive = MakeGameObject("Inactive", false);
    for (GameObject* go : {a, b, inactive})
        AddFixture(*go, ClassType::AudioSource);
    // One of the two is gone after the broadcast: their ids are read before it.
    const int32_t aID = a->GetInstanceID(), bID = b->GetInstanceID(), inactiveID = inactive->GetInstanceID();
    // Each names the other, so the result does not depend on which is sent to first: with A first,
    // B is destroyed and gets no ping.
    s_Partner = {{aID, b}, {bID, a}};
    s_Pinged.clear();
    GetMessageHandler().RegisterMessageCallback(&ClassType::AudioSource, m_Ping, &DestroyPartnerOnPing, nullptr);
    GetMessageHandler().ResolveCallbacks();
    MessageData data;
    BroadcastMessageToAllGameObjects(m_Ping, data);
    // The broadcast must skip a receiver that was destroyed after it began, so the two counts add
    // up to 1.
    EXPECT_EQ(std::count(s_Pinged.begin(), s_Pinged.end(), aID) + std::count(s_Pinged.begin(), s_Pinged.end(), bID), 1);
    EXPECT_NE(IsAlive(aID), IsAlive(bID)) << "the one pinged first destroyed the other";
    EXPECT_EQ(std::count(s_Pinged.begin(), s_Pinged.end(), inactiveID), 0);
    // cube has no entry in s_Partner: it is pinged once and destroys nothing.
    EXPECT_EQ(std::count(s_Pinged.begin(), s_Pinged.end(), cube->GetInstanceID()), 1);
}

