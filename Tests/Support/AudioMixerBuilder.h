// Builds audio mixer constants for tests (no mixer asset type exists to store one): groups,
// effects, snapshots, exposed parameters and names, laid out as the runtime reads them, each
// array reached through an offset relative to its offset field. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace AudioMixerBuilder
{
struct Group
{
    std::string name;
    int32_t parent = -1;
    int32_t volumeIndex = -1;
    int32_t pitchIndex = -1;
    bool mute = false, solo = false, bypassEffects = false;
    uint32_t identifier[4] = {0, 0, 0, 0};
};

struct Effect
{
    int32_t type = 0;
    int32_t group = 0;
    int32_t sendTarget = -1;
    int32_t wetLevelIndex = -1;
    int32_t dryReference = -1;
    bool bypass = false;
    std::vector<int32_t> parameterIndices;
};

struct Snapshot
{
    std::vector<float> values; ///< dB for volumes and levels
    int32_t transition = 0;
    std::vector<std::pair<int32_t, int32_t>> overrides; ///< (value index, transition type)
};

struct Mixer
{
    std::vector<Group> groups;
    std::vector<Effect> effects;
    std::vector<Snapshot> snapshots;
    std::vector<std::string> pluginNames;
    std::vector<int32_t> exposedIndices;
    uint32_t sideChainBuffers = 0;

    std::vector<uint8_t> Build() const;
};
} // namespace AudioMixerBuilder
