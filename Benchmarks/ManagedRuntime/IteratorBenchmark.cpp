// Coroutine iterators against a hand-written IEnumerator class doing the same walk over an
// array of objects: an iterator of ten values made and drained, and a single MoveNext, both
// through the IEnumerator interface.
#include "Benchmarks/Support/ManagedRuntimeStart.h"
#include "Platform/ManagedRuntime/Enumerator.h"

#include <benchmark/benchmark.h>

namespace IteratorBenchmarkNs {

using Items = mr::Array<mr::Ref<mr::Object>>;

// Keeps the position as an index that starts one before the first item, so MoveNext has to be
// called before the first get_Current. The loop flag chooses between a walk that ends and one that
// starts over.
class ArrayWalker : public mr::Object, public System::Collections::IEnumerator {
    MR_CLASS(ArrayWalker, mr::Object)
public:
    Items items;
    int32_t index;
    bool loop;
    void ctor(Items source, bool forever)
    {
        Base::ctor();
        items = source;
        index = -1;
        loop = forever;
    }
    bool MoveNext() override
    {
        // The index moves before the test. With ten items, calls one to ten stop at 0 to 9 and
        // return true; the eleventh reaches 10 and either ends the walk or wraps to 0.
        if (++index < items.get_Length())
            return true;
        if (!loop)
            return false;
        // The length is not tested again after wrapping, so a looping walk needs at least one
        // item.
        index = 0;
        return true;
    }
    // Valid only after MoveNext has returned true; before that, index is -1.
    mr::Ref<mr::Object> get_Current() override { return items[index]; }
    void Reset() override { index = -1; }
};

// The array handle is taken by value, so it is stored in the coroutine frame and stays usable
// across suspensions after the caller's expression has ended.
mr::Enumerator Walk(Items items)
{
    for (int32_t i = 0; i < items.get_Length(); ++i) {
        mr::Ref<mr::Object> item = items[i];
        co_yield item;
    }
}

// Control leaves this coroutine only at co_yield, so the array must hold at least one item; with
// none, the first resume would not come back.
mr::Enumerator WalkForever(Items items)
{
    for (;;)
        for (int32_t i = 0; i < items.get_Length(); ++i) {
            mr::Ref<mr::Object> item = items[i];
            co_yield item;
        }
}

Items MakeItems()
{
    Items items = Items::New(10);
    for (int i = 0; i < 10; ++i)
        items[i] = mr::Ref<mr::Object>(mr::New<mr::Object>());
    return items;
}

}  // namespace IteratorBenchmarkNs

using namespace IteratorBenchmarkNs;

MR_DESCRIBE(ArrayWalker, c)
{
    // C++ inheritance alone does not tell the runtime's class description about the interface, so
    // it is declared here as well.
    c.Name("Benchmark.dll", "Bench", "ArrayWalker").Implements<System::Collections::IEnumerator>();
    MR_FIELD(c, items, mr::Public);
    MR_FIELD(c, index, mr::Public);
    MR_FIELD(c, loop, mr::Public);
}

static void BM_DrainTenValues_Engine(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    Items items = MakeItems();
    for (auto _ : state) {
        // The coroutine is created inside the timed loop, so its setup and release count along
        // with the ten values.
        mr::Ref<System::Collections::IEnumerator> e = Walk(items);
        // A drain makes eleven MoveNext calls, the last returning false, and ten get_Current
        // calls.
        while (e->MoveNext())
            benchmark::DoNotOptimize(e->get_Current().ObjectStart());
    }
}
BENCHMARK(BM_DrainTenValues_Engine);

static void BM_DrainTenValues_Baseline(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    Items items = MakeItems();
    for (auto _ : state) {
        mr::Ref<System::Collections::IEnumerator> e = mr::New<ArrayWalker>(items, false);
        while (e->MoveNext())
            benchmark::DoNotOptimize(e->get_Current().ObjectStart());
    }
}
BENCHMARK(BM_DrainTenValues_Baseline);

static void BM_MoveNext_Engine(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    Items items = MakeItems();
    // One endless iterator serves the whole run, so only the resume up to the next value is timed
    // and no end has to be handled.
    mr::Ref<System::Collections::IEnumerator> e = WalkForever(items);
    for (auto _ : state)
        benchmark::DoNotOptimize(e->MoveNext());
}
BENCHMARK(BM_MoveNext_Engine);

static void BM_MoveNext_Baseline(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    Items items = MakeItems();
    // Passing true makes the walker wrap, which matches the endless coroutine.
    mr::Ref<System::Collections::IEnumerator> e = mr::New<ArrayWalker>(items, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(e->MoveNext());
}
BENCHMARK(BM_MoveNext_Baseline);
