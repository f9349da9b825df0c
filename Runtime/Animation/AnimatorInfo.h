// The state information record an animator answers about one state slot of a layer (current,
// next, exit or interrupted): the state's names, its normalised time, duration, speeds, tag and
// loop flag. Nine 32-bit fields, the layout the scripts receive. Plain data, any thread.
#pragma once

#include <cstdint>

struct AnimatorStateInfo
{
    uint32_t nameID = 0;
    uint32_t pathID = 0;
    uint32_t fullPathID = 0;
    float normalizedTime = 0.0f;
    float length = 0.0f;
    float speed = 0.0f;
    float speedMultiplier = 0.0f;
    uint32_t tagID = 0;
    int32_t loop = 0;
};

static_assert(sizeof(AnimatorStateInfo) == 36, "AnimatorStateInfo is nine 32-bit fields");
