// QueryComponentByType over a game object with 10 components (the match last) against a
// dynamic_cast loop over the same components.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"

namespace
{
template <TypeRecord& Record>
class StandIn : public Component
{
public:
    // The type record is a template argument, so Filter and Target are separate C++ classes as
    // well as separate engine types. That lets dynamic_cast and the type query tell the same
    // objects apart.
    explicit StandIn(MemLabelId label) : Component(label) {}
    const TypeRecord* GetType() const override { return &Record; }
};
using Filter = StandIn<ClassType::MeshFilter>;
using Target = StandIn<ClassType::Rigidbody>;

struct GameObjectSetup
{
    RuntimeTypeTable* table = new RuntimeTypeTable;
    TypeManager* types;
    GameObject gameObject{kMemBaseObject};
    std::vector<Component*> components;
    GameObjectSetup()
    {
        // Uses a table and type manager of its own. The types are registered and initialized
        // before any component is created.
        types = new TypeManager(*table, kMemBaseObject);
        RegisterObjectType(*types);
        RegisterAllClasses(*types);
        types->InitializeAllTypes();
        // Nine components that do not match, then the target, so both searches go through nine
        // misses before their hit.
        for (int i = 0; i < 9; ++i)
            components.push_back(new Filter(kMemBaseObject));
        components.push_back(new Target(kMemBaseObject));
        // The pairs go straight into the component array, without the usual add-component path, in
        // the same order as the components vector that the baseline walks.
        for (Component* c : components)
            gameObject.GetComponentArrayInternal().push_back(ComponentPair::FromComponent(c));
    }
};

GameObjectSetup& GetGameObjectSetup()
{
    static GameObjectSetup* setup = new GameObjectSetup;
    return *setup;
}

void BM_QueryComponentByType_Engine(benchmark::State& state)
{
    GameObjectSetup& s = GetGameObjectSetup();
    const TypeRecord& type = ClassType::Rigidbody;
    for (auto _ : state)
    {
        // Shows the record's address to the optimizer barrier, so the query is less open to being
        // treated as a constant.
        benchmark::DoNotOptimize(&type);
        benchmark::DoNotOptimize(s.gameObject.QueryComponentByType(type));
    }
}
BENCHMARK(BM_QueryComponentByType_Engine);

void BM_QueryComponentByType_Baseline(benchmark::State& state)
{
    GameObjectSetup& s = GetGameObjectSetup();
    for (auto _ : state)
    {
        Component* found = nullptr;
        for (Component* c : s.components)
        {
            if (Target* t = dynamic_cast<Target*>(c))
            {
                found = t;
                // Stops at the first match, so one pass costs ten casts: nine that fail and one
                // that succeeds.
                break;
            }
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_QueryComponentByType_Baseline);
} // namespace
