// Audio clips: the asset that holds one sound. SampleClip carries the format, the stored load
// settings, where the encoded data lies (a byte range of a resource file) and the sound handle
// the sound manager fills; AudioClip adds the stored form and the load paths. Clips hand out
// channels to audio sources and translate their settings into the kit's mode bits. Main thread,
// except AfterLoadOnLoadingThread (loading thread).
#pragma once

#include <cstdint>

#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Modules/Audio/Public/sound/SoundHandle.h"
#include "Modules/Audio/Public/sound/WeakPtr.h"
#include "Platform/AudioKit/AudioKitTypes.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/LinkedList.h"
#include "Runtime/Files/StreamedResource.h"
#include "Runtime/Mono/ScriptingTypes.h"

class SoundManager;

class SampleClip : public NamedObject
{
public:
    typedef NamedObject Super;
    enum LoadType : int32_t
    {
        kDecompressOnLoad = 0,
        kCompressedInMemory = 1,
        kStreaming = 2,
    };
    /// The AAC compression format (its start offset is skipped through loop points).
    static constexpr int32_t kCompressionAAC = 7;

    explicit SampleClip(MemLabelId label);
    ~SampleClip() override;
    const TypeRecord* GetType() const override;
    void CleanupOnMainThread() override;

    /// 0 with audio disabled or without a sound; else the handle's load state (3 loaded, 4 failed).
    virtual int GetLoadState() const;

    /// The kit mode bits the clip's sound is created with.
    AudioKitMode GetMode() const;
    /// Each channel needs a kit sound of its own (streams).
    bool NeedsUniqueSound() const;

    bool LoadAudioData();
    bool UnloadAudioData();
    /// A channel of the clip's sound (loading it first); startTick ≠ 0 delays its start to that DSP tick.
    SoundChannel CreateChannel(bool paused, uint64_t startTick = 0);
    virtual void ReleaseSound();
    /// Releases the clip's sound when it is that handle's instance.
    void ReleaseSoundIfSame(const SoundHandle& handle);
    /// Back from the sound manager's list of clips whose loaded state differs from their setting.
    void ReloadClip();

    int32_t GetStoredFrequency() const { return m_Frequency; }
    float GetStoredLengthSeconds() const { return m_Length; }
    int32_t GetCompressionFormat() const { return m_CompressionFormat; }
    const StreamedResource& GetResource() const { return m_Resource; }
    const SoundHandle& GetSoundHandle() const { return m_Sound; }
    WeakPtr<SampleClip>::SharedData* GetWeakPtrSharedData() const { return m_WeakData; }
    ListNode<SampleClip>& GetModifiedClipsNode() { return m_ModifiedClipsNode; }

    // Stored settings (the stored form is AudioClip's).
    int32_t m_Frequency = 0;
    int32_t m_Channels = 0;
    int32_t m_BitsPerSample = 0;
    bool m_IsTrackerFormat = false;
    bool m_Ambisonic = false;
    float m_Length = 0.0f;
    int32_t m_LoadType = kDecompressOnLoad;
    int32_t m_SubsoundIndex = 0;
    bool m_PreloadAudioData = true;
    bool m_LoadInBackground = false;
    bool m_Legacy3D = false;
    StreamedResource m_Resource;
    int32_t m_CompressionFormat = 0;

protected:
    /// Loads through the sound manager into m_Sound (nothing without a resource path).
    void LoadSound();

    SoundHandle m_Sound;

private:
    WeakPtr<SampleClip>::SharedData* m_WeakData = nullptr;
    ListNode<SampleClip> m_ModifiedClipsNode;
};

/// What a downloaded clip needs of the web layer's download: shared ownership, a lock around
/// every read of its growing data, whether it has finished and the size it will have.
class AudioClipDownload
{
public:
    virtual void AddRef() = 0;
    virtual void Release() = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual bool IsDone() const = 0;
    virtual uint64_t GetExpectedTotalSize() const = 0;
    virtual const uint8_t* GetData() const = 0;
    virtual uint64_t GetArrivedBytes() const = 0;

protected:
    ~AudioClipDownload() = default;
};

/// The URL's extension: the text after the last point that follows the last slash, in ASCII lower
/// case ("clip.Wav?x=1" gives "wav?x=1"); empty without such a point.
core::string AudioClipURLExtension(const char* url);

/// The record of clips whose data does not come from a resource file: downloads, a movie's queued
/// PCM, and sounds script code generates through its PCM callbacks.
struct AudioClipLegacyData
{
    AudioKitSoundType soundType = AUDIOKIT_SOUND_TYPE_UNKNOWN;
    AudioKitSoundFormat sampleFormat = AUDIOKIT_SOUND_FORMAT_NONE;
    dynamic_array<uint8_t> queue{kMemAudio};
    bool scriptGenerated = false;
    int32_t lengthInSamples = 0;
    bool pcmStream = true;
    bool dirty = false;
    int32_t state = 3;
    AudioClipDownload* download = nullptr; ///< holds a reference
    void* movieSource = nullptr;           ///< the movie whose audio the queue carries
    /// The managed clip's PCM reader and set-position methods, taken from the class cache on the
    /// main thread when the script-generated sound is made (the callbacks run on the kit's threads).
    ScriptingMethodPtr readMethod = nullptr;
    ScriptingMethodPtr setPositionMethod = nullptr;
    bool streamWhileLoading = false;
    bool compressed = false;
};

class AudioClip final : public SampleClip
{
public:
    typedef SampleClip Super;
    explicit AudioClip(MemLabelId label);
    ~AudioClip() override;
    const TypeRecord* GetType() const override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    void CleanupOnMainThread() override;
    void AfterLoadOnLoadingThread() override;
    void AfterLoad(int mode) override;
    ONDREL_DECLARE_OBJECT_SERIALIZE(AudioClip)

    /// False, with one error line, for stored values no sound can be made from (a format out of
    /// range, an unknown compression format, a resource range past 64 bits or a path with "..").
    bool HasUsableStoredForm() const;
    /// Legacy clips with a sound answer the sound's; others (and disabled audio) the stored values.
    int GetFrequency() const;
    float GetLengthSeconds() const;
    /// Recreates the sound from the legacy source (or loads an ordinary clip through the sound manager).
    bool LoadLegacySound();
    void EnsureLegacyData();
    AudioClipLegacyData* GetLegacyData() const { return m_LegacyData; }
    /// Takes exactly `bytes` queued bytes from the front of the queue; false (queue untouched) when fewer are queued.
    bool GetQueuedAudioData(void** destination, unsigned int bytes);
    /// Appends PCM bytes to the queue (a movie's audio feeds clips this way).
    void QueueAudioData(const void* data, unsigned int bytes);
    SoundHandle::Instance* GetPendingSound() const { return m_PendingSound; }
    /// Attaches a download and then a movie source (either may be null; both null: only the legacy
    /// record). False, with an error, when the type cannot be told from the URL or a tracker file is
    /// asked to stream while it downloads.
    bool LoadFromStream(AudioClipDownload* download, const char* url, void* movieSource, bool streamWhileLoading, bool compressed, int soundType);
    /// Feeds the clip from a movie's PCM queue (mono 16-bit at 22,050 Hz); a download it had is let go.
    void SetMovieSource(void* movieSource);
    /// The movie source; null without legacy data or with audio disabled.
    void* GetMovieSource() const;

    /// The kit's read callback of a movie clip: the queued PCM (mixer thread).
    static AudioKitResult QueuedPCMReadCallback(AudioKitSound* sound, void* data, unsigned int bytes);
    /// The kit's callbacks of a script-generated clip (mixer or stream thread): the managed clip's
    /// reader fills the block through the pooled float array; set-position tells it the new position.
    static AudioKitResult ScriptPCMReadCallback(AudioKitSound* sound, void* data, unsigned int bytes);
    static AudioKitResult ScriptPCMSetPositionCallback(AudioKitSound* sound, int subSound, unsigned int position, AudioKitTimeUnit unit);

private:
    SoundHandle CreateStreamSound();
    void CreateScriptGeneratedSound(SoundManager& manager);
    AudioClipLegacyData* m_LegacyData = nullptr;
    SoundHandle::Instance* m_PendingSound = nullptr;
};
