// References held only by a stack gc_vector or by a large dictionary survive collections; the
// class records of the non-generic collections exist for the bridge's common classes.
#include "Platform/ManagedRuntime/Corlib/Collections/LegacyCollections.h"
#include "Platform/ManagedRuntime/GcVector.h"
#include "Tests/Platform/ManagedRuntime/Corlib/CollectionTestSupport.h"
#include "Tests/Platform/ManagedRuntime/Fixture.h"

#include <gtest/gtest.h>

namespace {

using TargetMap = System::Collections::Generic::Dictionary<int32_t, mr::Ref<FixtureNs::FixtureTarget>>;

constexpr int32_t kDictionaryEntries = 100000;
constexpr int kCollections = 4;

__attribute__((noinline)) mr::Ref<FixtureNs::FixtureTarget> MakeTarget(int32_t value)
{
    mr::Ref<FixtureNs::FixtureTarget> t = mr::New<FixtureNs::FixtureTarget>();
    t->value = value;
    return t;
}

__attribute__((noinline)) void FillVector(mr::gc_vector<mr::Ref<FixtureNs::FixtureTarget>>& out, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        out.push_back(MakeTarget(i));
}

__attribute__((noinline)) mr::Ref<TargetMap> MakeMap()
{
    mr::Ref<TargetMap> map = mr::New<TargetMap>();
    for (int32_t i = 0; i < kDictionaryEntries; ++i)
        map->Add(i * 7, MakeTarget(i));
    return map;
}

__attribute__((noinline)) uint32_t WeakHandleOfFresh()
{
    return mirrak_gchandle_new_weakref(MakeTarget(-1).get(), false);
}

// Collections with garbage made between them, so that freed blocks are reused.
__attribute__((noinline)) void CollectWithChurn()
{
    for (int i = 0; i < kCollections; ++i) {
        for (int j = 0; j < 20000; ++j)
            MakeTarget(-2);
        RuntimeTests::ScrubStack();
        mr::GcHeap::Collect();
    }
}

// Whether the handle's target is still alive, read in a frame of its own: the target's address
// then stays below the caller's frame, where the caller's stack scrub clears it, instead of in a
// slot of the caller's frame that the collector would read as a reference.
__attribute__((noinline)) bool TargetAlive(uint32_t handle)
{
    return mirrak_gchandle_get_target(handle) != nullptr;
}

}  // namespace

TEST(CollectionLifetime, StackVectorsAndDictionariesKeepTheirReferences)
{
    mr::gc_vector<mr::Ref<FixtureNs::FixtureTarget>> scratch;
    FillVector(scratch, 5000);
    mr::Ref<TargetMap> map = MakeMap();
    uint32_t kept = mirrak_gchandle_new_weakref(scratch[4321].get(), false);
    uint32_t control = WeakHandleOfFresh();
    for (int attempt = 0; attempt < 10 && TargetAlive(control); ++attempt) {
        RuntimeTests::ScrubStack();
        CollectWithChurn();
    }
    EXPECT_FALSE(TargetAlive(control)) << "the collector ran and reclaimed an unreferenced object";
    EXPECT_EQ(mirrak_gchandle_get_target(kept), scratch[4321].get());
    for (int32_t i = 0; i < static_cast<int32_t>(scratch.size()); ++i)
        ASSERT_EQ(scratch[i]->value, i);
    ASSERT_EQ(map->get_Count(), kDictionaryEntries);
    for (int32_t i = 0; i < kDictionaryEntries; ++i)
        ASSERT_EQ(map->get_Item(i * 7)->value, i);
    mirrak_gchandle_free(kept);
    mirrak_gchandle_free(control);
}

TEST(CollectionLifetime, NonGenericCollectionRecords)
{
    mr::ManagedImage* corlib = mr::ClassRegistry::Get().CorlibImage();
    for (const char* name : {"Hashtable", "ArrayList", "IList", "IDictionary", "ICollection"})
        EXPECT_NE(corlib->FindClass("System.Collections", name), nullptr) << name;
    mr::ManagedClass* hashtable = corlib->FindClass("System.Collections", "Hashtable");
    EXPECT_TRUE(hashtable->Implements(mr::ClassOf<System::Collections::IDictionary>()));
    EXPECT_TRUE(corlib->FindClass("System.Collections", "ArrayList")->Implements(mr::ClassOf<System::Collections::IList>()));
    EXPECT_TRUE(corlib->FindClass("System.Collections", "IList")->m_IsInterface);

    mr::ManagedClass* dictionary = mr::ClassOf<System::Collections::Generic::Dictionary<mr::String, int32_t>>();
    EXPECT_EQ(dictionary->m_Name, "Dictionary`2");
    EXPECT_EQ(dictionary->m_Image, corlib);
    EXPECT_TRUE(dictionary->Implements(mr::ClassOf<System::Collections::IDictionary>()));
    EXPECT_TRUE(dictionary->Implements(mr::ClassOf<System::Collections::Generic::IDictionary<mr::String, int32_t>>()));
    EXPECT_EQ(dictionary->m_GenericArguments, (std::vector<mr::ManagedClass*>{mr::ClassOf<mr::StringObject>(), mr::ClassOf<int32_t>()}));
    // Entries of value types without references are pointer-free storage.
    using PlainEntry = System::Collections::Generic::DictionaryEntry<int32_t, int32_t>;
    using TextEntry = System::Collections::Generic::DictionaryEntry<int32_t, mr::String>;
    EXPECT_TRUE(mr::ClassOf<PlainEntry>()->m_PointerFree);
    EXPECT_FALSE(mr::ClassOf<TextEntry>()->m_PointerFree);
}
