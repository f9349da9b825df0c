// The stable sort under good, inconsistent and throwing comparisons, and the default comparers.
#include "Platform/ManagedRuntime/Corlib/Collections/ArrayHelpers.h"
#include "Platform/ManagedRuntime/Corlib/Collections/KeyValuePair.h"
#include "Platform/ManagedRuntime/Corlib/Version.h"
#include "Tests/Platform/ManagedRuntime/Corlib/CollectionTestSupport.h"
#include "Tests/Platform/ManagedRuntime/Corlib/CorlibTestSupport.h"
#include "Tests/Platform/ManagedRuntime/Fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace {

using System::Collections::Generic::Comparer;
using System::Collections::Generic::EqualityComparer;
using System::Collections::Generic::KeyValuePair;
using System::Collections::Generic::List;
using CollectionTests::Cmp;
using CorlibTests::Text;
using Keyed = KeyValuePair<int32_t, int32_t>;  // key, original position

// Shared by the sort tests below: nothing to sort, a single element, lengths on either side of 16,
// and larger ones up to 4099.
const int32_t kSortSizes[] = {0, 1, 2, 15, 16, 17, 33, 100, 1000, 4099};

// Scores are whole numbers from 0 to 49, so longer lists hold many duplicates. With withNaN about
// one entry in four is NaN. The generator is passed by reference, so successive calls give
// different data, yet the whole run repeats for a fixed seed.
mr::Ref<List<double>> RandomScores(std::mt19937& random, int32_t count, bool withNaN)
{
    auto list = mr::New<List<double>>(count);
    for (int32_t i = 0; i < count; ++i)
        list->Add(withNaN && random() % 4 == 0 ? std::numeric_limits<double>::quiet_NaN() : static_cast<double>(random() % 50));
    return list;
}

// The same values, NaN included, regardless of order.
std::vector<double> Canonical(std::vector<double> values)
{
    for (double& v : values)
        if (std::isnan(v))
            v = -1;
    std::sort(values.begin(), values.end());
    return values;
}

}  // namespace

TEST(ManagedSort, StableForListsArraysAndComparers)
{
    // The seed is fixed, so a failure comes back with the same data on the next run.
    std::mt19937 random(7);
    for (int32_t n : kSortSizes) {
        SCOPED_TRACE(n);
        auto list = mr::New<List<Keyed>>();
        for (int32_t i = 0; i < n; ++i)
            list->Add(Keyed{static_cast<int32_t>(random() % 8), i});
        // Copied before the list is sorted, so that both sorts start from the same unsorted items.
        auto array = list->ToArray();
        // Looks at the key alone. There are only eight keys, so any length above 8 is sure to hold
        // ties, and the value, which is the original position, shows whether the sort kept their
        // order.
        auto byKey = Cmp<Keyed>([](Keyed a, Keyed b) { return a.key < b.key ? -1 : a.key > b.key ? 1 : 0; });
        list->Sort(byKey);
        System::Array::Sort(array, byKey);
        for (auto sorted : {CollectionTests::Items(list), CollectionTests::ArrayItems(array)}) {
            for (size_t i = 1; i < sorted.size(); ++i) {
                ASSERT_LE(sorted[i - 1].key, sorted[i].key);
                if (sorted[i - 1].key == sorted[i].key) {
                    // Strictly less, because positions are unique: for two items with key 3 added
                    // at positions 4 and 9, the one from 4 must come first.
                    ASSERT_LT(sorted[i - 1].value, sorted[i].value) << "equal keys keep their order";
                }
            }
        }
        auto ints = mr::New<List<int32_t>>();
        for (int32_t i = 0; i < n; ++i)
            ints->Add(static_cast<int32_t>(random() % 1000) - 500);
        std::vector<int32_t> expected = CollectionTests::Items(ints);
        // The standard sort can serve as the reference although it isn't stable, since equal
        // integers can't be told apart.
        std::sort(expected.begin(), expected.end());
        ints->Sort();
        EXPECT_EQ(CollectionTests::Items(ints), expected);
        auto viaComparer = ints->ToArray();
        // The list is sorted by now, so its copy is turned round to give the comparer overload a
        // descending input with real work to do.
        System::Array::Reverse(viaComparer);
        System::Array::Sort(viaComparer, mr::Ref<System::Collections::Generic::IComparer<int32_t>>(Comparer<int32_t>::get_Default()));
        EXPECT_EQ(CollectionTests::ArrayItems(viaComparer), expected);
    }
}

TEST(ManagedSort, InconsistentAndThrowingComparisonsLeaveAPermutation)
{
    // One that answers 1 both ways, one that treats NaN as equal to everything, one that answers at random.
    std::mt19937 random(11);
    // In the second one, 1 equals NaN and NaN equals 2, yet 1 is less than 2, so equality doesn't
    // carry over. The third derives -1, 0 or 1 from the bits of both values: it repeats for the
    // same pair but follows no order.
    const mr::Ref<System::Comparison<double>> bad[] = {
        Cmp<double>([](double, double) { return 1; }),
        Cmp<double>([](double a, double b) { return a < b ? -1 : a > b ? 1 : 0; }),
        Cmp<double>([](double a, double b) { return static_cast<int32_t>((std::bit_cast<uint64_t>(a) * 31 + std::bit_cast<uint64_t>(b)) % 3) - 1; }),
    };
    for (int32_t n : kSortSizes)
        for (const auto& comparison : bad) {
            SCOPED_TRACE(n);
            auto list = RandomScores(random, n, true);
            // No order is right under such comparisons, so only the contents are compared before
            // and after: nothing may be lost, doubled or read from outside the range.
            std::vector<double> before = Canonical(CollectionTests::Items(list));
            list->Sort(comparison);
            EXPECT_EQ(Canonical(CollectionTests::Items(list)), before);
            auto array = RandomScores(random, n, true)->ToArray();
            std::vector<double> arrayBefore = Canonical(CollectionTests::ArrayItems(array));
            System::Array::Sort(array, comparison);
            EXPECT_EQ(Canonical(CollectionTests::ArrayItems(array)), arrayBefore);
        }

    // An exception thrown at any comparison passes out; the list still holds its items.
    for (int32_t limit : {0, 1, 5, 40, 300, 3000}) {
        SCOPED_TRACE(limit);
        auto list = RandomScores(random, 1000, false);
        std::vector<double> before = Canonical(CollectionTests::Items(list));
        // The count lives in a managed object because the lambda captures by value; the captured
        // reference still leads to the one shared counter.
        auto calls = mr::New<FixtureNs::FixtureTarget>();
        calls->value = 0;
        auto throwing = Cmp<double>([calls, limit](double a, double b) {
            // The old count is compared, so limit 0 throws at the very first comparison and limit
            // 5 at the sixth. For the largest limit, sorting the 1000 items has to take at least
            // 3001 comparisons, otherwise nothing is thrown and the check fails.
            if (calls->value++ == limit)
                mr::Throw<System::FormatException>(Text("stop"));
            return a < b ? -1 : a > b ? 1 : 0;
        });
        EXPECT_TRUE(RuntimeTests::Raises<System::FormatException>([&] { list->Sort(throwing); }));
        // The items may be left partly sorted, so again only the contents are compared. A sort
        // that moves items through a separate buffer has to put them all back before the exception
        // leaves.
        EXPECT_EQ(Canonical(CollectionTests::Items(list)), before);
    }
    // The list is empty, so the null comparison has to be refused up front and not when it would
    // first be called.
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentNullException>(
        [] { mr::New<List<int32_t>>()->Sort(mr::Ref<System::Comparison<int32_t>>()); }));
}

TEST(ManagedComparers, DefaultsAndStringComparers)
{
    auto ints = Comparer<int32_t>::get_Default();
    // The default comparer is one shared object per element type, not a new one at each call.
    EXPECT_EQ(ints.ObjectStart(), Comparer<int32_t>::get_Default().ObjectStart());
    EXPECT_LT(ints->Compare(-5, 3), 0);
    EXPECT_EQ(ints->Compare(3, 3), 0);
    auto doubles = Comparer<double>::get_Default();
    // NaN sorts below every number and equals itself. That makes a complete order of all doubles,
    // which plain < and > don't give.
    EXPECT_LT(doubles->Compare(std::numeric_limits<double>::quiet_NaN(), -1e300), 0);
    EXPECT_EQ(doubles->Compare(std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()), 0);
    auto strings = Comparer<mr::String>::get_Default();
    EXPECT_LT(strings->Compare(Text("B"), Text("a")), 0);  // ordinal
    EXPECT_LT(strings->Compare(mr::String(), Text("")), 0);   // null first
    auto versions = Comparer<mr::Ref<System::Version>>::get_Default();
    // The parts are compared as numbers, 2 before 10; as text, "1.10" would come before "1.2".
    EXPECT_LT(versions->Compare(mr::New<System::Version>(1, 2), mr::New<System::Version>(1, 10)), 0);
    EXPECT_LT(versions->Compare(nullptr, mr::New<System::Version>(1, 2)), 0);
    auto objects = Comparer<mr::Ref<mr::Object>>::get_Default();
    // The static type is only Object, so the comparison has to come from the boxed values
    // themselves.
    EXPECT_GT(objects->Compare(mr::Box(9), mr::Box(2)), 0);

    // Without IComparable: the comparer exists, its first comparison fails.
    auto targets = Comparer<mr::Ref<FixtureNs::FixtureTarget>>::get_Default();
    auto one = mr::New<List<mr::Ref<FixtureNs::FixtureTarget>>>();
    one->Add(mr::New<FixtureNs::FixtureTarget>());
    // A single element needs no comparison, so this passes although the type can't be compared.
    // The second element added below is what makes Sort fail.
    one->Sort();
    one->Add(mr::New<FixtureNs::FixtureTarget>());
    EXPECT_TRUE(RuntimeTests::Raises<System::InvalidOperationException>([&] { one->Sort(); }));
    EXPECT_TRUE(RuntimeTests::Raises<System::InvalidOperationException>(
        [&] { targets->Compare(one->get_Item(0), one->get_Item(1)); }));
    // Null is settled before the element is asked to compare itself, so this works even for a type
    // that can't be compared.
    EXPECT_EQ(targets->Compare(nullptr, one->get_Item(0)), -1);

    auto texts = EqualityComparer<mr::String>::get_Default();
    EXPECT_TRUE(texts->Equals(Text("x"), Text("x")));
    EXPECT_EQ(texts->GetHashCode(Text("x")), texts->GetHashCode(Text("x")));
    EXPECT_FALSE(texts->Equals(Text("x"), mr::String()));
    auto floats = EqualityComparer<float>::get_Default();
    // Unlike the == operator, Equals takes NaN as equal to NaN, so a NaN key can be found again in
    // a hashed collection.
    EXPECT_TRUE(floats->Equals(std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE(floats->Equals(0.0f, -0.0f));
    // The two zeros differ in their bits but are equal, so they must share a hash code. A hash of
    // the raw bits would break lookups.
    EXPECT_EQ(floats->GetHashCode(0.0f), floats->GetHashCode(-0.0f));
    auto identity = EqualityComparer<mr::Ref<FixtureNs::FixtureTarget>>::get_Default();
    auto a = mr::New<FixtureNs::FixtureTarget>();
    // This class brings no equality of its own, so only the same object is equal; the new instance
    // below isn't.
    EXPECT_TRUE(identity->Equals(a, a));
    EXPECT_FALSE(identity->Equals(a, mr::New<FixtureNs::FixtureTarget>()));
    auto points = EqualityComparer<FixtureNs::FixturePoint>::get_Default();
    // Structs are compared by their contents, field by field, so swapped coordinates count as
    // different.
    EXPECT_TRUE(points->Equals(FixtureNs::FixturePoint{1, 2}, FixtureNs::FixturePoint{1, 2}));
    EXPECT_FALSE(points->Equals(FixtureNs::FixturePoint{1, 2}, FixtureNs::FixturePoint{2, 1}));

    auto ordinal = System::StringComparer::get_Ordinal();
    auto ignoreCase = System::StringComparer::get_OrdinalIgnoreCase();
    EXPECT_FALSE(ordinal->Equals(Text("abc"), Text("ABC")));
    EXPECT_TRUE(ignoreCase->Equals(Text("abc"), Text("ABC")));
    EXPECT_FALSE(ignoreCase->Equals(Text("abc"), Text("ABCD")));
    // Texts that are equal when case is ignored must hash alike too, or a dictionary using this
    // comparer would miss them.
    EXPECT_EQ(ignoreCase->GetHashCode(Text("abc")), ignoreCase->GetHashCode(Text("AbC")));
    EXPECT_EQ(ignoreCase->Compare(Text("abc"), Text("ABC")), 0);
    EXPECT_LT(ordinal->Compare(Text("ABC"), Text("abc")), 0);
    EXPECT_LT(ordinal->Compare(mr::String(), Text("")), 0);
    EXPECT_TRUE(ordinal->Equals(mr::String(), mr::String()));
    // A null string has a hash code here and doesn't raise an error, in line with Equals accepting
    // null on both sides.
    EXPECT_EQ(ordinal->GetHashCode(mr::String()), 0);
}
