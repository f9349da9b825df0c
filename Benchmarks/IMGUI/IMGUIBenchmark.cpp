// The immediate-mode GUI beside the plain work it stands for:
//  - ControlIDs: 1,000 GetControlID calls in a stable order within one OnGUI call (the id list
//    already holds them) against a plain std::vector walk that matches each hint from a cursor.
// The GUI's shared state and display states belong to this program.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIUtility.h"

namespace
{
constexpr int kControls = 1000;

int32_t HintOf(int i)
{
    return 1000 + (i % 7); // a few kinds of control, repeated, as a real GUI asks
}

struct Environment
{
    DisplayGUIState* state = nullptr;
    ScriptGUIState list;

    Environment()
    {
        CreateDisplayGUIStates();
        state = GetDisplayGUIState(0);
        state->Event().m_Type = GUIInputEvent::kRepaint;
        BeginScriptOnGUI(*state, list);
        for (int i = 0; i < kControls; ++i)
            GetControlID(*state, HintOf(i), 0);
        EndScriptOnGUI(*state);
    }
};

Environment& Env()
{
    static Environment environment;
    return environment;
}

void BM_ControlIDs_Engine(benchmark::State& run)
{
    Environment& env = Env();
    for (auto _ : run)
    {
        BeginScriptOnGUI(*env.state, env.list);
        int64_t sum = 0;
        for (int i = 0; i < kControls; ++i)
            sum += GetControlID(*env.state, HintOf(i), 0);
        EndScriptOnGUI(*env.state);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ControlIDs_Engine);

void BM_ControlIDs_Baseline(benchmark::State& run)
{
    struct Entry
    {
        int32_t hint;
        int32_t id;
    };
    std::vector<Entry> entries;
    for (int i = 0; i < kControls; ++i)
        entries.push_back(Entry{HintOf(i), i + 1});
    for (auto _ : run)
    {
        size_t cursor = 0;
        int64_t sum = 0;
        for (int i = 0; i < kControls; ++i)
        {
            const int32_t hint = HintOf(i);
            for (size_t k = cursor; k < entries.size(); ++k)
                if (entries[k].hint == hint)
                {
                    cursor = k + 1;
                    sum += entries[k].id;
                    break;
                }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ControlIDs_Baseline);
} // namespace
