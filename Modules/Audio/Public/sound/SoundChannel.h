// A sound channel instance: the engine's record of one playing kit channel. This is the part the
// kit's 3D rolloff callback reads: the channel's user-data record and the distance attenuation the
// source computes for it each frame; buffering, playing and the shared channel reference are
// built on it. The attenuation is written on the main thread and read on the mixer thread.
#pragma once

#include <atomic>

#include "Modules/Audio/Public/sound/SoundUserDataGeneric.h"

class SoundChannelInstance;

template <>
struct SoundUserDataTraits<SoundChannelInstance>
{
    static constexpr const char* kTypeString = "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundChannelInstance]";
};

class SoundChannelInstance
{
public:
    SoundChannelInstance() { m_UserData.SetOwner(this); }
    SoundChannelInstance(const SoundChannelInstance&) = delete;
    SoundChannelInstance& operator=(const SoundChannelInstance&) = delete;

    /// The record to hang on the kit channel (setUserData).
    SoundUserDataGeneric* GetUserData() { return &m_UserData; }
    /// 0 to 1, 1 at construction; the rolloff callback hands it to the kit for the channel.
    float GetDistanceAttenuation() const { return m_DistanceAttenuation.load(std::memory_order_relaxed); }
    void SetDistanceAttenuation(float value) { m_DistanceAttenuation.store(value, std::memory_order_relaxed); }

private:
    SoundUserDataGeneric m_UserData;
    std::atomic<float> m_DistanceAttenuation{1.0f};
};
