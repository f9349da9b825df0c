// List`1: the fixed layout native code relies on, native filling, the operations with the
// exceptions and version changes they cause, and enumeration invalidated by mutation.
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"
#include "Tests/Platform/ManagedRuntime/Corlib/CollectionTestSupport.h"
#include "Tests/Platform/ManagedRuntime/Corlib/CorlibTestSupport.h"
#include "Tests/Platform/ManagedRuntime/Fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using System::Collections::Generic::List;
using IntList = List<int32_t>;
using CollectionTests::Items;
using CollectionTests::ListOf;
using CollectionTests::Pred;

// What native code does to fill a list in place: replace a short items array, write the
// elements from 0, null the rest, set the size and advance the version.
void FillListNatively(mr::Object* list, mr::ManagedClass* elementClass, const std::vector<mr::Object*>& found)
{
    char* base = reinterpret_cast<char*>(list);
    auto*& items = *reinterpret_cast<mr::ArrayObject**>(base + 16);
    if (!items || items->m_Length < found.size())
        items = mr::NewArray(elementClass, static_cast<int64_t>(found.size()));
    auto** slots = reinterpret_cast<mr::Object**>(items->Elements());
    for (size_t i = 0; i < items->m_Length; ++i)
        slots[i] = i < found.size() ? found[i] : nullptr;
    *reinterpret_cast<int32_t*>(base + 24) = static_cast<int32_t>(found.size());
    ++*reinterpret_cast<int32_t*>(base + 28);
}

struct ListOperation {
    const char* name;
    std::function<void(IntList*)> run;
    mr::ManagedClass* raises;  // null: succeeds
    bool advancesVersion;
};

}  // namespace

TEST(ManagedList, LayoutRecordAndNativeFilling)
{
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"");
    EXPECT_EQ(offsetof(List<mr::Ref<FixtureNs::FixtureTarget>>, _items), 16u);
    EXPECT_EQ(offsetof(List<mr::Ref<FixtureNs::FixtureTarget>>, _size), 24u);
    EXPECT_EQ(offsetof(List<mr::Ref<FixtureNs::FixtureTarget>>, _version), 28u);
    EXPECT_EQ(offsetof(IntList, _items), 16u);
    _Pragma("GCC diagnostic pop");

    using TargetList = List<mr::Ref<FixtureNs::FixtureTarget>>;
    mr::ManagedClass* k = mr::ClassOf<TargetList>();
    EXPECT_EQ(k->m_Name, "List`1");
    EXPECT_EQ(k->m_Image->m_Name, "mscorlib.dll");
    ASSERT_EQ(k->m_GenericArguments.size(), 1u);
    EXPECT_EQ(k->m_GenericArguments[0], mr::ClassOf<FixtureNs::FixtureTarget>());
    ASSERT_NE(k->FindField("_items"), nullptr);
    EXPECT_EQ(k->FindField("_items")->m_Offset, mr::kObjectHeaderSize);
    EXPECT_EQ(k->FindField("_size")->m_Offset, 24u);
    EXPECT_EQ(k->FindField("_version")->m_Offset, 28u);
    EXPECT_TRUE(k->Implements(mr::ClassOf<System::Collections::Generic::IList<mr::Ref<FixtureNs::FixtureTarget>>>()));
    EXPECT_TRUE(k->Implements(mr::ClassOf<System::Collections::IList>()));
    EXPECT_NE(k->FindMethod("Add", 1), nullptr);

    // Capacity 8 holding 8 old entries, filled with 3 matches: the old array stays.
    auto list = mr::New<TargetList>(8);
    for (int i = 0; i < 8; ++i)
        list->Add(mr::New<FixtureNs::FixtureTarget>());
    mr::ArrayObject* oldItems = list->_items.get();
    mr::Ref<System::Collections::Generic::IEnumerator<mr::Ref<FixtureNs::FixtureTarget>>> before = list->GetEnumeratorTyped();
    ASSERT_TRUE(before->MoveNext());
    std::vector<mr::Object*> matches;
    for (int i = 0; i < 3; ++i) {
        auto t = mr::New<FixtureNs::FixtureTarget>();
        t->value = 100 + i;
        matches.push_back(t.ObjectStart());
    }
    FillListNatively(list.ObjectStart(), mr::ClassOf<FixtureNs::FixtureTarget>(), matches);
    EXPECT_EQ(list->get_Count(), 3);
    EXPECT_EQ(list->get_Capacity(), 8);
    EXPECT_EQ(list->_items.get(), oldItems);
    std::vector<int32_t> values;
    for (auto t : *list)
        values.push_back(t->value);
    EXPECT_EQ(values, (std::vector<int32_t>{100, 101, 102}));
    EXPECT_FALSE(list->_items[3].Get().ObjectStart());
    EXPECT_FALSE(list->_items[7].Get().ObjectStart());
    EXPECT_TRUE(RuntimeTests::Raises<System::InvalidOperationException>([&] { before->MoveNext(); }));
    list->Add(mr::New<FixtureNs::FixtureTarget>());  // managed code goes on from the new size
    EXPECT_EQ(list->get_Count(), 4);

    // An items array that is too short is replaced by one of exactly the count.
    auto small = mr::New<TargetList>(2);
    FillListNatively(small.ObjectStart(), mr::ClassOf<FixtureNs::FixtureTarget>(), matches);
    EXPECT_EQ(small->get_Capacity(), 3);
    EXPECT_EQ(small->get_Item(2)->value, 102);
}

TEST(ManagedList, OperationsTheirErrorsAndVersions)
{
    mr::ManagedClass* range = mr::ClassOf<System::ArgumentOutOfRangeException>();
    mr::ManagedClass* argument = mr::ClassOf<System::ArgumentException>();
    mr::ManagedClass* null = mr::ClassOf<System::ArgumentNullException>();
    const ListOperation operations[] = {
        {"Add", [](IntList* l) { l->Add(5); }, nullptr, true},
        {"Insert at the end", [](IntList* l) { l->Insert(4, 1); }, nullptr, true},
        {"Insert past the end", [](IntList* l) { l->Insert(5, 1); }, range, false},
        {"Insert before 0", [](IntList* l) { l->Insert(-1, 1); }, range, false},
        {"set_Item", [](IntList* l) { l->set_Item(0, 7); }, nullptr, true},
        {"set_Item at Count", [](IntList* l) { l->set_Item(4, 7); }, range, false},
        {"get_Item before 0", [](IntList* l) { l->get_Item(-1); }, range, false},
        {"get_Item at Count", [](IntList* l) { l->get_Item(4); }, range, false},
        {"RemoveAt", [](IntList* l) { l->RemoveAt(0); }, nullptr, true},
        {"RemoveAt at Count", [](IntList* l) { l->RemoveAt(4); }, range, false},
        {"RemoveRange", [](IntList* l) { l->RemoveRange(1, 2); }, nullptr, true},
        {"RemoveRange of nothing", [](IntList* l) { l->RemoveRange(4, 0); }, nullptr, false},
        {"RemoveRange past the end", [](IntList* l) { l->RemoveRange(3, 2); }, argument, false},
        {"RemoveRange negative count", [](IntList* l) { l->RemoveRange(0, -1); }, range, false},
        {"Remove present", [](IntList* l) { EXPECT_TRUE(l->Remove(20)); }, nullptr, true},
        {"Remove absent", [](IntList* l) { EXPECT_FALSE(l->Remove(99)); }, nullptr, false},
        {"RemoveAll", [](IntList* l) { EXPECT_EQ(l->RemoveAll(Pred<int32_t>([](int32_t x) { return x > 15; })), 3); }, nullptr, true},
        {"RemoveAll of none", [](IntList* l) { EXPECT_EQ(l->RemoveAll(Pred<int32_t>([](int32_t) { return false; })), 0); }, nullptr, false},
        {"RemoveAll null", [](IntList* l) { l->RemoveAll(nullptr); }, null, false},
        {"Clear", [](IntList* l) { l->Clear(); }, nullptr, true},
        {"Sort", [](IntList* l) { l->Sort(); }, nullptr, true},
        {"Reverse", [](IntList* l) { l->Reverse(); }, nullptr, true},
        {"AddRange", [](IntList* l) { l->AddRange(ListOf<int32_t>({1, 2})); }, nullptr, true},
        {"AddRange of itself", [](IntList* l) { l->AddRange(mr::Ref<IntList>(l)); }, nullptr, true},
        {"AddRange null", [](IntList* l) { l->AddRange(mr::Ref<System::Collections::Generic::IEnumerable<int32_t>>()); }, null, false},
        {"InsertRange past the end", [](IntList* l) { l->InsertRange(5, ListOf<int32_t>({1})); }, range, false},
        {"Capacity below Count", [](IntList* l) { l->set_Capacity(3); }, range, false},
        {"Capacity above the limit", [](IntList* l) { l->set_Capacity(0x7FFFFFFF); }, mr::ClassOf<System::OutOfMemoryException>(), false},
        {"Capacity raised", [](IntList* l) { l->set_Capacity(100); }, nullptr, false},
        {"GetRange past the end", [](IntList* l) { l->GetRange(2, 3); }, argument, false},
        {"RemoveAll whose predicate adds", [](IntList* l) { l->RemoveAll(Pred<int32_t>([l](int32_t) { l->Add(1); return false; })); },
         mr::ClassOf<System::InvalidOperationException>(), true},
        {"Sort whose comparison grows the list", [](IntList* l) {
             l->Sort(CollectionTests::Cmp<int32_t>([l](int32_t a, int32_t b) {
                 for (int i = 0; i < 8; ++i)
                     l->Add(0);
                 return a - b;
             }));
         }, nullptr, true},
        {"ForEach that adds", [](IntList* l) { l->ForEach(mr::New<System::Action<int32_t>>(mr::FromLambda([l](int32_t) { l->Add(1); }))); },
         mr::ClassOf<System::InvalidOperationException>(), true},
    };
    for (const ListOperation& op : operations) {
        SCOPED_TRACE(op.name);
        mr::Ref<IntList> list = ListOf<int32_t>({10, 20, 30, 40});
        std::vector<int32_t> before = Items(list);
        int32_t version = list->_version;
        auto managed = list->GetEnumeratorTyped();
        ASSERT_TRUE(managed->MoveNext());
        mr::ManagedClass* raised = nullptr;
        try {
            op.run(list.get());
        } catch (const mr::MirrakExceptionWrapper& e) {
            raised = e.Object()->GetClass();
        }
        EXPECT_EQ(raised, op.raises);
        EXPECT_EQ(list->_version != version, op.advancesVersion);
        if (op.raises && !op.advancesVersion) {
            EXPECT_EQ(Items(list), before);  // a refused call changes nothing
        }
        // The managed enumerator and a C++ loop both fail at their next step after a mutation.
        EXPECT_EQ(RuntimeTests::Raises<System::InvalidOperationException>([&] { managed->MoveNext(); }), op.advancesVersion);
        if (op.advancesVersion && !op.raises) {
            mr::Ref<IntList> fresh = ListOf<int32_t>({10, 20, 30, 40});
            EXPECT_TRUE(RuntimeTests::Raises<System::InvalidOperationException>([&] {
                for (int32_t x : *fresh) {
                    (void)x;
                    op.run(fresh.get());
                }
            }));
        }
    }
}

TEST(ManagedList, ContentsOfTheOperations)
{
    auto list = mr::New<IntList>();
    EXPECT_EQ(list->get_Capacity(), 0);
    std::vector<int32_t> capacities;
    for (int i = 0; i < 9; ++i) {
        list->Add(i);
        capacities.push_back(list->get_Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<int32_t>{4, 4, 4, 4, 8, 8, 8, 8, 16}));
    EXPECT_EQ(mr::New<IntList>(30)->get_Capacity(), 30);
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentOutOfRangeException>([] { mr::New<IntList>(-1); }));
    EXPECT_TRUE(RuntimeTests::Raises<System::OutOfMemoryException>([] { mr::New<IntList>(0x7FFFFFFF); }));

    list->Insert(0, 7);
    list->InsertRange(2, ListOf<int32_t>({-1, -2}));
    EXPECT_EQ(Items(list), (std::vector<int32_t>{7, 0, -1, -2, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(list->IndexOf(7), 0);
    EXPECT_EQ(list->LastIndexOf(7), 10);
    EXPECT_EQ(list->IndexOf(99), -1);
    EXPECT_TRUE(list->Contains(-2));
    EXPECT_EQ(list->Find(Pred<int32_t>([](int32_t x) { return x > 4; })), 7);
    EXPECT_EQ(list->FindIndex(Pred<int32_t>([](int32_t x) { return x < 0; })), 2);
    EXPECT_EQ(list->FindLast(Pred<int32_t>([](int32_t x) { return x < 5; })), 4);
    EXPECT_EQ(list->Find(Pred<int32_t>([](int32_t x) { return x > 100; })), 0);
    EXPECT_EQ(Items(list->FindAll(Pred<int32_t>([](int32_t x) { return x % 2 == 0; }))), (std::vector<int32_t>{0, -2, 2, 4, 6, 8}));
    EXPECT_TRUE(list->Exists(Pred<int32_t>([](int32_t x) { return x == 8; })));
    EXPECT_FALSE(list->TrueForAll(Pred<int32_t>([](int32_t x) { return x >= 0; })));
    EXPECT_EQ(CollectionTests::ArrayItems(list->GetRange(4, 3)->ToArray()), (std::vector<int32_t>{1, 2, 3}));
    list->RemoveRange(0, 4);
    list->Reverse();
    EXPECT_EQ(CollectionTests::ArrayItems(list->ToArray()), (std::vector<int32_t>{8, 7, 6, 5, 4, 3, 2, 1}));
    auto copy = mr::New<IntList>(mr::Ref<System::Collections::Generic::IEnumerable<int32_t>>(list));
    EXPECT_EQ(Items(copy), Items(list));
    // Indexing while a loop runs is allowed.
    int32_t sum = 0;
    for (int32_t x : *list)
        sum += x + list->get_Item(0);
    EXPECT_EQ(sum, 36 + 8 * 8);

    // Remove takes the first equal item by value (strings), and Clear drops the references.
    auto texts = ListOf<mr::String>({CorlibTests::Text("a"), CorlibTests::Text("b"), CorlibTests::Text("a")});
    EXPECT_TRUE(texts->Remove(CorlibTests::Text("a")));
    EXPECT_EQ(CorlibTests::Utf8(texts->get_Item(1)), "a");
    EXPECT_EQ(texts->IndexOf(mr::String()), -1);
    texts->Clear();
    EXPECT_EQ(texts->get_Count(), 0);
    EXPECT_FALSE(texts->_items.Data()[0].ObjectStart());

    // The managed enumerator through its interface: Current before and after, Reset.
    auto e = ListOf<int32_t>({4})->GetEnumerator();
    EXPECT_TRUE(RuntimeTests::Raises<System::InvalidOperationException>([&] { e->get_Current(); }));
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(mr::Unbox<int32_t>(e->get_Current()), 4);
    EXPECT_FALSE(e->MoveNext());
    EXPECT_FALSE(e->MoveNext());
    e->Reset();
    EXPECT_TRUE(e->MoveNext());
}
