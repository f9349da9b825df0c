// The sound manager: the single owner of the shared kit sounds and of the playing sound channels,
// created by the audio manager at the end of a successful kit start and deleted when the kit
// closes (AudioManager::GetSoundManager gives it, null while there is none: callers then act as
// if audio were down). Here it has its frame step; sound handles, channels and loading are built
// on it. Main thread only.
#pragma once

#include "Runtime/Memory/MemoryLabels.h"

class SoundManager
{
public:
    explicit SoundManager(MemLabelId label) : m_Label(label) {}
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    /// Once per frame, after the audio manager's update.
    void Update();
    MemLabelId GetMemoryLabel() const { return m_Label; }

private:
    MemLabelId m_Label;
};
