/*
 * Pairs each of the 103 built-in value names with its CRC-32 and hands out one shared table of the
 * pairs. The first call to GetBuiltinNameTable runs the builder under the guard of a local static;
 * later calls return the stored pointer. The fill writes plain, unlocked memory, so it depends on
 * that guard and must not be reached another way.
 */
#include "Runtime/Animation/Quorrel/BuiltinNameTable.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace quorrel
{
namespace
{
// Position is the index callers use: "T" is 0, "Result" 12, "DynamicCurve" 102, and an insertion
// in the middle shifts all later ones. With one name too few the last element is null and strlen
// would read through it; one too many does not compile.
const char* const kBuiltinNames[kBuiltinNameCount] = {
    "T", "Q", "S", "A", "B", "C", "D", "E", "X", "Y", "Z", "W",
    "Result", "Min", "Max", "Value", "MinMin", "MinMax", "MaxMin", "MaxMax", "In", "Out",
    "RangeA", "RangeB", "RangeC", "RangeD", "RangeE",
    "WeightA", "WeightB", "WeightC", "WeightD", "WeightE",
    "OutA", "OutB", "OutC", "OutD", "OutE",
    "Num", "Den", "Rem", "DampTime", "DeltaTime", "PreviousValue", "GravityWeight",
    "SrcRefX", "DstRefX", "SrcPivotX", "DstPivotX", "RefWeight", "PivotWeight", "XI", "XO",
    "Condition", "StateTime", "StateSpeed", "StateExitTime", "DoTransition", "NextStateStartTime", "TransitionDuration",
    "TransitionOffset", "TransitionStartTime", "StateMachineWeight", "TransitionTime", "BlendWeight", "StateWeight",
    "StabilizeFeet", "RootX", "LeftFoot.WeightT", "LeftFoot.WeightR", "RightFoot.WeightT", "RightFoot.WeightR", "ComputeSource", "LookAt",
    "LeftFootX", "RightFootX", "LeftFootSpeedT", "LeftFootSpeedQ", "RightFootSpeedT", "RightFootSpeedQ", "LeftFootStableT",
    "LeftFootStableQ", "RightFootStableT", "RightFootStableQ", "RootSpeedT", "RootSpeedQ", "RootStableT", "RootStableQ",
    "LeftFootProjX", "RightFootProjX", "PlantFeet", "LeftFootSafeX", "RightFootSafeX",
    "PositionX", "PositionY", "PositionZ", "QuaternionX", "QuaternionY", "QuaternionZ", "QuaternionW", "ScaleX", "ScaleY", "ScaleZ",
    "DynamicCurve",
};

NameTableEntry g_BuiltinNameTable[kBuiltinNameCount];
std::once_flag g_BuiltinNameTableClearOnce;
std::atomic<int> g_BuiltinNameTableBuilds{0};

const NameTableEntry* BuildBuiltinNameTable()
{
    std::call_once(g_BuiltinNameTableClearOnce, [] {
        for (NameTableEntry& entry : g_BuiltinNameTable)
            entry = {0, nullptr};
    });
    for (int i = 0; i < kBuiltinNameCount; ++i)
        g_BuiltinNameTable[i] = {ComputeCRC32(kBuiltinNames[i], std::strlen(kBuiltinNames[i])), kBuiltinNames[i]};
    // Relaxed order is enough because the counter publishes no other data; the table itself
    // becomes visible through the static's guard.
    g_BuiltinNameTableBuilds.fetch_add(1, std::memory_order_relaxed);
    return g_BuiltinNameTable;
}
}

const NameTableEntry* GetBuiltinNameTable()
{
    // A function-local static is a thread-safe one-time guard: racing first callers wait for
    // the complete table.
    static const NameTableEntry* const table = BuildBuiltinNameTable();
    return table;
}

// Does not trigger a build, so it gives 0 until the table has first been asked for.
int GetBuiltinNameTableBuildCount()
{
    return g_BuiltinNameTableBuilds.load(std::memory_order_relaxed);
}
}
