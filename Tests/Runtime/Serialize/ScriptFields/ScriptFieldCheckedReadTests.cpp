// Type-tree-checked reading of script fields: data written for an old layout of a class (with its
// tree from the type-tree kind) read into a new layout, in both byte orders; members missing from
// the stored data; fixed buffers; corrupt and odd stored trees; and the entry points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Tests/Support/ScriptFields/ScriptFieldTestSupport.h"

namespace ScriptFieldCheckedReadTests
{
namespace F = ScriptFieldFixture;
using namespace ScriptFieldTestSupport;

mr::String Str(const char* text)
{
    return mr::String(Scripting::NewString(text));
}

// A null string becomes "<null>", so an expectation can tell it from an empty string, which gives
// "".
std::string Utf8(const mr::String& s)
{
    return s.get() == nullptr ? "<null>" : Scripting::StringToCoreString(s.get()).c_str();
}

// Copies the values bit by bit into a new managed array of exactly that length; an empty list
// gives an array of length 0, not null.
template <class E>
mr::Array<E> ArrayOf(std::initializer_list<E> values)
{
    mr::Array<E> array = mr::Array<E>::New(static_cast<int64_t>(values.size()));
    std::copy(values.begin(), values.end(), array.Data());
    return array;
}

// Null and zero-length arrays both come back as an empty vector, so a test that must tell them
// apart has to look at the array itself.
template <class E>
std::vector<E> Elements(const mr::Array<E>& array)
{
    if (array.get() == nullptr)
        return {};
    return std::vector<E>(array.Data(), array.Data() + array.get_Length());
}

// The standard conversions, registered for the test when start-up has not done it.
class StandardConversions
{
public:
    // Ownership is decided by whether the registry was empty at this moment. A registry that
    // start-up already filled is neither filled again here nor cleared by the destructor.
    StandardConversions() : m_Registered(GetConversionRegistry().GetCount() == 0)
    {
        if (m_Registered)
            RegisterStandardConversions(GetConversionRegistry());
    }
    ~StandardConversions()
    {
        if (m_Registered)
            GetConversionRegistry().Clear();
    }

private:
    bool m_Registered;
};

// The tree and the bytes come from one instance and must stay a pair: the checked read finds its
// way through the bytes by the nodes of the tree.
struct Stored
{
    TypeTree tree;
    std::vector<uint8_t> bytes;
};

Stored Store(ScriptingObjectPtr instance)
{
    return Stored{BuildTree(instance, Scripting::GetObjectClass(instance)), WriteFields(instance)};
}

// One LayoutOld instance is stored once and then read twice into a fresh LayoutNew, first in
// native order and then swapped. Fields whose stored value should not arrive are given another
// value first, so a kept value and a read value cannot be confused.
TEST(ScriptFieldCheckedRead, OldLayoutIntoNewLayoutInBothByteOrders)
{
    ScriptFieldWorld world;
    StandardConversions conversions;
    ScriptingObjectPtr texture = world.AddObject(1234, mr::ClassOf<F::Texture>());
    auto* old = New<F::LayoutOld>();
    old->health = 77;
    old->speed = 2.5f;
    old->small = -3;
    old->title = Str("hero");
    old->code = 5;
    old->position = {1, 2, 3};
    old->values = ArrayOf<int32_t>({1, 2, 3});
    old->sameLength = ArrayOf<int32_t>({4, 5});
    old->point = {6, 7};
    old->removed = 9;
    old->texture = mr::Ref<F::Texture>::FromObject(static_cast<mr::Object*>(texture));
    old->points = ArrayOf<F::Point>({{1, 2}, {3, 4}});
    old->names = ArrayOf<mr::String>({Str("a"), Str("bc")});
    old->buffers = {8, {1, 2, 3, 4}};
    const Stored stored = Store(old);
    AllowNameConversions aliases;
    // The stored member "health" is accepted for the field hp of LayoutNew. Without this entry the
    // 77 would find no field of its own name.
    aliases.Add("LayoutNew", "health", "hp");

    for (const bool swap : {false, true})
    {
        SCOPED_TRACE(swap ? "swapped" : "native");
        // Swapping works from the tree because the width of each stored value decides which bytes
        // trade places. The swapped copy must be read with kTransferSwapBytes, and the native one
        // without it.
        const std::vector<uint8_t> bytes = swap ? SwapStoredBytes(stored.tree, stored.bytes) : stored.bytes;
        auto* read = New<F::LayoutNew>();
        read->speed = 11;
        // Two elements, the same number as stored, so the read can fill this array in place; its
        // address is kept to prove that no new array was made.
        read->sameLength = ArrayOf<int32_t>({0, 0});
        const void* sameLength = read->sameLength.get();
        // Three elements against two stored: the length has to follow the data, so the array must
        // end with two.
        read->points = ArrayOf<F::Point>({{0, 0}, {0, 0}, {0, 0}});
        ScriptingTestHarness::LogEntryCapture log;
        CheckedReadFields(stored.tree, bytes, read, swap ? static_cast<uint32_t>(kTransferSwapBytes) : 0u, &aliases);
        // The members that have no conversion, such as speed and code, are passed over without a
        // log entry.
        EXPECT_TRUE(log.Entries().empty());

        EXPECT_EQ(read->position.x, 1);
        EXPECT_EQ(read->position.z, 3);
        EXPECT_EQ(read->small, -3);  // "SInt16" converted
        EXPECT_EQ(read->speed, 11);  // "float" has no conversion to "int": kept
        EXPECT_EQ(read->hp, 77);     // the alias
        EXPECT_EQ(Utf8(read->title), "hero");
        EXPECT_EQ(Utf8(read->code), ""); // "int" has no conversion to "string"
        EXPECT_EQ(static_cast<ScriptingObjectPtr>(read->texture.get()), texture);
        EXPECT_EQ(Elements(read->values), (std::vector<int32_t>{1, 2, 3}));
        EXPECT_EQ(read->sameLength.get(), sameLength);
        EXPECT_EQ(Elements(read->sameLength), (std::vector<int32_t>{4, 5}));
        EXPECT_EQ(read->point.x, 6);
        EXPECT_EQ(read->point.y, 7);
        // The test never sets 42. It is what a new LayoutNew already holds, and the read leaves it
        // because the stored tree has no such member.
        EXPECT_EQ(read->added, 42);
        ASSERT_EQ(read->points.get_Length(), 2);
        EXPECT_EQ(read->points.Data()[1].x, 3);
        EXPECT_EQ(read->points.Data()[1].y, 4);
        ASSERT_EQ(read->names.get_Length(), 2);
        EXPECT_EQ(Utf8(read->names.Data()[1]), "bc");
        EXPECT_EQ(read->buffers.lead, 8);
        EXPECT_EQ(read->buffers.values[3], 4);
        // Absent from the data, yet made.
        EXPECT_NE(read->item.get(), nullptr);
    }
}

// A member is made to go missing by renaming its node in the tree while its bytes stay in place.
// The reader therefore has to step over those bytes and still read the members around them
// correctly.
TEST(ScriptFieldCheckedRead, MembersMissingFromTheStoredData)
{
    ScriptFieldWorld world(true);
    // A value type keeps what the data lacks.
    auto* old = New<F::LayoutOld>();
    old->position = {1, 2, 3};
    Stored stored = Store(old);
    stored.tree.SetNodeName(stored.tree.Root().FindChild("position.z").GetPosition(), "w");
    auto* read = New<F::LayoutNew>();
    // The 9 differs from the stored 3, so finding 9 afterwards shows that z was not touched, while
    // y still takes the stored 2.
    read->position = {0, 0, 9};
    CheckedReadFields(stored.tree, stored.bytes, read);
    EXPECT_EQ(read->position.y, 2);
    EXPECT_EQ(read->position.z, 9);

    // A style takes the defaults for what the data lacks, and gets its after-read call.
    auto* style = New<F::StyleField>();
    style->s = mr::New<F::StyleWrapper>();
    // The wrapper's native field holds the address of a GUIStyle, so the test fills and inspects
    // the native object directly instead of going through managed members.
    GUIStyle& native = *reinterpret_cast<GUIStyle*>(style->s->native.m_Value);
    native.name = "stored";
    native.fontSize = 12;
    native.fixedWidth = 5;
    Stored styleData = Store(style);
    styleData.tree.SetNodeName(styleData.tree.Root().FindChild("s.m_FontSize").GetPosition(), "m_Other");
    auto* styleRead = New<F::StyleField>();
    styleRead->s = mr::New<F::StyleWrapper>();
    GUIStyle& readNative = *reinterpret_cast<GUIStyle*>(styleRead->s->native.m_Value);
    // Unlike position.z above, this 99 must not survive: the font size ends at 0, the default for
    // a member that the data lacks.
    readNative.fontSize = 99;
    // The call log is shared by the whole fixture, so it is emptied right before the read; what is
    // compared below then comes from this read alone.
    F::CallLog().clear();
    CheckedReadFields(styleData.tree, styleData.bytes, styleRead);
    EXPECT_EQ(readNative.name, "stored");
    EXPECT_EQ(readNative.fixedWidth, 5);
    EXPECT_EQ(readNative.fontSize, 0);
    EXPECT_EQ(F::CallLog(), (std::vector<std::string>{"StyleWrapper.InternalOnAfterDeserialize"}));
}

// Bytes of a FixedHolder (lead, count, values) with another stored count of values.
std::vector<uint8_t> FixedBytesWithCount(std::vector<uint8_t> bytes, int32_t count)
{
    // Keeps the first two four-byte values, lead and count, and drops the stored elements. The new
    // count then goes to offset 4 and that many elements follow, so count 6 gives 8 + 24 = 32
    // bytes holding 10 to 15.
    bytes.resize(8);
    std::memcpy(bytes.data() + 4, &count, 4);
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t value = 10 + i;
        bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&value), reinterpret_cast<const uint8_t*>(&value) + 4);
    }
    return bytes;
}

TEST(ScriptFieldCheckedRead, FixedBuffersTakeWhatFits)
{
    ScriptFieldWorld world;
    auto* holder = New<F::FixedHolder>();
    const Stored stored = Store(holder);
    struct Case
    {
        int32_t storedCount;
        std::vector<int32_t> values;
    };
    // The buffer has room for four. Six stored values fill it with 10 to 13 and the last two are
    // passed over; two stored values replace the first two and leave 3 and 4; zero leaves the
    // whole buffer as it was.
    const Case cases[] = {{6, {10, 11, 12, 13}}, {2, {10, 11, 3, 4}}, {0, {1, 2, 3, 4}}};
    for (const Case& c : cases)
    {
        auto* read = New<F::FixedHolder>();
        read->buffers = {0, {1, 2, 3, 4}};
        CheckedReadFields(stored.tree, FixedBytesWithCount(stored.bytes, c.storedCount), read);
        EXPECT_EQ(std::vector<int32_t>(read->buffers.values, read->buffers.values + 4), c.values) << c.storedCount;
    }
}

// Each target array starts with known contents, because the two kinds of array react differently
// to bad data: a number array is replaced by an empty one, while an array of a nested class is
// left alone.
TEST(ScriptFieldCheckedRead, CorruptCountsAndOddTreesGiveDefinedResults)
{
    ScriptFieldWorld world;
    auto* ints = New<F::IntArray>();
    ints->a = ArrayOf<int32_t>({1, 2});
    const Stored intData = Store(ints);
    auto* points = New<F::PointArray>();
    points->a = ArrayOf<F::Point>({{1, 2}});
    const Stored pointData = Store(points);

    // An absurd or negative count: an empty number array, an unchanged nested-class array, and
    // the reader's corruption report.
    for (const int32_t count : {0x7fffffff, -5})
    {
        std::vector<uint8_t> bytes = intData.bytes;
        // The array is the only thing stored ahead of its elements' bytes, so its count sits in
        // the first four bytes. Only the count changes: 0x7fffffff then claims far more elements
        // than the two that follow.
        std::memcpy(bytes.data(), &count, 4);
        auto* read = New<F::IntArray>();
        read->a = ArrayOf<int32_t>({7});
        ScriptingTestHarness::LogEntryCapture log;
        CheckedReadFields(intData.tree, bytes, read);
        EXPECT_EQ(read->a.get_Length(), 0) << count;
        // Checked before the second read, so the entries can only stem from the number array.
        EXPECT_FALSE(log.Entries().empty());

        std::vector<uint8_t> pointBytes = pointData.bytes;
        std::memcpy(pointBytes.data(), &count, 4);
        auto* pointRead = New<F::PointArray>();
        pointRead->a = ArrayOf<F::Point>({{5, 6}});
        // Comparing the address, not just the contents, shows that the very same array object is
        // still in the field.
        const void* before = pointRead->a.get();
        CheckedReadFields(pointData.tree, pointBytes, pointRead);
        EXPECT_EQ(pointRead->a.get(), before);
        EXPECT_EQ(pointRead->a.Data()[0].x, 5);
    }

    // "vector" without "Array": an empty number array, a nested-class array left as it was.
    TypeTree noArray = intData.tree;
    // The rename is done on a copy of the tree. The bytes remain valid, but the lookup of "Array"
    // under the field now fails.
    noArray.SetNodeName(noArray.Root().FindChild("a.Array").GetPosition(), "Other");
    auto* read = New<F::IntArray>();
    read->a = ArrayOf<int32_t>({7});
    CheckedReadFields(noArray, intData.bytes, read);
    EXPECT_EQ(read->a.get_Length(), 0);
    TypeTree noPointArray = pointData.tree;
    noPointArray.SetNodeName(noPointArray.Root().FindChild("a.Array").GetPosition(), "Other");
    auto* pointRead = New<F::PointArray>();
    pointRead->a = ArrayOf<F::Point>({{5, 6}});
    CheckedReadFields(noPointArray, pointData.bytes, pointRead);
    EXPECT_EQ(pointRead->a.Data()[0].x, 5);

    // A stored type name of any length is only another type: the value is kept.
    auto* pair = New<F::IntThenBool>();
    pair->i = 3;
    Stored pairData = Store(pair);
    pairData.tree.SetNodeType(pairData.tree.Root().FindChild("i").GetPosition(), std::string(400, 'T').c_str());
    auto* pairRead = New<F::IntThenBool>();
    // The 8 differs from the stored 3, so it can only be there afterwards if the field was passed
    // over.
    pairRead->i = 8;
    CheckedReadFields(pairData.tree, pairData.bytes, pairRead);
    EXPECT_EQ(pairRead->i, 8);
}

// The same data is read with and without kTransferNoSerializationCallbacks. The fields must arrive
// both times; only the calls differ.
TEST(ScriptFieldCheckedRead, CallbacksAfterTheFields)
{
    ScriptFieldWorld world;
    auto* script = New<F::CallbackDerived>();
    script->baseValue = 4;
    script->ownValue = 6;
    const Stored stored = Store(script);
    for (const uint32_t flags : {0u, static_cast<uint32_t>(kTransferNoSerializationCallbacks)})
    {
        auto* read = New<F::CallbackDerived>();
        F::CallLog().clear();
        CheckedReadFields(stored.tree, stored.bytes, read, flags);
        EXPECT_EQ(read->ownValue, 6);
        std::vector<std::string> rootCalls;
        for (const std::string& call : F::CallLog())
        {
            // Keeps the calls that begin with the script's own class name. Calls logged under
            // other names, such as those of a nested object, are not part of this check.
            if (call.rfind("CallbackDerived.", 0) == 0)
                rootCalls.push_back(call);
        }
        EXPECT_EQ(rootCalls, flags == 0 ? std::vector<std::string>{"CallbackDerived.OnAfterDeserialize"} : std::vector<std::string>{});
    }
}

// Hands each id back unchanged, so a remap that uses it leaves the references pointing where they
// did.
class CountingFunctor : public GenerateIDFunctor
{
public:
    int calls = 0;
    SInt32 GenerateInstanceID(SInt32 instanceID, TransferMetaFlags) override
    {
        ++calls;
        return instanceID;
    }
};

// First follows one cache from its empty state through two transfers of different kinds, then
// makes calls that have nothing to run and checks that they add nothing.
TEST(ScriptFieldEntryPoints, CachedListsTemporaryListsAndNothingToRun)
{
    ScriptFieldWorld world;
    ScriptingClassPtr klass = mr::ClassOf<F::IntThenBool>();
    MonoScriptCache* cache = MonoScriptCache::Create(klass);
    auto* script = New<F::IntThenBool>();
    script->i = 5;
    // The first transfer builds every kind's list; a second kind uses its own list from that set.
    const TypeTree tree = BuildTree(script, klass, cache);
    ScriptFieldCommandSet* set = cache->GetScriptFieldCommands().load();
    ASSERT_NE(set, nullptr);
    std::vector<int> keys;
    // Packs each key into one number, the kind in the low byte and the references-only flag above
    // it, so kind 7 with the flag reads 7 + 256 = 263.
    for (int i = 0; i < set->count; ++i)
        keys.push_back(set->entries[i].key.kind | (set->entries[i].key.referencesOnly << 8));
    EXPECT_EQ(keys, (std::vector<int>{1, 3, 6, 263, 5}));
    auto* read = New<F::IntThenBool>();
    CheckedReadFields(tree, WriteFields(script), read, 0, nullptr, cache);
    EXPECT_EQ(read->i, 5);
    // The same pointer after a checked read shows that the second kind was served from the set
    // already installed, without a rebuild.
    EXPECT_EQ(cache->GetScriptFieldCommands().load(), set);
    cache->Release();

    // Without a class nothing runs; a class without fields has an empty list; a kind without
    // a table runs nothing.
    TypeTree empty;
    TypeTreeBuildTransfer transfer(empty, 0);
    // Opens the one node that the tree may have at the end. The three transfers that follow must
    // not add to it, hence the count of 1.
    transfer.BeginTransfer("Base", "X", nullptr, kNoTransferMetaFlags);
    TransferScriptFields(transfer, script, nullptr, nullptr);
    TransferScriptFields(transfer, New<F::IntThenBool>(), mr::ClassOf<OndrelEngine::MonoBehaviour>(), nullptr);
    TransferScriptFieldsWithKey(&transfer, ScriptFieldCommandKey{4, 0}, script, klass, nullptr);
    transfer.EndTransfer();
    EXPECT_EQ(empty.GetNodeCount(), 1u);
    EXPECT_TRUE(BuildList(mr::ClassOf<OndrelEngine::MonoBehaviour>(), kScriptFieldTypeTreeBuild).commands.empty());
}

// Two transfers run while the fixture throws, a checked read and a reference remap. Both have to
// return normally, with the fields filled and the nested object present.
TEST(ScriptFieldEntryPoints, ThrowingCallbacksAndConstructorsAreLoggedAndTheTransferGoesOn)
{
    ScriptFieldWorld world;
    auto* script = New<F::CallbackDerived>();
    script->ownValue = 6;
    const Stored stored = Store(script);
    // Switched on only after the data was stored, so that storing is not disturbed. The switch is
    // global and has to be off again before other tests run.
    F::g_Throw = true;
    auto* read = New<F::CallbackDerived>();
    ScriptingTestHarness::LogEntryCapture log;
    CheckedReadFields(stored.tree, stored.bytes, read);
    CountingFunctor functor;
    ReferenceRemapTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&functor);
    TransferScriptFields(remap, read, mr::ClassOf<F::CallbackDerived>(), nullptr);
    F::g_Throw = false;
    EXPECT_EQ(read->ownValue, 6);
    EXPECT_NE(read->nested.get(), nullptr);
    // A lower bound, since the exact number of throwing calls depends on the fixture's classes.
    EXPECT_GE(log.Entries().size(), 2u);
}
} // namespace ScriptFieldCheckedReadTests
