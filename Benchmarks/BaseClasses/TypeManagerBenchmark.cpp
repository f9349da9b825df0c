// Class-name lookups in the type registry against std::unordered_map<std::string, const TypeRecord*>.
// The engine looks up C strings that are copies (never the registered pointers); the baseline gets
// its std::string keys pre-built, so only the table work is compared.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Object.h"

namespace
{
struct Registry
{
    RuntimeTypeTable table;
    std::unique_ptr<TypeManager> manager;
    std::vector<std::string> nameStrings; // every registered name, then a few unknown ones
    std::vector<const char*> names;       // their characters (copies, not the registered pointers)
};

Registry& GetRegistry()
{
    static Registry* registry = [] {
        Registry* r = new Registry;
        r->manager = std::make_unique<TypeManager>(r->table, kMemBaseObject);
        RegisterObjectType(*r->manager);
        RegisterAllClasses(*r->manager);
        r->manager->InitializeAllTypes();
        for (uint32_t i = 0; i < r->table.count; ++i)
            r->nameStrings.emplace_back(r->table.types[i]->className);
        for (const char* unknown : {"Terrain", "WindZone", "gameobject", "NavMeshAgent"})
            r->nameStrings.emplace_back(unknown);
        for (const std::string& name : r->nameStrings)
            r->names.push_back(name.c_str());
        return r;
    }();
    return *registry;
}

constexpr int kRounds = 100;

void BM_FindTypeByName_Engine(benchmark::State& state)
{
    Registry& r = GetRegistry();
    for (auto _ : state)
    {
        uintptr_t sum = 0;
        for (int round = 0; round < kRounds; ++round)
            for (const char* name : r.names)
                sum += reinterpret_cast<uintptr_t>(r.manager->FindTypeByName(name));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRounds * static_cast<int64_t>(r.names.size()));
}
BENCHMARK(BM_FindTypeByName_Engine);

void BM_FindTypeByName_Baseline(benchmark::State& state)
{
    Registry& r = GetRegistry();
    std::unordered_map<std::string, const TypeRecord*> map;
    for (uint32_t i = 0; i < r.table.count; ++i)
        map.emplace(r.table.types[i]->className, r.table.types[i]);
    for (auto _ : state)
    {
        uintptr_t sum = 0;
        for (int round = 0; round < kRounds; ++round)
            for (const std::string& name : r.nameStrings)
            {
                auto it = map.find(name);
                sum += reinterpret_cast<uintptr_t>(it == map.end() ? nullptr : it->second);
            }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRounds * static_cast<int64_t>(r.names.size()));
}
BENCHMARK(BM_FindTypeByName_Baseline);
} // namespace
