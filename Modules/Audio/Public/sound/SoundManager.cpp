/*
 * Opens sounds through the audio kit, hands out counted handles to them, starts channels on them
 * and frees them later. GetHandle shares a matching loaded sound or creates an instance, which
 * waits on the loading list until Update sees that the kit has opened it and moves it to the
 * loaded list. Channels asked for before that are deferred and started by Update. Once the last
 * handle to an opened sound goes, or its clip is unloaded, DisposeSound moves the instance to the
 * disposed list, and Update destroys it there, so Update has to run regularly. The lists have no
 * lock and rely on the main-thread check; the instance pool has a mutex.
 */
#include "Modules/Audio/Public/sound/SoundManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioKitCalls.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioReporting.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/TimeSinceStartup.h"

// A checked kit call of this file, reported with the call's text as written in the source.
#define SOUND_KIT_CHECK(result, text) ReportAudioKitCall((result), __FILE__, __LINE__, (text))

// Ends the process instead of returning an error, so the code after a call can touch the unlocked
// lists without a further test. The signature is just the text put into the message.
void CheckMainThread(const char* signature)
{
    if (CurrentThreadIsMainThread())
        return;
    const core::string message = Format("Function %s may only be called from main thread!", signature);
    ErrorString(message);
    // The process halts: leave the reason on standard error as well, whatever the log does with it.
    std::fprintf(stderr, "%s\n", message.c_str());
    std::abort();
}

// Null while there is no audio manager, so handles and instances that may outlive it test the
// result before they use it.
SoundManager* GetSoundManager()
{
    AudioManager* manager = GetAudioManagerIfExists();
    return manager != nullptr ? manager->GetSoundManager() : nullptr;
}

namespace SoundManagerDetail
{
// Walks a list whose current element may leave it: the next one is taken first.
template <class T, class Function>
void ForEachSafe(List<T>& list, Function function)
{
    for (ListNode<T>* node = list.front(); node != nullptr;)
    {
        // The function may unlink or destroy the element it is given, but not the one after it:
        // that node is already held here and would be followed once it is stale.
        ListNode<T>* next = list.next(*node);
        function(*node->GetOwner());
        node = next;
    }
}

// Pool slots: the instance size rounded up to whole cache lines, 64 to a block (line-aligned), so
// that what the loaded-list walk reads of an instance lies in one line.
constexpr size_t kCacheLine = 64;
// Adding 63 and clearing the low six bits rounds up to a multiple of 64: a size of 200 gives 263,
// then 256, while 256 gives 319 and stays 256.
constexpr size_t kInstanceSlotSize = (sizeof(SoundHandle::Instance) + kCacheLine - 1) & ~(kCacheLine - 1);
constexpr size_t kInstanceSlotsPerBlock = 64;
// How many slots ahead the loaded-list walk fetches.
constexpr size_t kPrefetchSlots = 8;

// The sub-sound of a container, or null (an index of -1 always gives null).
AudioKitSound* GetSubSoundOfContainer(AudioKitCalls& kit, AudioKitSound* container, int index)
{
    int numSubSounds = 0;
    const AudioKitResult result = kit.getNumSubSounds(container, &numSubSounds);
    SOUND_KIT_CHECK(result, "sound->getNumSubSounds(&numSubSounds)");
    // The index is not compared with the count; one past the end is decided by the result of
    // getSubSound. A sound without sub-sounds ends here, and the callers then use the container
    // itself as the sound.
    if (result != AUDIOKIT_OK || numSubSounds <= 0 || index < 0)
        return nullptr;
    AudioKitSound* sub = nullptr;
    return kit.getSubSound(container, index, &sub) == AUDIOKIT_OK ? sub : nullptr;
}

// The line for a play the kit refused: a stream not ready, no free virtual channel, or anything else.
void ReportPlayFailure(AudioKitResult result, int context)
{
    // The first two cases are warnings because they come from load, not from a bad sound. The
    // context is the clip's instance ID, or 0 when the clip is gone.
    if (result == AUDIOKIT_ERR_NOTREADY)
        WarningStringObject(Format("Streaming system overload -- deferring playback. audio kit error: %s", AudioKitResultString(result)), context);
    else if (result == AUDIOKIT_ERR_CHANNEL_ALLOC)
        WarningStringObject("Ran out of virtual channels. Sound will not be played.", context);
    else
        ErrorStringObject(Format("Sound could not be played. audio kit error: %s", AudioKitResultString(result)), context);
}

bool SameResource(const StreamedResource& a, const StreamedResource& b)
{
    return a == b;
}
} // namespace SoundManagerDetail

// ---- SoundHandle ---------------------------------------------------------------------------

SoundHandle::SoundHandle(Instance* instance) : m_Ref(instance != nullptr ? instance->m_WeakData : nullptr) {}

// Drops one reference, then lets the instance decide whether that was the last. The reset has to
// come before ReleaseIfNotReferenced, which expects only the instance's own reference to be left.
// An empty handle, or one whose instance is gone, does not reach the thread check.
void SoundHandle::ReleaseInstanceOf(WeakPtr<Instance>& old)
{
    Instance* instance = old.Get();
    old.Reset();
    if (instance != nullptr)
    {
        CheckMainThread("SoundHandle::~SoundHandle()");
        instance->ReleaseIfNotReferenced();
    }
}

SoundHandle& SoundHandle::operator=(const SoundHandle& other)
{
    // Covers self-assignment and two handles to the same sound: without it the count would go down
    // and up again for nothing.
    if (m_Ref.GetSharedData() == other.m_Ref.GetSharedData())
        return *this;
    // The second reference keeps the old shared data alive while m_Ref is overwritten. It is
    // dropped only after the new one is in place, so a release set off below finds this handle
    // already pointing at the other sound.
    WeakPtr<Instance> old = m_Ref;
    m_Ref = other.m_Ref;
    Instance* instance = old.Get();
    old.Reset();
    if (instance != nullptr)
    {
        CheckMainThread("void SoundHandle::operator=(const SoundHandle &)");
        instance->ReleaseIfNotReferenced();
    }
    return *this;
}

SoundHandle::~SoundHandle()
{
    ReleaseInstanceOf(m_Ref);
}

void SoundHandle::Release()
{
    // Unlike the destructor, this checks the thread even when the handle is empty. The work is
    // done by assigning an empty handle.
    CheckMainThread("void SoundHandle::Release()");
    *this = SoundHandle();
}

SoundChannel SoundHandle::CreateChannel(bool paused)
{
    CheckMainThread("SoundChannel SoundHandle::CreateChannel(bool)");
    Instance* instance = GetInstance();
    if (instance == nullptr || instance->m_LoadState == kLoadStateFailed)
        return SoundChannel();
    // The handle itself is passed along because a stream that is already playing may point it at a
    // newly opened sibling.
    return instance->CreateChannel(*this, paused);
}

const SoundHandleAPI* SoundHandle::operator->() const
{
    CheckMainThread("SoundHandleAPI *SoundHandle::operator->() const");
    // One object per thread, overwritten by the next use of the operator, so the returned pointer
    // is good for the call at hand and must not be kept. A handle without an instance still gets
    // an object, whose getters return 0 or kLoadStateNone.
    thread_local SoundHandleAPI s_API(nullptr);
    s_API = SoundHandleAPI(GetInstance());
    return &s_API;
}

int SoundHandleAPI::GetLoadState() const
{
    return m_Instance != nullptr ? m_Instance->m_LoadState : SoundHandle::kLoadStateNone;
}

float SoundHandleAPI::GetLengthMS() const
{
    SoundManager* manager = GetSoundManager();
    if (m_Instance == nullptr || m_Instance->m_LoadState != SoundHandle::kLoadStateLoaded || manager == nullptr)
        return 0.0f;
    unsigned int length = 0;
    if (!SOUND_KIT_CHECK(manager->GetKit().getLength(m_Instance->m_Sound, &length, AUDIOKIT_TIMEUNIT_MS),
            "m_Sound->getLength(&length, AUDIOKIT_TIMEUNIT_MS)"))
        return 0.0f;
    // A float holds whole milliseconds exactly up to 16,777,216, about 4.6 hours; longer lengths
    // are rounded.
    return static_cast<float>(length);
}

int SoundHandleAPI::GetFrequency() const
{
    SoundManager* manager = GetSoundManager();
    if (m_Instance == nullptr || m_Instance->m_LoadState != SoundHandle::kLoadStateLoaded || manager == nullptr)
        return 0;
    float frequency = 0.0f;
    if (!SOUND_KIT_CHECK(manager->GetKit().getDefaults(m_Instance->m_Sound, &frequency, nullptr, nullptr, nullptr),
            "m_Sound->getDefaults(&frequency, NULL, NULL, NULL)"))
        return 0;
    // The fraction is cut off, not rounded. The three null arguments are defaults that are not
    // wanted here.
    return static_cast<int>(frequency);
}

// ---- SoundHandle::Instance -----------------------------------------------------------------

SoundHandle::Instance::Instance(MemLabelId label)
    : m_ListNode(this), m_RetryNode(this), m_SiblingPrev(this), m_SiblingNext(this),
      m_WeakData(WeakPtr<Instance>::CreateSharedData(label, this)), m_Label(label)
{
    // The kit is given the address of m_UserData and finds the instance through it, so an instance
    // must stay at its address until it is destroyed. The pool slots guarantee that.
    m_UserData.SetOwner(this);
}

int SoundHandle::Instance::GetClipInstanceID() const
{
    SampleClip* clip = m_Clip.Get();
    return clip != nullptr ? clip->GetInstanceID() : 0;
}

// Turns the user data the kit hands back into the clip. The result is null when the user data
// yields no instance or when the clip has been destroyed, since the instance holds it weakly.
SampleClip* SoundHandle::Instance::GetSampleClip(void* userData)
{
    Instance* instance = SoundUserDataGeneric::GetOwner<Instance>(userData);
    return instance != nullptr ? instance->m_Clip.Get() : nullptr;
}

void SoundHandle::Instance::LinkSiblingAfter(Instance& other)
{
    // Leaves its present ring first, so the call also works for an instance that already has
    // siblings. With a ring A, B, linking C after A gives A, C, B.
    UnlinkSiblings();
    m_SiblingPrev = &other;
    // Both of C's links, and the back link of the old successor, must be set before
    // other.m_SiblingNext is overwritten, because that field is the last way to reach the
    // successor.
    m_SiblingNext = other.m_SiblingNext;
    other.m_SiblingNext->m_SiblingPrev = this;
    other.m_SiblingNext = this;
}

void SoundHandle::Instance::UnlinkSiblings()
{
    // The ring is circular and a lone instance points at itself, so no null test is needed and a
    // second call changes nothing. Dispose and the destructor both rely on that.
    m_SiblingPrev->m_SiblingNext = m_SiblingNext;
    m_SiblingNext->m_SiblingPrev = m_SiblingPrev;
    m_SiblingPrev = m_SiblingNext = this;
}

void SoundHandle::Instance::ReleaseIfNotReferenced()
{
    CheckMainThread("void SoundHandle::Instance::ReleaseIfNotReferenced()");
    // The instance's own m_WeakData counts as one reference, so a count of 1 means that no handle
    // is left. It is null once Dispose has cleared it, and then the disposal is already under way.
    if (m_WeakData == nullptr || m_WeakData->GetRefCount() != 1)
        return;
    if (m_LoadState != kLoadStateLoaded && m_LoadState != kLoadStateFailed)
        return; // still opening: stays in the loading list
    if (SoundManager* manager = GetSoundManager())
        manager->DisposeSound(this);
}

void SoundHandle::Instance::Dispose()
{
    CheckMainThread("void SoundHandle::Instance::Dispose()");
    // Channels are stopped first, while the instance can still be reached through its shared data.
    // Clearing that data then makes outstanding handles read as empty, whatever their number.
    SoundManagerDetail::ForEachSafe(m_Channels, [](SoundChannelInstance& channel) { channel.Stop(); });
    WeakPtr<SoundHandle::Instance>::ClearAndRelease(m_WeakData);
    UnlinkSiblings();
    // Stopping the channels may already have dropped the last handle and disposed of the instance.
    // The m_Disposed flag turns this second call into a no-op.
    if (SoundManager* manager = GetSoundManager())
        manager->DisposeSound(this);
}

// Takes one step per call: container, then sub-sound, then loaded. Update calls it for sounds on
// the loading list, and DestroyDisposed for disposed sounds that are still opening. A query that
// does not return AUDIOKIT_OK leaves the state alone, so the next call asks again.
void SoundHandle::Instance::UpdateLoadState()
{
    CheckMainThread("void SoundHandle::Instance::UpdateLoadState()");
    SoundManager* manager = GetSoundManager();
    if (manager == nullptr)
        return;
    AudioKitCalls& kit = manager->GetKit();
    AudioKitOpenState state = AUDIOKIT_OPENSTATE_OPENING;
    if (m_LoadState == kLoadStateLoadingContainer)
    {
        if (kit.getOpenState(m_FSB, &state, nullptr, nullptr, nullptr) != AUDIOKIT_OK)
            return;
        if (state == AUDIOKIT_OPENSTATE_READY)
        {
            // A ready container does not mean a ready sub-sound, so the sub-sound has its own
            // state to wait for. m_FSB stays set beside it and remains the object that the
            // destructor releases.
            m_Sound = SoundManagerDetail::GetSubSoundOfContainer(kit, m_FSB, m_SubSoundIndex);
            if (m_Sound != nullptr)
                m_LoadState = kLoadStateLoadingSubSound;
            else
            {
                // No sub-sound: the opened object is itself the sound. It moves from one field to
                // the other so that the destructor has one object to release, not the same one
                // twice.
                m_Sound = m_FSB;
                m_FSB = nullptr;
                m_LoadState = kLoadStateLoaded;
            }
        }
        else if (state == AUDIOKIT_OPENSTATE_ERROR)
            m_LoadState = kLoadStateFailed;
    }
    else if (m_LoadState == kLoadStateLoadingSubSound)
    {
        if (kit.getOpenState(m_Sound, &state, nullptr, nullptr, nullptr) != AUDIOKIT_OK)
            return;
        if (state == AUDIOKIT_OPENSTATE_READY)
        {
            // The user data given at creation belonged to the container, so the sub-sound gets it
            // separately, and before the state says loaded and channels can start.
            SOUND_KIT_CHECK(kit.setUserData(m_Sound, &m_UserData), "m_Sound->setUserData(&m_UserData)");
            m_LoadState = kLoadStateLoaded;
        }
        else if (state == AUDIOKIT_OPENSTATE_ERROR)
            m_LoadState = kLoadStateFailed;
    }
}

SoundChannel SoundHandle::Instance::CreateDeferredChannel(SoundHandle& handle, bool paused)
{
    SoundChannel channel = SoundChannel::Create(handle, paused);
    SoundChannelInstance* instance = channel.GetInstance();
    // On both lists: the pending list is what StartPendingChannels works through, and the channel
    // list lets Dispose and the destructor stop a channel that has not started yet.
    m_PendingChannels.push_back(instance->m_PendingNode);
    m_Channels.push_back(instance->m_SoundNode);
    return channel;
}

SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle& handle, bool paused)
{
    CheckMainThread("SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle &, bool)");
    if (m_LoadState == kLoadStateFailed)
        return SoundChannel();
    if (m_Disposed)
    {
        ErrorString("Error: Trying to play disposed sound!\n");
        return SoundChannel();
    }
    SoundManager* manager = GetSoundManager();
    if (manager == nullptr)
        return SoundChannel();

    // Applies whenever the stream has a channel, even a deferred one. The first channel of a
    // stream takes the ordinary path below.
    if ((m_Flags & kFlagStream) != 0 && !m_Channels.empty())
    {
        // A stream plays once per kit sound: open another for this channel.
        SoundHandle other = manager->GetHandle(m_Resource, m_SubSoundIndex, m_Mode, m_Flags, m_Clip.Get(), true);
        Instance* sibling = other.GetInstance();
        if (sibling == nullptr)
            return SoundChannel();
        sibling->LinkSiblingAfter(*this);
        if (sibling->m_LoadState == kLoadStateFailed)
        {
            manager->DisposeSound(sibling);
            return SoundChannel();
        }
        // From here the caller's handle refers to the sibling, no longer to the sound it was
        // called on.
        handle = other;
        // The sibling is new and has no channels, so the call cannot enter the stream branch
        // again: the recursion is one level deep. This path is taken for a blocking open, which is
        // loaded at once; a nonblocking one gets a deferred channel.
        if (sibling->m_LoadState == kLoadStateLoaded)
            return sibling->CreateChannel(handle, paused);
        return sibling->CreateDeferredChannel(handle, paused);
    }

    if (m_LoadState != kLoadStateLoaded)
        return CreateDeferredChannel(handle, paused);

    SoundChannel channel = SoundChannel::Create(handle, paused);
    SoundChannelInstance* channelInstance = channel.GetInstance();
    AudioKitChannel* kitChannel = nullptr;
    // The channel record exists before the kit is asked, but is linked to m_Channels only once its
    // fate is known. For refusals other than AUDIOKIT_ERR_NOTREADY it is therefore destroyed
    // without having been on a list.
    const AudioKitResult result = manager->PlaySound(*this, &kitChannel);
    if (result == AUDIOKIT_OK && kitChannel != nullptr)
    {
        channelInstance->SetKitChannel(kitChannel);
        m_Channels.push_back(channelInstance->m_SoundNode);
        return channel;
    }
    SoundManagerDetail::ReportPlayFailure(result, GetClipInstanceID());
    if (result == AUDIOKIT_ERR_NOTREADY)
    {
        m_PendingChannels.push_back(channelInstance->m_PendingNode);
        m_Channels.push_back(channelInstance->m_SoundNode);
        // The loading list no longer serves this loaded instance: the manager retries it.
        manager->LinkRetry(*this);
        return channel;
    }
    channelInstance->Destroy();
    return SoundChannel();
}

SoundHandle::Instance::~Instance()
{
    // Stop is expected to take the channel off this list, so the front is read anew on each turn
    // rather than walked with a saved next node.
    while (!m_Channels.empty())
    {
        ListNode<SoundChannelInstance>* first = m_Channels.front();
        first->GetOwner()->Stop();
        if (!m_Channels.empty() && m_Channels.front() == first)
        {
            // The kit returned from stop without ending the channel: unlink it so this cannot spin.
            AssertMsg(false, "a stopped channel stayed in its sound's channel list");
            first->RemoveFromList();
        }
    }
    // Cleared before the kit sound is released, so no handle can reach an instance whose sound is
    // gone. After Dispose this has already happened.
    WeakPtr<SoundHandle::Instance>::ClearAndRelease(m_WeakData);
    UnlinkSiblings();
    if (SoundManager* manager = GetSoundManager())
    {
        AudioKitCalls& kit = manager->GetKit();
        // While m_FSB is set, m_Sound is either null or a sub-sound taken from it, so the
        // container alone is released. A sound that was opened without sub-sounds is in m_Sound,
        // with m_FSB null.
        if (m_FSB != nullptr)
            SOUND_KIT_CHECK(kit.release(m_FSB), "m_FSB->release()");
        else if (m_Sound != nullptr)
            SOUND_KIT_CHECK(kit.release(m_Sound), "m_Sound->release()");
    }
    m_FSB = m_Sound = nullptr;
    m_ListNode.RemoveFromList();
    m_RetryNode.RemoveFromList();
    m_PendingChannels.clear();
    m_Channels.clear();
    m_Clip.Reset();
}

// ---- SoundManager --------------------------------------------------------------------------

SoundManager::SoundManager(MemLabelId label, AudioKitCalls& kit, AudioKitSystem* system) : m_Label(label), m_Kit(kit), m_System(system) {}

void* SoundManager::AllocateInstanceMemory()
{
    // The mutex covers the free list because CreateKitSound, which allocates here, makes no
    // main-thread check of its own.
    std::lock_guard<std::mutex> lock(m_PoolMutex);
    if (m_FreeSlots == nullptr)
    {
        uint8_t* block = static_cast<uint8_t*>(ONDREL_MALLOC_ALIGNED(kMemAudio, SoundManagerDetail::kInstanceSlotSize * SoundManagerDetail::kInstanceSlotsPerBlock, SoundManagerDetail::kCacheLine));
        m_PoolBlocks.push_back(block);
        // Threaded in address order, so instances made one after another lie one after another.
        for (size_t i = SoundManagerDetail::kInstanceSlotsPerBlock; i-- > 0;)
        {
            void* slot = block + i * SoundManagerDetail::kInstanceSlotSize;
            *static_cast<void**>(slot) = m_FreeSlots;
            // A free slot stores the link to the next one in its first bytes. Slot 63 is pushed
            // first and slot 0 last, so allocations from a new block come out as 0, 1, 2 and so
            // on.
            m_FreeSlots = slot;
        }
    }
    void* slot = m_FreeSlots;
    m_FreeSlots = *static_cast<void**>(slot);
    return slot;
}

void SoundManager::DestroyInstance(SoundHandle::Instance* instance)
{
    // The destructor must finish before the link is written, since the link overwrites the first
    // bytes of the instance. It also runs outside the lock, because it stops channels and calls
    // the kit.
    instance->~Instance();
    std::lock_guard<std::mutex> lock(m_PoolMutex);
    *reinterpret_cast<void**>(instance) = m_FreeSlots;
    // The freed slot is the next one handed out. Blocks are not returned one by one; they stay
    // until the manager is destroyed.
    m_FreeSlots = instance;
}

SoundManager::~SoundManager()
{
    // Sounds still opening cannot be released before they finish; the wait is bounded like a flush.
    const double deadline = GetTimeSinceStartup() + kFlushLimitSeconds;
    // Both updates are needed for progress: Update reads the open states and moves sounds along,
    // and the kit's update is called between its passes.
    while (!m_Loading.empty() && GetTimeSinceStartup() < deadline)
    {
        Update();
        SOUND_KIT_CHECK(m_Kit.update(m_System), "GetAudioManager().GetAudioKitSystem()->update()");
        if (!m_Loading.empty())
            Thread::Sleep(0.01);
    }
    // Whatever is still opening at the deadline is disposed of as well. FlushDisposedSounds then
    // waits for it under a time limit of its own, so shutdown can take about twice
    // kFlushLimitSeconds.
    SoundManagerDetail::ForEachSafe(m_Loading, [this](SoundHandle::Instance& instance) { DisposeSound(&instance); });
    SoundManagerDetail::ForEachSafe(m_Loaded, [this](SoundHandle::Instance& instance) { DisposeSound(&instance); });
    FlushDisposedSounds();
    m_Channels.clear();
    m_Disposed.clear();
    m_ModifiedClips.clear();
    m_Retry.clear();
    // The blocks go last: instances live inside them, and FlushDisposedSounds has to destroy those
    // first.
    for (void* block : m_PoolBlocks)
        ONDREL_FREE(kMemAudio, block);
}

AudioKitResult SoundManager::PlaySound(SoundHandle::Instance& instance, AudioKitChannel** channel)
{
    return m_Kit.playSound(m_System, AUDIOKIT_CHANNEL_FREE, instance.m_Sound, true, channel);
}

// Creates an instance and opens its kit sound, but puts it on no list; IntegrateKitSound does
// that. Length and offset are used only when no description is given, as the caller's record
// replaces the local one. On failure *out is null and the instance is already destroyed.
AudioKitResult SoundManager::CreateKitSound(SoundHandle::Instance** out, const char* path, AudioKitMode mode, SampleClip* clip,
                                             uint64_t length, uint64_t offset, AudioKitCreateSoundExInfo* description)
{
    if (out == nullptr)
        return AUDIOKIT_ERR_INVALID_PARAM;
    AudioKitCreateSoundExInfo local;
    std::memset(&local, 0, sizeof(local));
    AudioKitCreateSoundExInfo* info = description;
    if (info == nullptr)
    {
        local.cbsize = sizeof(AudioKitCreateSoundExInfo);
        // The kit reads 32-bit ranges; a larger one is refused rather than cut short.
        if (length > 0xFFFFFFFFull || offset > 0xFFFFFFFFull)
        {
            // The casts below would turn a length of 5 GiB into 1 GiB. No instance has been
            // allocated yet, so there is nothing to undo.
            ErrorString(Format("Error: Cannot create audio kit Sound instance for resource %s, (%s)", path != nullptr ? path : "",
                AudioKitResultString(AUDIOKIT_ERR_INVALID_PARAM)));
            *out = nullptr;
            return AUDIOKIT_ERR_INVALID_PARAM;
        }
        local.length = static_cast<unsigned int>(length);
        local.fileoffset = static_cast<unsigned int>(offset);
        // A blocking open tries the sound bank type first and can fall back to the unknown type
        // below when the format does not fit. A nonblocking open reports its outcome later through
        // getOpenState, too late for that fallback, so it starts with the unknown type.
        local.suggestedsoundtype = (mode & AUDIOKIT_NONBLOCKING) != 0 ? AUDIOKIT_SOUND_TYPE_UNKNOWN : AUDIOKIT_SOUND_TYPE_SOUNDBANK;
        info = &local;
    }
    SoundHandle::Instance* instance = new (AllocateInstanceMemory()) SoundHandle::Instance(kMemAudio);
    *out = instance;
    instance->m_LoadState = (mode & AUDIOKIT_NONBLOCKING) != 0 ? SoundHandle::kLoadStateLoadingContainer : SoundHandle::kLoadStateLoadingSubSound;
    instance->m_Mode = mode;
    if (clip != nullptr)
        instance->m_Clip = WeakPtr<SampleClip>(clip->GetWeakPtrSharedData());
    // The kit hands the record back in the sound's callbacks, also in those it makes while it
    // creates the sound (a user sound read whole, a stream's first fill), so they find their clip;
    // a caller's record that names user data of its own keeps it.
    if (info == &local || info->userdata == nullptr)
        info->userdata = &instance->m_UserData;

    AudioKitSound* sound = nullptr;
    AudioKitResult result = m_Kit.createSound(m_System, path, mode, info, &sound);
    // Only the local record is changed and tried again; a caller's description is taken at its
    // word.
    if (result == AUDIOKIT_ERR_FORMAT && info == &local)
    {
        local.suggestedsoundtype = AUDIOKIT_SOUND_TYPE_UNKNOWN;
        result = m_Kit.createSound(m_System, path, mode, info, &sound);
    }
    if (result != AUDIOKIT_OK || sound == nullptr)
    {
        // Success without a sound is turned into an error, because callers test the result alone
        // and then use the instance.
        if (result == AUDIOKIT_OK)
            result = AUDIOKIT_ERR_INTERNAL;
        ErrorString(Format("Error: Cannot create audio kit Sound instance for resource %s, (%s)", path != nullptr ? path : "",
            AudioKitResultString(result)));
        // m_FSB and m_Sound are still null here and the instance is on no list, so the destructor
        // has no kit sound to release.
        DestroyInstance(instance);
        *out = nullptr;
        return result;
    }
    // The new sound goes into m_FSB whether or not it is a container. The callers sort that out:
    // IntegrateKitSound looks for a sub-sound, and CreateSoundInternal moves it to m_Sound
    // directly.
    instance->m_FSB = sound;
    instance->m_Sound = nullptr;
    return AUDIOKIT_OK;
}

SoundHandle SoundManager::IntegrateKitSound(SoundHandle::Instance* instance, const StreamedResource& resource, uint32_t flags,
                                             int subSoundIndex, SoundHandle::LoadState state)
{
    if (instance == nullptr)
        return SoundHandle();
    // A blocking open is finished by now, so the steps of UpdateLoadState are done here at once
    // and the sound goes straight to the loaded list. With an index of -1 no sub-sound is found
    // and the opened object becomes the sound.
    if (state == SoundHandle::kLoadStateLoadingContainer && (instance->m_Mode & AUDIOKIT_NONBLOCKING) == 0)
    {
        instance->m_Sound = SoundManagerDetail::GetSubSoundOfContainer(m_Kit, instance->m_FSB, subSoundIndex);
        if (instance->m_Sound == nullptr)
        {
            instance->m_Sound = instance->m_FSB;
            instance->m_FSB = nullptr;
        }
        state = SoundHandle::kLoadStateLoaded;
    }
    instance->m_Flags = flags;
    instance->m_SubSoundIndex = subSoundIndex;
    instance->m_LoadState = state;
    instance->m_Resource = resource;
    // A copy of the offset kept in the instance itself, so that FindLoadedInstance can reject most
    // candidates without comparing whole resources.
    instance->m_ResourceOffset = resource.m_Offset;
    if (instance->m_Sound != nullptr)
        SOUND_KIT_CHECK(m_Kit.setUserData(instance->m_Sound, &instance->m_UserData), "instance->m_Sound->setUserData(&instance->m_UserData)");
    if (state == SoundHandle::kLoadStateLoaded)
        m_Loaded.push_back(instance->m_ListNode);
    else
        m_Loading.push_back(instance->m_ListNode);

    // AAC data starts with the encoder's priming samples: loop past them.
    AudioKitSound* sound = instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound;
    SampleClip* clip = instance->m_Clip.Get();
    if (sound != nullptr && clip != nullptr && clip->GetCompressionFormat() == SampleClip::kCompressionAAC)
    {
        // The end is moved by the same 2112 samples as the start, so the loop keeps the clip's
        // length: 2 seconds at 44100 Hz give 88200 + 2112 = 90312.
        const float end = clip->GetStoredLengthSeconds() * static_cast<float>(clip->GetStoredFrequency()) + 2112.0f;
        m_Kit.setLoopPoints(sound, 2112, AUDIOKIT_TIMEUNIT_PCM, static_cast<unsigned int>(end), AUDIOKIT_TIMEUNIT_PCM);
    }
    return SoundHandle(instance);
}

// Returns the first shareable match on the loaded list, or null. Sounds still opening are not
// searched, so two requests made while a resource loads create two instances. The clip is not
// compared either: a second clip with the same resource shares the instance, which keeps its first
// clip.
SoundHandle::Instance* SoundManager::FindLoadedInstance(const StreamedResource& resource, int subSoundIndex, AudioKitMode mode) const
{
    const ListNode<SoundHandle::Instance>* front = m_Loaded.front();
    if (front == nullptr)
        return nullptr;
    const auto matches = [&](const ListElement* element) -> SoundHandle::Instance* {
        SoundHandle::Instance* instance = static_cast<const ListNode<SoundHandle::Instance>*>(element)->GetOwner();
        // The offset tells most sounds of one resource file apart: compared first.
        if (instance->m_ResourceOffset == resource.m_Offset && instance->m_SubSoundIndex == subSoundIndex && instance->m_Mode == mode &&
            (instance->m_Flags & SoundHandle::Instance::kFlagStream) == 0 && !instance->m_Disposed &&
            SoundManagerDetail::SameResource(instance->m_Resource, resource))
            return instance;
        return nullptr;
    };
    // The list is walked from both ends at once, toward the middle: the two chains of links do
    // not wait for each other, so the walk takes about half as long as one chain would. The
    // answer is still the match nearest the front: a match of the forward walk is returned at
    // once, and the backward walk keeps the last (frontmost) match it passed until the two meet.
    // Sounds loaded one after another lie one after another in the instance pool and on the
    // list, so the slots a few places on in each direction are fetched ahead (a wrong guess only
    // fetches a line for nothing).
    constexpr ptrdiff_t kAhead = static_cast<ptrdiff_t>(SoundManagerDetail::kPrefetchSlots * SoundManagerDetail::kInstanceSlotSize);
    const ListElement* forward = front;
    const ListElement* backward = m_Loaded.back();
    SoundHandle::Instance* nearestFromBack = nullptr;
    for (;;)
    {
        __builtin_prefetch(reinterpret_cast<const char*>(forward) + kAhead);
        __builtin_prefetch(reinterpret_cast<const char*>(backward) - kAhead);
        if (SoundHandle::Instance* instance = matches(forward))
            return instance;
        // The two meeting tests cover odd and even lengths and keep both walks inside the list.
        // With A B C D E, where D and E match, the back walk notes E and then D, both walks meet
        // at C, and D is returned. With four entries they meet at the second test, after all four
        // have been compared.
        if (forward == backward)
            break;
        if (SoundHandle::Instance* instance = matches(backward))
            nearestFromBack = instance;
        forward = forward->GetNext();
        if (forward == backward)
            break;
        backward = backward->GetPrev();
    }
    return nearestFromBack;
}

SoundHandle SoundManager::GetHandle(const StreamedResource& resource, int subSoundIndex, AudioKitMode mode, uint32_t flags, SampleClip* clip,
                                    bool forceNew)
{
    CheckMainThread("SoundHandle SoundManager::GetHandle(const StreamedResource &, int, AudioKitMode, UInt32, SampleClip *, bool)");
    if (!forceNew)
    {
        if (SoundHandle::Instance* shared = FindLoadedInstance(resource, subSoundIndex, mode))
            return SoundHandle(shared);
    }
    SoundHandle::Instance* instance = nullptr;
    if (CreateKitSound(&instance, resource.m_Source.c_str(), mode, clip, resource.m_Size, resource.m_Offset, nullptr) != AUDIOKIT_OK)
        return SoundHandle();
    return IntegrateKitSound(instance, resource, flags, subSoundIndex, SoundHandle::kLoadStateLoadingContainer);
}

SoundHandle SoundManager::GetHandleFromKitSound(SoundHandle::Instance* instance, uint32_t flags, SampleClip* clip)
{
    CheckMainThread("SoundHandle SoundManager::GetHandleFromKitSound(SoundHandle::Instance *, UInt32, SampleClip *)");
    if (instance == nullptr)
        return SoundHandle();
    // The sound sits in m_FSB straight after CreateKitSound and in m_Sound once resolved, so both
    // places are looked at.
    AudioKitSound* sound = instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound;
    if (sound == nullptr)
        return SoundHandle();
    for (ListNode<SoundHandle::Instance>* node = m_Loaded.front(); node != nullptr; node = m_Loaded.next(*node))
    {
        SoundHandle::Instance* loaded = node->GetOwner();
        if (loaded->m_LoadState == SoundHandle::kLoadStateLoaded && loaded->m_Sound == sound)
            return SoundHandle(loaded);
    }
    if (clip != nullptr && instance->m_Clip.IsEmpty())
        instance->m_Clip = WeakPtr<SampleClip>(clip->GetWeakPtrSharedData());
    // Put back into the container field because the call below starts from there. Index -1 selects
    // no sub-sound, so a blocking sound returns to m_Sound and is loaded at once, while a
    // nonblocking one goes to the loading list.
    instance->m_FSB = sound;
    instance->m_Sound = nullptr;
    return IntegrateKitSound(instance, StreamedResource(), flags, -1, SoundHandle::kLoadStateLoadingContainer);
}

AudioKitResult SoundManager::CreateSoundInternal(const char* name, AudioKitMode mode, AudioKitCreateSoundExInfo* description, SoundHandle& out,
                                                 uint32_t flags, SampleClip* clip)
{
    CheckMainThread("AudioKitResult SoundManager::CreateSoundInternal(const char *, AudioKitMode, AudioKitCreateSoundExInfo *, SoundHandle &, UInt32, SampleClip *)");
    SoundHandle::Instance* instance = nullptr;
    const AudioKitResult result = CreateKitSound(&instance, name, mode, clip, 0, 0, description);
    if (result != AUDIOKIT_OK)
    {
        out = SoundHandle();
        return result;
    }
    // Skips the container step: the object is taken as the sound itself and entered as loaded, so
    // its open state is not polled by UpdateLoadState. The empty resource reflects that it was
    // created from a name or description.
    instance->m_Sound = instance->m_FSB;
    instance->m_FSB = nullptr;
    out = IntegrateKitSound(instance, StreamedResource(), flags, -1, SoundHandle::kLoadStateLoaded);
    return AUDIOKIT_OK;
}

// Only marks the sound for destruction; DestroyDisposed does the rest once the kit has finished
// opening it. That makes it usable from inside a list walk. The flag makes repeated calls harmless
// and keeps CreateChannel from playing the sound.
void SoundManager::DisposeSound(SoundHandle::Instance* instance)
{
    CheckMainThread("void SoundManager::DisposeSound(SoundHandle::Instance *)");
    if (instance == nullptr || instance->m_Disposed)
        return;
    // An instance has a single m_ListNode for the loading, loaded and disposed lists, so linking
    // it here is also what takes it off the list it was on.
    m_Disposed.push_back(instance->m_ListNode);
    instance->m_RetryNode.RemoveFromList();
    instance->m_Disposed = true;
}

void SoundManager::UpdateChannels()
{
    CheckMainThread("void SoundManager::UpdateChannels()");
    // Spares the walk over the channels when none is waiting for a position.
    if (m_ChannelsAwaitingPosition == 0)
        return;
    SoundManagerDetail::ForEachSafe(m_Channels, [](SoundChannelInstance& channel) { channel.Update(); });
}

// Tries to start the deferred channels of a loaded sound. AUDIOKIT_ERR_NOTREADY leaves a channel
// pending for as long as it lasts. Other failures are forgiven on the first try and stop the
// channel when retrying.
void SoundManager::StartPendingChannels(SoundHandle::Instance& instance, bool retrying)
{
    const int context = instance.GetClipInstanceID();
    SoundManagerDetail::ForEachSafe(instance.m_PendingChannels, [&](SoundChannelInstance& channel) {
        AudioKitChannel* kitChannel = nullptr;
        const AudioKitResult result = PlaySound(instance, &kitChannel);
        if (result == AUDIOKIT_OK && kitChannel != nullptr)
        {
            // The kit channel is attached first, then the settings collected while the channel was
            // deferred are applied, with the pause state last. Only then does the channel leave
            // the pending list.
            channel.SetKitChannel(kitChannel);
            channel.ApplyBufferedParameters();
            channel.UpdateVolume();
            channel.UpdatePauseState();
            channel.m_PendingNode.RemoveFromList();
            return;
        }
        SoundManagerDetail::ReportPlayFailure(result, context);
        if (result != AUDIOKIT_ERR_NOTREADY && retrying)
            channel.Stop(); // deferred: destroyed at once, every reference to it empty
    });
}

void SoundManager::RetryPendingChannels()
{
    // An instance stays on the retry list until its last pending channel has started or been
    // stopped. DisposeSound takes it off earlier.
    SoundManagerDetail::ForEachSafe(m_Retry, [this](SoundHandle::Instance& instance) {
        StartPendingChannels(instance, true);
        if (instance.m_PendingChannels.empty())
            instance.m_RetryNode.RemoveFromList();
    });
}

void SoundManager::DestroyDisposed()
{
    SoundManagerDetail::ForEachSafe(m_Disposed, [this](SoundHandle::Instance& instance) {
        // A sound still opening is moved one step on instead of being destroyed. If that step
        // makes it loaded or failed, it is destroyed on the next pass, not on this one.
        if (instance.m_LoadState == SoundHandle::kLoadStateLoaded || instance.m_LoadState == SoundHandle::kLoadStateFailed)
            DestroyInstance(&instance);
        else
            instance.UpdateLoadState();
    });
}

void SoundManager::Update()
{
    CheckMainThread("void SoundManager::Update()");
    UpdateChannels();
    SoundManagerDetail::ForEachSafe(m_Loading, [this](SoundHandle::Instance& instance) {
        // After this call the instance may move to the loaded or disposed list, which is why the
        // walk has to be the safe one.
        instance.UpdateLoadState();
        if (instance.m_LoadState == SoundHandle::kLoadStateLoaded)
        {
            // Channels start before the instance joins the loaded list. Those that could not start
            // put it on the retry list too, since the loading walk will not visit it again.
            StartPendingChannels(instance, false);
            m_Loaded.push_back(instance.m_ListNode);
            if (!instance.m_PendingChannels.empty())
                LinkRetry(instance);
        }
        else if (instance.m_LoadState == SoundHandle::kLoadStateFailed)
            DisposeSound(&instance);
    });
    // Runs after the loading walk, so a channel whose first start failed there gets its second try
    // within the same Update.
    RetryPendingChannels();
    // Last, so that a sound that failed to open above is destroyed in this same pass. Its deferred
    // channels are stopped by the destructor, and handles to it then read as kLoadStateNone.
    DestroyDisposed();
}

// Blocks the main thread until the disposed list is empty or the time limit is reached. It runs
// the full Update, so other sounds go on loading and pending channels may start meanwhile.
void SoundManager::FlushDisposedSounds()
{
    CheckMainThread("void SoundManager::FlushDisposedSounds()");
    if (m_Disposed.empty())
        return;
    const double deadline = GetTimeSinceStartup() + kFlushLimitSeconds;
    for (;;)
    {
        Update();
        SOUND_KIT_CHECK(m_Kit.update(m_System), "GetAudioManager().GetAudioKitSystem()->update()");
        if (m_Disposed.empty())
            return;
        // Tested after a pass, so at least one Update runs. Sounds that had already finished
        // opening are gone after that first pass, without a sleep.
        if (GetTimeSinceStartup() >= deadline)
            break;
        Thread::Sleep(0.01);
    }
    // Sounds that never finish opening are left to the kit rather than hanging the caller.
    const size_t stuck = m_Disposed.size_slow();
    ErrorString(Format("%d disposed sound(s) did not finish opening within %g seconds and are left unreleased.", static_cast<int>(stuck),
        kFlushLimitSeconds));
    SoundManagerDetail::ForEachSafe(m_Disposed, [this](SoundHandle::Instance& instance) {
        // Leak the kit sound (the kit frees it with its system), free the engine record.
        instance.m_FSB = instance.m_Sound = nullptr;
        // With both kit pointers null the destructor releases nothing in the kit, but still
        // unlinks the instance and returns its slot to the pool.
        DestroyInstance(&instance);
    });
}

void SoundManager::RegisterModifiedClip(SampleClip* clip)
{
    CheckMainThread("void SoundManager::RegisterModifiedClip(SampleClip *)");
    // The node belongs to the clip, so a clip has one place on this list and registering it
    // allocates nothing.
    if (clip != nullptr)
        m_ModifiedClips.push_back(clip->GetModifiedClipsNode());
}

void SoundManager::UnloadClip(SampleClip* clip)
{
    CheckMainThread("void SoundManager::UnloadClip(SampleClip *)");
    if (clip == nullptr)
        return;
    auto matches = [clip](SoundHandle::Instance& instance) {
        SampleClip* owner = instance.m_Clip.Get();
        // The second half catches sounds whose own clip is already gone but which came from the
        // same resource. A sound that belongs to another living clip is left alone, even with an
        // equal resource.
        return owner == clip || (owner == nullptr && SoundManagerDetail::SameResource(instance.m_Resource, clip->GetResource()));
    };
    SoundManagerDetail::ForEachSafe(m_Loading, [&](SoundHandle::Instance& instance) {
        if (matches(instance))
            instance.Dispose();
    });
    SoundManagerDetail::ForEachSafe(m_Loaded, [&](SoundHandle::Instance& instance) {
        if (matches(instance))
            instance.Dispose();
    });
    // Waits here so that the clip's sounds are released before the call returns, unless the time
    // limit runs out first.
    FlushDisposedSounds();
    clip->GetModifiedClipsNode().RemoveFromList();
}

void SoundManager::OnExitPlayMode()
{
    CheckMainThread("void SoundManager::OnExitPlayMode()");
    // If a reload goes through UnloadClip, the clip leaves this list in the middle of the walk,
    // which ForEachSafe allows for the current element.
    SoundManagerDetail::ForEachSafe(m_ModifiedClips, [](SampleClip& clip) { clip.ReloadClip(); });
}
