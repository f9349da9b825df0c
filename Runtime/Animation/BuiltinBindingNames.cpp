/*
 * Composes the channel names into g_Names, hashes them into g_Hashes sorted by hash, and answers
 * lookups from that table. A name's position is its channel index, so the order of the loops in
 * InitBuiltinBindingNames is the channel numbering itself. g_HashCount gates the lookup: it is 0
 * until the table is complete and again after cleanup.
 */
#include "Runtime/Animation/BuiltinBindingNames.h"

#include <algorithm>

#include "Runtime/Animation/Quorrel/HumanNames.h"
#include "Runtime/Utilities/Checksum.h"

namespace BuiltinBindingNamesFile
{
dynamic_array<core::string> g_Names(kMemDynamicArray);
BuiltinBindingHash g_Hashes[kBuiltinBindingCount];
int g_HashCount = 0;

const char* const kFingerNames[5] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kFingerMuscleNames[4] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};
const char* const kGoalBones[4] = {"LeftFoot", "RightFoot", "LeftHand", "RightHand"};

core::string Compose(std::initializer_list<const char*> parts)
{
    core::string name(kMemDynamicArray);
    for (const char* part : parts)
        name.append(part);
    return name;
}

// The seven channels of a transform: bone·"T".x/y/z then bone·"Q".x/y/z/w.
void AddTransformChannels(size_t& channel, const char* bone)
{
    static const char* const kT[3] = {"T.x", "T.y", "T.z"};
    static const char* const kQ[4] = {"Q.x", "Q.y", "Q.z", "Q.w"};
    for (const char* t : kT)
        g_Names[channel++] = Compose({bone, t});
    for (const char* q : kQ)
        g_Names[channel++] = Compose({bone, q});
}
}

void InitBuiltinBindingNames()
{
    using namespace BuiltinBindingNamesFile;
    g_HashCount = 0;
    g_Names.clear();
    g_Names.resize_initialized(kBuiltinBindingCount, core::string(kMemDynamicArray));
    // The running index is not checked against the array, so the sections below must add up to
    // kBuiltinBindingCount. Motion takes 0 to 6, Root 7 to 13, and the four goals 14 to 41, which
    // puts the first muscle at 42.
    size_t channel = 0;
    AddTransformChannels(channel, "Motion");
    AddTransformChannels(channel, "Root");
    for (const char* bone : kGoalBones)
        AddTransformChannels(channel, bone);
    for (int m = 0; m < quorrel::kHumanMuscleCount; ++m)
        g_Names[channel++] = Compose({quorrel::GetMuscleName(m)});
    // Four muscles per finger and twenty per hand: "LeftHand.Index.Spread" is 1 * 4 + 1 = 5 places
    // after the section's start.
    for (const char* hand : {"LeftHand.", "RightHand."})
        for (const char* finger : kFingerNames)
            for (const char* muscle : kFingerMuscleNames)
                g_Names[channel++] = Compose({hand, finger, ".", muscle});
    for (int t = 0; t < quorrel::kHumanTDoFCount; ++t)
    {
        const char* bone = quorrel::GetHumanBoneName(quorrel::GetTDoFBone(t));
        for (const char* axis : {"TDOF.x", "TDOF.y", "TDOF.z"})
            g_Names[channel++] = Compose({bone, axis});
    }
    for (uint32_t i = 0; i < kBuiltinBindingCount; ++i)
        g_Hashes[i] = {i, ComputeCRC32(g_Names[i].c_str(), g_Names[i].size())};
    // The sort is stable, so names with equal hashes stay in channel order and FindBuiltinBinding
    // returns the lowest channel among them.
    std::stable_sort(g_Hashes, g_Hashes + kBuiltinBindingCount, [](const BuiltinBindingHash& a, const BuiltinBindingHash& b) { return a.hash < b.hash; });
    g_HashCount = kBuiltinBindingCount;
}

void CleanupBuiltinBindingNames()
{
    using namespace BuiltinBindingNamesFile;
    // Resetting the count is enough to disable lookups; the old pairs may stay in g_Hashes.
    g_HashCount = 0;
    g_Names.clear_and_free();
}

int FindBuiltinBinding(uint32_t hash)
{
    using namespace BuiltinBindingNamesFile;
    // A linear scan in hash order: of two equal hashes the first in that order wins.
    for (int i = 0; i < g_HashCount; ++i)
        if (g_Hashes[i].hash == hash)
            return static_cast<int>(g_Hashes[i].index);
    return -1;
}

const dynamic_array<core::string>& GetBuiltinBindingNames()
{
    return BuiltinBindingNamesFile::g_Names;
}
