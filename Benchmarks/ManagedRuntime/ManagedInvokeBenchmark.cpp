// The managed call paths against plain C++ calls: mirrak_runtime_invoke (frame, argument
// unpacking, boxed result) and a resolved binding (one load and one indirect call).
#include "Benchmarks/Support/ManagedRuntimeStart.h"

#include <benchmark/benchmark.h>

namespace {

// Offers one method without a result and one that returns an int32_t, so an invoke can be timed
// with and without boxing. It is described to the runtime under the name Calculator.
class BenchCalculator : public mr::Object {
    MR_CLASS(BenchCalculator, mr::Object)
public:
    int32_t base;
    int32_t Add(int32_t a, int32_t b) { return base + a + b; }
    void Accumulate(int32_t a) { base += a; }
};

int32_t NativeTwice(int32_t v)
{
    return v * 2;
}

void StartRuntime()
{
    // The static initialiser runs once however many benchmarks call this, so the internal call is
    // registered a single time. The runtime is started before the registration.
    static bool started = [] {
        StartManagedRuntimeForBenchmark();
        mr::RegisterInternalCall("Bench.Calculator::Twice", &NativeTwice);
        return true;
    }();
    (void)started;
}

int32_t CallBinding(int32_t v)
{
    // The lookup name adds the parameter list to the name registered in StartRuntime. The pointer
    // type given here must match NativeTwice, since the call is made through it.
    return MR_ICALL("Bench.Calculator::Twice(System.Int32)", int32_t (*)(int32_t))(v);
}

}  // namespace

MR_DESCRIBE(BenchCalculator, c)
{
    c.Name("Benchmark.dll", "Bench", "Calculator");
    MR_FIELD(c, base, mr::Public);
    MR_METHOD(c, Add, mr::Public);
    MR_METHOD(c, Accumulate, mr::Public);
}

static void BM_InvokeVoid_Engine(benchmark::State& state)
{
    StartRuntime();
    mr::Ref<BenchCalculator> calc = mr::New<BenchCalculator>();
    // The method is found by name and argument count before the loop, so the search is not timed.
    const mr::MethodInfo* m = mr::ClassOf<BenchCalculator>()->FindMethod("Accumulate", 1);
    int32_t a = 1;
    // The array holds the address of each argument, not its value, so a has to stay in scope while
    // the calls run.
    void* args[] = {&a};
    MirrakException* exception = nullptr;
    for (auto _ : state)
        benchmark::DoNotOptimize(mirrak_runtime_invoke(m, calc.get(), args, &exception));
    // Reading the total after the loop makes the additions count as used.
    benchmark::DoNotOptimize(calc->base);
}
BENCHMARK(BM_InvokeVoid_Engine);

static void BM_InvokeVoid_Baseline(benchmark::State& state)
{
    StartRuntime();
    mr::Ref<BenchCalculator> calc = mr::New<BenchCalculator>();
    // The pointer variable is volatile, so it is loaded again for each call and the compiler can
    // neither inline Accumulate nor fold the loop into one addition.
    void (BenchCalculator::*volatile fn)(int32_t) = &BenchCalculator::Accumulate;
    for (auto _ : state)
        (calc.get()->*fn)(1);
    benchmark::DoNotOptimize(calc->base);
}
BENCHMARK(BM_InvokeVoid_Baseline);

static void BM_InvokeBoxedResult_Engine(benchmark::State& state)
{
    StartRuntime();
    mr::Ref<BenchCalculator> calc = mr::New<BenchCalculator>();
    const mr::MethodInfo* m = mr::ClassOf<BenchCalculator>()->FindMethod("Add", 2);
    int32_t a = 1, b = 2;
    // Both arguments go by address. Add returns a value type, so the invoke has to hand it back as
    // a boxed object, which is the extra cost compared with the void case.
    void* args[] = {&a, &b};
    MirrakException* exception = nullptr;
    for (auto _ : state)
        benchmark::DoNotOptimize(mirrak_runtime_invoke(m, calc.get(), args, &exception));
}
BENCHMARK(BM_InvokeBoxedResult_Engine);

static void BM_InvokeBoxedResult_Baseline(benchmark::State& state)
{
    StartRuntime();
    mr::Ref<BenchCalculator> calc = mr::New<BenchCalculator>();
    int32_t (BenchCalculator::*volatile fn)(int32_t, int32_t) = &BenchCalculator::Add;
    for (auto _ : state)
        benchmark::DoNotOptimize((calc.get()->*fn)(1, 2));
}
BENCHMARK(BM_InvokeBoxedResult_Baseline);

static void BM_BindingCall_Engine(benchmark::State& state)
{
    StartRuntime();
    // Twice zero is zero, so v can be fed back without end and not overflow, while each call still
    // waits for the one before.
    int32_t v = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(v = CallBinding(v));
}
BENCHMARK(BM_BindingCall_Engine);

static void BM_BindingCall_Baseline(benchmark::State& state)
{
    StartRuntime();
    // The volatile pointer forces a real indirect call, the same kind of call that the binding
    // ends in.
    int32_t (*volatile fn)(int32_t) = &NativeTwice;
    int32_t v = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(v = fn(v));
}
BENCHMARK(BM_BindingCall_Baseline);
