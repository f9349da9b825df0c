// Delegates, events and managed allocation against their plain C++ counterparts: a bound
// member delegate against a std::function call, a four-target delegate against four, an event's
// add and remove against a mutex-guarded vector of std::function, and mr::New against
// GC_MALLOC with placement construction.
#define GC_THREADS
#define GC_NO_THREAD_REDIRECTS
#include <gc/gc.h>

#include "Benchmarks/Support/ManagedRuntimeStart.h"
#include "Platform/ManagedRuntime/Event.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <vector>

namespace DelegateBenchmarkNs {

// The target of the calls in these benchmarks. Its base is what tells one target from another, so
// the result shows which Adder was called last.
class Adder : public mr::Object {
    MR_CLASS(Adder, mr::Object)
public:
    int32_t base;
    int32_t Add(int32_t x) { return base + x; }
};

// The delegate type for int32_t(int32_t); its instances are bound to Adder::Add and also serve as
// the handler type of the event in Holder.
class AddHandler : public mr::Delegate<int32_t(int32_t)> {
    MR_CLASS(AddHandler, System::MulticastDelegate)
};

// 32 bytes: the header and two 64-bit fields.
class Small : public mr::Object {
    MR_CLASS(Small, mr::Object)
public:
    int64_t a;
    int64_t b;
    // An ordinary method, not the C++ constructor: mr::New passes its arguments on to it, while
    // the allocation baseline has to call it by hand. The base part is initialised first; only a
    // is set here.
    void ctor(int64_t value)
    {
        Base::ctor();
        a = value;
    }
};
// The two fields take 16 bytes, which leaves 16 for the header. A change to the header size stops
// the build here, so the allocation figures cannot silently come to describe another size.
static_assert(sizeof(Small) == 32);

class Holder : public mr::Object {
    MR_CLASS(Holder, mr::Object)
public:
    mr::Event<AddHandler> changed;
};

// Roots for the baseline targets. Their lambdas hold raw pointers inside std::function objects on
// the ordinary heap, which the collector does not scan, so without these references the adders
// could be reclaimed during the loop. Both baselines that use the array overwrite its slots before
// they build their lambdas.
mr::Ref<mr::Object> g_Keep[4];

// The object is made first and base is assigned afterwards, because Adder has no ctor of its own
// that takes a value.
mr::Ref<Adder> MakeAdder(int32_t base)
{
    mr::Ref<Adder> a = mr::New<Adder>();
    a->base = base;
    return a;
}

}  // namespace DelegateBenchmarkNs

using namespace DelegateBenchmarkNs;

MR_DESCRIBE(Adder, c)
{
    c.Name("Benchmark.dll", "Bench", "Adder");
    MR_FIELD(c, base, mr::Public);
    MR_METHOD(c, Add, mr::Public);
}

MR_DESCRIBE_DELEGATE(AddHandler, c)
{
    c.Name("Benchmark.dll", "Bench", "AddHandler");
}

MR_DESCRIBE(Small, c)
{
    c.Name("Benchmark.dll", "Bench", "Small");
    MR_FIELD(c, a, mr::Public);
    MR_FIELD(c, b, mr::Public);
}

MR_DESCRIBE(Holder, c)
{
    c.Name("Benchmark.dll", "Bench", "Holder");
    MR_FIELD(c, changed, mr::Public);
}

static void BM_InvokeSingle_Engine(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    mr::Ref<AddHandler> d = mr::New<AddHandler>(mr::Bind<&Adder::Add>(MakeAdder(1)));
    int32_t v = 0;
    for (auto _ : state) {
        // This makes the compiler assume that d may have changed, so it cannot resolve the call
        // once and reuse the answer.
        benchmark::DoNotOptimize(d);
        // The result is the next argument, so the calls form a chain and cannot overlap freely:
        // with base 1, v goes 0, 1, 2 and so on.
        benchmark::DoNotOptimize(v = d->Invoke(v));
    }
}
BENCHMARK(BM_InvokeSingle_Engine);

static void BM_InvokeSingle_Baseline(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    mr::Ref<Adder> adder = MakeAdder(1);
    // The lambda keeps only this raw pointer; the local reference adder holds the object alive for
    // the length of the loop.
    Adder* target = adder.get();
    std::function<int32_t(int32_t)> f = [target](int32_t x) { return target->Add(x); };
    int32_t v = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f);
        benchmark::DoNotOptimize(v = f(v));
    }
}
BENCHMARK(BM_InvokeSingle_Baseline);

static void BM_InvokeFourTargets_Engine(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    mr::Ref<AddHandler> d;
    // Starts from an empty reference, and each Combine returns a delegate with one more target,
    // which replaces d. The targets are called in the order they were added, with bases 0 to 3.
    for (int i = 0; i < 4; ++i)
        d = mr::Combine(d, mr::New<AddHandler>(mr::Bind<&Adder::Add>(MakeAdder(i))));
    int32_t v = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(d);
        benchmark::DoNotOptimize(v = d->Invoke(v));
    }
}
BENCHMARK(BM_InvokeFourTargets_Engine);

static void BM_InvokeFourTargets_Baseline(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    std::vector<std::function<int32_t(int32_t)>> fs;
    for (int i = 0; i < 4; ++i) {
        g_Keep[i] = MakeAdder(i);
        Adder* target = static_cast<Adder*>(g_Keep[i].get());
        fs.push_back([target](int32_t x) { return target->Add(x); });
    }
    int32_t v = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fs.data());
        // Follows the rule for multicast delegates: all targets receive the same argument and only
        // the last result is kept. With v = 0 they return 0, 1, 2 and 3, and v becomes 3.
        int32_t last = 0;
        for (auto& f : fs)
            last = f(v);
        benchmark::DoNotOptimize(v = last);
    }
}
BENCHMARK(BM_InvokeFourTargets_Baseline);

static void BM_EventAddRemove_Engine(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    mr::Ref<Holder> holder = mr::New<Holder>();
    // Four handlers stay registered, so each timed pair takes the list from four entries to five
    // and back to four.
    for (int i = 0; i < 4; ++i)
        holder->changed.Add(mr::New<AddHandler>(mr::Bind<&Adder::Add>(MakeAdder(i))));
    // One delegate is made in advance and used for both calls, so its creation is not timed and
    // the list is the same after each pass.
    mr::Ref<AddHandler> extra = mr::New<AddHandler>(mr::Bind<&Adder::Add>(MakeAdder(9)));
    for (auto _ : state) {
        holder->changed.Add(extra);
        holder->changed.Remove(extra);
    }
}
BENCHMARK(BM_EventAddRemove_Engine);

static void BM_EventAddRemove_Baseline(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    struct Handlers {
        std::mutex mutex;
        // Two std::function objects cannot be compared for equality, so each entry carries its
        // target's address as the key for removal.
        std::vector<std::pair<const void*, std::function<int32_t(int32_t)>>> list;
    } handlers;
    for (int i = 0; i < 4; ++i) {
        g_Keep[i] = MakeAdder(i);
        Adder* target = static_cast<Adder*>(g_Keep[i].get());
        handlers.list.emplace_back(target, [target](int32_t x) { return target->Add(x); });
    }
    mr::Ref<Adder> extraAdder = MakeAdder(9);
    Adder* extra = extraAdder.get();
    for (auto _ : state) {
        {
            // Adding and removing take the lock separately, as two independent calls on an event
            // would.
            std::lock_guard lock(handlers.mutex);
            handlers.list.emplace_back(extra, [extra](int32_t x) { return extra->Add(x); });
        }
        {
            std::lock_guard lock(handlers.mutex);
            // The search runs from the back, so the newest matching entry is removed. The entry
            // was pushed just before, so the first one looked at matches and the end is not
            // reached.
            auto it = std::find_if(handlers.list.rbegin(), handlers.list.rend(), [&](const auto& h) { return h.first == extra; });
            // A reverse iterator's base points one place past its element, so it is advanced once
            // before conversion. With five entries and a match at index 4, base() is the end, and
            // after the step it is index 4, which erase needs.
            handlers.list.erase(std::next(it).base());
        }
        benchmark::DoNotOptimize(handlers.list.data());
    }
}
BENCHMARK(BM_EventAddRemove_Baseline);

static void BM_NewSmallObject_Engine(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    int64_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(mr::New<Small>(++i).get());
}
BENCHMARK(BM_NewSmallObject_Engine);

static void BM_NewSmallObject_Baseline(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    // The class is looked up once outside the loop, leaving allocation and construction as the
    // timed work.
    mr::ManagedClass* klass = mr::ClassOf<Small>();
    int64_t i = 0;
    for (auto _ : state) {
        // Spells out the steps by hand: collected memory, the C++ constructor in place, the class
        // pointer, and then ctor, which therefore runs on an object that already has its class.
        // GC_MALLOC returns zeroed memory that the collector scans for pointers.
        Small* s = ::new (GC_MALLOC(sizeof(Small))) Small();
        mr::ObjectAccess::SetClass(s, klass);
        s->ctor(++i);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_NewSmallObject_Baseline);
