// The game's generic helpers: the list queries and loops on a table of lists and callbacks,
// resizing with and without a factory, the comparisons, type tests and the swap, and the
// component look-ups over a small hierarchy.
#include <string>
#include <vector>

#include "Game/Util/GameUtil.h"
#include "Game/Util/ListUtil.h"
#include "Game/Util/OperationResult.h"
#include "Game/Util/ValueUtil.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Game/GameTestSupport.h"

namespace
{
using Brelloq::ListUtil;
using IntList = System::Collections::Generic::List<int32_t>;
using IntPredicate = mr::Ref<System::Predicate<int32_t>>;

mr::Ref<IntList> ListOf(std::initializer_list<int32_t> items)
{
    mr::Ref<IntList> list = mr::New<IntList>();
    for (int32_t item : items)
        list->Add(item);
    return list;
}

IntPredicate Above(int32_t bound)
{
    return mr::New<System::Predicate<int32_t>>(mr::FromLambda([bound](int32_t item) { return item > bound; }));
}

template <class F>
std::string Thrown(F run)
{
    try
    {
        run();
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        return e.Object()->GetClass()->m_Name;
    }
    return "none";
}

class HelperTest : public GameTestSupport::GameTest
{
};

struct ListCase
{
    const char* name;
    mr::Ref<IntList> list;
    IntPredicate predicate;
    bool any, all;
    int32_t find, first, last;
};

TEST_F(HelperTest, ListQueriesTable)
{
    const IntPredicate missing;
    const ListCase cases[] = {
        {"missing list", nullptr, Above(0), false, true, 0, 0, 0},
        {"empty list", ListOf({}), Above(0), false, true, 0, 0, 0},
        {"missing predicate", ListOf({1, 2}), missing, false, true, 0, 1, 2},
        {"some hold", ListOf({1, 5, 7}), Above(4), true, false, 5, 1, 7},
        {"all hold", ListOf({5, 7}), Above(4), true, true, 5, 5, 7},
        {"none holds", ListOf({1, 2}), Above(4), false, false, 0, 1, 2},
    };
    for (const ListCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ListUtil::Any(row.list, row.predicate), row.any);
        EXPECT_EQ(ListUtil::All(row.list, row.predicate), row.all);
        EXPECT_EQ(ListUtil::Find(row.list, row.predicate), row.find);
        EXPECT_EQ(ListUtil::FirstOrDefault(row.list), row.first);
        EXPECT_EQ(ListUtil::LastOrDefault(row.list), row.last);
        EXPECT_EQ(ListUtil::HasItems(row.list), row.list && row.list->get_Count() > 0);
        EXPECT_EQ(ListUtil::Contains(row.list, 5), row.list && row.list->Contains(5));
        EXPECT_EQ(ListUtil::DoesNotContain(row.list, 5), !ListUtil::Contains(row.list, 5));
    }

    // LastIndex: 0 for empty and for one element; IsValidIndex at the ends.
    EXPECT_EQ(ListUtil::LastIndex(ListOf({})), 0);
    EXPECT_EQ(ListUtil::LastIndex(ListOf({9})), 0);
    EXPECT_EQ(ListUtil::LastIndex(ListOf({9, 8, 7})), 2);
    EXPECT_FALSE(ListUtil::IsValidIndex(ListOf({1, 2, 3}), 3));
    EXPECT_FALSE(ListUtil::IsValidIndex(ListOf({1, 2, 3}), -1));
    EXPECT_TRUE(ListUtil::IsValidIndex(ListOf({1, 2, 3}), 2));
    EXPECT_FALSE(ListUtil::IsValidIndex(ListOf({}), 0));
    EXPECT_EQ(Thrown([] { ListUtil::LastIndex(mr::Ref<IntList>()); }), "NullReferenceException");
    EXPECT_EQ(Thrown([] { ListUtil::IsValidIndex(mr::Ref<IntList>(), 0); }), "NullReferenceException");

    // Arrays answer the same queries.
    mr::Array<int32_t> array = mr::Array<int32_t>::New(2);
    array[0] = 3;
    array[1] = 6;
    EXPECT_TRUE(ListUtil::Any(array, Above(5)));
    EXPECT_TRUE(ListUtil::Contains(array, 6));
    EXPECT_EQ(ListUtil::LastOrDefault(array), 6);

    // RandomItem of one element is that element; of none, an error and the default value.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(ListUtil::RandomItem(ListOf({42})), 42);
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
    EXPECT_EQ(ListUtil::RandomItem(ListOf({})), 0);
    EXPECT_EQ(ListUtil::RandomItem(mr::Ref<IntList>()), 0);
    EXPECT_EQ(CountLog("ListUtil.RandomItem"), 2);
}

TEST_F(HelperTest, LoopsAndFilters)
{
    std::vector<std::string> seen;
    auto record = mr::New<System::Action<int32_t, int32_t>>(
        mr::FromLambda([&seen](int32_t item, int32_t index) { seen.push_back(std::to_string(index) + ":" + std::to_string(item)); }));
    ListUtil::ForEachIndexed(ListOf({7, 8, 9}), mr::Ref<System::Action<int32_t, int32_t>>(record));
    EXPECT_EQ(seen, (std::vector<std::string>{"0:7", "1:8", "2:9"}));
    ListUtil::ForEachIndexed(mr::Ref<IntList>(), mr::Ref<System::Action<int32_t, int32_t>>(record));
    EXPECT_EQ(Thrown([] { ListUtil::ForEachIndexed(ListOf({1}), mr::Ref<System::Action<int32_t, int32_t>>()); }), "NullReferenceException");

    mr::Ref<IntList> kept = ListUtil::Where(ListOf({1, 5, 2, 7}), Above(3));
    EXPECT_EQ(kept->get_Count(), 2);
    EXPECT_EQ(kept->get_Item(1), 7);
    EXPECT_EQ(ListUtil::Where(mr::Ref<IntList>(), Above(3))->get_Count(), 0);
    EXPECT_EQ(Thrown([] { ListUtil::Where(ListOf({1}), IntPredicate()); }), "NullReferenceException");
    EXPECT_EQ(ListUtil::Where(ListOf({1, 5, 2}), ListUtil::Not(Above(3)))->get_Count(), 2);

    // EnumerableUtil.ForEach enumerates to the end without an action and disposes the enumerator
    // when the action throws.
    mr::Ref<System::Collections::Generic::IEnumerable<int32_t>> sequence = ListOf({1, 2, 3});
    int sum = 0;
    Brelloq::EnumerableUtil::ForEach(sequence,
        mr::Ref<System::Action<int32_t>>(mr::New<System::Action<int32_t>>(mr::FromLambda([&sum](int32_t item) { sum += item; }))));
    EXPECT_EQ(sum, 6);
    Brelloq::EnumerableUtil::ForEach(sequence, mr::Ref<System::Action<int32_t>>());
    Brelloq::EnumerableUtil::ForEach(mr::Ref<System::Collections::Generic::IEnumerable<int32_t>>(), mr::Ref<System::Action<int32_t>>());
}

TEST_F(HelperTest, Resize)
{
    mr::Ref<IntList> list = ListOf({1, 2, 3, 4});
    std::vector<int32_t> removed;
    auto removal = mr::New<System::Action<int32_t>>(mr::FromLambda([&removed](int32_t item) { removed.push_back(item); }));
    ListUtil::Resize<int32_t>(list, 2, nullptr, removal);
    EXPECT_EQ(removed, (std::vector<int32_t>{4, 3}));
    int32_t next = 10;
    ListUtil::Resize<int32_t>(list, 4, mr::New<System::Func<int32_t>>(mr::FromLambda([&next]() { return next++; })), removal);
    EXPECT_EQ(list->get_Item(2), 10);
    EXPECT_EQ(list->get_Item(3), 11);

    // A negative count logs and empties; without a factory, new elements come from the
    // parameterless constructor (reflection for references).
    ListUtil::Resize<int32_t>(list, -1);
    EXPECT_EQ(list->get_Count(), 0);
    EXPECT_EQ(CountLog("ListUtil.Resize: negative count -1"), 1);
    using SlotList = System::Collections::Generic::List<mr::Ref<GameFixture::SaveSlot>>;
    mr::Ref<SlotList> slots = mr::New<SlotList>();
    ListUtil::Resize<mr::Ref<GameFixture::SaveSlot>>(slots, 2);
    ASSERT_EQ(slots->get_Count(), 2);
    EXPECT_TRUE(slots->get_Item(1));
    EXPECT_EQ(Thrown([] { ListUtil::Resize<int32_t>(mr::Ref<IntList>(), 1); }), "NullReferenceException");
}

TEST_F(HelperTest, ComparisonsTypesAndResults)
{
    using Brelloq::CompareUtil;
    EXPECT_TRUE(CompareUtil::IsBetween(5, 5, 5));
    EXPECT_FALSE(CompareUtil::IsBetween(6, 5, 5));
    EXPECT_TRUE(CompareUtil::IsBetween(0.5f, 0.0f, 1.0f));
    // NaN orders below every number.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(CompareUtil::IsBetween(nan, 0.0f, 1.0f));
    EXPECT_TRUE(CompareUtil::IsBetween(0.0f, nan, 1.0f));

    mr::Ref<mr::Object> slot = mr::New<GameFixture::SaveSlot>();
    EXPECT_TRUE(Brelloq::TypeUtil::IsType<GameFixture::SaveSlot>(slot));
    EXPECT_TRUE(Brelloq::TypeUtil::IsType<mr::Object>(slot));
    EXPECT_FALSE(Brelloq::TypeUtil::IsType<GameFixture::SaveSlot>(mr::Ref<mr::Object>()));
    EXPECT_TRUE(Brelloq::TypeUtil::IsNotType<GameFixture::ScoreRecord>(slot));

    int32_t a = 1, b = 2;
    Brelloq::ValueUtil::Swap(a, b);
    EXPECT_EQ(a * 10 + b, 21);

    auto failed = mr::New<Brelloq::OperationResult<bool>>(false, u"quota"_ms);
    EXPECT_TRUE(failed->get_HasError());
    EXPECT_FALSE(mr::New<Brelloq::OperationResult<bool>>(true)->get_HasError());
    EXPECT_FALSE(mr::New<Brelloq::OperationResult<mr::Ref<mr::Object>>>(slot, mr::String())->get_HasError());
}

TEST_F(HelperTest, ComponentLookUps)
{
    // root ─ a (Registry) ─ a1 (Registry)
    //      └ b (inactive, Registry)
    using GameFixture::Registry;
    GameObject& root = harness.NewGameObject("root");
    GameObject& a = harness.NewGameObject("a");
    GameObject& a1 = harness.NewGameObject("a1");
    GameObject& b = harness.NewGameObject("b");
    a.QueryTransform()->SetParent(root.QueryTransform());
    a1.QueryTransform()->SetParent(a.QueryTransform());
    b.QueryTransform()->SetParent(root.QueryTransform());
    harness.AddScript<Registry>(a);
    harness.AddScript<Registry>(a1);
    harness.AddScript<Registry>(b);
    b.SetActive(false);
    auto rootTransform = mr::Ref<OndrelEngine::Transform>::FromObject(static_cast<mr::Object*>(
        Scripting::GetOrCreateWrapperForObject(root.QueryTransform())));
    using Brelloq::GameUtil;
    EXPECT_EQ(GameUtil::GetComponentsInHierarchy<Registry>(rootTransform, true, false, true)->get_Count(), 2);
    EXPECT_EQ(GameUtil::GetComponentsInHierarchy<Registry>(rootTransform, true, true, false)->get_Count(), 3);
    EXPECT_EQ(GameUtil::GetComponentsInHierarchy<Registry>(rootTransform, false, true, false)->get_Count(), 2);
    EXPECT_TRUE(GameUtil::GetComponentInHierarchy<Registry>(rootTransform, false, false, false));
    EXPECT_EQ(GameUtil::GetComponentsInActiveChildren<Registry>(mr::Ref<OndrelEngine::Component>(rootTransform))->get_Count(), 1);
    EXPECT_EQ(Thrown([] { GameUtil::GetComponentsInActiveChildren<Registry>(mr::Ref<OndrelEngine::Component>()); }), "NullReferenceException");

    // Get-or-add finds the one there, or adds one.
    auto Wrap = [](GameObject& g) { return mr::Ref<OndrelEngine::GameObject>::FromObject(static_cast<mr::Object*>(Scripting::GetOrCreateWrapperForObject(&g))); };
    EXPECT_TRUE(GameUtil::GetOrAddComponent<Registry>(Wrap(a)));
    EXPECT_EQ(Wrap(a)->GetComponents<Registry>().get_Length(), 1);
    EXPECT_TRUE(GameUtil::GetOrAddComponent<Registry>(Wrap(root)));
    EXPECT_EQ(Wrap(root)->GetComponents<Registry>().get_Length(), 1);
}
} // namespace
