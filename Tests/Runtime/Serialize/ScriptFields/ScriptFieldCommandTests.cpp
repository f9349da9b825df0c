// Script-field selection, command lists, handler tables and command sets.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldAccessors.h"
#include "Tests/Support/ScriptFields/ScriptFieldTestSupport.h"

namespace ScriptFieldCommandTests
{
namespace F = ScriptFieldFixture;
using namespace ScriptFieldTestSupport;

// Searches the table of the key in order and returns a pointer into it, so the result lasts only
// as long as the tables do. The key must belong to a kind that has a table; a class without a
// record gives null.
const ScriptFieldTypeHandler* RecordFor(ScriptFieldCommandKey key, ScriptingClassPtr klass)
{
    for (const ScriptFieldTypeHandler& record : GetScriptFieldHandlerTable(key)->typeHandlers)
    {
        if (record.typeClass == klass)
            return &record;
    }
    return nullptr;
}

// Checks the table of each kind against one expected class order, then rebuilds the tables with a
// GUI module present to see the style record appear.
TEST(ScriptFieldTables, KindsRecordsAndTheStyleRecord)
{
    ScriptFieldWorld world;
    EXPECT_EQ(GetScriptFieldHandlerTable(ScriptFieldCommandKey{4, 0}), nullptr);
    const ScriptFieldClasses& c = GetScriptFieldClasses();
    for (uint8_t kind : {kScriptFieldBinaryRead, kScriptFieldSwappedBinaryRead, kScriptFieldBinaryWrite, kScriptFieldTypeTreeBuild,
             kScriptFieldReferenceRemap, kScriptFieldTypeTreeCheckedRead})
    {
        SCOPED_TRACE(kind);
        const ScriptFieldCommandKey key{kind, 0};
        const ScriptFieldHandlerTable* table = GetScriptFieldHandlerTable(key);
        ASSERT_NE(table, nullptr);
        // The classes in table order; rows without a class in this world are left out (the
        // engine's value types arrive with the script API that defines them).
        std::vector<ScriptingClassPtr> order;
        for (ScriptingClassPtr klass : {c.int32, c.boolean, c.single, c.string, c.vector3, c.vector3Int, c.vector2, c.vector2Int, c.quaternion,
                 c.color, c.bounds, c.boundsInt, c.byteType, c.int16, c.int64, c.charType, c.vector4, c.rect, c.rectInt, c.matrix4x4,
                 c.color32, c.layerMask, c.propertyName, c.animationCurve, c.gradient, c.rectOffset, c.sByte, c.uInt16, c.uInt32,
                 c.uInt64, c.doubleType})
        {
            if (klass != nullptr)
                order.push_back(klass);
        }
        // These classes must exist here. Otherwise the filter above could drop them from the
        // expected order and the comparison would pass without testing them.
        for (ScriptingClassPtr always : {c.int32, c.string, c.vector3, c.color, c.matrix4x4, c.doubleType})
            EXPECT_NE(always, nullptr);
        // The sizes must agree before the loop below indexes the table by position.
        ASSERT_EQ(table->typeHandlers.size(), order.size());
        for (size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(table->typeHandlers[i].typeClass, order[i]) << i;
        const ScriptFieldTypeHandler* boolean = RecordFor(key, c.boolean);
        const ScriptFieldTypeHandler* byte = RecordFor(key, c.byteType);
        const ScriptFieldTypeHandler* ch = RecordFor(key, c.charType);
        const ScriptFieldTypeHandler* u16 = RecordFor(key, c.uInt16);
        // Boolean and char share their handlers with byte and uInt16, and the meta flags are what
        // sets them apart. A change to a shared handler therefore affects both types of the pair.
        EXPECT_EQ(boolean->metaFlags, 0x100u);
        EXPECT_EQ(ch->metaFlags, 0x2000000u);
        EXPECT_EQ(byte->metaFlags, 0u);
        EXPECT_TRUE(boolean->transferValue == byte->transferValue && boolean->transferArray == byte->transferArray &&
                    boolean->transferFixedBuffer == byte->transferFixedBuffer);
        EXPECT_TRUE(ch->transferValue == u16->transferValue && ch->transferArray == u16->transferArray &&
                    ch->transferFixedBuffer == u16->transferFixedBuffer);
        // Fixed buffers hold plain numbers, so these records carry a handler for them, while the
        // strings, vectors and other types checked next have null there.
        for (ScriptingClassPtr number : {c.int32, c.boolean, c.single, c.byteType, c.int16, c.int64, c.charType, c.sByte, c.uInt16, c.uInt32,
                 c.uInt64, c.doubleType})
            EXPECT_NE(RecordFor(key, number)->transferFixedBuffer, nullptr);
        for (ScriptingClassPtr other : {c.string, c.vector3, c.matrix4x4, c.color32, c.animationCurve, c.rectOffset})
            EXPECT_EQ(RecordFor(key, other)->transferFixedBuffer, nullptr);
        // Engine objects and nested classes have handlers of their own beside the list of records.
        // The nested one is bound to no particular class, so its class is null.
        EXPECT_EQ(table->objectReferenceHandler.typeClass, c.object);
        EXPECT_TRUE(table->objectReferenceHandler.holdsReferences);
        EXPECT_EQ(table->nestedClassHandler.typeClass, nullptr);
    }
    // With the GUI module the style is the 32nd record and holds references.
    DestroyScriptFieldHandlerTables();
    FixtureIMGUI imgui;
    SetIIMGUI(&imgui);
    CreateScriptFieldHandlerTables();
    const ScriptFieldHandlerTable* table = GetScriptFieldHandlerTable(ScriptFieldCommandKey{kScriptFieldBinaryRead, 0});
    EXPECT_EQ(table->typeHandlers.back().typeClass, mr::ClassOf<F::StyleWrapper>());
    EXPECT_TRUE(table->typeHandlers.back().holdsReferences);
    // The module is a local object, so the global pointer to it is cleared before it goes out of
    // scope.
    SetIIMGUI(nullptr);
}

// Compares the names of the built commands, in order, with the fields expected. The list is flat:
// the commands of a nested class directly follow the command of the field that holds it.
TEST(ScriptFieldSelection, WhichFieldsGetCommands)
{
    ScriptFieldWorld world;
    struct Case
    {
        ScriptingClassPtr klass;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        // public and [SerializeField] only; no static, read-only, not-serialized, delegate,
        // dictionary, interface, abstract, dotted or jagged field; the self-typed serializable
        // class's own link is dropped; the self-typed engine object stays as a reference.
        {mr::ClassOf<F::Selection>(), {"publicField", "serializedPrivate", "linked", "value", "sameObject"}},
        {mr::ClassOf<F::PrivateVariables>(), {"hidden"}},
        // Base-class fields first; the callbacks around each class that implements them.
        {mr::ClassOf<F::CallbackDerived>(), {"+before", "baseValue", "nested", "+before", "value", "+after", "ownValue", "+after"}},
        {mr::ClassOf<F::FixedHolder>(), {"buffers", "lead", "values"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Scripting::GetClassName(c.klass));
        EXPECT_EQ(CommandNames(BuildList(c.klass)), c.names);
    }
    // Fields that do not qualify are passed over silently; none of the classes above causes a log
    // entry.
    EXPECT_TRUE(world.Log().Entries().empty());

    // Nesting and field descriptors.
    const ScriptFieldCommandList selection = BuildList(mr::ClassOf<F::Selection>());
    // Command 2 is "linked", and its count of 1 covers the "value" command right after it.
    EXPECT_EQ(selection.commands[2].descriptor.subCommandCount, 1u);
    const ScriptFieldCommandList fixed = BuildList(mr::ClassOf<F::FixedHolder>());
    const ScriptFieldCommandKey key{kScriptFieldBinaryRead, 0};
    // "buffers" covers the two commands after it, "lead" and "values". Command 2 is therefore the
    // fixed buffer, served by the int32 record's fixed-buffer handler rather than its value
    // handler.
    EXPECT_EQ(fixed.commands[0].descriptor.subCommandCount, 2u);
    EXPECT_EQ(fixed.commands[2].descriptor.metaFlags, 0x8000000u);
    EXPECT_EQ(fixed.commands[2].execute, RecordFor(key, GetScriptFieldClasses().int32)->transferFixedBuffer);
    // References only: only fields that can hold engine objects.
    EXPECT_EQ(CommandNames(BuildList(mr::ClassOf<F::Selection>(), kScriptFieldBinaryRead, true)), (std::vector<std::string>{"sameObject"}));
}

// A byte-sized enum is served by the handler of its underlying type. A wide one gets no command at
// all, only a single log entry naming the field and the class.
TEST(ScriptFieldSelection, EnumsAndMetaFlags)
{
    ScriptFieldWorld world;
    const ScriptFieldCommandList list = BuildList(mr::ClassOf<F::EnumScript>());
    ASSERT_EQ(CommandNames(list), (std::vector<std::string>{"small"}));
    EXPECT_EQ(list.commands[0].execute, RecordFor(ScriptFieldCommandKey{kScriptFieldBinaryRead, 0}, GetScriptFieldClasses().byteType)->transferValue);
    EXPECT_EQ(world.Log().Count("Unsupported enum type 'FieldFixture.WideEnum' used for field 'wide' in class 'EnumScript'"), 1u);
    EXPECT_EQ(world.Log().Entries()[0].mode & 1, 1);
    const ScriptFieldCommandList everything = BuildList(mr::ClassOf<F::Everything>());
    // The indexes 1 and 8 are positions in the command list, so adding or moving a field in
    // Everything shifts them.
    EXPECT_EQ(everything.commands[1].descriptor.metaFlags, 0x100u);   // flag
    EXPECT_EQ(everything.commands[8].descriptor.metaFlags, 0x2000000u); // ch
}

// Builds a whole set for a chain of structs nested too deeply, then checks the messages and where
// the list stops.
TEST(ScriptFieldSelection, DepthLimitWarnsOncePerSetWithTheHierarchy)
{
    ScriptFieldWorld world;
    bool warning = false;
    ScriptFieldCommandSet* set = BuildScriptFieldCommandSet(mr::ClassOf<F::DeepScript>(), warning);
    EXPECT_TRUE(warning);
    // Once only, although the set holds several lists made from the same class.
    ASSERT_EQ(world.Log().Count("Serialization depth limit 7 exceeded at 'FieldFixture::Depth8.next'"), 1u);
    std::string hierarchy = "Serialization hierarchy:\n8: FieldFixture::Depth8.next\n";
    // The hierarchy runs from the deepest field outward, so the expected text counts down from 8
    // to the script's own field at 0.
    for (int n = 7; n >= 1; --n)
        hierarchy += std::to_string(n) + ": FieldFixture::Depth" + std::to_string(n) + ".next\n";
    hierarchy += "0: FieldFixture::DeepScript.first\n";
    EXPECT_EQ(world.Log().Count(hierarchy), 1u);
    EXPECT_EQ(world.Log().Entries()[0].mode & 0x200, 0x200);
    // Depth8's struct is still built, its fields one level deeper.
    const ScriptFieldCommandList& list = set->entries[0].list;
    const std::vector<std::string> names = CommandNames(list);
    // Depth1 to Depth7 each contribute a "next", and the one of Depth8 is dropped, which gives 7.
    // All eight structs keep their "point", which gives 8.
    EXPECT_EQ(std::count(names.begin(), names.end(), "next"), 7);
    EXPECT_EQ(std::count(names.begin(), names.end(), "point"), 8);
    EXPECT_EQ(names.back(), "y");
    FreeScriptFieldCommandSetNow(set);
}

// Tries to add nine lists made with the binary-read table under a key that the regular lists do
// not use. A set that already holds five has room for four of them, so the remaining five attempts
// are refused.
void AddNineMoreLists(ScriptingClassPtr klass, ScriptFieldCommandSet& set, bool& warning)
{
    for (int i = 0; i < 9; ++i)
        AddCommandListToSet(GetScriptFieldHandlerTable(ScriptFieldCommandKey{kScriptFieldBinaryRead, 0}), ScriptFieldCommandKey{9, 0}, klass, set,
            warning);
}

// Goes through the life of a set: the order of its keys, what happens when it is full, and how a
// slot caches it. Sets built directly belong to the test, which frees each one itself.
TEST(ScriptFieldCommandSets, KeysOrderRoomAndTheCache)
{
    ScriptFieldWorld world;
    // 263 is 256 + 7: the low byte is the kind, and the next bit marks a list of references only.
    EXPECT_TRUE((ScriptFieldCommandKey::FromValue(263) == ScriptFieldCommandKey{7, 1}));
    ScriptingClassPtr klass = mr::ClassOf<F::IntThenBool>();
    bool warning = false;
    ScriptFieldCommandSet* set = BuildScriptFieldCommandSet(klass, warning);
    ASSERT_EQ(set->count, 5);
    EXPECT_TRUE((set->entries[0].key == ScriptFieldCommandKey{1, 0}));
    EXPECT_TRUE((set->entries[1].key == ScriptFieldCommandKey{3, 0}));
    EXPECT_TRUE((set->entries[2].key == ScriptFieldCommandKey{6, 0}));
    EXPECT_TRUE((set->entries[3].key == ScriptFieldCommandKey{7, 1}));
    EXPECT_TRUE((set->entries[4].key == ScriptFieldCommandKey{5, 0}));
    FreeScriptFieldCommandSetNow(set);

    // A builder that would pass nine entries is refused past the ninth.
    ASSERT_TRUE(RegisterScriptFieldCommandBuilder(&AddNineMoreLists));
    // Registering the same builder twice is refused, so it runs once per set and the five refusals
    // counted below hold.
    EXPECT_FALSE(RegisterScriptFieldCommandBuilder(&AddNineMoreLists));
    set = BuildScriptFieldCommandSet(klass, warning);
    EXPECT_EQ(set->count, ScriptFieldCommandSet::kMaxEntries);
    EXPECT_EQ(world.Log().Count("is full (9 lists)"), 5u);
    FreeScriptFieldCommandSetNow(set);
    // Registration outlasts the test. Left in place, the builder would also fill the sets of later
    // tests, which expect five lists.
    EXPECT_TRUE(UnregisterScriptFieldCommandBuilder(&AddNineMoreLists));

    // The cache: built once, then reused; a key it lacks gives null (a list per transfer).
    std::atomic<ScriptFieldCommandSet*> slot{nullptr};
    // The slot starts out null, so this call builds a set, installs it and returns the list for
    // the key. The next call must return that same list and leave the slot alone.
    const ScriptFieldCommandList* first = GetCachedScriptFieldCommands(slot, klass, ScriptFieldCommandKey{1, 0}, warning);
    ScriptFieldCommandSet* installed = slot.load();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetCachedScriptFieldCommands(slot, klass, ScriptFieldCommandKey{1, 0}, warning), first);
    EXPECT_EQ(slot.load(), installed);
    EXPECT_EQ(GetCachedScriptFieldCommands(slot, klass, ScriptFieldCommandKey{2, 0}, warning), nullptr);
    // Without a cache there is nowhere to keep a set, so the answer is null, just as for a key
    // that the set lacks.
    EXPECT_EQ(GetCachedScriptFieldCommands(static_cast<MonoScriptCache*>(nullptr), ScriptFieldCommandKey{1, 0}, warning), nullptr);
    FreeScriptFieldCommandSetNow(slot.load());
}

// Two threads ask an empty slot for the same list at nearly the same moment. The race is repeated
// with a fresh slot in each round, since one round may not make them collide.
TEST(ScriptFieldCommandSets, TwoThreadsBuildingOneClassKeepOneSet)
{
    ScriptFieldWorld world;
    ScriptingClassPtr klass = mr::ClassOf<F::Everything>();
    for (int round = 0; round < 8; ++round)
    {
        std::atomic<ScriptFieldCommandSet*> slot{nullptr};
        const ScriptFieldCommandList* seen[2] = {};
        std::atomic<int> ready{0};
        auto run = [&](int i) {
            // The thread is attached to the scripting runtime before it touches any class and
            // detached once it is done.
            Scripting::AttachCurrentThread(Scripting::GetRootDomain());
            // Each thread announces itself and spins until both have arrived, so neither gets a
            // head start from being created first.
            ready.fetch_add(1);
            while (ready.load() < 2)
            {
            }
            bool warning = false;
            // Each thread writes its own element, and both are read only after the joins, so the
            // array needs no lock.
            seen[i] = GetCachedScriptFieldCommands(slot, klass, ScriptFieldCommandKey{3, 0}, warning);
            Scripting::DetachCurrentThread();
        };
        std::thread a(run, 0);
        std::thread b(run, 1);
        a.join();
        b.join();
        ASSERT_NE(seen[0], nullptr);
        // Equal pointers mean that both threads got their list from one set, whichever of them
        // installed it.
        EXPECT_EQ(seen[0], seen[1]);
        FreeScriptFieldCommandSetNow(slot.load());
    }
}

// Looks up instance ids by two paths and checks that an object comes back only if its class fits
// the field.
TEST(ScriptFieldReferences, ByInstanceIDWithTheFieldClassChecked)
{
    ScriptFieldWorld world;
    ScriptingObjectPtr texture = world.AddObject(1234, mr::ClassOf<F::Texture>());
    world.AddObject(-8, mr::ClassOf<F::Texture>());
    world.AddObject(77, mr::ClassOf<F::Mesh>());
    ScriptingClassPtr textureClass = mr::ClassOf<F::Texture>();
    EXPECT_EQ(GetScriptReferenceForInstanceID(1234, textureClass, 0), texture);
    EXPECT_EQ(GetScriptReferenceForInstanceID(1234, textureClass, 0x800000), texture);
    // The fixture's threaded lookup knows no negative ids: the flag chooses the path.
    EXPECT_NE(GetScriptReferenceForInstanceID(-8, textureClass, 0), nullptr);
    EXPECT_EQ(GetScriptReferenceForInstanceID(-8, textureClass, 0x800000), nullptr);
    // Id 0 stands for no object and id 5 was never added; both give null.
    EXPECT_EQ(GetScriptReferenceForInstanceID(0, textureClass, 0), nullptr);
    EXPECT_EQ(GetScriptReferenceForInstanceID(5, textureClass, 0), nullptr);
    // A mesh never lands in a texture field; a base-class field takes it.
    EXPECT_EQ(GetScriptReferenceForInstanceID(77, textureClass, 0), nullptr);
    EXPECT_NE(GetScriptReferenceForInstanceID(77, GetScriptFieldClasses().object, 0), nullptr);
}
} // namespace ScriptFieldCommandTests
