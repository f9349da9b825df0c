// Shared kit sounds. A SoundHandle::Instance owns one opened kit sound (a sound of its own, or a
// sub-sound of an opened container); a SoundHandle is a shared reference to an instance that reads
// as empty once the instance is disposed. The sound manager keeps every instance in one of its
// loading, loaded and disposed lists, shares loaded ones between clips and releases the kit sound
// once nothing refers to it. Main thread only; the weak record's count is atomic.
#pragma once

#include <cstdint>

#include "Modules/Audio/Public/sound/SoundUserDataGeneric.h"
#include "Modules/Audio/Public/sound/WeakPtr.h"
#include "Platform/AudioKit/AudioKitTypes.h"
#include "Runtime/Core/LinkedList.h"
#include "Runtime/Files/StreamedResource.h"

class SampleClip;
class SoundChannel;
class SoundChannelInstance;
class SoundHandleAPI;

/// Reports "Function %s may only be called from main thread!" and halts off the main thread.
void CheckMainThread(const char* signature);

class SoundHandle
{
public:
    class Instance;
    enum LoadState : int
    {
        kLoadStateNone = 0,
        kLoadStateLoadingContainer = 1,
        kLoadStateLoadingSubSound = 2,
        kLoadStateLoaded = 3,
        kLoadStateFailed = 4,
    };

    SoundHandle() = default;
    SoundHandle(const SoundHandle& other) = default;
    explicit SoundHandle(Instance* instance);
    SoundHandle& operator=(const SoundHandle& other);
    ~SoundHandle();

    void Release();
    /// Empty when the handle is empty or its sound failed; the handle may move to a new instance
    /// (a stream that already plays opens another).
    SoundChannel CreateChannel(bool paused);
    /// The query face; allowed on an empty handle.
    const SoundHandleAPI* operator->() const;

    Instance* GetInstance() const { return m_Ref.Get(); }
    bool IsNull() const { return m_Ref.IsEmpty(); }
    bool operator==(const SoundHandle& other) const { return GetInstance() == other.GetInstance(); }

private:
    void ReleaseInstanceOf(WeakPtr<Instance>& old);
    WeakPtr<Instance> m_Ref;
};

/// What may be asked of an instance through a handle (a null instance answers 0).
class SoundHandleAPI
{
public:
    explicit SoundHandleAPI(SoundHandle::Instance* instance) : m_Instance(instance) {}
    int GetLoadState() const;
    float GetLengthMS() const;
    int GetFrequency() const;

private:
    SoundHandle::Instance* m_Instance;
};

template <>
struct SoundUserDataTraits<SoundHandle::Instance>
{
    static constexpr const char* kTypeString = "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundHandle::Instance]";
};

class SoundHandle::Instance
{
public:
    /// Bit 0 of m_Flags: a stream, each channel needs an instance of its own.
    static constexpr uint32_t kFlagStream = 1;

    explicit Instance(MemLabelId label);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    /// Disposes a loaded or failed instance that no handle refers to.
    void ReleaseIfNotReferenced();
    /// Stops every channel, empties every handle, leaves the sibling ring, joins the disposed list.
    void Dispose();
    void UpdateLoadState();
    SoundChannel CreateChannel(SoundHandle& handle, bool paused);
    /// The clip of the instance behind a kit user-data pointer (any thread; null for anything else).
    static SampleClip* GetSampleClip(void* userData);
    SampleClip* GetClip() const { return m_Clip.Get(); }
    int GetClipInstanceID() const;

    // What GetHandle compares sits beside the list links it walks, in the first cache line of the
    // instance (the pool gives each instance a line-aligned slot): the resource's offset is kept
    // here too, so that telling sounds apart reads nothing else.
    ListNode<Instance> m_ListNode;
    uint64_t m_ResourceOffset = 0; ///< m_Resource.m_Offset
    int m_SubSoundIndex = -1;
    AudioKitMode m_Mode = 0;
    uint32_t m_Flags = 0;
    bool m_Disposed = false;
    StreamedResource m_Resource;
    /// In the manager's list of loaded instances whose pending channels are retried each frame.
    ListNode<Instance> m_RetryNode;
    SoundUserDataGeneric m_UserData;
    List<SoundChannelInstance> m_Channels;
    AudioKitSound* m_FSB = nullptr;
    AudioKitSound* m_Sound = nullptr;
    LoadState m_LoadState = kLoadStateNone;
    WeakPtr<SampleClip> m_Clip;
    List<SoundChannelInstance> m_PendingChannels;
    Instance* m_SiblingPrev;
    Instance* m_SiblingNext;
    WeakPtr<Instance>::SharedData* m_WeakData;

    void LinkSiblingAfter(Instance& other);
    void UnlinkSiblings();

private:
    SoundChannel CreateDeferredChannel(SoundHandle& handle, bool paused);
    [[maybe_unused]] MemLabelId m_Label; ///< the label the instance was made with
};
