// The sequence helpers (laziness, disposal of their sources, results and errors) and the
// System.Array statics.
#include "Platform/ManagedRuntime/Corlib/Collections/ArrayHelpers.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Enumerable.h"
#include "Tests/Platform/ManagedRuntime/Corlib/CollectionTestSupport.h"
#include "Tests/Platform/ManagedRuntime/Corlib/CorlibTestSupport.h"
#include "Tests/Platform/ManagedRuntime/Fixture.h"

#include <gtest/gtest.h>

namespace SequenceHelperTestRuns {

// Yields 0..count-1, counting what it produced in produced->value and marking its end (normal or
// disposed) in ended->value.
mr::Generator<int32_t> CountingRun(mr::Ref<FixtureNs::FixtureTarget> produced, mr::Ref<FixtureNs::FixtureTarget> ended, int32_t count)
{
    // The guard is a local of the coroutine, so its destructor runs either when the loop ends or
    // when a suspended run is disposed at co_yield. It holds its own reference to the counter
    // object.
    mr::Finally mark([ended] { ended->value = 1; });
    for (int32_t i = 0; i < count; ++i) {
        // Counted before the yield, so the total includes the element the consumer is holding when
        // it stops.
        ++produced->value;
        co_yield i;
    }
}

}  // namespace SequenceHelperTestRuns

namespace {

using namespace System::Linq;
using CollectionTests::ArrayItems;
using CollectionTests::ListOf;
using CorlibTests::Text;
using CorlibTests::Utf8;
using IntSequence = mr::Ref<System::Collections::Generic::IEnumerable<int32_t>>;

// The counters are managed objects shared with the running sequence, so a test can read them while
// it runs and after it ends. Make resets both, so one source serves several sequences in turn;
// finish with one sequence before making the next, because they share the same two counters.
struct CountingSource {
    mr::Ref<FixtureNs::FixtureTarget> produced = mr::New<FixtureNs::FixtureTarget>();
    mr::Ref<FixtureNs::FixtureTarget> ended = mr::New<FixtureNs::FixtureTarget>();
    IntSequence Make(int32_t count)
    {
        produced->value = 0;
        ended->value = 0;
        return mr::MakeSequence<&SequenceHelperTestRuns::CountingRun>(produced, ended, count);
    }
};

// AsEnumerable lets the same loop run over lists, arrays and lazy sequences. The loop runs to the
// end, so the source is both read and disposed when this returns.
template <class S> std::vector<ElementOfT<S>> Drain(S sequence)
{
    std::vector<ElementOfT<S>> out;
    for (auto item : mr::Foreach(AsEnumerable(sequence)))
        out.push_back(item);
    return out;
}

}  // namespace

TEST(SequenceHelpers, LazyHelpersReadNothingUntilEnumeratedAndDisposeTheirSources)
{
    CountingSource source;
    auto evens = Where(source.Make(10), [](int32_t x) { return x % 2 == 0; });
    // The selector returns double, so the element type changes along the chain: 0, 2, 4, 6, 8
    // become 0, 5, 10, 15, 20.
    auto doubled = Select(evens, [](int32_t x) { return x * 2.5; });
    EXPECT_EQ(source.produced->value, 0);
    EXPECT_EQ(Drain(doubled), (std::vector<double>{0, 5, 10, 15, 20}));
    // Five elements came out, but all ten were pulled, since the filter has to look at the odd
    // ones too.
    EXPECT_EQ(source.produced->value, 10);
    EXPECT_EQ(source.ended->value, 1);

    // Take stops early; leaving a foreach early disposes the chain down to the source.
    auto firstThree = Take(Skip(source.Make(100), 2), 3);
    EXPECT_EQ(source.produced->value, 0);
    EXPECT_EQ(Drain(firstThree), (std::vector<int32_t>{2, 3, 4}));
    // 0 and 1 are pulled and dropped by Skip, then 2, 3 and 4 are passed on. A sixth element would
    // mean that Take reads one more than it hands out.
    EXPECT_EQ(source.produced->value, 5);
    EXPECT_EQ(source.ended->value, 1);
    // The predicate is passed as a ready-made delegate here, where the calls above pass a bare
    // lambda; Where accepts both.
    auto all = Where(source.Make(100), mr::New<System::Func<int32_t, bool>>(mr::FromLambda([](int32_t) { return true; })));
    for (int32_t x : mr::Foreach(all))
        if (x == 1)
            break;
    // The loop saw 0, then broke on 1, so exactly two elements were produced.
    EXPECT_EQ(source.produced->value, 2);
    EXPECT_EQ(source.ended->value, 1);
    // Negative counts are no error: Take treats one as zero and yields nothing, Skip treats one as
    // zero and drops nothing.
    EXPECT_EQ(Drain(Take(source.Make(5), -1)), std::vector<int32_t>{});
    EXPECT_EQ(Drain(Skip(source.Make(3), -4)), (std::vector<int32_t>{0, 1, 2}));

    // OrderBy reads when enumerated; equal keys keep their order, also descending.
    auto words = ListOf<mr::String>({Text("pear"), Text("fig"), Text("apple"), Text("kiwi"), Text("plum")});
    auto byLength = OrderBy(words, [](mr::String s) { return s.get_Length(); });
    auto byLengthDown = OrderByDescending(words, [](mr::String s) { return s.get_Length(); });
    // Added after both orderings were built. It appears in both results, which shows that neither
    // took a copy of the list at the call.
    words->Add(Text("yam"));
    std::vector<std::string> up, down;
    for (mr::String s : mr::Foreach(byLength))
        up.push_back(Utf8(s));
    for (mr::String s : mr::Foreach(byLengthDown))
        down.push_back(Utf8(s));
    // The lengths are fig 3, yam 3, pear 4, kiwi 4, plum 4, apple 5. Descending order isn't this
    // result reversed: fig still comes before yam, and pear, kiwi, plum stay in that order.
    EXPECT_EQ(up, (std::vector<std::string>{"fig", "yam", "pear", "kiwi", "plum", "apple"}));
    EXPECT_EQ(down, (std::vector<std::string>{"apple", "pear", "kiwi", "plum", "fig", "yam"}));

    // One of each case for the type filter: strings, a boxed value, another class and a null. The
    // null matches no type, so it is dropped as well.
    auto mixed = ListOf<mr::Ref<mr::Object>>({Text("a"), mr::Box(1), mr::New<FixtureNs::FixtureTarget>(), Text("b"), nullptr});
    std::vector<std::string> texts;
    for (mr::String s : mr::Foreach(OfType<mr::StringObject>(mixed)))
        texts.push_back(Utf8(s));
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Count(OfType<FixtureNs::FixtureTarget>(mixed)), 1);
}

TEST(SequenceHelpers, ImmediateHelpersAndTheirErrors)
{
    // The 8 stands at two positions, so a helper that drops duplicates or mixes up first and last
    // would show. Three of the four values are above 4.
    auto list = ListOf<int32_t>({3, 8, 5, 8});
    // The calls below alternate between the list and this array of the same items, so that both
    // kinds of source are covered.
    auto array = list->ToArray();
    auto empty = mr::New<System::Collections::Generic::List<int32_t>>();
    auto big = [](int32_t x) { return x > 4; };
    auto none = [](int32_t x) { return x > 100; };
    EXPECT_EQ(First(list), 3);
    EXPECT_EQ(First(array, big), 8);
    EXPECT_EQ(Last(array), 8);
    EXPECT_EQ(Last(list, [](int32_t x) { return x < 8; }), 5);
    // The default of int32_t is 0, so for such elements the result alone can't tell "nothing
    // found" from a found zero.
    EXPECT_EQ(FirstOrDefault(empty), 0);
    EXPECT_EQ(FirstOrDefault(list, none), 0);
    EXPECT_EQ(LastOrDefault(list), 8);
    EXPECT_EQ(LastOrDefault(array, none), 0);
    EXPECT_TRUE(Any(list));
    EXPECT_FALSE(Any(empty));
    EXPECT_TRUE(Any(array, big));
    EXPECT_TRUE(All(list, [](int32_t x) { return x > 2; }));
    EXPECT_FALSE(All(list, big));
    // With no elements there is no counterexample, so All is true even for a predicate that
    // rejects every value used here.
    EXPECT_TRUE(All(empty, none));
    EXPECT_EQ(Count(array), 4);
    EXPECT_EQ(Count(list, big), 3);
    EXPECT_TRUE(Contains(array, 5));
    EXPECT_FALSE(Contains(list, 4));
    EXPECT_EQ(CollectionTests::Items(ToList(array)), (std::vector<int32_t>{3, 8, 5, 8}));
    EXPECT_EQ(ArrayItems(ToArray(Where(list, big))), (std::vector<int32_t>{8, 5, 8}));
    EXPECT_EQ(Drain(array), (std::vector<int32_t>{3, 8, 5, 8}));

    // Both ways of finding nothing raise the same error: an empty source, and a source in which no
    // element matches.
    const std::function<void()> emptyCalls[] = {
        [&] { First(empty); },
        [&] { Last(empty); },
        [&] { First(list, none); },
        [&] { Last(array, none); },
    };
    for (const auto& call : emptyCalls)
        EXPECT_TRUE(RuntimeTests::Raises<System::InvalidOperationException>(call));
    IntSequence missing;
    mr::Array<int32_t> missingArray;
    // Where, Select, OrderBy and Take are lazy, yet they must check for a null source in the call
    // itself. The results are discarded here, so a check left until enumeration would not run.
    // Null sequences and null arrays are treated alike.
    const std::function<void()> nullCalls[] = {
        [&] { Where(missing, big); },
        [&] { Select(missingArray, big); },
        [&] { OrderBy(missing, big); },
        [&] { Take(missing, 1); },
        [&] { Count(missingArray); },
        [&] { First(missing); },
        [&] { ToList(missing); },
        [&] { Any(missingArray, big); },
    };
    for (const auto& call : nullCalls)
        EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentNullException>(call));
}

TEST(ArrayStatics, CopyResizeClearReverseIndexOfExistsEmpty)
{
    // Builds a fresh 0..5 for each step, because the array statics change their argument in place.
    auto numbers = [] {
        auto a = mr::Array<int32_t>::New(6);
        for (int32_t i = 0; i < 6; ++i)
            a.Data()[i] = i;
        return a;
    };
    auto a = numbers();
    // Moves 0, 1, 2, 3 to indexes 2..5. Copying one by one from the front would read elements
    // already overwritten and give 0, 1, 0, 1, 0, 1.
    System::Array::Copy(a, 0, a, 2, 4);  // overlapping, forwards
    EXPECT_EQ(ArrayItems(a), (std::vector<int32_t>{0, 1, 0, 1, 2, 3}));
    a = numbers();
    // The mirror case: copying one by one from the back would give 4, 5, 4, 5, 4, 5.
    System::Array::Copy(a, 2, a, 0, 4);  // overlapping, backwards
    EXPECT_EQ(ArrayItems(a), (std::vector<int32_t>{2, 3, 4, 5, 4, 5}));
    auto into = mr::Array<int32_t>::New(3);
    System::Array::Copy(numbers(), into, 3);
    EXPECT_EQ(ArrayItems(into), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentException>([&] { System::Array::Copy(numbers(), into, 4); }));
    // A range that runs off the end (5 + 2 > 6) is an ArgumentException, while a negative index,
    // next, is an ArgumentOutOfRangeException.
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentException>([&] { System::Array::Copy(numbers(), 5, into, 0, 2); }));
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentOutOfRangeException>([&] { System::Array::Copy(numbers(), -1, into, 0, 1); }));
    // Null is refused even when there is nothing to copy.
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentNullException>([&] { System::Array::Copy(mr::Array<int32_t>(), into, 0); }));

    // Into a reference array of another class each element is checked.
    auto strings = mr::Array<mr::String>::New(2);
    // A second handle to the same string array, typed as an array of objects. The static types
    // then allow the copy, and only a check at run time can refuse an element.
    auto objects = mr::Array<mr::Ref<mr::Object>>::FromObject(strings.ObjectStart());
    auto source = mr::Array<mr::Ref<mr::Object>>::New(2);
    source.Data()[0] = Text("s");
    source.Data()[1] = mr::New<FixtureNs::FixtureTarget>();
    EXPECT_TRUE(RuntimeTests::Raises<System::ArrayTypeMismatchException>([&] { System::Array::Copy(source, objects, 2); }));
    // The string before the mismatch stays copied: a failed copy isn't rolled back.
    EXPECT_EQ(Utf8(strings.Data()[0]), "s");

    // Resize takes the handle by reference and replaces it. A null array counts as empty, so this
    // yields a new array of two.
    mr::Array<int32_t> resized;
    System::Array::Resize(resized, 2);
    EXPECT_EQ(resized.get_Length(), 2);
    resized = numbers();
    System::Array::Resize(resized, 8);
    EXPECT_EQ(ArrayItems(resized), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 0, 0}));
    System::Array::Resize(resized, 3);
    EXPECT_EQ(ArrayItems(resized), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentOutOfRangeException>([&] { System::Array::Resize(resized, -1); }));

    a = numbers();
    // Clearing two elements from index 1 gives 0, 0, 0, 3, 4, 5; reversing the three from index 3
    // then gives 0, 0, 0, 5, 4, 3. The third argument of both is a length, not an end index.
    System::Array::Clear(a, 1, 2);
    System::Array::Reverse(a, 3, 3);
    EXPECT_EQ(ArrayItems(a), (std::vector<int32_t>{0, 0, 0, 5, 4, 3}));
    System::Array::Reverse(a);
    EXPECT_EQ(ArrayItems(a), (std::vector<int32_t>{3, 4, 5, 0, 0, 0}));
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentException>([&] { System::Array::Clear(a, 4, 3); }));
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentOutOfRangeException>([&] { System::Array::Reverse(a, -1, 1); }));
    EXPECT_EQ(System::Array::IndexOf(a, 5), 2);
    EXPECT_EQ(System::Array::IndexOf(a, 9), -1);
    EXPECT_TRUE(System::Array::Exists(a, CollectionTests::Pred<int32_t>([](int32_t x) { return x == 4; })));
    EXPECT_FALSE(System::Array::Exists(a, CollectionTests::Pred<int32_t>([](int32_t x) { return x > 5; })));
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentNullException>([&] { System::Array::IndexOf(mr::Array<int32_t>(), 1); }));
    EXPECT_EQ(System::Array::Empty<mr::String>().get_Length(), 0);
    // Compares the object pointers: repeated calls for one element type return the same array.
    EXPECT_EQ(System::Array::Empty<mr::String>().get(), System::Array::Empty<mr::String>().get());
}
