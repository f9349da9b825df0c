// Dictionary`2 and HashSet`1: insertion order through add, remove, re-add and replace (against a
// model under random operations), errors, comparers, identity keys, live views; Queue`1 and
// Stack`1: order, growth around the ring, empty errors.
#include "Platform/ManagedRuntime/Corlib/Collections/HashSet.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Queue.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Stack.h"
#include "Tests/Platform/ManagedRuntime/Corlib/CollectionTestSupport.h"
#include "Tests/Platform/ManagedRuntime/Corlib/CorlibTestSupport.h"
#include "Tests/Platform/ManagedRuntime/Fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>

namespace HashedCollectionTestTypes {

// Keys equal when equal modulo 10.
class ModuloComparer : public mr::Object, public System::Collections::Generic::IEqualityComparer<int32_t> {
    MR_CLASS(ModuloComparer, mr::Object)
public:
    using mr::Object::Equals;
    using mr::Object::GetHashCode;
    bool Equals(int32_t x, int32_t y) override { return x % 10 == y % 10; }
    int32_t GetHashCode(int32_t value) override { return value % 10; }
};

}  // namespace HashedCollectionTestTypes

MR_DESCRIBE(HashedCollectionTestTypes::ModuloComparer, c)
{
    c.Name(FixtureNs::kFixtureAssembly, "FixtureNs", "ModuloComparer");
    c.Implements<System::Collections::Generic::IEqualityComparer<int32_t>>();
}

namespace {

using namespace System::Collections::Generic;
using CollectionTests::Items;
using CorlibTests::Text;
using CorlibTests::Utf8;
using IntMap = Dictionary<int32_t, int32_t>;
using Pairs = std::vector<std::pair<int32_t, int32_t>>;

Pairs PairsOf(mr::Ref<IntMap> d)
{
    Pairs out;
    for (const auto& p : *d)
        out.emplace_back(p.get_Key(), p.get_Value());
    return out;
}

}  // namespace

TEST(ManagedDictionary, InsertionOrderThroughRemovalsReAddsAndReplacements)
{
    auto d = mr::New<IntMap>();
    d->Add(1, 10);
    d->Add(2, 20);
    d->Add(3, 30);
    EXPECT_TRUE(d->Remove(1));
    d->Add(4, 40);
    d->Add(1, 11);     // added again: at the end
    d->set_Item(2, 21);  // replaced: keeps its place
    d->set_Item(5, 50);  // new through the indexer: at the end
    EXPECT_EQ(PairsOf(d), (Pairs{{2, 21}, {3, 30}, {4, 40}, {1, 11}, {5, 50}}));
    EXPECT_EQ(Items(d->get_Keys()), (std::vector<int32_t>{2, 3, 4, 1, 5}));
    EXPECT_EQ(Items(d->get_Values()), (std::vector<int32_t>{21, 30, 40, 11, 50}));

    // Random operations against a model of the order (removals force compaction and growth).
    std::mt19937 random(39);
    auto map = mr::New<IntMap>(3);
    Pairs model;
    for (int step = 0; step < 20000; ++step) {
        int32_t key = static_cast<int32_t>(random() % 48);
        int32_t value = step;
        auto at = std::find_if(model.begin(), model.end(), [&](const auto& p) { return p.first == key; });
        switch (random() % 3) {
        case 0:
            map->set_Item(key, value);
            if (at != model.end())
                at->second = value;
            else
                model.emplace_back(key, value);
            break;
        case 1:
            EXPECT_EQ(map->Remove(key), at != model.end());
            if (at != model.end())
                model.erase(at);
            break;
        default: {
            int32_t found = -1;
            EXPECT_EQ(map->TryGetValue(key, found), at != model.end());
            EXPECT_EQ(found, at != model.end() ? at->second : 0);
        }
        }
        if (step % 997 == 0) {
            ASSERT_EQ(PairsOf(map), model) << "after step " << step;
        }
    }
    EXPECT_EQ(PairsOf(map), model);
    EXPECT_EQ(map->get_Count(), static_cast<int32_t>(model.size()));
}

TEST(ManagedDictionary, ErrorsAndEnumerationAfterMutation)
{
    auto d = mr::New<Dictionary<mr::String, int32_t>>(49);
    d->Add(Text("one"), 1);
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentException>([&] { d->Add(Text("one"), 2); }));
    EXPECT_EQ(d->get_Item(Text("one")), 1);
    try {
        d->get_Item(Text("absent key"));
        ADD_FAILURE() << "no exception";
    } catch (const mr::MirrakExceptionWrapper& e) {
        EXPECT_TRUE(e.Is<KeyNotFoundException>());
        EXPECT_NE(Utf8(e.Get()->get_Message()).find("absent key"), std::string::npos);
    }
    const std::function<void()> nullKeyCalls[] = {
        [&] { d->Add(mr::String(), 1); },
        [&] { d->get_Item(mr::String()); },
        [&] { d->set_Item(mr::String(), 1); },
        [&] { int32_t v; d->TryGetValue(mr::String(), v); },
        [&] { d->ContainsKey(mr::String()); },
        [&] { d->Remove(mr::String()); },
    };
    for (const auto& call : nullKeyCalls)
        EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentNullException>(call));
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentOutOfRangeException>([] { mr::New<IntMap>(-1); }));
    EXPECT_TRUE(RuntimeTests::Raises<System::OutOfMemoryException>([] { mr::New<IntMap>(0x7FFFFFFF); }));
    EXPECT_FALSE(d->Remove(Text("absent")));
    EXPECT_TRUE(d->ContainsValue(1));
    EXPECT_FALSE(d->ContainsValue(2));

    // Every mutation stops an enumeration (pairs, keys, values) at its next step; lookups do not.
    const std::function<void(IntMap*)> mutations[] = {
        [](IntMap* m) { m->Add(9, 9); },
        [](IntMap* m) { m->set_Item(1, 5); },
        [](IntMap* m) { m->Remove(2); },
        [](IntMap* m) { m->Clear(); },
    };
    for (const auto& mutate : mutations) {
        auto m = mr::New<IntMap>();
        m->Add(1, 1);
        m->Add(2, 2);
        auto pairs = m->GetEnumeratorTyped();
        auto keys = m->get_Keys()->GetEnumeratorTyped();
        auto values = m->get_Values()->GetEnumeratorTyped();
        ASSERT_TRUE(pairs->MoveNext());
        int32_t v = 0;
        EXPECT_TRUE(m->TryGetValue(1, v));
        EXPECT_FALSE(m->Remove(7));
        EXPECT_TRUE(pairs->MoveNext());
        mutate(m.get());
        EXPECT_TRUE(RuntimeTests::Raises<System::InvalidOperationException>([&] { pairs->MoveNext(); }));
        EXPECT_TRUE(RuntimeTests::Raises<System::InvalidOperationException>([&] { keys->MoveNext(); }));
        EXPECT_TRUE(RuntimeTests::Raises<System::InvalidOperationException>([&] { values->MoveNext(); }));
    }

    // Views are live and copy out at an index.
    auto m = mr::New<IntMap>();
    auto keys = m->get_Keys();
    m->Add(3, 30);
    m->Add(4, 40);
    EXPECT_EQ(keys->get_Count(), 2);
    auto target = mr::Array<int32_t>::New(3);
    keys->CopyTo(target, 1);
    EXPECT_EQ(CollectionTests::ArrayItems(target), (std::vector<int32_t>{0, 3, 4}));
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentException>([&] { keys->CopyTo(target, 2); }));
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentOutOfRangeException>([&] { m->get_Values()->CopyTo(target, -1); }));
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentNullException>([&] { keys->CopyTo(nullptr, 0); }));
    m->Clear();
    EXPECT_EQ(keys->get_Count(), 0);
    m->Add(4, 1);
    EXPECT_EQ(PairsOf(m), (Pairs{{4, 1}}));
}

TEST(ManagedDictionary, ComparersAndIdentityKeys)
{
    // Plain objects are keys by identity; a class that overrides Equals (strings, boxes) by value.
    auto a = mr::New<FixtureNs::FixtureTarget>();
    auto b = mr::New<FixtureNs::FixtureTarget>();
    auto byObject = mr::New<Dictionary<mr::Ref<mr::Object>, int32_t>>();
    byObject->Add(a, 1);
    byObject->Add(b, 2);
    byObject->Add(Text("text"), 3);
    byObject->Add(mr::Box(7), 4);
    EXPECT_EQ(byObject->get_Count(), 4);
    EXPECT_EQ(byObject->get_Item(b), 2);
    EXPECT_EQ(byObject->get_Item(Text("text")), 3);  // another string object of the same text
    EXPECT_EQ(byObject->get_Item(mr::Box(7)), 4);
    EXPECT_FALSE(byObject->ContainsKey(mr::New<FixtureNs::FixtureTarget>()));

    auto ignoreCase = mr::New<Dictionary<mr::String, int32_t>>(
        mr::Ref<IEqualityComparer<mr::String>>(System::StringComparer::get_OrdinalIgnoreCase()));
    ignoreCase->Add(Text("Key"), 1);
    EXPECT_TRUE(ignoreCase->ContainsKey(Text("KEY")));
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentException>([&] { ignoreCase->Add(Text("kEy"), 2); }));
    auto ordinal = mr::New<Dictionary<mr::String, int32_t>>(mr::Ref<IEqualityComparer<mr::String>>(System::StringComparer::get_Ordinal()));
    ordinal->Add(Text("Key"), 1);
    EXPECT_FALSE(ordinal->ContainsKey(Text("KEY")));

    auto modulo = mr::New<HashedCollectionTestTypes::ModuloComparer>();
    auto byDigit = mr::New<Dictionary<int32_t, int32_t>>(mr::Ref<IEqualityComparer<int32_t>>(modulo));
    byDigit->set_Item(3, 1);
    byDigit->set_Item(13, 2);
    EXPECT_EQ(PairsOf(byDigit), (Pairs{{3, 2}}));
    EXPECT_EQ(byDigit->get_Comparer().ObjectStart(), modulo.ObjectStart());

    auto set = mr::New<HashSet<int32_t>>(mr::Ref<IEqualityComparer<int32_t>>(modulo));
    EXPECT_TRUE(set->Add(5));
    EXPECT_FALSE(set->Add(25));
    EXPECT_TRUE(set->Contains(15));
    EXPECT_EQ(set->get_Count(), 1);

    // Floating keys: NaN finds NaN, 0 finds -0.
    auto byDouble = mr::New<Dictionary<double, int32_t>>();
    byDouble->Add(std::numeric_limits<double>::quiet_NaN(), 1);
    byDouble->Add(0.0, 2);
    EXPECT_EQ(byDouble->get_Item(std::numeric_limits<double>::quiet_NaN()), 1);
    EXPECT_EQ(byDouble->get_Item(-0.0), 2);
}

TEST(ManagedHashSet, AddRemoveAndInsertionOrder)
{
    auto set = mr::New<HashSet<mr::String>>();
    for (const char* s : {"c", "a", "b", "a"})
        set->Add(Text(s));
    EXPECT_EQ(set->get_Count(), 3);
    EXPECT_TRUE(set->Remove(Text("c")));
    EXPECT_FALSE(set->Remove(Text("c")));
    EXPECT_TRUE(set->Add(Text("c")));
    EXPECT_TRUE(set->Add(mr::String()));  // null is an item like any other
    EXPECT_TRUE(set->Contains(mr::String()));
    std::vector<std::string> order;
    for (mr::String s : *set)
        order.push_back(s ? Utf8(s) : "null");
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "null"}));
    auto e = set->GetEnumeratorTyped();
    ASSERT_TRUE(e->MoveNext());
    set->Clear();
    EXPECT_EQ(set->get_Count(), 0);
    EXPECT_TRUE(RuntimeTests::Raises<System::InvalidOperationException>([&] { e->MoveNext(); }));
}

TEST(ManagedQueueAndStack, OrderGrowthAndEmptyErrors)
{
    auto queue = mr::New<Queue<int32_t>>(3);
    std::vector<int32_t> taken;
    for (int32_t i = 0; i < 10; ++i) {  // around the ring, then past its capacity
        queue->Enqueue(i);
        if (i % 3 == 2)
            taken.push_back(queue->Dequeue());
    }
    EXPECT_EQ(taken, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(Items(queue), (std::vector<int32_t>{3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(CollectionTests::ArrayItems(queue->ToArray()), Items(queue));
    EXPECT_EQ(queue->Peek(), 3);
    EXPECT_TRUE(queue->Contains(9));
    EXPECT_FALSE(queue->Contains(2));
    auto e = queue->GetEnumeratorTyped();
    ASSERT_TRUE(e->MoveNext());
    queue->Dequeue();
    EXPECT_TRUE(RuntimeTests::Raises<System::InvalidOperationException>([&] { e->MoveNext(); }));
    queue->Clear();
    EXPECT_EQ(queue->get_Count(), 0);
    EXPECT_TRUE(RuntimeTests::Raises<System::InvalidOperationException>([&] { queue->Dequeue(); }));
    EXPECT_TRUE(RuntimeTests::Raises<System::InvalidOperationException>([&] { queue->Peek(); }));
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentOutOfRangeException>([] { mr::New<Queue<int32_t>>(-1); }));
    queue->Enqueue(1);
    EXPECT_EQ(queue->Dequeue(), 1);

    auto stack = mr::New<Stack<mr::String>>(16);
    for (const char* s : {"a", "b", "c"})
        stack->Push(Text(s));
    std::vector<std::string> top;
    for (mr::String s : *stack)
        top.push_back(Utf8(s));
    EXPECT_EQ(top, (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(Utf8(stack->ToArray().Data()[0]), "c");
    EXPECT_EQ(Utf8(stack->Peek()), "c");
    EXPECT_EQ(Utf8(stack->Pop()), "c");
    EXPECT_TRUE(stack->Contains(Text("a")));
    stack->Clear();
    EXPECT_TRUE(RuntimeTests::Raises<System::InvalidOperationException>([&] { stack->Pop(); }));
    EXPECT_TRUE(RuntimeTests::Raises<System::InvalidOperationException>([&] { stack->Peek(); }));
    auto grown = mr::New<Stack<int32_t>>();
    for (int32_t i = 0; i < 100; ++i)
        grown->Push(i);
    EXPECT_EQ(grown->Pop(), 99);
    EXPECT_EQ(grown->get_Count(), 99);
}
