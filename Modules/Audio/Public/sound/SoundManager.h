// The sound manager: the single owner of the shared kit sounds and of the playing sound channels,
// created by the audio manager at the end of a successful kit start and deleted when the kit
// closes (GetSoundManager gives it, null while there is none: callers then act as if audio were
// down). Every instance lives in one of three lists: loading (polled once per frame, never waited
// for), loaded (shared by GetHandle) and disposed (released once the kit sound can be). Channels
// that asked for a sound still opening start in the frame it becomes ready. Main thread only.
#pragma once

#include "Modules/Audio/Public/sound/SoundHandle.h"
#include "Platform/AudioKit/AudioKitTypes.h"
#include <mutex>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/LinkedList.h"
#include "Runtime/Files/StreamedResource.h"
#include "Runtime/Memory/MemoryLabels.h"

class AudioKitCalls;
class SampleClip;

class SoundManager
{
public:
    /// The kit calls and system the manager's sounds are made on (the audio manager's).
    SoundManager(MemLabelId label, AudioKitCalls& kit, AudioKitSystem* system);
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    /// A shared loaded instance of the same resource, sub-sound, mode and non-stream flags, or a
    /// new one (forceNew: always new). Empty when the kit cannot create the sound.
    SoundHandle GetHandle(const StreamedResource& resource, int subSoundIndex, AudioKitMode mode, uint32_t flags, SampleClip* clip,
                          bool forceNew = false);
    SoundHandle IntegrateKitSound(SoundHandle::Instance* instance, const StreamedResource& resource, uint32_t flags, int subSoundIndex,
                                   SoundHandle::LoadState state);
    /// Adopts an instance whose sound was opened elsewhere (download and movie streams).
    SoundHandle GetHandleFromKitSound(SoundHandle::Instance* instance, uint32_t flags, SampleClip* clip);
    AudioKitResult CreateSoundInternal(const char* name, AudioKitMode mode, AudioKitCreateSoundExInfo* description, SoundHandle& out,
                                       uint32_t flags, SampleClip* clip);
    /// Makes the kit sound and its instance (not yet in a list); the loading thread may call this.
    AudioKitResult CreateKitSound(SoundHandle::Instance** out, const char* path, AudioKitMode mode, SampleClip* clip, uint64_t length,
                                   uint64_t offset, AudioKitCreateSoundExInfo* description);

    void DisposeSound(SoundHandle::Instance* instance);
    /// Once per frame, after the audio manager's update.
    void Update();
    /// Gives every channel its frame update (nothing to do, and no walk, while no channel waits
    /// for a stream to take its sample position).
    void UpdateChannels();
    void AddChannelAwaitingPosition(int delta) { m_ChannelsAwaitingPosition += delta; }
    /// Blocks until every disposed sound has been released, at most kFlushLimitSeconds.
    void FlushDisposedSounds();
    void RegisterModifiedClip(SampleClip* clip);
    /// Disposes every sound of the clip (or of its resource without a clip) and waits until released.
    void UnloadClip(SampleClip* clip);
    void OnExitPlayMode();

    /// Plays the instance's sound on a free kit channel, always paused.
    AudioKitResult PlaySound(SoundHandle::Instance& instance, AudioKitChannel** channel);

    AudioKitCalls& GetKit() const { return m_Kit; }
    AudioKitSystem* GetSystem() const { return m_System; }
    MemLabelId GetMemoryLabel() const { return m_Label; }

    List<SoundChannelInstance>& GetChannels() { return m_Channels; }
    const List<SoundHandle::Instance>& GetLoading() const { return m_Loading; }
    const List<SoundHandle::Instance>& GetLoaded() const { return m_Loaded; }
    const List<SoundHandle::Instance>& GetDisposed() const { return m_Disposed; }
    const List<SampleClip>& GetModifiedClips() const { return m_ModifiedClips; }
    void LinkLoaded(SoundHandle::Instance& instance) { m_Loaded.push_back(instance.m_ListNode); }
    void LinkLoading(SoundHandle::Instance& instance) { m_Loading.push_back(instance.m_ListNode); }
    /// A loaded instance whose channel the kit could not start yet: retried each frame.
    void LinkRetry(SoundHandle::Instance& instance) { m_Retry.push_back(instance.m_RetryNode); }

    /// Instance memory comes from the manager's pool, so that the instances the loaded-list walk
    /// visits lie close together (any thread: the loading thread creates sounds too).
    void* AllocateInstanceMemory();
    void DestroyInstance(SoundHandle::Instance* instance);

    /// How long FlushDisposedSounds waits for sounds still opening before it leaks them.
    static constexpr double kFlushLimitSeconds = 5.0;

private:
    /// The loaded, shareable instance nearest the front of the loaded list that matches, or null.
    SoundHandle::Instance* FindLoadedInstance(const StreamedResource& resource, int subSoundIndex, AudioKitMode mode) const;
    /// Plays the instance's pending channels; retrying: a channel the kit has no voice for, or
    /// cannot play, is dropped instead of kept.
    void StartPendingChannels(SoundHandle::Instance& instance, bool retrying);
    void RetryPendingChannels();
    void DestroyDisposed();

    MemLabelId m_Label;
    AudioKitCalls& m_Kit;
    AudioKitSystem* m_System;
    List<SoundChannelInstance> m_Channels;
    List<SoundHandle::Instance> m_Loading;
    List<SoundHandle::Instance> m_Loaded;
    List<SoundHandle::Instance> m_Disposed;
    List<SampleClip> m_ModifiedClips;
    List<SoundHandle::Instance> m_Retry;
    int m_ChannelsAwaitingPosition = 0;

    std::mutex m_PoolMutex;
    dynamic_array<void*> m_PoolBlocks{kMemAudio};
    void* m_FreeSlots = nullptr; ///< each free slot starts with the next one's address
};

/// The audio manager's sound manager; null while there is none.
SoundManager* GetSoundManager();
