// The object-model script API through the script harness: Object identity and equality, cloning,
// text form, the component queries on a fixture hierarchy, layers, adding components, messages,
// destruction, Behaviour and the coroutine calls of MonoBehaviour.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/ManagedRuntime/Boxing.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/ResourceScriptingHooks.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingObjectRoutines.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Managed/OndrelEngine/CoreModule/ObjectModelTestSupport.h"
#include "Tests/Support/Managed/ObjectModelFixture/ObjectModelFixture.h"
#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"

namespace
{
using namespace ObjectModelTestSupport;
using ManagedComponent = OndrelEngine::Component;
using ManagedGameObject = OndrelEngine::GameObject;
using ManagedObject = OndrelEngine::Object;
using ObjectModelFixture::ProbeBase;
using ObjectModelFixture::ProbeDerived;
using ObjectModelFixture::Receiver;
using ObjectModelFixture::Unrelated;

// Adds nothing to the shared fixture except a suite name of its own. Tests that need the
// three-level hierarchy use ComponentQueries instead. The harness, Wrap, NativeOf, AddScript and
// the log helpers come from the test support.
class ObjectModelApi : public ObjectModelTest
{
};

// ---- Object ----

TEST_F(ObjectModelApi, EqualityOfNullLiveAndDestroyedWrappers)
{
    // Three game objects, two of them destroyed at once. A destroyed object's wrapper stays a
    // valid managed reference whose native side is gone, which is the state most of the rows below
    // are about.
    mr::Ref<ManagedObject> live = Wrap<ManagedObject>(harness.NewGameObject("Live"));
    mr::Ref<ManagedObject> dead = Wrap<ManagedObject>(harness.NewGameObject("Dead"));
    mr::Ref<ManagedObject> dead2 = Wrap<ManagedObject>(harness.NewGameObject("Dead2"));
    ManagedObject::DestroyImmediate(dead);
    ManagedObject::DestroyImmediate(dead2);
    const mr::Ref<ManagedObject> none;

    // One comparison and its expected result. The table drives both operators and, where the left
    // side is a real reference, the instance Equals, so the three must agree on each pair.
    struct Row
    {
        const char* name;
        mr::Ref<ManagedObject> a;
        mr::Ref<ManagedObject> b;
        bool equal;
    };
    // Equality here is not transitive. A destroyed wrapper equals null from either side, and so
    // does any other destroyed wrapper, yet dead and dead2 differ from each other. Code that
    // groups or deduplicates wrappers with these operators must not treat "both equal null" as
    // "equal to each other".
    const Row rows[] = {
        {"null == null", none, none, true},
        {"live == null", live, none, false},
        {"null == live", none, live, false},
        {"live == live", live, live, true},
        {"dead == null", dead, none, true},
        {"null == dead", none, dead, true},
        {"dead == dead", dead, dead, true},
        {"dead == second dead", dead, dead2, false},
        {"live == dead", live, dead, false},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(ManagedObject::op_Equality(row.a, row.b), row.equal) << row.name;
        EXPECT_EQ(ManagedObject::op_Inequality(row.a, row.b), !row.equal) << row.name;
        // Equals needs an object to be called on, so the three rows with a null left side skip it.
        // The destroyed wrapper is not a null reference, so its rows do run, and
        // dead->Equals(null) has to be true.
        if (row.a.ObjectStart() != nullptr)
        {
            EXPECT_EQ(row.a->Equals(row.b), row.equal) << row.name;
        }
    }
    // Truth, the plain reference test and the instance ID.
    EXPECT_TRUE(ManagedObject::op_Implicit(live));
    EXPECT_FALSE(ManagedObject::op_Implicit(dead));
    EXPECT_FALSE(ManagedObject::op_Implicit(none));
    // The plain reference test still sees the wrapper object, unlike op_Equality and op_Implicit,
    // which look at whether the engine object lives. The instance ID checked next reads 0 once
    // that object is destroyed.
    EXPECT_FALSE(mr::ReferenceEquals(dead, nullptr));
    EXPECT_EQ(dead->GetInstanceID(), 0);
    EXPECT_NE(live->GetInstanceID(), 0);
    EXPECT_EQ(live->GetInstanceID(), Scripting::GetInstanceIDFromWrapper(live.ObjectStart()));
    EXPECT_EQ(ManagedObject::InstanceIDOffsetForTests(), 8);
    // An argument that is no engine object at all, here a string, must give false and not a failed
    // cast.
    EXPECT_FALSE(live->Equals(u"text"_ms));
    EXPECT_EQ(live->GetHashCode(), live->GetHashCode());
    // Instantiate: null is an argument error, a destroyed wrapper reaches the engine.
    EXPECT_EQ(ThrownClass([&] { ManagedObject::Instantiate(none); }), "ArgumentException");
    EXPECT_EQ(ThrownClass([&] { ManagedObject::Instantiate(dead); }), "NullReferenceException");
    EXPECT_EQ(ThrownClass([&] { (void)dead->get_name(); }), "NullReferenceException");
}

// Follows one game object through cloning, text form, renaming, hide flags and destruction. The
// order matters: the checks on "Main" come before the name is cleared, and destruction comes last.
TEST_F(ObjectModelApi, CloneNamesTextFormsAndHideFlags)
{
    GameObject& source = harness.NewGameObject("Main");
    mr::Ref<ManagedObject> clone = ManagedObject::Instantiate(Wrap<ManagedObject>(source));
    ASSERT_TRUE(static_cast<bool>(clone));
    EXPECT_EQ(clone->get_name().ToUtf8(), "Main(Clone)");
    // The text form is the name followed by the full class name in parentheses, so the clone's
    // suffix shows up in it as well.
    EXPECT_EQ(clone->ToString().ToUtf8(), "Main(Clone) (OndrelEngine.GameObject)");

    // A clone of a component is a component: a generic clone of another class fails its cast.
    mr::Ref<ManagedGameObject> asGameObject = mr::Ref<ManagedGameObject>::FromObject(Wrap<ManagedObject>(*source.QueryTransform()).ObjectStart());
    // The reference is typed as a game object but holds a Transform's wrapper. The call therefore
    // compiles, and the mismatch appears at run time, when the clone is cast to the requested
    // class.
    std::string message = ThrownMessage([&] { ManagedObject::Instantiate<ManagedGameObject>(asGameObject); });
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The class names that follow in the message are left open, and the whole text is printed on
    // failure.
    EXPECT_EQ(message.rfind("InvalidCastException: Unable to cast object of type '", 0), 0u) << message;

    mr::Ref<ManagedComponent> script = Wrap<ManagedComponent>(*AddScript<Receiver>(source));
    // A component has no name of its own: its text uses the name of the game object it sits on,
    // with the component's class in the parentheses.
    EXPECT_EQ(script->ToString().ToUtf8(), "Main (ObjectModel.Receiver)");
    mr::Ref<ManagedObject> renamed = Wrap<ManagedObject>(source);
    // A null managed string is accepted as a name and stored as an empty one, with no exception.
    renamed->set_name(nullptr);
    EXPECT_EQ(std::string(source.GetName()), "");
    renamed->set_hideFlags(OndrelEngine::HideFlags::DontSave);
    EXPECT_EQ(source.GetHideFlags(), 52u);
    // After destruction the wrapper still answers ToString, with the word null. Reading the name
    // of a destroyed wrapper throws instead, as the equality test checks.
    ManagedObject::DestroyImmediate(renamed);
    EXPECT_EQ(renamed->ToString().ToUtf8(), "null");
}

// A refused call must change nothing: the warning is logged and the child keeps its parent. The
// null call at the end has to return without throwing.
TEST_F(ObjectModelApi, DontDestroyOnLoadOfAChildOnlyWarns)
{
    GameObject& root = harness.NewGameObject("Root");
    GameObject& child = harness.NewGameObject("Child");
    child.QueryTransform()->SetParent(root.QueryTransform());
    ManagedObject::DontDestroyOnLoad(Wrap<ManagedObject>(child));
    EXPECT_TRUE(LogContains("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects."));
    EXPECT_EQ(child.QueryTransform()->GetParent(), root.QueryTransform());
    ManagedObject::DontDestroyOnLoad(nullptr);
}

TEST_F(ObjectModelApi, FindObjectsOfTypeSkipsInactiveAndRefusesNonEngineTypes)
{
    GameObject& active = harness.NewGameObject("Active");
    AddScript<Receiver>(active);
    GameObject& inactive = harness.NewGameObject("Inactive", false);
    AddScript<Receiver>(inactive);
    mr::Array<mr::Ref<ManagedObject>> found = ManagedObject::FindObjectsOfType(mr::TypeOf<Receiver>());
    ASSERT_EQ(found.get_Length(), 1);
    // Index 0 is the Transform that the game object starts with, so the first script added sits at
    // index 1. Comparing instance IDs shows that the hit is the active object's script and not the
    // inactive one's.
    EXPECT_EQ(Scripting::GetInstanceIDFromWrapper(found[0].Get().ObjectStart()), active.GetComponentPtrAtIndex(1)->GetInstanceID());
    EXPECT_EQ(ManagedObject::FindObjectsOfType<Receiver>().get_Length(), 1);
    // Hide flag 4 and persistent objects are skipped too; game objects come in instance-ID order.
    GameObject& hidden = harness.NewGameObject("Hidden");
    hidden.SetHideFlags(4);
    GameObject& stored = harness.NewGameObject("Stored");
    stored.SetIsPersistent(true);
    mr::Array<mr::Ref<ManagedGameObject>> gameObjects = ManagedObject::FindObjectsOfType<ManagedGameObject>();
    // Four game objects exist by now and one passes: "Inactive" is not active, "Hidden" carries
    // hide flag 4 and "Stored" is persistent, which leaves "Active".
    ASSERT_EQ(gameObjects.get_Length(), 1);
    EXPECT_EQ(NativeOf(gameObjects[0].Get()), &active);
    stored.SetIsPersistent(false);

    // A type outside the engine's hierarchy makes the single-result form throw after the log line
    // is written. The array form given a null type does not throw: it returns a null array, not an
    // empty one, so its callers have to check before reading the length.
    EXPECT_EQ(ThrownClass([] { ManagedObject::FindObjectOfType(mr::TypeOf<mr::StringObject>()); }), "NullReferenceException");
    EXPECT_TRUE(LogContains("FindAllObjectsOfType: The type has to be derived from OndrelEngine.Object. Type is String."));
    EXPECT_EQ(ManagedObject::FindObjectsOfType(nullptr).get(), nullptr);
    EXPECT_TRUE(LogContains("FindAllObjectsOfType: Invalid Type"));
}

// ---- component queries ----

// Root (own flag clear): Transform, ProbeBase. Child (own flag set, inactive through Root):
// Transform, ProbeDerived, Unrelated. Grandchild (own flag clear): Transform, ProbeBase.
struct Hierarchy
{
    GameObject* root;
    GameObject* child;
    GameObject* grandchild;
};

// Separate fixture so that the queries share one hierarchy whose activity flags and component
// order are fixed. The expected strings in its tests depend on both.
class ComponentQueries : public ObjectModelTest
{
protected:
    // Creates all three objects inactive, links them, and adds the scripts last. Scripts are added
    // in the order in which the queries must report them, so on the child ProbeDerived has to stay
    // ahead of Unrelated.
    Hierarchy Build()
    {
        Hierarchy h{};
        h.root = &harness.NewGameObject("Root", false);
        h.child = &harness.NewGameObject("Child", false);
        h.grandchild = &harness.NewGameObject("Grandchild", false);
        h.child->QueryTransform()->SetParent(h.root->QueryTransform());
        h.grandchild->QueryTransform()->SetParent(h.child->QueryTransform());
        // Sets the child's own flag while its parent is inactive, so the child is flagged on but
        // not active in the hierarchy. The downward queries go by the own flag and the upward one
        // by real activity, and this object tells the two rules apart.
        h.child->SetSelfActiveInternal(true);
        AddScript<ProbeBase>(*h.root);
        AddScript<ProbeDerived>(*h.child);
        AddScript<Unrelated>(*h.child);
        AddScript<ProbeBase>(*h.grandchild);
        return h;
    }
};

// Runs each query as a table row that reduces its result to text, so a failure shows which object
// and class were found instead of two pointers.
TEST_F(ComponentQueries, EveryQueryFormOnTheFixtureHierarchy)
{
    const Hierarchy h = Build();
    mr::Ref<ManagedGameObject> root = Wrap<ManagedGameObject>(*h.root);
    mr::Ref<ManagedGameObject> child = Wrap<ManagedGameObject>(*h.child);
    mr::Ref<ManagedGameObject> grandchild = Wrap<ManagedGameObject>(*h.grandchild);
    const auto probeBase = mr::TypeOf<ProbeBase>();
    const auto probeDerived = mr::TypeOf<ProbeDerived>();
    const auto probe = mr::TypeOf<ObjectModelFixture::IProbe>();

    // A query's label, the call itself and its expected text. Owner writes a hit as object name,
    // dot, class name, or the word null for no hit; Owners joins such texts with commas in result
    // order.
    struct Row
    {
        const char* query;
        std::function<std::string()> run;
        const char* expected;
    };
    // Example for the downward rows, asking the root for ProbeBase without inactive objects: the
    // root counts although it is inactive, because it is the start. The child's own flag is set,
    // so its ProbeDerived counts, and the grandchild's flag is clear, so it drops out. Passing
    // true brings the grandchild back as a third entry.
    const Row rows[] = {
        // Single, non-recursive: inactive objects are searched; base classes and interfaces match.
        {"GetComponent(base) on inactive root", [&] { return Owner(root->GetComponent(probeBase)); }, "Root.ProbeBase"},
        {"GetComponent(base) finds derived", [&] { return Owner(child->GetComponent(probeBase)); }, "Child.ProbeDerived"},
        {"GetComponent(interface)", [&] { return Owner(child->GetComponent(probe)); }, "Child.ProbeDerived"},
        {"GetComponent(derived) misses base", [&] { return Owner(root->GetComponent(probeDerived)); }, "null"},
        {"GetComponent<T> script", [&] { return Owner(child->GetComponent<Unrelated>()); }, "Child.Unrelated"},
        {"GetComponent<T> engine", [&] { return Owner(child->GetComponent<ManagedComponent>()); }, "Child.Transform"},
        // Downwards: the start object always, a child only with its own flag or include-inactive.
        {"InChildren(base, false) from root", [&] { return Owner(root->GetComponentInChildren(probeBase, false)); }, "Root.ProbeBase"},
        {"InChildren(derived, false) from root", [&] { return Owner(root->GetComponentInChildren(probeDerived, false)); }, "Child.ProbeDerived"},
        {"InChildren<T>(false) from child", [&] { return Owner(child->GetComponentInChildren<ProbeBase>(false)); }, "Child.ProbeDerived"},
        {"ComponentsInChildren<base>(false)", [&] { return Owners(root->GetComponentsInChildren<ProbeBase>(false)); },
            "Root.ProbeBase,Child.ProbeDerived"},
        {"ComponentsInChildren<base>(true)", [&] { return Owners(root->GetComponentsInChildren<ProbeBase>(true)); },
            "Root.ProbeBase,Child.ProbeDerived,Grandchild.ProbeBase"},
        // Upwards, under the activity rule: nothing of inactive objects.
        {"InParent(base) from inactive grandchild", [&] { return Owner(grandchild->GetComponentInParent(probeBase)); }, "null"},
        // Non-recursive collect-all, typed and untyped.
        {"GetComponents(Component) on child", [&] { return Owners(child->GetComponents(mr::TypeOf<ManagedComponent>())); },
            "Child.Transform,Child.ProbeDerived,Child.Unrelated"},
        {"GetComponents<interface>", [&] { return std::to_string(child->GetComponents<ObjectModelFixture::IProbe>().get_Length()); }, "1"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.run(), row.expected) << row.query;

    // The component forms forward to the game object.
    mr::Ref<ManagedComponent> derived = child->GetComponent(probeDerived);
    EXPECT_EQ(Owner(derived->GetComponent<Unrelated>()), "Child.Unrelated");
    // The start object is looked at before its descendants, so the child's own ProbeDerived wins
    // over the grandchild's ProbeBase, although including inactive objects would let both match.
    EXPECT_EQ(Owner(derived->GetComponentInChildren(probeBase, true)), "Child.ProbeDerived");
    EXPECT_EQ(Owners(derived->GetComponents<ManagedComponent>()), "Child.Transform,Child.ProbeDerived,Child.Unrelated");
    // A null type is an argument error on every form.
    EXPECT_EQ(ThrownMessage([&] { root->GetComponent(nullptr); }), "ArgumentException: Type cannot be null.");
    // Calls the internal form directly, so a null type is refused there with the same text as on
    // the public one.
    EXPECT_EQ(ThrownMessage([&] { root->GetComponentsInternal(nullptr, false, true, true, false, nullptr); }),
        "ArgumentException: Type cannot be null.");
}

// The list form writes into the caller's list. What counts is that a large enough array is kept,
// that the leftover slots are cleared, and that a short array is replaced.
TEST_F(ComponentQueries, ListQueriesReuseALongEnoughItemsArray)
{
    const Hierarchy h = Build();
    mr::Ref<ManagedGameObject> child = Wrap<ManagedGameObject>(*h.child);
    using ComponentList = System::Collections::Generic::List<mr::Ref<ManagedComponent>>;
    mr::Ref<ComponentList> list = mr::New<ComponentList>(8);
    // Fills all eight slots with a real reference first. Otherwise the empty tail checked below
    // would prove nothing, since a fresh array is null there anyway.
    for (int i = 0; i < 8; ++i)
        list->Add(child->GetComponent<ManagedComponent>());
    mr::Object* items = OndrelEngine::NoAllocHelpers::ExtractArrayFromList(list).ObjectStart();
    // The version is what enumerators compare to notice a changed list. The whole refill must
    // raise it by exactly one, not by one for each element written.
    const int32_t version = list->_version;

    child->GetComponents<ManagedComponent>(list);
    EXPECT_EQ(list->get_Count(), 3);
    EXPECT_EQ(list->_version, version + 1);
    EXPECT_EQ(OndrelEngine::NoAllocHelpers::ExtractArrayFromList(list).ObjectStart(), items);
    // Three components and five cleared slots: each null slot is written as an empty text, hence
    // the five trailing commas. A slot left uncleared would keep its component reachable for the
    // collector.
    EXPECT_EQ(Owners(list->_items), "Child.Transform,Child.ProbeDerived,Child.Unrelated,,,,,");
    for (int i = 3; i < 8; ++i)
        EXPECT_EQ(list->_items[i].Get().ObjectStart(), nullptr) << i;

    // A short items array is replaced by one of exactly the count, of the list's element class.
    mr::Ref<ComponentList> shortList = mr::New<ComponentList>(1);
    mr::Ref<ManagedComponent>(child->GetComponent<ManagedComponent>())->GetComponents(mr::TypeOf<ManagedComponent>(), shortList);
    EXPECT_EQ(shortList->get_Count(), 3);
    // Exactly the result count. Growing by single Add calls would double the capacity from 1 to 2
    // to 4, so a capacity of 3 shows that the array was made to fit the result.
    EXPECT_EQ(shortList->get_Capacity(), 3);
    EXPECT_EQ(OndrelEngine::NoAllocHelpers::ExtractArrayFromList(nullptr).ObjectStart(), nullptr);
}

// ---- GameObject ----

TEST_F(ObjectModelApi, CreationLayersAndActivation)
{
    mr::Ref<ManagedGameObject> unnamed = mr::New<ManagedGameObject>(mr::String(nullptr));
    EXPECT_EQ(unnamed->get_name().ToUtf8(), "New Game Object");
    mr::Ref<ManagedComponent> transform = unnamed->get_transform();
    EXPECT_EQ(Owner(transform), "New Game Object.Transform");
    // Compares the references themselves: going from the game object to its transform and back
    // must give the same wrapper, not a second one for the same engine object.
    EXPECT_EQ(transform->get_gameObject().ObjectStart(), unnamed.ObjectStart());
    EXPECT_EQ(ThrownClass([] { mr::New<ManagedGameObject>(u"Listed"_ms, mr::Array<mr::Ref<System::Type>>()); }), "NullReferenceException");

    GameObject& native = harness.NewGameObject("Layered");
    AddScript<Receiver>(native);
    mr::Ref<ManagedGameObject> layered = Wrap<ManagedGameObject>(native);
    harness.TakeEvents();
    // The two values just outside the range 0 to 31. Each is refused with one log line and the
    // layer stays at 0, so the count after the loop is 2.
    for (int32_t bad : {32, -1})
    {
        layered->set_layer(bad);
        EXPECT_EQ(layered->get_layer(), 0) << bad;
    }
    EXPECT_EQ(CountLog("A game object can only be in one layer. The layer needs to be in the range [0...31]"), 2);
    layered->set_layer(31);
    EXPECT_EQ(layered->get_layer(), 31);

    // The object has no parent, so its own flag and its activity in the hierarchy change together.
    layered->SetActive(false);
    EXPECT_FALSE(layered->get_activeSelf());
    EXPECT_FALSE(layered->get_activeInHierarchy());
    layered->SetActive(true);
    EXPECT_TRUE(layered->get_activeInHierarchy());
}

TEST_F(ObjectModelApi, AddComponentTexts)
{
    GameObject& native = harness.NewGameObject("Adder");
    mr::Ref<ManagedGameObject> adder = Wrap<ManagedGameObject>(native);
    // The three refusals in this test return null and write a log line; none of them throws.
    // Callers that ignore the log see just the null.
    EXPECT_EQ(adder->AddComponent(nullptr).ObjectStart(), nullptr);
    EXPECT_TRUE(LogContains("AddComponent asking for invalid type"));
    EXPECT_EQ(adder->AddComponent(mr::TypeOf<OndrelEngine::MonoBehaviour>()).ObjectStart(), nullptr);
    EXPECT_TRUE(LogContains("AddComponent with MonoBehaviour is not allowed. Create a class that derives from MonoBehaviour and add it instead."));
    EXPECT_EQ(adder->AddComponent(mr::TypeOf<mr::StringObject>()).ObjectStart(), nullptr);
    EXPECT_TRUE(LogContains("AddComponent asking for \"String\" which is not a Ondrel engine type."));

    // A script class without a script asset gets one.
    mr::Ref<ManagedComponent> added = adder->AddComponent(mr::TypeOf<Unrelated>());
    ASSERT_NE(added.ObjectStart(), nullptr);
    EXPECT_EQ(Owner(added), "Adder.Unrelated");
    // The Transform plus the one script added last, which also proves that the three refused calls
    // left no component behind.
    EXPECT_EQ(native.GetComponentCount(), 2);
}

// Walks one target through the send rules: several receivers, nobody listening, the component
// form, an inactive object, the forbidden phase, and a receiver that destroys its own object. The
// event list is drained after each send so that the next check starts empty.
TEST_F(ObjectModelApi, SendMessageReachesScriptsUntilTheGameObjectIsGone)
{
    GameObject& native = harness.NewGameObject("Target");
    AddScript<Receiver>(native);
    AddScript<Unrelated>(native);
    // A second Receiver with an Unrelated script in between: the send must pass over a script
    // without the method and go on to the later one.
    AddScript<Receiver>(native);
    mr::Ref<ManagedGameObject> target = Wrap<ManagedGameObject>(native);
    harness.TakeEvents();
    // Log size before the sends that find no receiver. Finding it unchanged afterwards shows that
    // even RequireReceiver writes nothing when the message has no taker.
    const size_t logged = harness.Log().Entries().size();

    target->SendMessage(u"Ping"_ms, mr::Ref<mr::Object>(target), OndrelEngine::SendMessageOptions::RequireReceiver);
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"Receiver.Ping(GameObject)", "Receiver.Ping(GameObject)"}));
    // Nobody receives it, whatever the options say; a null name finds nothing.
    target->SendMessage(u"Nothing"_ms, OndrelEngine::SendMessageOptions::RequireReceiver);
    target->SendMessage(nullptr, OndrelEngine::SendMessageOptions::RequireReceiver);
    EXPECT_EQ(harness.Log().Entries().size(), logged);
    // The component form, then a receiver that destroys the game object: the send stops.
    mr::Ref<ManagedComponent>(target->GetComponent<Receiver>())->SendMessage(u"Ping"_ms, mr::Box<int32_t>(1));
    // Sending through one component reaches both Receivers on its game object, not just the
    // component used for the call.
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"Receiver.Ping(Int32)", "Receiver.Ping(Int32)"}));
    target->SetActive(false);
    target->SendMessage(u"Ping"_ms, OndrelEngine::SendMessageOptions::DontRequireReceiver);
    EXPECT_TRUE(harness.TakeEvents().empty());
    target->SetActive(true);
    {
        // While messages are forbidden the send warns and still goes out.
        ScriptCallRestrictionsScope forbidden(kDisallowSendMessage);
        target->SendMessage(u"Ping"_ms, mr::Ref<mr::Object>(target), OndrelEngine::SendMessageOptions::RequireReceiver);
    }
    // Two events, one for each Receiver: the restriction adds a warning but does not hold the
    // message back. The scope has closed by now, so the later send runs unrestricted.
    EXPECT_EQ(harness.TakeEvents().size(), 2u);
    EXPECT_TRUE(LogContains("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate."));
    target->SendMessage(u"DestroyOwner"_ms, OndrelEngine::SendMessageOptions::RequireReceiver);
    // One event although two Receivers are attached. The first destroys the game object while the
    // message is being delivered, so delivery must stop there and not touch the second, which went
    // with it.
    EXPECT_EQ(harness.TakeEvents(), std::vector<std::string>{"Receiver.DestroyOwner"});
    EXPECT_FALSE(ManagedObject::op_Implicit(target));
}

TEST_F(ObjectModelApi, FindByPath)
{
    GameObject& inactiveRoot = harness.NewGameObject("Hidden", false);
    GameObject& hiddenChild = harness.NewGameObject("Inner", false);
    hiddenChild.QueryTransform()->SetParent(inactiveRoot.QueryTransform());
    // Turns on the inner object's own flag after parenting, so it is inactive solely because of
    // its parent.
    hiddenChild.SetSelfActiveInternal(true);
    GameObject& top = harness.NewGameObject("Top");
    GameObject& below = harness.NewGameObject("Below");
    below.QueryTransform()->SetParent(top.QueryTransform());

    // A plain name finds the root although it is inactive, while a path leading below that root
    // finds nothing. The same kind of path under an active root succeeds.
    EXPECT_EQ(NativeOf(ManagedGameObject::Find(u"Hidden"_ms)), &inactiveRoot);
    EXPECT_EQ(ManagedGameObject::Find(u"Hidden/Inner"_ms).ObjectStart(), nullptr);
    EXPECT_EQ(NativeOf(ManagedGameObject::Find(u"Top/Below"_ms)), &below);
    EXPECT_EQ(ManagedGameObject::Find(nullptr).ObjectStart(), nullptr);
}

TEST_F(ObjectModelApi, ComponentWithoutGameObject)
{
    // Creates a script instance with no game object behind it, which a component added in the
    // usual way does not have.
    MonoBehaviour* scriptObject = harness.NewScriptableObject(mr::ClassOf<Receiver>());
    mr::Ref<ManagedComponent> component = Wrap<ManagedComponent>(*scriptObject);
    // The accessors differ on a detached component: get_transform throws an exception with its own
    // text, get_gameObject quietly returns null, and GetComponent, which goes through the game
    // object, fails with a null reference.
    EXPECT_EQ(ThrownMessage([&] { component->get_transform(); }), "OndrelException: The component is not attached to any game object!");
    EXPECT_EQ(component->get_gameObject().ObjectStart(), nullptr);
    EXPECT_EQ(ThrownClass([&] { component->GetComponent<Unrelated>(); }), "NullReferenceException");
    EXPECT_EQ(ThrownClass([&] { component->GetComponent(mr::TypeOf<Unrelated>()); }), "NullReferenceException");
}

TEST_F(ObjectModelApi, ScriptObjectsWithoutGameObjectAndTheResourceComponentSearch)
{
    mr::Object* created = static_cast<mr::Object*>(Scripting::CreateScriptableObjectInstance(mr::TypeOf<ScriptFixture::Settings>().ObjectStart()));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->GetClass(), mr::ClassOf<ScriptFixture::Settings>());
    Object* native = static_cast<Object*>(Scripting::GetNativePtrFromWrapper(created));
    ASSERT_NE(native, nullptr);
    // Both callbacks have already run when the creating call returns, in this order and without a
    // frame step.
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"Settings.Awake", "Settings.OnEnable"}));
    EXPECT_EQ(Scripting::CreateScriptableObjectInstance(nullptr), nullptr);

    mr::Ref<ScriptFixture::Settings> made = mr::New<ScriptFixture::Settings>();
    // An instance made with plain construction is still given an engine object, together with a
    // warning that names the proper method.
    Scripting::CreateScriptableObjectFromManaged(made.ObjectStart());
    EXPECT_TRUE(LogContains("ScriptFixture.Settings must be instantiated using the ScriptableObject.CreateInstance method instead of new Settings."));
    Object* madeNative = NativeOf(made);
    ASSERT_NE(madeNative, nullptr);
    // A second call must find the existing engine object and keep it. Making another would leave
    // the first without its wrapper.
    Scripting::CreateScriptableObjectFromManaged(made.ObjectStart());
    EXPECT_EQ(NativeOf(made), madeNative);
    harness.DestroyObject(*static_cast<MonoBehaviour*>(native));
    harness.DestroyObject(*static_cast<MonoBehaviour*>(madeNative));

    // A resource that is a game object answers a component type with its own component.
    GameObject& prefab = harness.NewGameObject("Prefab", false);
    AddScript<Receiver>(prefab);
    // The search is reached through the hook table, so the entry must be filled in before it can
    // be called.
    const auto find = GetResourceScriptingHooks().findComponentOfType;
    ASSERT_NE(find, nullptr);
    // The prefab is inactive and its script is found all the same. The result is the component at
    // index 1, behind the Transform, and a class that the prefab lacks gives null.
    EXPECT_EQ(NativeOf(mr::Ref<mr::Object>::FromObject(static_cast<mr::Object*>(find(&prefab, mr::ClassOf<Receiver>())))),
        prefab.GetComponentPtrAtIndex(1));
    EXPECT_EQ(find(&prefab, mr::ClassOf<Unrelated>()), nullptr);
}

// The lookup goes by name, so a missing registration shows up when the call is made. The message
// must carry the full signature, or the failure could not be traced to a binding.
TEST_F(ObjectModelApi, AnUnregisteredInternalCallThrowsItsName)
{
    EXPECT_EQ(ThrownClass([] { MR_ICALL("ObjectModel.Missing::Call()", void (*)())(); }), "MissingMethodException");
    EXPECT_NE(ThrownMessage([] { MR_ICALL("ObjectModel.Missing::Call()", void (*)())(); }).find("ObjectModel.Missing::Call()"), std::string::npos);
}

// ---- destruction ----

TEST_F(ObjectModelApi, DestroyWithDelaysAndInForbiddenPhases)
{
    GameObject& parent = harness.NewGameObject("Parent");
    GameObject& child = harness.NewGameObject("Child");
    GameObject& grandchild = harness.NewGameObject("Grandchild");
    child.QueryTransform()->SetParent(parent.QueryTransform());
    grandchild.QueryTransform()->SetParent(child.QueryTransform());
    MonoBehaviour* own = AddScript<Receiver>(parent);
    MonoBehaviour* childScript = AddScript<Receiver>(child);
    MonoBehaviour* grandchildScript = AddScript<Receiver>(grandchild);
    // The ID is read while the object is alive. After the step the native pointer must not be
    // used, so the checks ask the ID table instead.
    const int32_t parentID = parent.GetInstanceID();

    // Delay 0: the behaviours of the object and its direct children stop at once.
    ManagedObject::Destroy(Wrap<ManagedObject>(parent));
    EXPECT_FALSE(own->GetEnabled());
    EXPECT_FALSE(childScript->GetEnabled());
    // Disabling at the moment of the call reaches one level down. The grandchild's script keeps
    // running until the whole tree is destroyed in the next step.
    EXPECT_TRUE(grandchildScript->GetEnabled());
    harness.Step(0.01f);
    EXPECT_EQ(Object::IDToPointer(parentID), nullptr);

    // One second on the fake clock.
    GameObject& later = harness.NewGameObject("Later");
    const int32_t laterID = later.GetInstanceID();
    ManagedObject::Destroy(Wrap<ManagedObject>(later), 1.0f);
    // Half a second is short of the one-second delay, so the object must survive. The next step
    // brings the total to 1.1 seconds, which is past it.
    harness.Step(0.5f);
    EXPECT_NE(Object::IDToPointer(laterID), nullptr);
    harness.Step(0.6f);
    EXPECT_EQ(Object::IDToPointer(laterID), nullptr);

    // Destruction while it is not allowed: refused with the object's name, for both forms.
    GameObject& kept = harness.NewGameObject("Kept");
    kept.SetDestructionAllowed(false);
    ManagedObject::DestroyImmediate(Wrap<ManagedObject>(kept), true);
    ManagedObject::Destroy(Wrap<ManagedObject>(kept), 0.5f);
    // Steps beyond the half-second delay, so a refusal at the call and one at the due time would
    // both be in the log by now. The count of 2 is one line for each form.
    harness.Step(1.0f);
    EXPECT_EQ(CountLog("Destroying object \"Kept\" is not allowed at this time."), 2);
    EXPECT_NE(Object::IDToPointer(kept.GetInstanceID()), nullptr);
    kept.SetDestructionAllowed(true);
    // Null, and NaN (never due).
    ManagedObject::Destroy(nullptr, 0.0f);
    ManagedObject::DestroyImmediate(nullptr);
    GameObject& never = harness.NewGameObject("Never");
    // Ordered comparisons with NaN are false, so a due time derived from it is never reached. Even
    // a step of 100 seconds leaves the object alive.
    ManagedObject::Destroy(Wrap<ManagedObject>(never), std::numeric_limits<float>::quiet_NaN());
    harness.Step(100.0f);
    EXPECT_NE(Object::IDToPointer(never.GetInstanceID()), nullptr);
}

// ---- Behaviour and MonoBehaviour ----

TEST_F(ObjectModelApi, EnabledAndActiveAndEnabled)
{
    GameObject& native = harness.NewGameObject("Switch", false);
    mr::Ref<OndrelEngine::Behaviour> behaviour = Wrap<OndrelEngine::Behaviour>(*AddScript<ObjectModelFixture::Receiver>(native));
    // The enabled flag belongs to the script and is true from the start. Being active as well
    // depends on the game object, which is still inactive here, so the two properties differ.
    EXPECT_TRUE(behaviour->get_enabled());
    EXPECT_FALSE(behaviour->get_isActiveAndEnabled());
    native.Activate();
    EXPECT_TRUE(behaviour->get_isActiveAndEnabled());
    behaviour->set_enabled(false);
    EXPECT_FALSE(behaviour->get_isActiveAndEnabled());
    behaviour->set_enabled(false);
    EXPECT_FALSE(behaviour->get_enabled());
    behaviour->set_enabled(true);
    EXPECT_TRUE(behaviour->get_isActiveAndEnabled());

    // The same value again runs neither step.
    mr::Ref<OndrelEngine::Behaviour> lifecycle = Wrap<OndrelEngine::Behaviour>(*AddScript<ScriptFixture::Lifecycle>(native));
    // Drops the events from adding the script to the active object, so the list below holds just
    // what the four assignments cause: two changes and two repeats give two events.
    harness.TakeEvents();
    lifecycle->set_enabled(false);
    lifecycle->set_enabled(false);
    lifecycle->set_enabled(true);
    lifecycle->set_enabled(true);
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"Lifecycle.OnDisable", "Lifecycle.OnEnable"}));
}

TEST_F(ObjectModelApi, CoroutinesByNameAndTheirChecks)
{
    GameObject& native = harness.NewGameObject("Runner");
    mr::Ref<OndrelEngine::MonoBehaviour> runner = Wrap<OndrelEngine::MonoBehaviour>(*AddScript<Receiver>(native));
    harness.TakeEvents();

    // Non-public methods, with and without an argument.
    mr::Ref<OndrelEngine::Coroutine> counter = runner->StartCoroutine(u"Counter"_ms);
    runner->StartCoroutine(u"CounterWith"_ms, mr::Box<int32_t>(5));
    // Both routines have run up to their first yield inside StartCoroutine, before any frame step.
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"Receiver.Counter0", "Receiver.CounterWith(5)"}));
    EXPECT_NE(counter.ObjectStart(), nullptr);
    // Stopping by a name nothing runs under is silent; by name stops the oldest of that name.
    runner->StopCoroutine(u"Missing"_ms);
    runner->StopCoroutine(u"CounterWith"_ms);
    harness.Step(0.02f);
    // Counter moves on by one and CounterWith is missing, so stopping by name ended that routine
    // and left the other alone. Its first event was already out and is not taken back.
    EXPECT_EQ(harness.TakeEvents(), std::vector<std::string>{"Receiver.Counter1"});

    EXPECT_EQ(ThrownMessage([&] { runner->StartCoroutine(mr::String(nullptr)); }), "NullReferenceException: (null)");
    // The empty typed references select the overload for enumerators and the one for coroutine
    // handles; a bare nullptr would not say which is meant.
    EXPECT_EQ(ThrownMessage([&] { runner->StartCoroutine(OndrelEngine::MonoBehaviour::EnumeratorRef()); }), "NullReferenceException: (null)");
    EXPECT_EQ(ThrownMessage([&] { runner->StopCoroutine(OndrelEngine::MonoBehaviour::EnumeratorRef()); }), "NullReferenceException: (null)");
    EXPECT_EQ(ThrownMessage([&] { runner->StopCoroutine(mr::Ref<OndrelEngine::Coroutine>()); }), "NullReferenceException: (null)");

    // Self that is not a script component (a Transform's wrapper reaching the same natives).
    mr::Ref<ManagedComponent> notScript = Wrap<ManagedComponent>(*native.QueryTransform());
    mr::Ref<OndrelEngine::MonoBehaviour> self = runner;
    using Self = mr::Ref<ManagedComponent>;
    // The public method cannot be called on a Transform, so the native binding is called by name
    // with the self parameter typed as a plain component. That reaches the check for a self that
    // is no script.
    EXPECT_EQ(ThrownMessage([&] {
        MR_ICALL("OndrelEngine.MonoBehaviour::StartCoroutine(System.String,System.Object)",
            mr::Ref<OndrelEngine::Coroutine> (*)(Self, mr::String, mr::Ref<mr::Object>))(notScript, u"Counter"_ms, nullptr);
    }),
        "ArgumentException: Coroutines can only be started from a MonoBehaviour");
    EXPECT_EQ(ThrownMessage([&] {
        MR_ICALL("OndrelEngine.MonoBehaviour::StopCoroutine_Auto(OndrelEngine.Coroutine)", void (*)(Self, mr::Ref<OndrelEngine::Coroutine>))(
            notScript, counter);
    }),
        "ArgumentException: Coroutines can only be stopped on a MonoBehaviour");
    // Stopping by name on a self that is no script is silent, unlike starting a routine or
    // stopping by handle, which both throw an argument error.
    MR_ICALL("OndrelEngine.MonoBehaviour::StopCoroutine(System.String)", void (*)(Self, mr::String))(notScript, u"Counter"_ms);
    runner->StopAllCoroutines();

    // A destroyed self is a null reference first.
    ManagedObject::DestroyImmediate(Wrap<ManagedObject>(native));
    // The text after the colon is empty here, while the null arguments above gave "(null)". This
    // tells a destroyed self apart from a missing argument.
    EXPECT_EQ(ThrownMessage([&] { self->StartCoroutine(u"Counter"_ms); }), "NullReferenceException: ");
}

TEST_F(ObjectModelApi, ADroppedCoroutineHandleDoesNotStopItsCoroutine)
{
    GameObject& native = harness.NewGameObject("Runner");
    mr::Ref<OndrelEngine::MonoBehaviour> runner = Wrap<OndrelEngine::MonoBehaviour>(*AddScript<Receiver>(native));
    harness.TakeEvents();
    runner->StartCoroutine(u"Counter"_ms);
    // Switched on after the handle returned by StartCoroutine has been dropped, so collection
    // during the step may reclaim it. The second event shows that the running routine does not
    // depend on its handle.
    harness.collectEachFrame = true;
    harness.Step(0.02f);
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"Receiver.Counter0", "Receiver.Counter1"}));
}
} // namespace
