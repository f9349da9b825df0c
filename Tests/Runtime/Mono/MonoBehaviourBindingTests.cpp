// Binding a script component to its script: the assignment rule, the three ways of binding and
// their reports, rebinding while registered, existing managed objects, the serialized form with
// the hand-over of script fields, and the bridge's answers to loading and cloning.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectLifecycleScripting.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptOrderTable.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Serialize/PersistentScripting.h"
#include "Runtime/Serialize/ScriptFieldTransfers.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

using ScriptHarness::Harness;
using Events = std::vector<std::string>;

namespace
{
// Type name for ObjectTransferVia, so that the WriteBytes, ReadBytes, Store and CheckedRead
// helpers can run a behaviour's own transfer through a StoredBehaviour wrapper.
struct MonoBehaviourName
{
    static constexpr const char* kTypeName = "MonoBehaviour";
};
using StoredBehaviour = ObjectTransferVia<MonoBehaviourName>;

// Produces a behaviour with no game object and no script. The harness is not told about it, so the
// test that makes one deletes it with DeleteObjectInternal.
MonoBehaviour* NewBehaviour()
{
    return static_cast<MonoBehaviour*>(Object::Produce(&ClassType::MonoBehaviour, &ClassType::MonoBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
}

// The stored form of a behaviour without "m_Name" or without "m_Script".
struct StoredWithout
{
    // The field names and their order follow the behaviour's own stored form: game object,
    // enabled, padding, script, name. The null references and the name "stored" are what a read
    // picks up unless a test changes them.
    PPtr<Object> gameObject;
    uint8_t enabled = 1;
    PPtr<MonoScript> script;
    core::string name = "stored";
    // Clearing a flag leaves that field out of the stored form altogether, which is different from
    // storing it empty or null.
    bool withName = true;
    bool withScript = true;
    static const char* GetTypeString() { return "MonoBehaviour"; }
    // Store takes both the type tree and the bytes from this one function, so a skipped field is
    // absent from both, and a checked read finds a tree that has no such field.
    template <class T>
    void Transfer(T& t)
    {
        t.Transfer(gameObject, "m_GameObject");
        t.Transfer(enabled, "m_Enabled");
        // The enabled flag is a single byte. After a 12-byte reference it ends at offset 13, and
        // the alignment pads to 16, where the next field starts.
        t.Align();
        if (withScript)
            t.Transfer(script, "m_Script");
        if (withName)
            t.Transfer(name, "m_Name");
    }
};

// Records the hand-over calls of every transfer kind.
std::vector<std::string> g_HandOvers;
// Stands in for the real field transfer: it appends one line "kind:instance:class:cache" to
// g_HandOvers and moves no data. An absent instance or cache reads "none", an absent class "null".
// A write for a bound Waiter gives "write:instance:Waiter:cache".
template <class T>
void RecordHandOver(T& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache, const char* kind)
{
    std::string call = std::string(kind) + ":" + (instance != nullptr ? "instance" : "none") + ":" + (klass ? Scripting::GetClassName(klass) : "null") +
                       ":" + (cache != nullptr ? "cache" : "none");
    // Only the checked read gets a fifth part, the type name its reader currently stands on. The
    // constexpr branch is dropped for the other transfers, so they need no GetCurrentTypeName.
    if constexpr (std::is_same_v<T, TypeTreeCheckedReadTransfer>)
        call += std::string(":") + (transfer.GetCurrentTypeName() != nullptr ? transfer.GetCurrentTypeName() : "null");
    g_HandOvers.push_back(call);
}
} // namespace

// Crosses four behaviours in different binding states with scripts of each kind. The answer
// depends on what the behaviour already is, not on the script alone: the same settings script is
// accepted by the bare behaviour and refused by the one on a game object.
TEST(MonoBehaviourBinding, CanAssignScriptTable)
{
    Harness harness;
    const int32_t component = harness.ScriptFor(mr::ClassOf<ScriptFixture::Lifecycle>()).GetInstanceID();
    const int32_t asset = harness.ScriptFor(mr::ClassOf<ScriptFixture::Settings>()).GetInstanceID();
    const int32_t plain = harness.ScriptFor(mr::ClassOf<ScriptFixture::PlainClass>()).GetInstanceID();
    // An id that stands for no script asset. The first table row expects it to be accepted, so
    // failing to resolve a script is not a reason for refusal.
    const int32_t unresolved = 987654;
    GameObject& go = harness.NewGameObject("go");
    MonoBehaviour* onObject = harness.AddScript<ScriptFixture::Waiter>(go);
    MonoBehaviour* bare = NewBehaviour();                                      // no script yet
    MonoBehaviour* scriptable = harness.NewScriptableObject(mr::ClassOf<ScriptFixture::Settings>());
    MonoBehaviour* other = NewBehaviour();
    // Gives it a script that is neither a component nor a scriptable object. This is what
    // separates it from the bare behaviour: with no game object either, it now refuses the
    // settings script but still takes the component one.
    other->SetScript(plain);                                                   // neither kind
    const struct
    {
        MonoBehaviour* behaviour;
        int32_t script;
        bool accepted;
    } cases[] = {
        {onObject, unresolved, true}, {onObject, component, true}, {onObject, asset, false}, {onObject, plain, true},
        {bare, asset, true}, {bare, component, true},
        {scriptable, asset, true}, {scriptable, component, false}, {scriptable, plain, true},
        {other, asset, false}, {other, component, true},
    };
    // The row index is the failure message; 2, for instance, is the settings script offered to the
    // behaviour on a game object.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].behaviour->CanAssignScript(cases[i].script), cases[i].accepted) << i;
    DeleteObjectInternal(bare);
    DeleteObjectInternal(other);
}

// Uses one component throughout, and each step leaves it without an instance. The later cases
// therefore start from an unbound behaviour, and the log is cleared between them so that every
// count belongs to a single case.
TEST(MonoBehaviourBinding, RefusedScriptsClassErrorsAndMissingScripts)
{
    Harness harness;
    GameObject& go = harness.NewGameObject("holder");
    MonoBehaviour* behaviour = harness.AddScript<ScriptFixture::Lifecycle>(go);
    harness.TakeEvents();

    // A scriptable-object script on a component: refused, no script, the missing-script warning.
    harness.Log().Clear();
    // The refusal does not keep the old binding: the Lifecycle instance is gone afterwards and the
    // script reference reads 0.
    behaviour->SetScript(harness.ScriptFor(mr::ClassOf<ScriptFixture::Settings>()).GetInstanceID());
    EXPECT_EQ(behaviour->GetScriptReference(), 0);
    EXPECT_EQ(behaviour->GetInstance(), nullptr);
    EXPECT_EQ(harness.TakeEvents(), (Events{"Lifecycle.OnDisable"})); // the rebind's disable step
    // The log was last cleared before the refused script was set, so the single warning expected
    // below is the total for both SetScript calls.
    behaviour->SetScript(0);
    EXPECT_EQ(harness.Log().Count("The referenced script on this Behaviour (Game Object 'holder') is missing!"), 1u);

    const struct
    {
        ScriptingClassPtr klass;
        const char* error;
        const char* warning;
    } cases[] = {
        {mr::ClassOf<ScriptFixture::AbstractScript>(), "Can not create instance of abstract class 'ScriptFixture.AbstractScript'.",
            "The class named 'ScriptFixture.AbstractScript' is abstract. The script class can't be abstract!"},
        {mr::ClassOf<ScriptFixture::PlainClass>(),
            "Instance of ScriptFixture.PlainClass couldn't be created. The the script class needs to derive from ScriptableObject.",
            "The class named 'ScriptFixture.PlainClass' is not derived from MonoBehaviour or ScriptableObject!"},
    };
    for (const auto& c : cases)
    {
        // Runs before the log is cleared, so anything logged while the script asset is fetched
        // stays out of the counts.
        harness.ScriptFor(c.klass);
        harness.Log().Clear();
        // Binding by class reports a failure twice, as an error about creating the instance and as
        // a warning about the class, and leaves the behaviour without an instance.
        behaviour->SetClass(c.klass);
        EXPECT_EQ(harness.Log().Count(c.error), 1u) << c.error;
        EXPECT_EQ(harness.Log().Count(c.warning), 1u) << c.warning;
        EXPECT_EQ(behaviour->GetInstance(), nullptr);
    }
}

TEST(MonoBehaviourBinding, RebindWhileRegisteredAndExistingObjects)
{
    Harness harness;
    GameObject& go = harness.NewGameObject("go");
    MonoBehaviour* behaviour = harness.AddScript<ScriptFixture::Lifecycle>(go);
    harness.TakeEvents();
    // A rebind while registered runs the old script's OnDisable and the new one's OnEnable (the
    // behaviour has woken already: Awake is not run again).
    behaviour->SetClass(mr::ClassOf<ScriptFixture::LifecycleOther>());
    EXPECT_EQ(harness.TakeEvents(), (Events{"Lifecycle.OnDisable", "LifecycleOther.OnEnable"}));

    // An existing managed object is connected, not constructed.
    ScriptingObjectPtr existing = Scripting::NewObject(mr::ClassOf<ScriptFixture::Thrower>());
    // With a second argument SetClass adopts that object. The checks below follow the link both
    // ways: the behaviour returns this instance, and the wrapper's native pointer leads back to
    // the behaviour.
    behaviour->SetClass(mr::ClassOf<ScriptFixture::Thrower>(), existing);
    EXPECT_EQ(behaviour->GetInstance(), existing);
    // Still 0, so neither NewObject nor SetClass ran the constructor.
    EXPECT_EQ(static_cast<ScriptFixture::Thrower*>(existing)->constructed, 0);
    EXPECT_EQ(Scripting::GetNativePtrFromWrapper(existing), behaviour);

    // Taking another behaviour's script.
    MonoBehaviour* clone = NewBehaviour();
    // The clone starts with no script and ends with both the class and the script reference of the
    // source.
    clone->TakeScriptFrom(*behaviour);
    EXPECT_EQ(clone->GetClass(), mr::ClassOf<ScriptFixture::Thrower>());
    EXPECT_EQ(clone->GetScriptReference(), behaviour->GetScriptReference());
    DeleteObjectInternal(clone);
}

// Replaces the five script field transfers with recorders, then sends one bound behaviour through
// each kind of transfer and compares the recorded calls.
TEST(MonoBehaviourBinding, RoundTripsAndTheScriptFieldHandOver)
{
    Harness harness;
    ScriptFieldTransferTable& table = GetScriptFieldTransferTable();
    // The table is reached by reference and shared beyond this test, so a copy is kept and put
    // back on the last line. The checks in between are EXPECT for that to hold: an ASSERT would
    // return early and leave the recorders installed.
    const ScriptFieldTransferTable saved = table;
    table.write = [](BinaryWriteTransfer& t, ScriptingObjectPtr i, ScriptingClassPtr k, MonoScriptCache* c) { RecordHandOver(t, i, k, c, "write"); };
    table.read = [](BinaryReadTransfer& t, ScriptingObjectPtr i, ScriptingClassPtr k, MonoScriptCache* c) { RecordHandOver(t, i, k, c, "read"); };
    table.remap = [](ReferenceRemapTransfer& t, ScriptingObjectPtr i, ScriptingClassPtr k, MonoScriptCache* c) { RecordHandOver(t, i, k, c, "remap"); };
    table.typeTree = [](TypeTreeBuildTransfer& t, ScriptingObjectPtr i, ScriptingClassPtr k, MonoScriptCache* c) { RecordHandOver(t, i, k, c, "tree"); };
    table.checkedRead = [](TypeTreeCheckedReadTransfer& t, ScriptingObjectPtr i, ScriptingClassPtr k, MonoScriptCache* c) {
        RecordHandOver(t, i, k, c, "checked");
    };
    g_HandOvers.clear();

    GameObject& go = harness.NewGameObject("go");
    MonoBehaviour* source = harness.AddScript<ScriptFixture::Waiter>(go);
    source->SetName("ignored with a game object");
    StoredBehaviour out{source};
    const std::vector<uint8_t> bytes = WriteBytes(out);
    // Store makes two hand-overs, one while building the type tree and one while writing the
    // bytes. With the WriteBytes call before it, that explains the first three recorded entries:
    // write, tree, write.
    StoredObject stored = Store(out);

    // Read into a behaviour without a game object: the script binds and its fields follow.
    MonoBehaviour* back = NewBehaviour();
    StoredBehaviour in{back};
    // A result equal to the full size shows that the reader consumed every byte, neither stopping
    // early nor running past the end.
    EXPECT_EQ(ReadBytes<BinaryReadTransfer>(bytes, in), bytes.size());
    EXPECT_EQ(back->GetScriptReference(), source->GetScriptReference());
    EXPECT_EQ(back->GetClass(), mr::ClassOf<ScriptFixture::Waiter>());
    EXPECT_NE(back->GetInstance(), nullptr);
    // Reads the same content again into a behaviour that is already bound; the script fields are
    // still handed over.
    CheckedRead(stored.tree, stored.bytes, in);
    ReferenceRemapTransfer remap(0, false);
    back->TransferRemapPPtr(remap);
    EXPECT_EQ(g_HandOvers, (std::vector<std::string>{"write:instance:Waiter:cache", "tree:instance:Waiter:cache", "write:instance:Waiter:cache",
                               "read:instance:Waiter:cache", "checked:instance:Waiter:cache:Waiter", "remap:instance:Waiter:cache"}));

    // Stored data without "m_Name" keeps the name; without "m_Script" keeps the script.
    back->SetGameObjectInternal(nullptr); // the first read pointed it at the source's game object
    // Set after the game object is cleared, so that the name checked below is the behaviour's own.
    // The stored forms that follow carry a null game object and leave it detached.
    back->SetName("kept");
    StoredWithout noName;
    noName.withName = false;
    // This form does contain "m_Script", so it must name the real script; the default would store
    // a null reference.
    noName.script = PPtr<MonoScript>(source->GetScriptReference());
    StoredObject storedNoName = Store(noName);
    CheckedRead(storedNoName.tree, storedNoName.bytes, in);
    EXPECT_STREQ(back->GetName(), "kept");
    StoredWithout noScript;
    // The name is still stored here. Finding "stored" afterwards proves that the read took effect,
    // so the unchanged script is not just the result of a read that did nothing.
    noScript.withScript = false;
    StoredObject storedNoScript = Store(noScript);
    CheckedRead(storedNoScript.tree, storedNoScript.bytes, in);
    EXPECT_EQ(back->GetScriptReference(), source->GetScriptReference());
    EXPECT_STREQ(back->GetName(), "stored");

    // Truncated: the reader's error, the behaviour keeps its binding.
    harness.Log().Clear();
    // Ten bytes end inside the first field: a reference takes 12, a 4-byte file id and an 8-byte
    // path id. The script reference is never reached.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 10);
    ReadBytes<BinaryReadTransfer>(cut, in);
    EXPECT_GE(harness.Log().Count("[Position out of bounds!]"), 1u);
    EXPECT_EQ(back->GetClass(), mr::ClassOf<ScriptFixture::Waiter>());

    // Without an instance nothing is handed over.
    g_HandOvers.clear();
    // Has no script and therefore no instance. The recorders are still installed, so an empty list
    // means that the write skipped the hand-over.
    MonoBehaviour* empty = NewBehaviour();
    StoredBehaviour emptyOut{empty};
    WriteBytes(emptyOut);
    EXPECT_TRUE(g_HandOvers.empty());
    DeleteObjectInternal(empty);
    DeleteObjectInternal(back);
    table = saved;
}

TEST(MonoBehaviourBinding, AnswersToLoadingAndCloning)
{
    Harness harness;
    IPersistentScripting& scripting = GetPersistentScripting();
    MonoScript& script = harness.ScriptFor(mr::ClassOf<ScriptFixture::Lifecycle>());
    // The order is set and the binding rebuilt before any behaviour binds to the script; the clone
    // made further down reports this 12.
    script.SetExecutionOrder(12);
    script.RebuildBinding();
    GameObject& go = harness.NewGameObject("go");
    MonoBehaviour* source = harness.AddScript<ScriptFixture::Lifecycle>(go);

    MonoBehaviour* loaded = NewBehaviour();
    scripting.SetupBehaviourScript(*loaded, script.GetInstanceID(), &script);
    EXPECT_EQ(loaded->GetClass(), mr::ClassOf<ScriptFixture::Lifecycle>());
    MonoBehaviour* clone = NewBehaviour();
    // Needs only the source behaviour; the clone's script reference ends up as the script that the
    // source was added with.
    scripting.SetupClonedBehaviourScript(*clone, *source);
    EXPECT_EQ(clone->GetScriptReference(), script.GetInstanceID());

    core::string name;
    EXPECT_TRUE(scripting.GetScriptClassName(*clone, name));
    // The bare class name, without the "ScriptFixture." prefix that the binding messages show.
    EXPECT_EQ(name, "Lifecycle");
    const void* base = nullptr;
    int size = 0;
    scripting.GetScriptInstanceRegion(*clone, base, size);
    // The region starts at the managed object itself, not at its first field. Its size is checked
    // only against a lower bound.
    EXPECT_EQ(base, clone->GetInstance());
    EXPECT_GE(size, 24);
    EXPECT_EQ(scripting.GetExecutionOrder(*clone), 12);
    // A game object has no script to take an order from and answers 0 until its type's table entry
    // is changed below.
    EXPECT_EQ(scripting.GetExecutionOrder(go), 0);
    EXPECT_EQ(scripting.GetIntegrationQueueOverride(&ClassType::MonoBehaviour), IPersistentScripting::kNoQueueOverride);
    ScriptOrderTable::Entry* entry = GetScriptOrderTable()->GetEntry(&ClassType::GameObject);
    ASSERT_NE(entry, nullptr);
    // Writing through the returned pointer changes the table itself, so the next queries see it at
    // once: the order becomes -3, and the category 4 comes back as the integration queue override.
    entry->executionOrder = -3;
    entry->category = 4;
    EXPECT_EQ(scripting.GetExecutionOrder(go), -3);
    EXPECT_EQ(scripting.GetIntegrationQueueOverride(&ClassType::GameObject), 4);
    // Compares by instance id: the game object's -3 sorts before the clone's 12.
    EXPECT_TRUE(GetScriptOrderTable()->CompareExecutionOrder(go.GetInstanceID(), clone->GetInstanceID()));
    DeleteObjectInternal(loaded);
    DeleteObjectInternal(clone);
}

TEST(MonoBehaviourBinding, AnswersToTheObjectModel)
{
    Harness harness;
    IObjectLifecycleScripting& scripting = GetObjectLifecycleScripting();
    // Check codes by script kind: both script kinds are valid, a script without a class is one
    // not compiled yet. (Interfaces have the abstract kind.)
    MonoScript* missing = static_cast<MonoScript*>(Object::Produce(&ClassType::MonoScript, &ClassType::MonoScript, 0, kMemBaseObject, kCreateObjectDefault));
    missing->Reset();
    // Names a class that does not exist, so the rebuild finds none and the check code is "not
    // compiled". The final true is the flag that IsEditorScript reports below.
    missing->Init("", "NoSuchScript", "Nowhere", "ScriptFixture", true);
    missing->RebuildBinding();
    // The last row passes an object that is no script at all, which has its own code, distinct
    // from the -2 of a script whose class is of neither kind.
    const struct
    {
        Object* script;
        int check;
    } cases[] = {
        {&harness.ScriptFor(mr::ClassOf<ScriptFixture::Lifecycle>()), kScriptClassValid},
        {&harness.ScriptFor(mr::ClassOf<ScriptFixture::Settings>()), kScriptClassValid},
        {&harness.ScriptFor(mr::ClassOf<ScriptFixture::AbstractScript>()), kScriptClassAbstract},
        {&harness.ScriptFor(mr::ClassOf<ScriptFixture::PlainClass>()), -2},
        {missing, kScriptClassNotCompiled},
        {&harness.NewGameObject("not a script"), kScriptClassNotDerived},
    };
    // The script's name in the failure message tells which row failed.
    for (const auto& c : cases)
        EXPECT_EQ(scripting.GetScriptClassCheck(*c.script), c.check) << c.script->GetName();
    EXPECT_TRUE(scripting.IsEditorScript(*missing));
    EXPECT_FALSE(scripting.IsEditorScript(*cases[0].script));
    // The lookup takes the bare class name and returns the very asset the harness made, not an
    // equal one.
    EXPECT_EQ(scripting.FindScriptByClassName("Lifecycle"), cases[0].script);
    EXPECT_EQ(scripting.GetScriptClass(*cases[0].script), mr::ClassOf<ScriptFixture::Lifecycle>());

    // A behaviour's class set through its script, or through the class alone.
    MonoBehaviour* byScript = NewBehaviour();
    scripting.SetBehaviourClass(*byScript, cases[0].script, nullptr);
    EXPECT_EQ(scripting.GetBehaviourClass(*byScript), mr::ClassOf<ScriptFixture::Lifecycle>());
    EXPECT_EQ(scripting.GetBehaviourScriptInstanceID(*byScript), cases[0].script->GetInstanceID());
    MonoBehaviour* byClass = NewBehaviour();
    // With no script given, the class alone decides the binding.
    scripting.SetBehaviourClass(*byClass, nullptr, mr::ClassOf<ScriptFixture::Settings>());
    EXPECT_EQ(scripting.GetBehaviourClass(*byClass), mr::ClassOf<ScriptFixture::Settings>());

    // Releasing the managed object disconnects it from both sides.
    ScriptingObjectPtr instance = byScript->GetInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_FALSE(scripting.IsBehaviourBeingDestroyed(*byScript));
    scripting.ReleaseBehaviourManagedObject(*byScript);
    EXPECT_EQ(byScript->GetInstance(), nullptr);
    EXPECT_EQ(Scripting::GetNativePtrFromWrapper(instance), nullptr);
    DeleteObjectInternal(byScript);
    DeleteObjectInternal(byClass);
    DeleteObjectInternal(missing);
}
