// Reflection against the runtime paths it is built on: MethodInfo.Invoke with two boxed Int32
// arguments against mirrak_runtime_invoke with ready argument pointers, a delegate made by
// Delegate.CreateDelegate (exact shape) against the same delegate bound with mr::Bind, and
// Type.GetMethod(name, flags) on a class of 40 methods against ManagedClass::FindMethodInHierarchy.
#include "Benchmarks/Support/ManagedRuntimeStart.h"
#include "Platform/ManagedRuntime/Corlib/Reflection/MemberInfo.h"

#include <benchmark/benchmark.h>

namespace ReflectionBenchmarkNs {

// Add is called through the two invoke paths and Step through the delegates. Each method name
// occurs once, so a lookup by name alone is unambiguous.
class Target : public mr::Object {
    MR_CLASS(Target, mr::Object)
public:
    int32_t base;
    int32_t Add(int32_t a, int32_t b) { return base + a + b; }
    int32_t Step(int32_t a) { return base + a; }
};

// Its signature is exactly that of Target::Step, so CreateDelegate needs no conversion of
// arguments or result.
class StepDelegate : public mr::Delegate<int32_t(int32_t)> {
    MR_CLASS(StepDelegate, MulticastDelegate)
};

// One method name per registration of the same function: 40 methods to search.
const char* const kWideNames[40] = {"M00", "M01", "M02", "M03", "M04", "M05", "M06", "M07", "M08", "M09", "M10", "M11", "M12", "M13",
                                    "M14", "M15", "M16", "M17", "M18", "M19", "M20", "M21", "M22", "M23", "M24", "M25", "M26", "M27",
                                    "M28", "M29", "M30", "M31", "M32", "M33", "M34", "M35", "M36", "M37", "M38", "M39"};

// Exists to be searched, not called: its description registers Get under each of the 40 names.
class Wide : public mr::Object {
    MR_CLASS(Wide, mr::Object)
public:
    int32_t value;
    int32_t Get() { return value; }
};

}  // namespace ReflectionBenchmarkNs

MR_DESCRIBE(ReflectionBenchmarkNs::Target, c)
{
    c.Name("Benchmark.dll", "Bench", "ReflectionTarget");
    MR_FIELD(c, base, mr::Public);
    MR_METHOD(c, Add, mr::Public);
    MR_METHOD(c, Step, mr::Public);
}

MR_DESCRIBE_DELEGATE(ReflectionBenchmarkNs::StepDelegate, c)
{
    c.Name("Benchmark.dll", "Bench", "StepDelegate");
}

MR_DESCRIBE(ReflectionBenchmarkNs::Wide, c)
{
    c.Name("Benchmark.dll", "Bench", "Wide");
    MR_FIELD(c, value, mr::Public);
    // All entries share one function and differ only in name, so the class has 40 methods to look
    // through without 40 bodies being written.
    for (const char* name : ReflectionBenchmarkNs::kWideNames)
        c.Method<&ReflectionBenchmarkNs::Wide::Get>(name, mr::Public);
}

using ReflectionBenchmarkNs::Target;

static void BM_ReflectedInvoke_Engine(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    mr::Ref<Target> target = mr::New<Target>();
    // The reflected method is fetched before the loop, so only Invoke is timed.
    auto method = mr::TypeOf<Target>()->GetMethod(mr::String::FromUtf8("Add"));
    // The array and both boxes are made once and reused. The timed part thus covers unpacking the
    // arguments, the call and boxing the result, but not boxing the inputs.
    auto args = mr::Array<mr::Ref<mr::Object>>::New(2);
    args[0] = mr::Box(1);
    args[1] = mr::Box(2);
    for (auto _ : state)
        benchmark::DoNotOptimize(method->Invoke(target, args).ObjectStart());
}
BENCHMARK(BM_ReflectedInvoke_Engine);

static void BM_ReflectedInvoke_Baseline(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    mr::Ref<Target> target = mr::New<Target>();
    // Goes to the class description directly and picks the method by name and argument count,
    // without a reflection object.
    const mr::MethodInfo* m = mr::ClassOf<Target>()->FindMethod("Add", 2);
    int32_t a = 1, b = 2;
    // Plain addresses of the two integers replace the boxed objects, so there is nothing to unbox
    // or check against the parameter types on the way in.
    void* args[] = {&a, &b};
    MirrakException* exception = nullptr;
    for (auto _ : state)
        benchmark::DoNotOptimize(mirrak_runtime_invoke(m, target.get(), args, &exception));
}
BENCHMARK(BM_ReflectedInvoke_Baseline);

static void BM_CreatedDelegate_Engine(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    mr::Ref<Target> target = mr::New<Target>();
    auto method = mr::TypeOf<Target>()->GetMethod(mr::String::FromUtf8("Step"));
    // CreateDelegate takes the delegate type as a run-time value and returns a general delegate,
    // so the result is cast to StepDelegate before its typed Invoke can be called. Creation
    // happens once and only the later calls are timed.
    auto d = mr::Cast<ReflectionBenchmarkNs::StepDelegate>(
        mr::Ref<mr::Object>(System::Delegate::CreateDelegate(mr::TypeOf<ReflectionBenchmarkNs::StepDelegate>(), target, method)));
    // The loop feeds the result back through v & 7, so the argument stays between 0 and 7 and the
    // sum cannot grow, while each call still depends on the last.
    int32_t v = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(v = d->Invoke(v & 7));
}
BENCHMARK(BM_CreatedDelegate_Engine);

static void BM_CreatedDelegate_Baseline(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    mr::Ref<Target> target = mr::New<Target>();
    // The same method and target, bound at compile time through the member pointer. The loop is
    // identical to the one above, so any difference comes from how the delegate was made.
    auto d = mr::New<ReflectionBenchmarkNs::StepDelegate>(mr::Bind<&Target::Step>(target));
    int32_t v = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(v = d->Invoke(v & 7));
}
BENCHMARK(BM_CreatedDelegate_Baseline);

static void BM_GetMethodByFlags_Engine(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    auto type = mr::TypeOf<ReflectionBenchmarkNs::Wide>();
    // M39 is the name registered last, so a search that goes through the methods in order has to
    // pass the other 39 first.
    mr::String name = mr::String::FromUtf8("M39");
    // Both flags are needed: a lookup by flags finds a method only if its visibility and its
    // instance or static kind are both asked for.
    auto flags = System::Reflection::BindingFlags::Public | System::Reflection::BindingFlags::Instance;
    for (auto _ : state)
        benchmark::DoNotOptimize(type->GetMethod(name, flags).ObjectStart());
}
BENCHMARK(BM_GetMethodByFlags_Engine);

static void BM_GetMethodByFlags_Baseline(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    // The search runs on the class itself with a plain C string and takes no flags, so it shows
    // the lookup without the managed string and the filtering.
    mr::ManagedClass* k = mr::ClassOf<ReflectionBenchmarkNs::Wide>();
    for (auto _ : state)
        benchmark::DoNotOptimize(k->FindMethodInHierarchy("M39"));
}
BENCHMARK(BM_GetMethodByFlags_Baseline);
