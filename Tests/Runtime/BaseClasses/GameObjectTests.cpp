/*
 * Builds small object hierarchies, drives game objects through adding, activating, messaging,
 * repairing and merging, and compares the result with exact expectations. Recording components
 * append strings such as "c.Deactivate2" (component name, callback, mode) to the shared g_Events,
 * so one comparison proves both which callbacks ran and in what order. Tests therefore clear
 * g_Events after their setup and before the step they check. Expected engine messages are caught
 * by a LogCapture that lives for the block around the step. Hooks installed globally, such as
 * scene roots and the awake order, are put back at the end of the test that replaced them.
 */
#include "Runtime/BaseClasses/GameObject.h"

#include <map>

#include "Tests/Runtime/BaseClasses/GameObjectTestFixture.h"

using namespace ObjectModelTest;

namespace
{
using Events = std::vector<std::string>;

class GameObjectTest : public ObjectModelFixture
{
};

// Remembers which scene lists each root transform.
class FakeSceneRoots : public ISceneRoots
{
public:
    Scene* GetRootScene(const Transform& t) override
    {
        // Looks up with find, not with the index operator, so asking about an unlisted transform
        // leaves no null entry behind.
        auto it = roots.find(&t);
        return it == roots.end() ? nullptr : it->second;
    }
    // A transform has one entry at most: adding it under another scene overwrites the first, which
    // moves it.
    void AddRootTransform(Scene* scene, Transform& t) override { roots[&t] = scene; }
    void RemoveRootTransform(Transform& t) override { roots.erase(&t); }
    Scene* GetActiveScene() override { return active; }
    // A scene without an entry gets the mask 0, inserted by this lookup.
    uint64_t GetCullingMask(const Scene& scene) override { return masks[&scene]; }

    // Keys are bare addresses that are compared and not followed, so a test may still look up a
    // transform that has been destroyed.
    std::map<const Transform*, Scene*> roots;
    std::map<const Scene*, uint64_t> masks;
    Scene* active = nullptr;
};
// Made-up addresses that serve as map keys and for comparison. Nothing may dereference them.
Scene* const kSceneA = reinterpret_cast<Scene*>(0x1000);
Scene* const kSceneB = reinterpret_cast<Scene*>(0x2000);
} // namespace

TEST_F(GameObjectTest, ConstructionAndComponentQueries)
{
    GameObject* go = Make<GameObject>(ClassType::GameObject);
    EXPECT_EQ(go->GetComponentCount(), 0);
    EXPECT_EQ(go->GetReservedWord(), 0x8000000000000000ull);
    EXPECT_EQ(go->GetLayer(), 0u);
    EXPECT_EQ(go->GetTag(), 0);
    EXPECT_FALSE(go->IsSelfActive());
    EXPECT_EQ(go->GetActiveCacheRaw(), 255);
    EXPECT_STREQ(go->GetName(), "");

    Transform* rect = Make<Transform>(ClassType::RectTransform);
    RecordingComponent* filter = Make<RecordingComponent>(ClassType::MeshFilter);
    RecordingBehaviour* light = Make<RecordingBehaviour>(ClassType::Light);
    go->AddComponentInternal(rect);
    go->AddComponentInternal(filter);
    go->AddComponentInternal(light);
    // Pushing into the array directly bypasses the add path and leaves an entry without a
    // component at index 3, after rect, filter and light.
    go->GetComponentArrayInternal().push_back(ComponentPair::FromComponent(nullptr));
    EXPECT_EQ(go->GetComponentPairAtIndex(3).typeIndex, 0x80000000u);

    // The query by type accepts derived classes and returns the first match in list order, so
    // Component gives rect at index 0. The exact query accepts the very class only: Transform
    // finds rect by type but nothing exactly, because rect is a RectTransform.
    const struct
    {
        const TypeRecord* type;
        Component* byType;
        Component* exact;
    } cases[] = {
        {&ClassType::Component, rect, nullptr},
        {&ClassType::Transform, rect, nullptr},
        {&ClassType::RectTransform, rect, rect},
        {&ClassType::Behaviour, light, nullptr},
        {&ClassType::Light, light, light},
        {&ClassType::MeshFilter, filter, filter},
        {&ClassType::Camera, nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(go->QueryComponentByType(*c.type), c.byType) << c.type->className;
        EXPECT_EQ(go->QueryComponentExactType(*c.type), c.exact) << c.type->className;
    }
    EXPECT_EQ(go->GetComponentIndex(light), 2);
    // Null is searched for like any other pointer, so it finds the empty entry pushed above.
    EXPECT_EQ(go->GetComponentIndex(nullptr), 3);
    EXPECT_EQ(go->GetComponentPtrAtIndex(1), filter);
    // The list holds four entries, so 4 is the first index past the end. That index and a negative
    // one give null.
    EXPECT_EQ(go->GetComponentPtrAtIndex(4), nullptr);
    EXPECT_EQ(go->GetComponentPtrAtIndex(-1), nullptr);
}

TEST_F(GameObjectTest, AddFinalizesAndRemoveSendsTheMessage)
{
    GameObject* inactive = MakeGameObject("inactive", false);
    // Set before the component is added, because adding is expected to hand the owner's flags on
    // to the component.
    inactive->SetHideFlags(5);
    RecordingComponent* a = AddRecording(*inactive, "a");
    EXPECT_EQ(a->GetGameObject(), inactive);
    EXPECT_EQ(a->GetHideFlags(), 5u);
    EXPECT_STREQ(a->GetName(), "inactive");

    GameObject* active = MakeGameObject("active");
    g_Events.clear();
    RecordingComponent* watcher = AddRecording(*active, "w");
    // Set after the watcher has joined, so the object's own mask can reach 6 only if the next add
    // collects the masks again.
    watcher->supported = 6;
    // Made by hand because it has to enter through the add-at-front call. Its name is set first so
    // that its events are recorded under "f".
    RecordingComponent* front = Make<RecordingComponent>(ClassType::MeshFilter);
    front->name = "f";
    active->AddComponentAtFrontInternal(front);
    EXPECT_EQ(active->GetComponentPtrAtIndex(0), front);
    EXPECT_EQ(active->GetSupportedMessages(), 6u);
    // The new component sits at index 0, so it hears of the supported messages before the watcher
    // does, and it is woken only after both have been told.
    EXPECT_EQ(g_Events, (Events{"w.AfterLoad8", "f.Supported6", "w.Supported6", "f.AfterLoad8"}));
    EXPECT_EQ(g_Events.size(), 4u);

    g_Events.clear();
    active->RemoveComponentAtIndex(0);
    // Removal cuts the back link but leaves the component alive. The component that stays behind
    // is the one that receives the message.
    EXPECT_EQ(front->GetGameObject(), nullptr);
    EXPECT_EQ(active->GetComponentIndex(front), -1);
    EXPECT_EQ(g_Events, (Events{"w.OnDidRemoveComponent"}));
    active->RemoveComponentAtIndex(17); // ignored
    // The two left are the transform and the watcher.
    EXPECT_EQ(active->GetComponentCount(), 2);

    Component* bare = Make<Component>(ClassType::Component);
    // Without a game object to take a name from, a component answers with its class name.
    EXPECT_STREQ(bare->GetName(), "Component");
    active->AddComponentInternalNoAwake(bare);
    EXPECT_EQ(bare->GetGameObject(), active);
}

TEST_F(GameObjectTest, ActivityFollowsOwnSwitchParentAndPersistence)
{
    // own switch x parent state x what happens to the parent
    const struct
    {
        bool childSelf;
        bool parentSelf;
        int op; // 0 nothing, 1 activate parent, 2 deactivate parent with mode 2
        bool childActive;
        // What the child's recorder logs during the operation alone. Events of the setup are
        // cleared before it.
        Events childEvents;
    } cases[] = {
        {true, true, 0, true, {}},
        {true, false, 0, false, {}},
        {false, true, 0, false, {}},
        {true, true, 2, false, {"c.Deactivate2"}},
        {false, true, 2, false, {}},
        {true, false, 1, true, {"c.AfterLoad8"}},
        {false, false, 1, false, {}},
    };
    for (const auto& c : cases)
    {
        GameObject* parent = MakeGameObject("p", false);
        GameObject* child = MakeGameObject("c", false);
        Parent(*child, *parent);
        AddRecording(*child, "c");
        // Sets the switch without activating anything, so the state is still open until the parent
        // or the next call settles it.
        child->SetSelfActiveInternal(c.childSelf);
        if (c.parentSelf)
            parent->Activate();
        else
            child->ActivateAwakeRecursively(0); // settle the child's state under an inactive parent
        g_Events.clear();
        if (c.op == 1)
            parent->Activate();
        else if (c.op == 2)
            parent->Deactivate(2);
        // Take the row {true, false, 1}: the child's switch is on but its parent is off, so it
        // starts inactive, and activating the parent wakes it with "c.AfterLoad8". In {false,
        // true, 2} the child was never active, so deactivating the parent gives it no event.
        EXPECT_EQ(child->IsActive(), c.childActive) << c.childSelf << c.parentSelf << c.op;
        EXPECT_EQ(g_Events, c.childEvents) << c.childSelf << c.parentSelf << c.op;
        // Membership follows the effective state, not the child's own switch.
        EXPECT_EQ(child->IsInActiveList(), c.childActive);
    }

    // Clearing the own switch under an inactive parent only records it.
    GameObject* parent = MakeGameObject("p", false);
    GameObject* child = MakeGameObject("c");
    Parent(*child, *parent);
    // The child became active before it had a parent. This call makes it judge its state again,
    // now under an inactive parent.
    child->TransformParentHasChanged();
    EXPECT_FALSE(child->IsActive());
    g_Events.clear();
    child->SetActive(false);
    EXPECT_FALSE(child->IsSelfActive());
    EXPECT_TRUE(g_Events.empty());
    // The parent comes on, but the switch cleared above keeps the child off.
    parent->SetActive(true);
    EXPECT_FALSE(child->IsActive());

    GameObject* prefab = MakeGameObject("prefab", false);
    prefab->SetIsPersistent(true);
    prefab->SetSelfActiveInternal(true);
    // Neither the own switch nor the load callback activates a persistent object.
    prefab->AfterLoad(3);
    EXPECT_FALSE(prefab->IsActive());
}

TEST_F(GameObjectTest, ActivationVisitsChildrenBeforeComponents)
{
    GameObject* parent = MakeGameObject("p", false);
    GameObject* child = MakeGameObject("c", true);
    Parent(*child, *parent);
    AddRecording(*parent, "P");
    AddRecording(*child, "C");
    // Settles the child as inactive first, so that activating the parent has both objects to wake.
    child->TransformParentHasChanged();
    g_Events.clear();
    parent->Activate();
    EXPECT_EQ(g_Events, (Events{"C.AfterLoad8", "P.AfterLoad8"}));
    g_Events.clear();
    parent->Deactivate(1);
    // Deactivation uses the same order as activation, not the reverse, and passes its mode on to
    // the child.
    EXPECT_EQ(g_Events, (Events{"C.Deactivate1", "P.Deactivate1"}));
    EXPECT_EQ(parent->GetActivationState(), 0u);
}

TEST_F(GameObjectTest, ReentryAndDestroyedObjectsAreRefused)
{
    GameObject* go = MakeGameObject("go");
    RecordingComponent* first = AddRecording(*go, "x");
    AddRecording(*go, "y");
    // Runs in the middle of the owner's deactivation, so the Activate call inside it is a
    // re-entry.
    first->onDeactivate = [](RecordingComponent& c) { c.GetGameObject()->Activate(); };
    g_Events.clear();
    {
        // The block ends this capture before the second one further down begins.
        LogCapture log;
        go->Deactivate(0);
        EXPECT_EQ(log.Count("GameObject is already being activated or deactivated."), 1u);
    }
    // The refused call does not cut the outer one short: y is still deactivated, and the state
    // returns to 0 afterwards.
    EXPECT_EQ(g_Events, (Events{"x.Deactivate0", "y.Deactivate0"}));
    EXPECT_EQ(go->GetActivationState(), 0u);

    GameObject* doomed = MakeGameObject("doomed", false);
    AddRecording(*doomed, "d");
    g_Events.clear();
    // Announces the destruction without freeing the object, which is why it can still be asked to
    // activate below.
    doomed->WillDestroyGameObject();
    EXPECT_EQ(g_Events, (Events{"d.WillDestroy"}));
    LogCapture log;
    doomed->Activate();
    EXPECT_EQ(log.Count("GameObjects can not be made active when they are being destroyed."), 1u);
    EXPECT_FALSE(doomed->IsActive());
}

TEST_F(GameObjectTest, ActiveListsKeepJoinOrderAndSplitByTag)
{
    GameObject* a = MakeGameObject("a");
    GameObject* tagged = MakeGameObject("t", false);
    // The tag is set before activation, so the object joins the tagged list at once.
    tagged->SetTagInternal(5);
    tagged->Activate();
    GameObject* b = MakeGameObject("b");
    MakeGameObject("off", false);

    // Walks from the back through prev. Since a joined before b and the expected result is {a, b},
    // the oldest member stands at the back and new ones enter at the front.
    auto walk = [](const List<GameObject>& list) {
        std::vector<GameObject*> order;
        for (ListNode<GameObject>* n = list.back(); n != nullptr; n = list.prev(*n))
            order.push_back(n->GetOwner());
        return order;
    };
    ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    EXPECT_EQ(walk(lists->activeNodes), (std::vector<GameObject*>{a, b}));
    EXPECT_EQ(walk(lists->taggedNodes), (std::vector<GameObject*>{tagged}));

    // A tag change moves the object only when membership is updated.
    a->SetTagInternal(2);
    // At this point a already carries tag 2 but is still in the untagged list, so the tagged list
    // has one member.
    EXPECT_EQ(walk(lists->taggedNodes).size(), 1u);
    a->UpdateActiveListMembership();
    EXPECT_EQ(walk(lists->taggedNodes), (std::vector<GameObject*>{tagged, a}));
    b->Deactivate(0);
    // With a moved to the tagged list and b inactive, nothing untagged is left. The object named
    // "off" was never active and never joined.
    EXPECT_TRUE(lists->activeNodes.empty());
}

TEST_F(GameObjectTest, LayerIsCheckedAndAlwaysAnnounced)
{
    GameObject* go = MakeGameObject("go");
    AddRecording(*go, "c");
    go->SetLayer(3);
    g_Events.clear();
    {
        LogCapture log;
        // The first value past the range. It is refused whole: the layer stays 3 and the
        // components hear nothing.
        go->SetLayer(32);
        EXPECT_EQ(log.Count("A game object can only be in one layer. The layer needs to be in the range [0...31]"), 1u);
        // The mode is a set of bits, so it is masked before comparing and other bits may be set
        // too.
        EXPECT_EQ(log.Entries()[0].mode & kLogModeError, kLogModeError);
    }
    EXPECT_EQ(go->GetLayer(), 3u);
    EXPECT_TRUE(g_Events.empty());
    go->SetLayer(5);
    go->SetLayer(5);
    // The second call changes nothing, yet it is announced like the first.
    EXPECT_EQ(g_Events, (Events{"c.OnLayersChanged", "c.OnLayersChanged"}));
}

TEST_F(GameObjectTest, SendMessageRereadsTheListAndStopsWhenTheObjectDies)
{
    static GameObjectTest* s_Test;
    // The handlers below capture nothing, so they reach the test through this static. It is set on
    // each run because a static would otherwise keep pointing at an earlier test object.
    s_Test = this;
    GameObject* go = MakeGameObject("go");
    AddRecording(*go, "a");
    EXPECT_TRUE(go->WillHandleMessage(m_Ping));
    EXPECT_FALSE(go->WillHandleMessage(kDidAddComponent));

    // A handler that adds a component: the new one is reached in the same send.
    static int s_Calls;
    s_Calls = 0;
    GetMessageHandler().RegisterMessageCallback(&ClassType::MeshFilter, m_Ping,
        [](Object* receiver, int, MessageData&) {
            GameObject* owner = static_cast<Component*>(receiver)->GetGameObject();
            // Only the first call adds a component. Without this test each new component would add
            // another one and the send would not end.
            if (++s_Calls == 1)
                s_Test->AddRecording(*owner, "late");
        },
        nullptr);
    // Run after each registration and before the send that relies on it.
    GetMessageHandler().ResolveCallbacks();
    MessageData data;
    {
        LogCapture log;
        // The restriction produces one warning for the whole send, not one for each receiver, and
        // does not stop the delivery.
        ScriptCallRestrictionsScope restrict(kDisallowSendMessage);
        go->SendMessageAny(m_Ping, data);
        EXPECT_EQ(log.Count("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate"), 1u);
        EXPECT_EQ(log.Entries()[0].mode & kLogModeWarning, kLogModeWarning);
    }
    // One call for "a" and one for "late", which joined while the send was running.
    EXPECT_EQ(s_Calls, 2);

    // A handler that destroys the game object: delivery stops there.
    GetMessageHandler().RegisterMessageCallback(&ClassType::MeshFilter, m_Ping,
        [](Object* receiver, int, MessageData&) {
            ++s_Calls;
            DeleteObjectInternal(static_cast<Component*>(receiver)->GetGameObject());
        },
        nullptr);
    GetMessageHandler().ResolveCallbacks();
    s_Calls = 0;
    go->SendMessageAny(m_Ping, data);
    // The object now holds "a" and "late". The first handler destroys it, so the second component
    // is not reached, and go must not be used from here on.
    EXPECT_EQ(s_Calls, 1);
}

TEST_F(GameObjectTest, ConsistencyCheckRepairsComponentLists)
{
    const char* const kNoTransform = "Transform component could not be found on game object. Adding one!";
    // Duplicates, a missing component, a broken and a foreign back link.
    GameObject* go = MakeGameObject("hero", false);
    GameObject* other = MakeGameObject("other", false);
    RecordingComponent* dup = AddRecording(*go, "dup");
    RecordingComponent* broken = Make<RecordingComponent>(ClassType::MeshFilter);
    RecordingComponent* foreign = AddRecording(*other, "foreign");
    // Entries are pushed past the add path to damage the list. It starts as transform, dup and
    // ends as transform, dup, dup, null, broken, foreign.
    dynamic_array<ComponentPair>& pairs = go->GetComponentArrayInternal();
    pairs.push_back(ComponentPair::FromComponent(dup));
    pairs.push_back(ComponentPair::FromComponent(nullptr));
    pairs.push_back(ComponentPair::FromComponent(broken));
    pairs.push_back(ComponentPair::FromComponent(foreign));
    pairs[1].typeIndex = 7; // stale index, rewritten
    {
        LogCapture log;
        go->CheckConsistency();
        // The messages come in the order of the bad entries, at indices 2 to 5. The stale type
        // index is corrected without a message.
        const std::vector<std::string> expected = {
            "Object GameObject (named 'hero') has multiple entries of the same MeshFilter component. Removing it!",
            "Component could not be loaded when loading game object. Cleaning up!",
            "Component (MeshFilter) has a broken GameObject reference. Fixing!",
            "Failed to load component (MeshFilter)! Removing it!",
        };
        // Asserted, because the loop below indexes the captured entries up to the expected size.
        ASSERT_EQ(log.Entries().size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(log.Entries()[i].message, expected[i]);
    }
    // Of six entries the second dup, the null and the foreign one go, which leaves transform, dup
    // and broken.
    ASSERT_EQ(go->GetComponentCount(), 3);
    EXPECT_EQ(go->GetComponentPtrAtIndex(1), dup);
    EXPECT_EQ(go->GetComponentPairAtIndex(1).typeIndex, ClassType::MeshFilter.runtimeTypeIndex);
    EXPECT_EQ(broken->GetGameObject(), go);
    EXPECT_EQ(foreign->GetHideFlags(), 61u);
    // Only the entry in go is dropped. The component stays with its real owner.
    EXPECT_EQ(foreign->GetGameObject(), other);

    // Missing transform: one is added through the add-component seam and ends at index 0.
    GameObject* bare = MakeGameObject("bare", false, false);
    AddRecording(*bare, "c");
    LogCapture log;
    bare->CheckConsistency();
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, kNoTransform);
    ASSERT_EQ(bare->GetComponentCount(), 2);
    EXPECT_EQ(bare->GetComponentPairAtIndex(0).typeIndex, ClassType::Transform.runtimeTypeIndex);
    // The engine made this transform during the repair, not the test, so its id is entered in
    // m_Owned by hand.
    m_Owned.push_back(bare->GetComponentPtrAtIndex(0)->GetInstanceID());
}

TEST_F(GameObjectTest, SeveralTransformsAreMergedUnlessPersistent)
{
    // Hangs a new object's transform under the given one and returns it, so the test can see where
    // it ends up after a merge.
    auto childOf = [&](Transform* t) {
        GameObject* c = MakeGameObject("child", false);
        t->AttachChildInternal(*c->QueryTransform());
        return c->QueryTransform();
    };
    // Same class: one transform remains and holds the children of both.
    {
        GameObject* go = MakeGameObject("go", false);
        Transform* first = go->QueryTransform();
        Transform* second = Make<Transform>(ClassType::Transform);
        AddRecording(*go, "c");
        // The list is now first, c, second, so a merge that keeps one transform leaves two
        // entries.
        go->AddComponentInternal(second);
        Transform* a = childOf(first);
        Transform* b = childOf(second);
        LogCapture log;
        go->CheckConsistency();
        EXPECT_EQ(log.Count("GameObject has multiple Transform components! Merged into single one."), 1u);
        EXPECT_EQ(go->GetComponentCount(), 2);
        EXPECT_EQ(go->GetComponentPtrAtIndex(0), first);
        EXPECT_EQ(first->GetChildrenInternal().size(), 2u);
        EXPECT_EQ(a->GetParent(), first);
        EXPECT_EQ(b->GetParent(), first);
    }
    // Transform then RectTransform: the rect transform survives, at index 0.
    {
        GameObject* go = MakeGameObject("ui", false);
        RecordingComponent* c = AddRecording(*go, "c");
        go->GetComponentArrayInternal().erase(go->GetComponentArrayInternal().begin()); // transform after the component
        Transform* plain = Make<Transform>(ClassType::Transform);
        go->AddComponentInternal(plain);
        Transform* rect = Make<Transform>(ClassType::RectTransform);
        go->AddComponentInternal(rect);
        Transform* kid = childOf(plain);
        EXPECT_FALSE(go->EnsureUniqueTransform());
        // The list was c, plain, rect. The survivor moves to the front, and c keeps its place
        // behind it.
        ASSERT_EQ(go->GetComponentCount(), 2);
        EXPECT_EQ(go->GetComponentPtrAtIndex(0), rect);
        EXPECT_EQ(go->GetComponentPtrAtIndex(1), c);
        EXPECT_EQ(kid->GetParent(), rect);
    }
    // A prefab part is left alone.
    {
        GameObject* go = MakeGameObject("prefab", false);
        go->AddComponentInternal(Make<Transform>(ClassType::Transform));
        go->SetIsPersistent(true);
        LogCapture log;
        go->CheckConsistency();
        EXPECT_EQ(log.Count("Prefab has multiple Transform components! Removing them automatically would not be safe."), 1u);
        // Both transforms stay. For a persistent object the check reports the problem and changes
        // nothing.
        EXPECT_EQ(go->GetComponentCount(), 2);
    }
}

TEST_F(GameObjectTest, ReplaceAndMergeMoveParentChildrenAndSceneRoots)
{
    FakeSceneRoots scenes;
    // The fake lives on this test's stack, so the previous one must be put back before the end.
    // The checks in between are EXPECT, which do not return early and so cannot skip that.
    ISceneRoots* previous = SetSceneRoots(&scenes);

    // A root: the replacement joins the scene root list in the old one's place.
    GameObject* root = MakeGameObject("root", false);
    Transform* old = root->QueryTransform();
    scenes.AddRootTransform(kSceneA, *old);
    GameObject* kid = MakeGameObject("kid", false);
    old->AttachChildInternal(*kid->QueryTransform());
    // Read now, because the replacement destroys the old transform. After that, old serves only as
    // a map key.
    const int32_t oldID = old->GetInstanceID();
    Transform* rect = Make<Transform>(ClassType::RectTransform);
    root->ReplaceTransformComponentInternal(rect);
    EXPECT_EQ(root->GetComponentPtrAtIndex(0), rect);
    EXPECT_EQ(root->GetComponentPairAtIndex(0).typeIndex, ClassType::RectTransform.runtimeTypeIndex);
    EXPECT_EQ(rect->GetGameObject(), root);
    EXPECT_EQ(kid->QueryTransform()->GetParent(), rect);
    EXPECT_EQ(scenes.GetRootScene(*rect), kSceneA);
    EXPECT_EQ(scenes.roots.count(old), 0u);
    EXPECT_EQ(GetInstanceIDMap()->Find(oldID), nullptr);

    // A child: the replacement takes the old one's place among its siblings.
    GameObject* first = MakeGameObject("first", false);
    // Attached after kid, so the siblings are kid, first. Replacing kid must fill index 0 and not
    // append at the end.
    rect->AttachChildInternal(*first->QueryTransform());
    Transform* kidOld = kid->QueryTransform();
    Transform* kidNew = Make<Transform>(ClassType::RectTransform);
    kid->ReplaceTransformComponentInternal(kidNew);
    EXPECT_EQ(rect->GetChildrenInternal()[0], kidNew);
    EXPECT_EQ(rect->GetChildrenInternal()[1], first->QueryTransform());
    EXPECT_EQ(kidNew->GetParent(), rect);
    (void)kidOld;

    // Merging a root of scene B into a root of scene A moves the target into scene B.
    Transform* from = Make<Transform>(ClassType::Transform);
    Transform* to = Make<Transform>(ClassType::Transform);
    scenes.AddRootTransform(kSceneB, *from);
    scenes.AddRootTransform(kSceneA, *to);
    MergeTransform(*from, *to, false);
    EXPECT_EQ(scenes.GetRootScene(*to), kSceneB);

    // Merging a child into a root: the root leaves its scene and takes the child's place.
    Transform* parent = Make<Transform>(ClassType::Transform);
    Transform* inner = Make<Transform>(ClassType::Transform);
    parent->AttachChildInternal(*inner);
    MergeTransform(*inner, *to, false);
    EXPECT_EQ(to->GetParent(), parent);
    EXPECT_EQ(scenes.GetRootScene(*to), nullptr);
    // One child, not two: the merged transform has left the list and the target stands in its
    // place.
    EXPECT_EQ(parent->GetChildrenInternal().size(), 1u);
    EXPECT_EQ(parent->GetChildrenInternal()[0], to);

    scenes.masks[kSceneA] = 0x30;
    scenes.masks[kSceneB] = 0x7;
    scenes.AddRootTransform(kSceneA, *rect);
    EXPECT_EQ(root->GetCullSceneMask(), 0x30u);
    // With no scene listed for the root, the mask of the active scene is used, so the result
    // changes from 0x30 to 0x7.
    scenes.roots.erase(rect);
    scenes.active = kSceneB;
    EXPECT_EQ(root->GetCullSceneMask(), 0x7u);
    SetSceneRoots(previous);
    EXPECT_EQ(root->GetCullSceneMask(), ~0ull);
}

TEST_F(GameObjectTest, ComponentConsistencyAndEnabledDefaults)
{
    GameObject* go = MakeGameObject("go");
    RecordingComponent* c = AddRecording(*go, "c");
    // Index 1 is c, behind the transform. Only the owner's entry goes; c still points to its game
    // object.
    go->GetComponentArrayInternal().erase(go->GetComponentArrayInternal().begin() + 1);
    g_Events.clear();
    {
        LogCapture log;
        c->CheckConsistency();
        EXPECT_EQ(log.Count("CheckConsistency: GameObject does not reference component MeshFilter. Fixing."), 1u);
    }
    // The component puts itself back at the end of the list. As the object is active, it is woken
    // as well.
    EXPECT_EQ(go->GetComponentIndex(c), go->GetComponentCount() - 1);
    EXPECT_EQ(g_Events, (Events{"c.AfterLoad8"}));

    Transform* t = go->QueryTransform();
    LogCapture log;
    t->SetEnabled(false);
    EXPECT_EQ(log.Count("Component of class 'Transform' does not support SetEnabled calls. Do not call SetEnabled on this class."), 1u);
    EXPECT_EQ(log.Entries()[0].mode & kLogModeWarning, kLogModeWarning);
    EXPECT_TRUE(t->GetEnabled());
    EXPECT_FALSE(t->SupportsEnabled());
    // A component has no name of its own here: the call renames its game object.
    c->SetName("renamed");
    EXPECT_STREQ(go->GetName(), "renamed");
}

TEST_F(GameObjectTest, AwakeQueueWakesInTheSuppliedClassOrderAndSkipsDestroyedObjects)
{
    EXPECT_EQ(ClassType::Component.persistentTypeID, 2);
    EXPECT_STREQ(ClassType::Component.classNamespace, "Ondrel");
    EXPECT_EQ(ClassType::Behaviour.persistentTypeID, 8);
    EXPECT_TRUE(ClassType::Behaviour.isAbstract);

    GameObject* go = MakeGameObject("go", false);
    AddBehaviour(*go, "L");
    AddRecording(*go, "P");
    g_Events.clear();
    go->Activate();
    // Under the order in force at the start, the two wake as they were added, L first.
    EXPECT_EQ(g_Events, (Events{"L.Add+", "P.AfterLoad8"}));

    // Plain components before behaviours.
    AwakeFromLoadQueue::OrderFunction previous = SetAwakeQueueOrderFunction(
        [](const Object& o) { return o.IsDerivedFrom(&ClassType::Behaviour) ? 1 : 0; });
    // Deactivated first, since activating an active object would wake nothing.
    go->Deactivate(0);
    g_Events.clear();
    go->Activate();
    // Lower numbers wake first: P gets 0 and L gets 1, which reverses the order in the list.
    EXPECT_EQ(g_Events, (Events{"P.AfterLoad8", "L.Add+"}));

    // An object destroyed after it was queued is not woken.
    AwakeFromLoadQueue queue(kMemTempAlloc);
    RecordingComponent* gone = Make<RecordingComponent>(ClassType::MeshFilter);
    RecordingComponent* kept = Make<RecordingComponent>(ClassType::MeshFilter);
    kept->name = "kept";
    queue.Add(*gone);
    queue.Add(*kept);
    // Destroyed while its entry is still queued, so the queue has to notice that the object is
    // gone instead of calling it.
    DeleteObjectInternal(gone);
    g_Events.clear();
    queue.AwakeFromLoad(4, false);
    // The mode given to the queue, 4, arrives unchanged in the callback.
    EXPECT_EQ(g_Events, (Events{"kept.AfterLoad4"}));
    // The order function is global, so leaving it in place would change the wake order for later
    // tests.
    SetAwakeQueueOrderFunction(previous);
}
