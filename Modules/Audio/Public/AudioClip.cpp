/*
 * Turns stored, downloaded, movie-fed and script-generated audio into kit sounds, and keeps each
 * clip's handle to its sound. SampleClip handles the stored form: it derives the kit mode from the
 * clip's fields, gets the sound from the sound manager and opens channels on it. AudioClip adds
 * the legacy data, and LoadLegacySound chooses from it how the sound is made. Preloaded clips may
 * get their kit sound on the loading thread, to be taken over in AfterLoad. The kit calls back for
 * samples on its own threads, so the PCM queue, the downloads and the script array are used under
 * locks.
 */
#include "Modules/Audio/Public/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <type_traits>

#include "Modules/Audio/Public/AudioClipExtensions.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioReporting.h"
#include "Modules/Audio/Public/SampleArrayPool.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/ModuleScriptingClasses.h"
#include "Runtime/Mono/ScriptingMethodCall.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Serialize/FieldTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace AudioClipDetail
{
// The constant exists to run the registration during static initialisation. SampleClip passes no
// producer, so it cannot be created by type; AudioClip passes Produce in the same place.
const bool kSampleClipAttached = AttachClassImplementation(ClassType::SampleClip,
    ClassImplementation{nullptr, static_cast<int32_t>(sizeof(SampleClip)), nullptr, nullptr, nullptr});
const bool kAudioClipAttached = AttachClassImplementation(ClassType::AudioClip,
    ClassImplementation{&AudioClip::Produce, static_cast<int32_t>(sizeof(AudioClip)), nullptr, nullptr, nullptr});

// Guards every clip's PCM queue (the mixer thread reads, the main thread fills).
std::mutex& QueueMutex()
{
    // Created on first use, and the language guarantees that this happens once even if two threads
    // arrive together.
    static std::mutex s_Mutex;
    return s_Mutex;
}

// A missing manager counts as disabled audio, so callers before its creation or after its end need
// no test of their own.
bool AudioIsDisabled()
{
    AudioManager* manager = GetAudioManagerIfExists();
    return manager == nullptr || manager->IsAudioDisabled();
}

const char* const kUnloadWhileLoading =
    "Dynamically unloading a sound that hasn't finished loading yet. If you see this message a lot, some scripts may be doing too many "
    "dynamic load/unload operations which will negatively affect performance.";
const char* const kTrackerInBackground =
    "At present background loading of tracked music files is not supported and will therefore block the system. Consider changing the "
    "load type of the AudioClip such that it is loaded when the scene is initialized.";
} // namespace AudioClipDetail

// ---- SampleClip ----------------------------------------------------------------------------

SampleClip::SampleClip(MemLabelId label)
    : NamedObject(label), m_WeakData(WeakPtr<SampleClip>::CreateSharedData(kMemAudio, this)), m_ModifiedClipsNode(this)
{
}

SampleClip::~SampleClip()
{
    WeakPtr<SampleClip>::ClearAndRelease(m_WeakData);
    m_Sound.Release();
}

const TypeRecord* SampleClip::GetType() const
{
    return &ClassType::SampleClip;
}

// Leaves the manager's list of modified clips and cuts the weak pointers while the clip is still a
// complete object, before the base class cleans up.
void SampleClip::CleanupOnMainThread()
{
    m_ModifiedClipsNode.RemoveFromList();
    WeakPtr<SampleClip>::ClearAndRelease(m_WeakData);
    Super::CleanupOnMainThread();
}

// 0 stands both for disabled audio and for a clip without a sound.
int SampleClip::GetLoadState() const
{
    if (AudioClipDetail::AudioIsDisabled() || m_Sound.IsNull())
        return 0;
    return m_Sound->GetLoadState();
}

// Builds the kit's creation flags from the stored fields. Nothing is cached, so a change to a
// field takes effect with the next sound that is made.
AudioKitMode SampleClip::GetMode() const
{
    const bool hardware = m_CompressionFormat == 4 || m_CompressionFormat == 5 || m_CompressionFormat == 8;
    AudioKitMode mode = AUDIOKIT_LOOP_NORMAL | AUDIOKIT_3D | (hardware ? AUDIOKIT_HARDWARE : AUDIOKIT_SOFTWARE);
    // Tracker music never gets the non-blocking flag: asking for background loading logs an error
    // and the load blocks instead.
    if (m_IsTrackerFormat)
    {
        mode |= AUDIOKIT_ACCURATETIME;
        if (m_LoadInBackground)
            ErrorStringObject(AudioClipDetail::kTrackerInBackground, GetInstanceID());
    }
    else if (m_LoadInBackground)
        mode |= AUDIOKIT_NONBLOCKING;

    // Works on a copy, so the stored load type stays as it was. A stereo streaming clip of 0.3 s
    // is held compressed in memory instead, while a clip of six channels that is compressed in
    // memory, with a format other than 0, is streamed.
    int32_t loadType = m_LoadType;
    if (m_Channels < 3 && loadType == kStreaming && m_Length < 0.5f)
        loadType = kCompressedInMemory;
    else if (m_Channels >= 3 && loadType == kCompressedInMemory && m_CompressionFormat != 0)
        loadType = kStreaming;
    if (loadType == kStreaming)
        mode |= AUDIOKIT_CREATESTREAM;
    else if (loadType == kCompressedInMemory)
        mode |= AUDIOKIT_CREATECOMPRESSEDSAMPLE;
    else if (loadType == kDecompressOnLoad)
        mode |= AUDIOKIT_CREATESAMPLE;
    return mode;
}

// Tests the mode and not the stored load type, so a short clip that GetMode turns from streaming
// into an in-memory sound can be shared. Tracker clips also need their own sound when stored as
// compressed in memory.
bool SampleClip::NeedsUniqueSound() const
{
    const bool stream = (GetMode() & AUDIOKIT_CREATESTREAM) != 0;
    return m_IsTrackerFormat ? stream || m_LoadType == kCompressedInMemory : stream;
}

void SampleClip::LoadSound()
{
    SoundManager* manager = GetSoundManager();
    // A clip without a resource path, such as a script-generated one, has nothing to load here,
    // and m_Sound stays as it is.
    if (manager == nullptr || m_Resource.m_Source.empty())
        return;
    m_Sound = manager->GetHandle(m_Resource, m_SubsoundIndex, GetMode(), NeedsUniqueSound() ? SoundHandle::Instance::kFlagStream : 0, this);
}

bool SampleClip::LoadAudioData()
{
    // Returns true even though nothing was loaded: with audio off, scripts are not told of a
    // failure.
    if (AudioClipDetail::AudioIsDisabled())
        return true;
    LoadSound();
    // The clip is registered as modified only when the call departs from its stored preload
    // setting: loading one that does not preload here, unloading one that does in UnloadAudioData.
    if (!m_PreloadAudioData)
        if (SoundManager* manager = GetSoundManager())
            manager->RegisterModifiedClip(this);
    return true;
}

bool SampleClip::UnloadAudioData()
{
    if (AudioClipDetail::AudioIsDisabled())
        return true;
    const int state = m_Sound.IsNull() ? 0 : m_Sound->GetLoadState();
    // Only a load still in progress draws the warning; a loaded or failed sound is released
    // quietly. The unloading goes ahead in either case.
    if (!m_Sound.IsNull() && state != SoundHandle::kLoadStateLoaded && state != SoundHandle::kLoadStateFailed)
        WarningStringObject(AudioClipDetail::kUnloadWhileLoading, GetInstanceID());
    m_Sound.Release();
    if (SoundManager* manager = GetSoundManager())
    {
        manager->UnloadClip(this);
        if (m_PreloadAudioData)
            manager->RegisterModifiedClip(this);
    }
    return true;
}

SoundChannel SampleClip::CreateChannel(bool paused, uint64_t startTick)
{
    if (AudioClipDetail::AudioIsDisabled())
        return SoundChannel();
    // Loads on demand, which is how clips that were not preloaded, streaming ones included, get
    // their sound at the first play.
    if (m_Sound.IsNull())
        LoadSound();
    SoundChannel channel = m_Sound.CreateChannel(paused);
    // Tick 0 means no scheduled start, so the channel's delay is left alone.
    if (!channel.IsNull() && startTick != 0)
    {
        // The kit takes the 64-bit tick as two 32-bit halves: 0x100000005 is passed as 1 and 5.
        const AudioKitResult result = channel->setDelay(AUDIOKIT_DELAYTYPE_DSPCLOCK_START, static_cast<unsigned int>(startTick >> 32),
            static_cast<unsigned int>(startTick & 0xFFFFFFFFu));
        ReportAudioKitCall(result, __FILE__, __LINE__,
            "channel->setDelay(AUDIOKIT_DELAYTYPE_DSPCLOCK_START, Ondrel_HiWord(startTime), Ondrel_LoWord(startTime))");
    }
    return channel;
}

void SampleClip::ReleaseSound()
{
    if (AudioClipDetail::AudioIsDisabled() || GetSoundManager() == nullptr)
        return;
    m_Sound.Release();
    // Clips without a resource path only drop their own handle; the manager is asked to unload
    // stored sounds alone.
    if (!m_Resource.m_Source.empty())
        GetSoundManager()->UnloadClip(this);
}

// The comparison protects a clip that has moved on to another sound in the meantime: it keeps its
// new handle.
void SampleClip::ReleaseSoundIfSame(const SoundHandle& handle)
{
    if (m_Sound == handle)
        m_Sound.Release();
}

void SampleClip::ReloadClip()
{
    m_ModifiedClipsNode.RemoveFromList();
    // Only a persistent clip has a stored form to read again; any other just leaves the list.
    if (IsPersistent())
        GetPersistentManager().ReloadFromDisk(*this);
}

// ---- AudioClip -----------------------------------------------------------------------------

AudioClip::AudioClip(MemLabelId label) : SampleClip(label) {}

AudioClip::~AudioClip()
{
    if (m_LegacyData != nullptr)
    {
        // CleanupOnMainThread sets this pointer to null when it releases the download, so the
        // reference is not given back twice.
        if (m_LegacyData->download != nullptr)
            m_LegacyData->download->Release();
        ONDREL_DELETE(m_LegacyData, kMemAudio);
    }
}

Object* AudioClip::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW_ALIGNED(AudioClip, label, 16)(label);
}

const TypeRecord* AudioClip::GetType() const
{
    return &ClassType::AudioClip;
}

void AudioClip::CleanupOnMainThread()
{
    // The sound goes before the download, because the kit's file callbacks read through a plain
    // pointer to the download and hold no reference of their own.
    ReleaseSound();
    if (m_LegacyData != nullptr && m_LegacyData->download != nullptr)
    {
        m_LegacyData->download->Release();
        m_LegacyData->download = nullptr;
    }
    if (m_PendingSound != nullptr)
    {
        // Created on the loading thread but never integrated: the manager still releases it.
        if (SoundManager* manager = GetSoundManager())
        {
            SoundHandle handle = manager->IntegrateKitSound(m_PendingSound, m_Resource, 0, m_SubsoundIndex, SoundHandle::kLoadStateLoadingContainer);
            m_PendingSound = nullptr;
            if (SoundHandle::Instance* instance = handle.GetInstance())
                instance->Dispose();
        }
    }
    Super::CleanupOnMainThread();
}

// A legacy clip with a loaded sound reports the rate the kit found in the data; otherwise the
// stored field answers.
int AudioClip::GetFrequency() const
{
    if (m_LegacyData != nullptr && !m_Sound.IsNull() && !AudioClipDetail::AudioIsDisabled())
        return m_Sound->GetFrequency();
    return m_Frequency;
}

float AudioClip::GetLengthSeconds() const
{
    // For legacy clips the kit's milliseconds are converted, 2500 giving 2.5. A movie clip reports
    // 0, since its queue has no end, and so does a clip without a sound. Other clips return the
    // stored length whether loaded or not.
    if (m_LegacyData != nullptr && !AudioClipDetail::AudioIsDisabled())
        return m_Sound.IsNull() || m_LegacyData->movieSource != nullptr ? 0.0f : m_Sound->GetLengthMS() * 0.001f;
    return m_Length;
}

void AudioClip::EnsureLegacyData()
{
    if (m_LegacyData == nullptr)
        m_LegacyData = ONDREL_NEW(AudioClipLegacyData, kMemAudio)();
}

namespace AudioClipDetail
{
// A ".." component climbs out of the folder the path is relative to.
bool HasParentComponent(const char* path)
{
    for (const char* part = path; *part != '\0';)
    {
        const char* end = std::strchr(part, '/');
        const size_t length = end != nullptr ? static_cast<size_t>(end - part) : std::strlen(part);
        // The whole component must be two dots: "a/../b" is caught, while "a..b/c" is an ordinary
        // name.
        if (length == 2 && part[0] == '.' && part[1] == '.')
            return true;
        if (end == nullptr)
            break;
        part = end + 1;
    }
    return false;
}

// Stored values no sound can be made from: the clip keeps no sound and says so once.
bool StoredFormIsUsable(const AudioClip& clip)
{
    // Zero is accepted for the frequency, the channels and the length. The finite test turns away
    // NaN and infinity, and the upper limit on the length is seven days in seconds.
    const bool formatOk = clip.m_Frequency >= 0 && clip.m_Frequency <= 384000 && clip.m_Channels >= 0 && clip.m_Channels <= 32 &&
                          std::isfinite(clip.m_Length) && clip.m_Length >= 0.0f && clip.m_Length <= 86400.0f * 7;
    if (!formatOk)
    {
        ErrorStringObject(Format("The audio clip \"%s\" has an invalid format (frequency %d, channels %d, length %g); it will not play.",
            clip.GetName(), clip.m_Frequency, clip.m_Channels, static_cast<double>(clip.m_Length)), clip.GetInstanceID());
        return false;
    }
    if (clip.m_CompressionFormat < 0 || clip.m_CompressionFormat > 16)
    {
        ErrorStringObject(Format("The audio clip \"%s\" has an unknown compression format %d; it will not play.", clip.GetName(),
            clip.m_CompressionFormat), clip.GetInstanceID());
        return false;
    }
    const StreamedResource& resource = clip.GetResource();
    // Written as a subtraction because offset plus size could wrap around: with a size of 10, an
    // offset of UINT64_MAX - 5 is refused, while UINT64_MAX - 10 just fits.
    if (resource.m_Offset > UINT64_MAX - resource.m_Size || HasParentComponent(resource.m_Source.c_str()))
    {
        ErrorStringObject(Format("The audio clip \"%s\" refers to resource data outside its data folder or past its end (%s); it will not play.",
            clip.GetName(), resource.m_Source.c_str()), clip.GetInstanceID());
        return false;
    }
    return true;
}
} // namespace AudioClipDetail

bool AudioClip::HasUsableStoredForm() const
{
    return AudioClipDetail::StoredFormIsUsable(*this);
}

// Does the slow part of a preload away from the main thread. It leaves m_Sound alone and only
// stores the kit sound in m_PendingSound, for AfterLoad to adopt or CleanupOnMainThread to dispose
// of.
void AudioClip::AfterLoadOnLoadingThread()
{
    Super::AfterLoadOnLoadingThread();
    SoundManager* manager = GetSoundManager();
    if (manager == nullptr || AudioClipDetail::AudioIsDisabled() || !m_PreloadAudioData || m_LoadType == kStreaming || m_Resource.m_Source.empty())
        return;
    if (!HasUsableStoredForm())
        return;
    SoundHandle::Instance* instance = nullptr;
    // On failure m_PendingSound is not set, so AfterLoad adopts nothing and CreateChannel tries
    // again at the first play.
    if (manager->CreateKitSound(&instance, m_Resource.m_Source.c_str(), GetMode(), this, m_Resource.m_Size, m_Resource.m_Offset, nullptr) == AUDIOKIT_OK)
        m_PendingSound = instance;
}

void AudioClip::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    SoundManager* manager = GetSoundManager();
    if (manager == nullptr || AudioClipDetail::AudioIsDisabled())
        return;
    // With this bit set, the clip has been through the loading thread and its pending sound is
    // adopted. With it clear, the sound is made further down in this method.
    if ((mode & 2) != 0 && m_PendingSound != nullptr)
    {
        m_Sound = manager->IntegrateKitSound(m_PendingSound, m_Resource, NeedsUniqueSound() ? SoundHandle::Instance::kFlagStream : 0,
            m_SubsoundIndex, SoundHandle::kLoadStateLoadingContainer);
        // The manager's handle now owns the kit sound; leaving the pointer set would make
        // CleanupOnMainThread integrate it a second time.
        m_PendingSound = nullptr;
        return;
    }
    if ((mode & 2) == 0 && m_PreloadAudioData && m_LoadType != kStreaming)
    {
        // The stored-form check applies to clips without legacy data, whose sound can come from
        // nowhere but the stored resource.
        if (m_LegacyData == nullptr && !HasUsableStoredForm())
            return;
        LoadLegacySound();
    }
}

// Replaces the clip's sound with one made from the source its data names, tested in this order: an
// unsaved download, an unsaved movie, a script reader, then the stored resource. False means the
// clip has no sound now, because audio is off, the download is unfinished or the kit refused it.
bool AudioClip::LoadLegacySound()
{
    if (AudioClipDetail::AudioIsDisabled())
        return false;
    ReleaseSound();
    if (m_LegacyData == nullptr)
    {
        LoadSound();
        return !m_Sound.IsNull();
    }
    SoundManager* manager = GetSoundManager();
    if (manager == nullptr)
        return false;
    if (m_LegacyData->dirty && m_LegacyData->download != nullptr)
    {
        // Without streaming while it loads, a download gets its sound once it has finished.
        m_LegacyData->download->Lock();
        const bool done = m_LegacyData->download->IsDone();
        m_LegacyData->download->Unlock();
        // The old sound is already released at this point, so the clip stays without one until a
        // later call finds the download finished.
        if (!m_LegacyData->streamWhileLoading && !done)
            return false;
        m_Sound = CreateStreamSound();
    }
    else if (m_LegacyData->dirty && m_LegacyData->movieSource != nullptr)
    {
        // A movie's PCM queue: an endless mono 16-bit stream read through the queue.
        AudioKitCreateSoundExInfo info;
        // Clears every field first, so those not set below reach the kit as zero; cbsize has to be
        // filled in afterwards.
        std::memset(&info, 0, sizeof(info));
        info.cbsize = sizeof(info);
        info.length = 0xFFFFFFFFu;
        info.numchannels = 1;
        info.defaultfrequency = 22050;
        info.format = AUDIOKIT_SOUND_FORMAT_PCM16;
        info.decodebuffersize = 4096;
        info.pcmreadcallback = &QueuedPCMReadCallback;
        const AudioKitMode mode = AUDIOKIT_LOOP_OFF | AUDIOKIT_3D | AUDIOKIT_SOFTWARE | AUDIOKIT_CREATESTREAM | AUDIOKIT_OPENUSER | AUDIOKIT_IGNORETAGS;
        // Passing the clip along lets the read callback find its way back from the kit sound to
        // this clip's queue.
        const AudioKitResult result = manager->CreateSoundInternal(nullptr, mode, &info, m_Sound, 0, this);
        ReportAudioKitCall(result, __FILE__, __LINE__, "GetSoundManager()->CreatePCMSound(exinfo, mode)");
    }
    else if (!m_LegacyData->dirty && m_LegacyData->scriptGenerated)
        CreateScriptGeneratedSound(*manager);
    else
        LoadSound();
    if (m_Sound.IsNull())
        return false;
    // SetMovieSource sets this to 3 before it loads; it returns to 0 only once a sound exists.
    m_LegacyData->state = 0;
    return true;
}

// Hands out the requested bytes in full or not at all: with 3000 bytes queued and 4096 wanted, it
// returns false and the queue stays untouched.
bool AudioClip::GetQueuedAudioData(void** destination, unsigned int bytes)
{
    if (AudioClipDetail::AudioIsDisabled())
        return false;
    if (m_LegacyData == nullptr)
    {
        ErrorStringObject(Format("Trying to call %s on non-legacy AudioClip!", "bool AudioClip::GetQueuedAudioData(void **, unsigned int)"), GetInstanceID());
        return false;
    }
    // Held across the size check, the copy and the removal, so that the filling thread cannot move
    // the buffer in between.
    std::lock_guard<std::mutex> lock(AudioClipDetail::QueueMutex());
    dynamic_array<uint8_t>& queue = m_LegacyData->queue;
    if (queue.size() < bytes || destination == nullptr || *destination == nullptr)
        return false;
    std::memcpy(*destination, queue.data(), bytes);
    queue.erase(queue.begin(), queue.begin() + bytes);
    return true;
}

// Appends at the end while GetQueuedAudioData takes from the front, so samples play in the order
// they were queued.
void AudioClip::QueueAudioData(const void* data, unsigned int bytes)
{
    EnsureLegacyData();
    std::lock_guard<std::mutex> lock(AudioClipDetail::QueueMutex());
    const uint8_t* begin = static_cast<const uint8_t*>(data);
    m_LegacyData->queue.insert(m_LegacyData->queue.end(), begin, begin + bytes);
}

namespace AudioClipDetail
{
// The legacy clip behind a kit sound's user data, or null (with the non-legacy error for a clip
// without legacy data, named by the callback's signature).
AudioClip* LegacyClipOfSound(AudioKitSound* sound, const char* signature)
{
    void* userData = nullptr;
    if (sound == nullptr || sound->getUserData(&userData) != AUDIOKIT_OK)
        return nullptr;
    // The kit sound's user data belongs to the handle instance, so the clip is obtained through it
    // rather than by a direct cast.
    AudioClip* clip = static_cast<AudioClip*>(SoundHandle::Instance::GetSampleClip(userData));
    if (clip != nullptr && clip->GetLegacyData() == nullptr)
    {
        ErrorStringObject(Format("Trying to call %s on non-legacy AudioClip!", signature), clip->GetInstanceID());
        return nullptr;
    }
    return clip;
}
} // namespace AudioClipDetail

// A queue that is too short answers "not ready" and leaves the buffer unwritten, unlike the script
// callback, which plays silence.
AudioKitResult AudioClip::QueuedPCMReadCallback(AudioKitSound* sound, void* data, unsigned int bytes)
{
    AudioClip* clip =
        AudioClipDetail::LegacyClipOfSound(sound, "static AudioKitResult AudioClip::moviepcmread(AudioKitSound *, void *, unsigned int)");
    if (clip == nullptr)
        return AUDIOKIT_ERR_FILE_NOTFOUND;
    return clip->GetQueuedAudioData(&data, bytes) ? AUDIOKIT_OK : AUDIOKIT_ERR_NOTREADY;
}

// ---- script-generated sounds ----------------------------------------------------------------

void AudioClip::CreateScriptGeneratedSound(SoundManager& manager)
{
    // The pool the callbacks borrow from is made here, on the main thread.
    if (AudioManager* audio = GetAudioManagerIfExists())
        audio->GetSampleArrayPool();
    // The methods are looked up here, on the main thread: the callbacks run on the kit's threads.
    if (AudioScriptingClasses* classes = GetAudioScriptingClasses())
    {
        m_LegacyData->readMethod = classes->invokePCMReaderCallback;
        m_LegacyData->setPositionMethod = classes->invokePCMSetPositionCallback;
    }
    AudioKitCreateSoundExInfo info;
    std::memset(&info, 0, sizeof(info));
    info.cbsize = sizeof(info);
    // Negative counts become 0 here and below; converted to unsigned directly they would turn into
    // huge lengths.
    const int channels = std::max(m_Channels, 0);
    // The length in bytes is channels times frames times 4, computed in 64 bits. Two channels of
    // 48000 frames give 384000; 600 million frames would give 4.8 billion and are capped at
    // 0xFFFFFFFF.
    info.length = static_cast<unsigned int>(
        std::min<uint64_t>(static_cast<uint64_t>(channels) * static_cast<uint64_t>(std::max(m_LegacyData->lengthInSamples, 0)) * 4u, 0xFFFFFFFFu));
    info.numchannels = channels;
    info.defaultfrequency = m_Frequency;
    info.format = m_LegacyData->sampleFormat;
    info.suggestedsoundtype = m_LegacyData->soundType;
    info.pcmreadcallback = &ScriptPCMReadCallback;
    info.pcmsetposcallback = &ScriptPCMSetPositionCallback;
    // A streamed sound calls the reader as it plays, whereas a sample is read in full while it is
    // being created.
    const AudioKitMode mode = AUDIOKIT_LOOP_NORMAL | AUDIOKIT_3D | AUDIOKIT_SOFTWARE | AUDIOKIT_OPENUSER |
                              (m_LegacyData->pcmStream ? AUDIOKIT_CREATESTREAM : AUDIOKIT_CREATESAMPLE);
    // A sample's read callback may run inside this call, so the methods and the array pool must be
    // ready before it.
    const AudioKitResult result = manager.CreateSoundInternal(GetName(), mode, &info, m_Sound, 0, this);
    ReportAudioKitCall(result, __FILE__, __LINE__, "GetSoundManager()->CreateSoundInternal(GetName(), mode, &exinfo, m_Sound, 0, this)");
}


AudioKitResult AudioClip::ScriptPCMReadCallback(AudioKitSound* sound, void* data, unsigned int bytes)
{
    AudioClip* clip =
        AudioClipDetail::LegacyClipOfSound(sound, "static AudioKitResult AudioClip::ScriptPCMReadCallback(AudioKitSound *, void *, unsigned int)");
    if (clip == nullptr)
        return AUDIOKIT_ERR_FILE_EOF;
    // What the script does not fill (no script, an exception) plays as silence.
    std::memset(data, 0, bytes);
    AudioManager* audio = GetAudioManagerIfExists();
    const ScriptingMethodPtr method = clip->m_LegacyData->readMethod;
    const ScriptingObjectPtr target = clip->GetScriptingHandle().Resolve();
    // Answers OK although no script ran, so the sound goes on with the silence written above
    // instead of failing.
    if (audio == nullptr || method == nullptr || target == nullptr)
        return AUDIOKIT_OK;
    // The kit's threads are registered with the collector when they start; this only checks.
    Scripting::AttachCurrentThread(Scripting::GetRootDomain());
    SampleArrayPool& pool = audio->GetSampleArrayPool();
    // Stays locked until the method returns, because the borrowed array must not be handed to
    // another reader between the script's call and the copy.
    Mutex::AutoLock lock(pool.GetScriptPCMMutex());
    // A request for 4096 bytes becomes 1024 floats. Up to three bytes left over by the division
    // keep the zeros written above.
    const size_t floats = bytes / sizeof(float);
    ScriptingArrayPtr array = pool.BorrowScriptPCMArray(floats);
    if (array == nullptr)
        return AUDIOKIT_OK;
    ScriptingMethodCall call(method);
    call.SetTarget(target);
    call.SetInstanceID(clip->GetInstanceID());
    call.AddArray(array);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
    // After an exception the array may be only partly filled, so nothing of it is copied.
    if (exception == nullptr)
        std::memcpy(data, Scripting::GetArrayElementAddress(array, 0, sizeof(float)), floats * sizeof(float));
    return AUDIOKIT_OK;
}

AudioKitResult AudioClip::ScriptPCMSetPositionCallback(AudioKitSound* sound, int, unsigned int position, AudioKitTimeUnit)
{
    AudioClip* clip = AudioClipDetail::LegacyClipOfSound(
        sound, "static AudioKitResult AudioClip::ScriptPCMSetPositionCallback(AudioKitSound *, int, unsigned int, AudioKitTimeUnit)");
    if (clip == nullptr)
        return AUDIOKIT_ERR_FILE_COULDNOTSEEK;
    const ScriptingMethodPtr method = clip->m_LegacyData->setPositionMethod;
    const ScriptingObjectPtr target = clip->GetScriptingHandle().Resolve();
    // Without a method or a managed clip there is nobody to tell, and the seek still counts as
    // done.
    if (method == nullptr || target == nullptr)
        return AUDIOKIT_OK;
    Scripting::AttachCurrentThread(Scripting::GetRootDomain());
    ScriptingMethodCall call(method);
    call.SetTarget(target);
    call.SetInstanceID(clip->GetInstanceID());
    call.AddInt(static_cast<int32_t>(position));
    call.Invoke();
    return AUDIOKIT_OK;
}

// ---- downloaded streams --------------------------------------------------------------------

namespace AudioClipDetail
{
// What the kit's file callbacks keep for an open download: where they read, the download, its total size.
struct DownloadReader
{
    uint64_t position;
    // A plain pointer without a reference: the clip's own reference has to outlast each open
    // reader.
    AudioClipDownload* download;
    uint64_t size;
};

// The download arrives as the callbacks' user data (the kit keeps the name as text only).
AudioKitResult DownloadOpen(const char*, int, unsigned int* filesize, void** handle, void** userdata)
{
    AudioClipDownload* download = userdata != nullptr ? static_cast<AudioClipDownload*>(*userdata) : nullptr;
    if (download == nullptr || handle == nullptr)
        return AUDIOKIT_ERR_INVALID_PARAM;
    download->Lock();
    // Until the first byte has arrived there is nothing to recognise the format from, so the kit
    // is told to try later.
    if (download->GetArrivedBytes() == 0)
    {
        // Locking is done by hand in these callbacks, so each way out after Lock needs its own
        // Unlock.
        download->Unlock();
        return AUDIOKIT_ERR_NOTREADY;
    }
    // The expected size of the finished download, not what has arrived so far; it is also one of
    // the limits for DownloadSeek.
    const uint64_t size = download->GetExpectedTotalSize();
    DownloadReader* reader = ONDREL_NEW(DownloadReader, kMemAudio){0, download, size};
    if (filesize != nullptr)
        *filesize = static_cast<unsigned int>(std::min<uint64_t>(size, 0xFFFFFFFFu));
    *handle = reader;
    download->Unlock();
    return AUDIOKIT_OK;
}

AudioKitResult DownloadClose(void* handle, void*)
{
    if (handle == nullptr)
        return AUDIOKIT_ERR_INVALID_PARAM;
    // Frees the reader only; the download's reference stays with the clip.
    ONDREL_DELETE(static_cast<DownloadReader*>(handle), kMemAudio);
    return AUDIOKIT_OK;
}

AudioKitResult DownloadRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    if (handle == nullptr || buffer == nullptr)
        return AUDIOKIT_ERR_INVALID_PARAM;
    DownloadReader& reader = *static_cast<DownloadReader*>(handle);
    reader.download->Lock();
    const uint64_t arrived = reader.download->GetArrivedBytes();
    // Keeps the unsigned subtraction below from wrapping around when fewer bytes are present than
    // the position assumes.
    if (arrived < reader.position)
    {
        reader.download->Unlock();
        return AUDIOKIT_ERR_NOTREADY;
    }
    // With 10000 bytes arrived, the position at 8192 and 4096 wanted, 1808 bytes are copied. The
    // short count is passed back through read, and the call returns the end-of-file code.
    const uint64_t count = std::min<uint64_t>(arrived - reader.position, size);
    std::memcpy(buffer, reader.download->GetData() + reader.position, static_cast<size_t>(count));
    reader.position += count;
    reader.download->Unlock();
    if (read != nullptr)
        *read = static_cast<unsigned int>(count);
    return count < size ? AUDIOKIT_ERR_FILE_EOF : AUDIOKIT_OK;
}

AudioKitResult DownloadSeek(void* handle, unsigned int position, void*)
{
    if (handle == nullptr)
        return AUDIOKIT_ERR_INVALID_PARAM;
    DownloadReader& reader = *static_cast<DownloadReader*>(handle);
    reader.download->Lock();
    // A position may equal the number of arrived bytes but not exceed it. A refused seek leaves
    // the old position in force.
    const bool beyond = position > reader.download->GetArrivedBytes() || position > reader.size;
    if (!beyond)
        reader.position = position;
    reader.download->Unlock();
    return beyond ? AUDIOKIT_ERR_FILE_COULDNOTSEEK : AUDIOKIT_OK;
}

bool IsTrackerType(AudioKitSoundType type)
{
    return type == AUDIOKIT_SOUND_TYPE_IT || type == AUDIOKIT_SOUND_TYPE_MOD || type == AUDIOKIT_SOUND_TYPE_S3M || type == AUDIOKIT_SOUND_TYPE_XM;
}
} // namespace AudioClipDetail

// Looks for the point only after the last slash, so one in a folder name does not count:
// "dir.v2/SONG.OGG" gives "ogg" and "dir.v2/song" gives an empty text. Only ASCII letters are
// lowered, which keeps the result independent of the locale.
core::string AudioClipURLExtension(const char* url)
{
    const char* text = url != nullptr ? url : "";
    const char* slash = std::strrchr(text, '/');
    const char* afterSlash = slash != nullptr ? slash + 1 : text;
    const char* point = std::strrchr(afterSlash, '.');
    core::string extension = point != nullptr ? core::string(point + 1) : core::string();
    for (size_t i = 0; i < extension.size(); ++i)
        if (extension[i] >= 'A' && extension[i] <= 'Z')
            extension[i] = static_cast<char>(extension[i] - 'A' + 'a');
    return extension;
}

bool AudioClip::LoadFromStream(AudioClipDownload* download, const char* url, void* movieSource, bool streamWhileLoading, bool compressed,
                               int soundType)
{
    EnsureLegacyData();
    if (download != nullptr)
    {
        AudioKitSoundType type = static_cast<AudioKitSoundType>(soundType);
        // A type given by the caller wins; the URL's extension is consulted only when the type is
        // unknown.
        if (type == AUDIOKIT_SOUND_TYPE_UNKNOWN)
            type = AudioSoundTypeFromExtension(AudioClipURLExtension(url).c_str());
        if (type == AUDIOKIT_SOUND_TYPE_UNKNOWN)
        {
            ErrorStringObject(Format("Unable to determine the audio type from the URL (%s) . Please specify the type.", url != nullptr ? url : ""),
                GetInstanceID());
            return false;
        }
        // Refused before the clip's download is replaced, so a failed call leaves an earlier
        // download in place.
        if (streamWhileLoading && AudioClipDetail::IsTrackerType(type))
        {
            ErrorStringObject("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can play.",
                GetInstanceID());
            return false;
        }
        // The new reference is taken before the old one is given back, otherwise passing the same
        // download again could destroy it.
        download->AddRef();
        if (m_LegacyData->download != nullptr)
            m_LegacyData->download->Release();
        m_LegacyData->download = download;
        m_LegacyData->soundType = type;
        // Marks the data as not coming from the stored resource, which is what leads
        // LoadLegacySound to its download branch.
        m_LegacyData->dirty = true;
        m_LegacyData->streamWhileLoading = streamWhileLoading;
        m_LegacyData->compressed = compressed;
        {
            std::lock_guard<std::mutex> lock(AudioClipDetail::QueueMutex());
            m_LegacyData->queue.reserve(65536);
        }
        // The result is not passed on: an unfinished download that is not streamed has no sound
        // yet, and this method still returns true.
        LoadLegacySound();
    }
    // Also called with null, which only clears the movie pointer. A movie given along with a
    // download takes its place.
    SetMovieSource(movieSource);
    return true;
}

void AudioClip::SetMovieSource(void* movieSource)
{
    if (AudioClipDetail::AudioIsDisabled())
        return;
    EnsureLegacyData();
    m_LegacyData->movieSource = movieSource;
    if (movieSource == nullptr)
        return;
    m_LegacyData->dirty = true;
    // LoadLegacySound tests for a download before a movie, so one left here would keep the movie's
    // queue from being used.
    if (m_LegacyData->download != nullptr)
    {
        m_LegacyData->download->Release();
        m_LegacyData->download = nullptr;
    }
    // These values repeat the ones the movie branch of LoadLegacySound gives the kit and must
    // change together with them: mono 16-bit at 22050 Hz, or 44100 bytes a second.
    m_Channels = 1;
    m_BitsPerSample = 16;
    m_Frequency = 22050;
    m_LegacyData->soundType = AUDIOKIT_SOUND_TYPE_RAW;
    m_LegacyData->sampleFormat = AUDIOKIT_SOUND_FORMAT_PCM16;
    m_LegacyData->state = 3;
    LoadLegacySound();
}

void* AudioClip::GetMovieSource() const
{
    if (m_LegacyData == nullptr || AudioClipDetail::AudioIsDisabled())
        return nullptr;
    return m_LegacyData->movieSource;
}

// The download's kit sound (null and the manager's last error set when the kit refuses it).
SoundHandle AudioClip::CreateStreamSound()
{
    SoundManager* manager = GetSoundManager();
    AudioClipDownload* download = m_LegacyData->download;
    AudioKitCreateSoundExInfo info;
    std::memset(&info, 0, sizeof(info));
    info.cbsize = sizeof(info);
    info.numchannels = m_Channels;
    info.defaultfrequency = m_Frequency;
    info.format = m_LegacyData->sampleFormat;
    info.decodebuffersize = 16384;
    // Reaches DownloadOpen as its user data, which is the only link between the kit's file
    // callbacks and this download.
    info.userdata = download;
    info.suggestedsoundtype = m_LegacyData->soundType;
    info.useropen = &AudioClipDetail::DownloadOpen;
    info.userclose = &AudioClipDetail::DownloadClose;
    info.userread = &AudioClipDetail::DownloadRead;
    info.userseek = &AudioClipDetail::DownloadSeek;
    AudioKitMode mode = AUDIOKIT_LOOP_OFF | AUDIOKIT_3D | AUDIOKIT_SOFTWARE;
    mode |= m_LegacyData->soundType == AUDIOKIT_SOUND_TYPE_MPEG ? AUDIOKIT_MPEGSEARCH : AUDIOKIT_IGNORETAGS;
    // Streaming takes precedence over compressed: a clip with both flags set is opened as a
    // stream.
    mode |= m_LegacyData->streamWhileLoading ? AUDIOKIT_CREATESTREAM : m_LegacyData->compressed ? AUDIOKIT_CREATECOMPRESSEDSAMPLE : AUDIOKIT_CREATESAMPLE;
    if (m_LegacyData->soundType == AUDIOKIT_SOUND_TYPE_RAW)
        mode |= AUDIOKIT_OPENRAW;
    SoundHandle::Instance* instance = nullptr;
    const AudioKitResult result = manager->CreateKitSound(&instance, "download", mode, this, 0, 0, &info);
    if (result != AUDIOKIT_OK)
    {
        // The refusal is recorded with the audio manager, and the empty handle makes
        // LoadLegacySound return false.
        if (AudioManager* audio = GetAudioManagerIfExists())
            audio->SetLastError(result, AudioKitResultString(result));
        return SoundHandle();
    }
    return manager->GetHandleFromKitSound(instance, 0, this);
}

// The sequence of fields and Align calls defines the stored layout, so moving, adding or removing
// one changes how existing clip data is read.
template <class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A pass that only remaps references has no use for plain numbers and flags, so it visits just
    // the base class and the resource.
    if constexpr (!std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        TransferField(transfer, m_LoadType, "m_LoadType");
        TransferField(transfer, m_Channels, "m_Channels");
        TransferField(transfer, m_Frequency, "m_Frequency");
        TransferField(transfer, m_BitsPerSample, "m_BitsPerSample");
        TransferField(transfer, m_Length, "m_Length");
        TransferField(transfer, m_IsTrackerFormat, "m_IsTrackerFormat");
        TransferField(transfer, m_Ambisonic, "m_Ambisonic");
        // Pads after the single-byte flags so that the integer that follows starts on an aligned
        // position.
        transfer.Align();
        TransferField(transfer, m_SubsoundIndex, "m_SubsoundIndex");
        TransferField(transfer, m_PreloadAudioData, "m_PreloadAudioData");
        TransferField(transfer, m_LoadInBackground, "m_LoadInBackground");
        TransferField(transfer, m_Legacy3D, "m_Legacy3D");
        transfer.Align();
    }
    TransferField(transfer, m_Resource, "m_Resource");
    if constexpr (!std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        TransferField(transfer, m_CompressionFormat, "m_CompressionFormat");
        transfer.Align();
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(AudioClip)
