// The class library's collections against the standard containers doing the same work:
// List<int>.Add against std::vector::push_back, indexed reads (bounds-checked) against
// std::vector::at, range-for with the version check against a plain range-for, Dictionary<int,int>
// hits and inserts and Dictionary<String,int> (ordinal) hits against std::unordered_map, and
// List.Sort(Comparison) against std::stable_sort with a lambda. The baselines' storage comes from
// malloc, not from the engine's replaced operator new.
#include "Benchmarks/Support/ManagedRuntimeStart.h"
#include "Platform/ManagedRuntime/GcVector.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Dictionary.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace CollectionsBenchmarkNs {

// Times matching loops over the managed collections and over standard containers whose storage
// comes through one malloc-backed allocator. The managed benchmarks start the runtime before they
// create a managed object; the baselines do not need it. Random inputs come from a seed shared by
// both halves of a pair, and string keys from one generator, so both sides see equal data in equal
// order. Sums, object addresses or data pointers are handed to DoNotOptimize so that the measured
// work cannot be discarded.
template <class T> struct MallocAllocator {
    using value_type = T;
    // Has to be spelled out, because the converting constructor below suppresses the implicit
    // default one that the containers use.
    MallocAllocator() = default;
    // Containers rebind the allocator to their own node types and convert between the versions.
    // There is no state, so nothing is copied.
    template <class U> MallocAllocator(const MallocAllocator<U>&) {}
    T* allocate(size_t n)
    {
        // n counts elements, not bytes: 250 int32_t values ask for 1,000 bytes. Containers do not
        // test for null, so a failed malloc has to become an exception.
        void* p = std::malloc(n * sizeof(T));
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { std::free(p); }
    // All instances are interchangeable, so memory obtained through one may be freed through
    // another. This lets a container take over another's storage on move.
    template <class U> bool operator==(const MallocAllocator<U>&) const { return true; }
};

template <class T> using PlainVector = std::vector<T, MallocAllocator<T>>;
// The allocator's value type must be the map's own element type, with the key const, or the
// container rejects it.
template <class K, class V, class H = std::hash<K>>
using PlainMap = std::unordered_map<K, V, H, std::equal_to<K>, MallocAllocator<std::pair<const K, V>>>;
using PlainText = std::basic_string<char16_t, std::char_traits<char16_t>, MallocAllocator<char16_t>>;
// The standard hash for u16string does not cover a string with a custom allocator. Hashing through
// a view avoids a copy and depends on the characters alone, so equal texts in separate objects
// hash alike.
struct PlainTextHash {
    size_t operator()(const PlainText& s) const { return std::hash<std::u16string_view>()(std::u16string_view(s)); }
};

constexpr int32_t kAdds = 1000000;
constexpr int32_t kReads = 100000;
constexpr int32_t kMapEntries = 10000;
constexpr int32_t kSorted = 100000;

using IntList = System::Collections::Generic::List<int32_t>;

// count is only the initial capacity; the list starts empty and the loop fills it, so item i holds
// the value i.
mr::Ref<IntList> FilledList(int32_t count)
{
    auto list = mr::New<IntList>(count);
    for (int32_t i = 0; i < count; ++i)
        list->Add(i);
    return list;
}

// The unsigned draws are converted to signed, so the values span the whole int32_t range and many
// are negative. Duplicates are possible.
std::vector<int32_t> RandomInts(int32_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<int32_t> values(count);
    for (int32_t& v : values)
        v = static_cast<int32_t>(random());
    return values;
}

std::vector<std::u16string> Keys()
{
    std::vector<std::u16string> keys;
    for (int32_t i = 0; i < kMapEntries; ++i) {
        // The keys are distinct and share a 17-character prefix, so comparing two of them has to
        // read past it to find a difference. The largest product, 9,999 * 7,919 = 79,182,081,
        // still fits in int32_t.
        std::string text = "GameObject/Child_" + std::to_string(i * 7919);
        // Widens each char to one char16_t, which is correct here because the text is plain ASCII.
        keys.emplace_back(text.begin(), text.end());
    }
    return keys;
}

}  // namespace CollectionsBenchmarkNs

using namespace CollectionsBenchmarkNs;

static void BM_ListAdd_Engine(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    for (auto _ : state) {
        // A new list each pass with no capacity given, so the cost of growing is part of the
        // measurement.
        auto list = mr::New<IntList>();
        for (int32_t i = 0; i < kAdds; ++i)
            list->Add(i);
        benchmark::DoNotOptimize(list.ObjectStart());
    }
}
BENCHMARK(BM_ListAdd_Engine);

static void BM_ListAdd_Baseline(benchmark::State& state)
{
    for (auto _ : state) {
        // Also starts without reserved room. Its destructor runs inside the timed loop, so freeing
        // the storage is counted too.
        PlainVector<int32_t> v;
        for (int32_t i = 0; i < kAdds; ++i)
            v.push_back(i);
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(BM_ListAdd_Baseline);

static void BM_ListIndexedSum_Engine(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    auto list = FilledList(kReads);
    // The raw pointer spares the loops a trip through the reference; list stays in scope and keeps
    // the object alive.
    IntList* l = list.get();
    for (auto _ : state) {
        // Needs 64 bits: 0 through 99,999 add up to 4,999,950,000, more than int32_t can hold.
        int64_t sum = 0;
        // The count is read again on each step, as the baseline does with size().
        for (int32_t i = 0; i < l->get_Count(); ++i)
            sum += l->get_Item(i);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ListIndexedSum_Engine);

static void BM_ListIndexedSum_Baseline(benchmark::State& state)
{
    PlainVector<int32_t> v(kReads);
    for (int32_t i = 0; i < kReads; ++i)
        v[i] = i;
    for (auto _ : state) {
        int64_t sum = 0;
        for (size_t i = 0; i < v.size(); ++i)
            sum += v.at(i);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ListIndexedSum_Baseline);

static void BM_ListRangeFor_Engine(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    auto list = FilledList(kReads);
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t x : *list)
            sum += x;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ListRangeFor_Engine);

static void BM_ListRangeFor_Baseline(benchmark::State& state)
{
    PlainVector<int32_t> v(kReads);
    for (int32_t i = 0; i < kReads; ++i)
        v[i] = i;
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t x : v)
            sum += x;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ListRangeFor_Baseline);

static void BM_DictionaryIntHit_Engine(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    std::vector<int32_t> keys = RandomInts(kMapEntries, 1);
    auto map = mr::New<System::Collections::Generic::Dictionary<int32_t, int32_t>>();
    // A repeated key overwrites the earlier value, so the map may hold fewer than kMapEntries
    // entries, yet every key in the array is still found.
    for (int32_t i = 0; i < kMapEntries; ++i)
        map->set_Item(keys[i], i);
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t k : keys) {
            // Reset for each key, so a miss would add 0, just as the baseline's conditional does.
            int32_t v = 0;
            map->TryGetValue(k, v);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_DictionaryIntHit_Engine);

static void BM_DictionaryIntHit_Baseline(benchmark::State& state)
{
    std::vector<int32_t> keys = RandomInts(kMapEntries, 1);
    PlainMap<int32_t, int32_t> map;
    for (int32_t i = 0; i < kMapEntries; ++i)
        map[keys[i]] = i;
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t k : keys) {
            auto it = map.find(k);
            sum += it != map.end() ? it->second : 0;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_DictionaryIntHit_Baseline);

static void BM_DictionaryIntInsert_Engine(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    std::vector<int32_t> keys = RandomInts(kMapEntries, 2);
    for (auto _ : state) {
        // Built anew without a capacity, so the inserts go into an empty map and its growth is
        // timed along with them.
        auto map = mr::New<System::Collections::Generic::Dictionary<int32_t, int32_t>>();
        for (int32_t i = 0; i < kMapEntries; ++i)
            map->set_Item(keys[i], i);
        benchmark::DoNotOptimize(map.ObjectStart());
    }
}
BENCHMARK(BM_DictionaryIntInsert_Engine);

static void BM_DictionaryIntInsert_Baseline(benchmark::State& state)
{
    std::vector<int32_t> keys = RandomInts(kMapEntries, 2);
    for (auto _ : state) {
        // Destroying the map and freeing its nodes falls within the timed pass.
        PlainMap<int32_t, int32_t> map;
        for (int32_t i = 0; i < kMapEntries; ++i)
            map[keys[i]] = i;
        benchmark::DoNotOptimize(&map);
    }
}
BENCHMARK(BM_DictionaryIntInsert_Baseline);

static void BM_DictionaryStringHit_Engine(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    std::vector<std::u16string> keys = Keys();
    auto map = mr::New<System::Collections::Generic::Dictionary<mr::String, int32_t>>();
    for (int32_t i = 0; i < kMapEntries; ++i)
        map->set_Item(mr::String::FromUtf16(keys[i].data(), keys[i].size()), i);
    // The probes are other string objects of the same texts, as lookups by computed names are.
    // In the collector's memory: nothing else holds these strings.
    mr::gc_vector<mr::String> probes;
    for (const auto& k : keys)
        probes.push_back(mr::String::FromUtf16(k.data(), k.size()));
    for (auto _ : state) {
        int64_t sum = 0;
        for (const mr::String& k : probes) {
            int32_t v = 0;
            map->TryGetValue(k, v);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_DictionaryStringHit_Engine);

static void BM_DictionaryStringHit_Baseline(benchmark::State& state)
{
    std::vector<std::u16string> keys = Keys();
    PlainMap<PlainText, int32_t, PlainTextHash> map;
    std::vector<PlainText, MallocAllocator<PlainText>> probes;
    for (int32_t i = 0; i < kMapEntries; ++i) {
        map[PlainText(keys[i].begin(), keys[i].end())] = i;
        // Probes are separate copies of the key texts, matching the managed side: a hit has to
        // hash and compare characters, and cannot rest on object identity.
        probes.emplace_back(keys[i].begin(), keys[i].end());
    }
    for (auto _ : state) {
        int64_t sum = 0;
        for (const PlainText& k : probes) {
            auto it = map.find(k);
            sum += it != map.end() ? it->second : 0;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_DictionaryStringHit_Baseline);

static void BM_ListSortComparison_Engine(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    std::vector<int32_t> values = RandomInts(kSorted, 3);
    // Compares instead of subtracting, because a - b can overflow on values from the full range,
    // such as 2,000,000,000 and -2,000,000,000. The delegate is made once, outside the loop, so
    // its allocation is not timed.
    auto comparison = mr::New<System::Comparison<int32_t>>(mr::FromLambda([](int32_t a, int32_t b) { return a < b ? -1 : a > b ? 1 : 0; }));
    auto list = mr::New<IntList>(kSorted);
    for (auto _ : state) {
        // Sorting leaves the list in order, so it is refilled from the unsorted values before each
        // pass; otherwise later passes would sort sorted input. The clock is stopped so that the
        // refill does not count.
        state.PauseTiming();
        list->Clear();
        for (int32_t v : values)
            list->Add(v);
        state.ResumeTiming();
        list->Sort(comparison);
        benchmark::DoNotOptimize(list.ObjectStart());
    }
}
BENCHMARK(BM_ListSortComparison_Engine);

static void BM_ListSortComparison_Baseline(benchmark::State& state)
{
    std::vector<int32_t> values = RandomInts(kSorted, 3);
    // Sized up front because std::copy overwrites existing elements and does not append.
    PlainVector<int32_t> v(values.size());
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(values.begin(), values.end(), v.begin());
        state.ResumeTiming();
        // Takes a yes-or-no ordering where the managed comparison returns a sign; both give
        // ascending order.
        std::stable_sort(v.begin(), v.end(), [](int32_t a, int32_t b) { return a < b; });
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(BM_ListSortComparison_Baseline);
