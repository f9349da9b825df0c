// Text assets, script assets and the script cache: stored forms, conversions, the script list
// and class lookups, cache kinds, method slots and their error texts, and the registry.
#include "Runtime/Mono/MonoScript.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Support/Managed/BridgeFixture/BridgeFixture.h"
#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

using ScriptHarness::Harness;

namespace
{
struct TextAssetName
{
    static constexpr const char* kTypeName = "TextAsset";
};
struct MonoScriptName
{
    static constexpr const char* kTypeName = "MonoScript";
};

// A text asset's stored form without "m_Script".
struct StoredNameOnly
{
    // Differs from the name the target asset already has, so the test can tell that the read took
    // place.
    core::string name = "other";
    static const char* GetTypeString() { return "TextAsset"; }
    template <class T>
    void Transfer(T& t) { t.Transfer(name, "m_Name"); }
};

// A script asset's version 1 form, naming its assembly by identifier.
struct StoredOldScript
{
    // The identifier is filled in per case. The namespace "Old" is what must survive when a
    // conversion leaves the namespace alone.
    core::string name = "s", className = "C", nameSpace = "Old", identifier;
    static const char* GetTypeString() { return "MonoScript"; }
    template <class T>
    void Transfer(T& t)
    {
        // The version stored here is what sends the reader down the conversion path; version 4
        // data with the same class skips it.
        t.SetVersion(1);
        t.Transfer(name, "m_Name");
        t.Transfer(className, "m_ClassName");
        t.Transfer(nameSpace, "m_Namespace");
        t.Transfer(identifier, "m_AssemblyIdentifier");
    }
};

// The cast is unchecked, so T has to be the class that the type record describes. The tests that
// call this delete the object themselves with DeleteObjectInternal.
template <class T>
T* Make(const TypeRecord& type)
{
    return static_cast<T*>(Object::Produce(&type, &type, 0, kMemBaseObject, kCreateObjectDefault));
}

// Writes one string per node, indented by level and ending in the meta flags as a decimal number,
// for example " int m_ExecutionOrder 16". The flags are included so that a changed flag fails the
// comparison as well.
std::vector<std::string> NodeList(const TypeTree& tree)
{
    std::vector<std::string> nodes;
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        TypeTreeCursor node(&tree, i);
        nodes.push_back(std::string(node.GetNode().m_Level, ' ') + node.Type() + " " + node.Name() + " " +
                        std::to_string(node.GetNode().m_MetaFlag));
    }
    return nodes;
}
} // namespace

TEST(TextAsset, TextWithZeroBytesRoundTripsAndMissingFieldKeepsText)
{
    Harness harness;
    TextAsset* asset = Make<TextAsset>(ClassType::TextAsset);
    EXPECT_EQ(asset->GetType()->persistentTypeID, 49);
    asset->SetName("notes");
    // The length is given to both constructors because the text contains zero bytes. Without it
    // each would stop at the first zero and the text would be just "a".
    const core::string text(std::string("a\0b\0c", 5).c_str(), 5);
    asset->SetScriptText(text);
    ObjectTransferVia<TextAssetName> out{asset};
    const std::vector<uint8_t> bytes = WriteBytes(out);
    // name (4 + 5, aligned to 12), then length 5, the bytes, aligned.
    ASSERT_EQ(bytes.size(), 12u + 4u + 8u);
    // Offset 12 is where the text's length begins, right after the padded name. Looking at this
    // one byte works because the length is stored with its low byte first.
    EXPECT_EQ(bytes[12], 5);

    TextAsset* back = Make<TextAsset>(ClassType::TextAsset);
    ObjectTransferVia<TextAssetName> in{back};
    EXPECT_EQ(ReadBytes<BinaryReadTransfer>(bytes, in), bytes.size());
    EXPECT_EQ(back->GetScriptText().size(), 5u);
    // Compared with an explicit length again, since a comparison of C strings would end after "a"
    // and miss lost bytes behind the first zero.
    EXPECT_EQ(std::string(back->GetScriptText().c_str(), 5), std::string("a\0b\0c", 5));

    StoredObject stored = Store(out);
    const std::vector<std::string> nodes = NodeList(stored.tree);
    // The text's flags, with the strings' own "children align" bit.
    EXPECT_NE(std::find(nodes.begin(), nodes.end(), " string m_Script " + std::to_string(0x4000001 | 0x8000)), nodes.end());

    // Stored data without "m_Script" (a plain named object) keeps the current text.
    StoredNameOnly nameOnly;
    StoredObject storedName = Store(nameOnly);
    // Replaces the five bytes read earlier with a known text. The name then changes to "other"
    // while this text stays, which shows that the read ran and only the absent field was left
    // alone.
    back->SetScriptText("kept");
    CheckedRead(storedName.tree, storedName.bytes, in);
    EXPECT_STREQ(back->GetName(), "other");
    EXPECT_EQ(back->GetScriptText(), "kept");
    DeleteObjectInternal(asset);
    DeleteObjectInternal(back);
}

TEST(MonoScript, StoredFormVersionFourAndAssemblyConversion)
{
    Harness harness;
    MonoScript* script = Make<MonoScript>(ClassType::MonoScript);
    EXPECT_EQ(script->GetType()->persistentTypeID, 115);
    // The arguments are the source text, class name, namespace, assembly name and editor flag.
    // Class name comes before namespace, which is easy to swap since both are strings.
    script->Init("source", "Lifecycle", "ScriptFixture", "ScriptFixture", false);
    script->SetExecutionOrder(7);
    ObjectTransferVia<MonoScriptName> out{script};
    StoredObject stored = Store(out);
    EXPECT_EQ(stored.tree.Root().GetNode().m_Version, 4);
    std::vector<std::string> top;
    // Keeps only the direct children of the root. The root has no leading space, direct children
    // have exactly one and deeper nodes have more, such as the characters inside a string. The
    // size check guards the look at the second character.
    for (const std::string& node : NodeList(stored.tree))
        if (node.size() > 1 && node[0] == ' ' && node[1] != ' ')
            top.push_back(node);
    // Strings carry their own "children align" bit (0x8000).
    ASSERT_FALSE(top.empty());
    // The name is checked by its prefix, without its flags, and then removed so that the remaining
    // fields can be compared exactly, in order and with flags.
    EXPECT_EQ(top[0].rfind(" string m_Name ", 0), 0u); // the named object's own flags
    top.erase(top.begin());
    // The strings' 32784 is 16 + 32768: the same 16 that the execution order carries, plus the
    // 0x8000 bit.
    const std::vector<std::string> expected = {" int m_ExecutionOrder 16", " Hash128 m_PropertiesHash 16",
        " string m_ClassName 32784", " string m_Namespace 32784", " string m_AssemblyName 32784", " bool m_IsEditorScript 1"};
    EXPECT_EQ(top, expected);

    MonoScript* back = Make<MonoScript>(ClassType::MonoScript);
    ObjectTransferVia<MonoScriptName> in{back};
    const std::vector<uint8_t> bytes = WriteBytes(out);
    EXPECT_EQ(ReadBytes<BinaryReadTransfer>(bytes, in), bytes.size());
    EXPECT_EQ(back->GetScriptFullClassName(), "ScriptFixture.Lifecycle");
    EXPECT_EQ(back->GetExecutionOrder(), 7);
    EXPECT_TRUE(back->GetScriptText().empty()); // the source is not stored
    // The stored form holds names and not a class, so AfterLoad runs before the class is asked
    // for. The class must then be the very one that the names describe.
    back->AfterLoad(0);
    EXPECT_EQ(back->GetClass(), mr::ClassOf<ScriptFixture::Lifecycle>());

    // Version 1 data names its assembly by identifier.
    const struct
    {
        const char* identifier;
        const char* assembly;
        const char* nameSpace;
    } cases[] = {{"Ondrel Engine Special", "OndrelEngine.dll", "OndrelEngine"},
        {"Ondrel Editor Special", "OndrelEditor.dll", "OndrelEditor"},
        {"Game", "Assembly - Game.dll", "Old"}};
    // The two engine identifiers map to fixed assemblies and also replace the namespace "Old". Any
    // other identifier is wrapped, as "Game" becomes "Assembly - Game.dll", and the namespace
    // stays as stored.
    for (const auto& c : cases)
    {
        StoredOldScript old;
        old.identifier = c.identifier;
        StoredObject oldStored = Store(old);
        // The wrapper still points at the same script, so each pass overwrites the result of the
        // one before. This also means the script has converted values when the version 4 check
        // begins.
        CheckedRead(oldStored.tree, oldStored.bytes, in);
        EXPECT_EQ(back->GetAssemblyName(), c.assembly) << c.identifier;
        EXPECT_EQ(back->GetNameSpace(), c.nameSpace) << c.identifier;
    }
    // Version 4 data is never converted.
    CheckedRead(stored.tree, stored.bytes, in);
    // The script held "Assembly - Game.dll" just before, so getting the plain "ScriptFixture" back
    // shows that the name was read again and received neither a prefix nor a ".dll" ending.
    EXPECT_EQ(back->GetAssemblyName(), "ScriptFixture");
    DeleteObjectInternal(script);
    DeleteObjectInternal(back);
}

TEST(MonoScript, ScriptListAndLookups)
{
    Harness harness;
    MonoManager& manager = GetMonoManager();
    // Starts from an empty list, so that the exact comparison below sees only the scripts made in
    // this test.
    manager.SetScripts({});
    MonoScript& nested = harness.ScriptFor(mr::ClassOf<BridgeFixture::Outer::Inner>());
    // A nested class is named with its outer class and a slash. The identifier puts the assembly
    // and the namespace in front, separated by colons.
    EXPECT_EQ(nested.GetScriptClassName(), "Outer/Inner");
    EXPECT_EQ(GetScriptClassIdentifier(mr::ClassOf<BridgeFixture::Outer::Inner>()), "BridgeFixture:BridgeFixture:Outer/Inner");
    MonoScript& lifecycle = harness.ScriptFor(mr::ClassOf<ScriptFixture::Lifecycle>());
    MonoScript& other = harness.ScriptFor(mr::ClassOf<ScriptFixture::LifecycleOther>());
    lifecycle.Init("", "Lifecycle", "ScriptFixture", "ScriptFixture", false); // again: no duplicate
    std::vector<int32_t> ids = {nested.GetInstanceID(), lifecycle.GetInstanceID(), other.GetInstanceID()};
    // The manager's list is in ascending ID order, whatever the order in which scripts were added,
    // so the expected IDs are sorted before comparing.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(manager.GetScripts(), ids);

    EXPECT_EQ(FindScriptForClass(manager.GetScripts(), mr::ClassOf<ScriptFixture::LifecycleOther>()), &other);
    // The class exists, but no script was made for it here, so the search finds nothing and
    // creates nothing.
    EXPECT_EQ(FindScriptForClass(manager.GetScripts(), mr::ClassOf<ScriptFixture::Waiter>()), nullptr);
    const struct
    {
        const char* name;
        MonoScript* expected;
    } cases[] = {{"Lifecycle", &lifecycle}, {"ScriptFixture.Lifecycle", &lifecycle}, {"Other.Lifecycle", nullptr},
        {"Outer/Inner", &nested}, {"BridgeFixture.Outer/Inner", &nested}, {"Missing", nullptr}};
    // A bare class name matches in whatever namespace the script has. Once a namespace is given it
    // must match too, so "Other.Lifecycle" finds nothing although a Lifecycle is listed.
    for (const auto& c : cases)
        EXPECT_EQ(FindScriptByClassName(manager.GetScripts(), c.name), c.expected) << c.name;

    // Three parts: the namespace is the first two.
    MonoScript* dotted = Make<MonoScript>(ClassType::MonoScript);
    // Init alone puts the script on the manager's list, even though the class it names need not
    // exist. The search splits at the last dot: "A.B.Deep" gives namespace "A.B" and class "Deep".
    dotted->Init("", "Deep", "A.B", "X", false);
    EXPECT_EQ(FindScriptByClassName(manager.GetScripts(), "A.B.Deep"), dotted);
    DeleteObjectInternal(dotted);
    EXPECT_EQ(FindScriptByClassName(manager.GetScripts(), "A.B.Deep"), nullptr); // dead scripts are skipped
}

TEST(MonoScriptCache, KindsOfClasses)
{
    Harness harness;
    const struct
    {
        ScriptingClassPtr klass;
        // Zero and above are usable kinds, and negative values say why a class can't be a script.
        // Usable kinds have no error text, which the table marks with a null.
        int kind;
        const char* text;
    } cases[] = {
        {mr::ClassOf<ScriptFixture::Lifecycle>(), 0, nullptr},
        {mr::ClassOf<ScriptFixture::Settings>(), 1, nullptr},
        {mr::ClassOf<ScriptFixture::PlainClass>(), -2, "The class named '%s' is not derived from MonoBehaviour or ScriptableObject!"},
        {mr::ClassOf<ScriptFixture::AbstractScript>(), -4, "The class named '%s' is abstract. The script class can't be abstract!"},
        {mr::ClassOf<System::Collections::IEnumerator>(), -4, "The class named '%s' is abstract. The script class can't be abstract!"},
        {nullptr, -7, "The referenced script on this Behaviour is missing!"},
    };
    for (const auto& c : cases)
    {
        // Even a null class yields a cache object, which carries the reason as its kind. A caller
        // therefore checks the kind instead of the pointer, and must release the cache in either
        // case.
        MonoScriptCache* cache = BuildScriptCache(c.klass, nullptr, 0);
        EXPECT_EQ(cache->GetScriptType(), c.kind);
        EXPECT_EQ(IsValidScriptKind(c.kind), c.kind >= 0);
        if (c.text == nullptr)
        {
            EXPECT_EQ(GetScriptKindText(c.kind), nullptr);
        }
        else
            EXPECT_STREQ(GetScriptKindText(c.kind), c.text);
        // Only usable kinds collect methods; a rejected class leaves the method count at zero.
        EXPECT_EQ(cache->GetMethodCount() > 0, c.kind >= 0);
        cache->Release();
    }
    // The generic kind is checked through its text alone, as no class in the table produces it.
    EXPECT_STREQ(GetScriptKindText(-6), "The class named '%s' is generic. Generic MonoBehaviours are not supported!");
}

TEST(MonoScriptCache, MethodSlotsAndSignatureErrors)
{
    Harness harness;
    MonoScriptCache* bad = BuildScriptCache(mr::ClassOf<ScriptFixture::BadSignatures>(), nullptr, 0);
    EXPECT_EQ(bad->GetMethod(kScriptSlotUpdate), nullptr);
    EXPECT_EQ(bad->GetMethod(kScriptSlotLateUpdate), nullptr);
    EXPECT_EQ(bad->GetMethod(kScriptSlotStartNoCoroutine), nullptr);
    // The general Start slot is filled while the variant without coroutine is empty, and no error
    // is expected for Start. A coroutine is thus accepted here, unlike in LateUpdate.
    EXPECT_NE(bad->GetMethod(kScriptSlotStart), nullptr);
    EXPECT_EQ(bad->GetMethod(kScriptSlotAwake), nullptr); // static: not a message method
    EXPECT_EQ(bad->GetMethod(kScriptSlotAudioFilterRead), nullptr);
    std::vector<std::string> errors;
    for (const auto& entry : harness.Log().Entries())
    {
        // Filters by mode because the count at the end is exact, and unrelated log entries would
        // upset it. The ID is 0 because the cache is built for a class and no object is involved.
        if (entry.mode == kScriptCacheErrorMode)
        {
            errors.push_back(entry.message);
            EXPECT_EQ(entry.instanceID, 0);
        }
    }
    const std::vector<std::string> expected = {
        "Script error (BadSignatures): Update() can not take parameters.",
        "Script error (BadSignatures): LateUpdate() can not be a coroutine.",
        "Script error (BadSignatures): OnAudioFilterRead.\nThe function must have exactly 2 parameters.\nThe function will be ignored.",
    };
    // Looks each text up without regard to order, so the order in which slots are examined may
    // change freely.
    for (const std::string& text : expected)
        EXPECT_NE(std::find(errors.begin(), errors.end(), text), errors.end()) << text;
    const std::vector<std::string> messageErrors = {
        "Script error: OnApplicationPause\nThe message must have 0 or 1 parameters.\nThe message will be ignored.",
        "Script error: OnApplicationQuit\nThe message may not have any parameters.\nThe message will be ignored.",
        "Script error: OnTriggerEnter\nThis message parameter has to be of type: Collider\nThe message will be ignored.",
    };
    for (const std::string& text : messageErrors)
        EXPECT_NE(std::find(errors.begin(), errors.end(), text), errors.end()) << text;
    // A System.Object parameter accepts any message argument.
    for (const MessageIdentifier* message : GetMessageIdentifiers())
    {
        // Message slots follow the fixed ones, at kScriptSlotFirstMessage plus the message's ID.
        // The ID has to be found by name first, and the std::string makes this a comparison of
        // text rather than of pointers.
        if (std::string(message->name) == "OnApplicationFocus")
        {
            EXPECT_NE(bad->GetMethod(kScriptSlotFirstMessage + message->messageID), nullptr);
        }
    }
    // With the six texts found above, a total of exactly six rules out further or repeated errors.
    EXPECT_EQ(errors.size(), expected.size() + messageErrors.size());
    bad->Release();

    // The most derived method wins; the base's others are kept.
    MonoScriptCache* derived = BuildScriptCache(mr::ClassOf<ScriptFixture::DerivedScript>(), nullptr, 0);
    // A slot holds one method, so the class that declares it tells whether the override or the
    // inherited version was chosen.
    EXPECT_STREQ(Scripting::GetClassName(Scripting::GetMethodClass(derived->GetMethod(kScriptSlotUpdate))), "DerivedScript");
    EXPECT_STREQ(Scripting::GetClassName(Scripting::GetMethodClass(derived->GetMethod(kScriptSlotLateUpdate))), "BaseScript");
    derived->Release();
}

TEST(MonoScriptCache, RegistrySharesOneCacheAndFreesItAtZero)
{
    Harness harness;
    MonoManager& manager = GetMonoManager();
    ScriptingClassPtr klass = mr::ClassOf<ScriptFixture::Lifecycle>();
    // The returned pointer carries no reference for the caller, which is why Retain follows at
    // once. The count of 2 confirms it: one for the registry and one from that Retain.
    MonoScriptCache* first = GetOrCreateScriptCache(klass, nullptr, 5);
    first->Retain();
    EXPECT_EQ(manager.FindScriptCache(ScriptingManager::ScriptCacheKey(klass)), first);
    EXPECT_EQ(first->GetReferenceCount(), 2); // the registry's and ours
    MonoScriptCache* second = GetOrCreateScriptCache(klass, nullptr, 0);
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->GetExecutionOrder(), 5); // zero keeps the order
    second->Retain();
    // The result can be dropped because no reference comes with it. The call matters for its
    // order: a non-zero 9 replaces the 5 on the shared cache.
    GetOrCreateScriptCache(klass, nullptr, 9);
    EXPECT_EQ(first->GetExecutionOrder(), 9);
    // The count falls from 3 to 2 here, so the entry stays. The next release leaves only the
    // registry's own reference, and that removes the entry and frees the cache; neither pointer
    // may be used afterwards.
    second->Release();
    EXPECT_EQ(manager.FindScriptCache(ScriptingManager::ScriptCacheKey(klass)), first);
    first->Release();
    EXPECT_EQ(manager.FindScriptCache(ScriptingManager::ScriptCacheKey(klass)), nullptr);

    // Caches built and released on two threads at once meet in one registry entry.
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([klass] {
            for (int i = 0; i < 200; ++i)
            {
                // Acquire returns a cache that already holds a reference for the caller. Fetching
                // first and retaining afterwards would leave a gap in which the other thread could
                // release the last user's reference and free the cache.
                MonoScriptCache* cache = AcquireScriptCache(klass, nullptr, 0);
                cache->Release();
            }
        });
    // Both threads must be joined before the registry is examined, and destroying a thread that is
    // still joinable would end the program.
    for (std::thread& thread : threads)
        thread.join();
    // After 400 acquire and release pairs nothing may remain; a leftover entry would mean that a
    // reference was lost or counted twice.
    EXPECT_EQ(manager.FindScriptCache(ScriptingManager::ScriptCacheKey(klass)), nullptr);
}
