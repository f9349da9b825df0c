// Sound channels. A SoundChannelInstance is one playing sound: a kit channel of a sound instance,
// or, before the kit has given one (the sound is still opening, or a stream was not ready), the
// record of everything that should be set on it. Its parameter buffer keeps the last value of
// each setting and applies the ones given meanwhile, in one fixed order, when the kit channel is
// attached. It composes volume and frequency from the factors its source owns, and destroys
// itself when the kit reports the channel's end. A SoundChannel is a reference that becomes empty
// then. Main thread only, except the distance attenuation, which the mixer thread reads.
#pragma once

#include <atomic>
#include <cstdint>

#include "Modules/Audio/Public/sound/SoundHandle.h"
#include "Modules/Audio/Public/sound/SoundUserDataGeneric.h"
#include "Modules/Audio/Public/sound/WeakPtr.h"
#include "Platform/AudioKit/AudioKitTypes.h"
#include "Runtime/Core/LinkedList.h"

class SoundChannelInstance;

template <>
struct SoundUserDataTraits<SoundChannelInstance>
{
    static constexpr const char* kTypeString = "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundChannelInstance]";
};

class SoundChannel
{
public:
    SoundChannel() = default;
    explicit SoundChannel(WeakPtr<SoundChannelInstance>::SharedData* data) : m_Ref(data) {}
    /// A new deferred instance of the handle's sound, linked into the manager's channel list.
    static SoundChannel Create(const SoundHandle& handle, bool paused);

    SoundChannelInstance* operator->() const;
    SoundChannelInstance* GetInstance() const { return m_Ref.Get(); }
    bool IsNull() const { return m_Ref.IsEmpty(); }

private:
    WeakPtr<SoundChannelInstance> m_Ref;
};

class SoundChannelInstance
{
public:
    struct ParameterBuffer
    {
        enum Flag : uint32_t
        {
            kPosition = 1u << 0,
            kVelocity = 1u << 1,
            kMinDistance = 1u << 2,
            kMaxDistance = 1u << 3,
            kPanLevel = 1u << 4,
            kSpread = 1u << 5,
            kGroup = 1u << 6,
            kDelayHiFirst = 1u << 7,  ///< four flags, one per delay type
            kDelayLoFirst = 1u << 11, ///< four flags, one per delay type
            kPan = 1u << 15,
            kPositionPCM = 1u << 16,
            kPriority = 1u << 17,
            kReverb = 1u << 18,
            kMute = 1u << 19,
            kLoop = 1u << 20,
        };
        uint32_t dirty = 0;
        bool anyDirty = false;
        AudioKitVector position{};
        AudioKitVector velocity{};
        float minDistance = 0.0f;
        float maxDistance = 0.0f;
        float panLevel = 0.0f;
        float spread = 0.0f;
        AudioKitChannelGroup* group = nullptr;
        uint32_t delayHi[AUDIOKIT_DELAYTYPE_MAX] = {};
        uint32_t delayLo[AUDIOKIT_DELAYTYPE_MAX] = {};
        float pan = 0.0f;
        uint32_t positionPCM = 0;
        int priority = 0;
        AudioKitReverbChannelProperties reverb{};
        bool mute = false;
        bool loop = false;

        void Set(uint32_t flags)
        {
            dirty |= flags;
            anyDirty = true;
        }
        bool IsDirty(uint32_t flag) const { return (dirty & flag) != 0; }
        /// Sends every flagged value, in the fixed order, and clears the flags.
        void Apply(AudioKitChannel* channel);
    };

    SoundChannelInstance(const SoundHandle& sound, bool paused);
    virtual ~SoundChannelInstance();
    SoundChannelInstance(const SoundChannelInstance&) = delete;
    SoundChannelInstance& operator=(const SoundChannelInstance&) = delete;

    AudioKitResult set3DAttributes(const AudioKitVector* pos, const AudioKitVector* vel);
    AudioKitResult set3DMinMaxDistance(float minDistance, float maxDistance);
    AudioKitResult set3DPanLevel(float level);
    AudioKitResult set3DSpread(float spread);
    AudioKitResult setChannelGroup(AudioKitChannelGroup* group);
    AudioKitResult setDelay(AudioKitDelayType type, unsigned int hi, unsigned int lo);
    AudioKitResult setMute(bool mute);
    AudioKitResult setPan(float pan);
    AudioKitResult setPriority(int priority);
    AudioKitResult setReverbProperties(const AudioKitReverbChannelProperties* properties);
    AudioKitResult SetLoop(bool loop);
    AudioKitResult SetPositionPCM(unsigned int samples);

    AudioKitResult getDelay(AudioKitDelayType type, unsigned int* hi, unsigned int* lo);
    AudioKitResult getReverbProperties(AudioKitReverbChannelProperties* properties);
    AudioKitResult isPlaying(bool* playing);
    AudioKitResult isVirtual(bool* isVirtual);
    AudioKitResult GetPositionPCM(unsigned int* position);

    /// Attaches the kit channel (null only stores it) and applies the buffer.
    void SetKitChannel(AudioKitChannel* channel);
    void ApplyBufferedParameters();
    void UpdateVolume();
    void UpdatePitch();
    void UpdatePauseState();
    /// Deferred: destroyed at once. Attached: the kit's end callback destroys it.
    void Stop();
    /// Each frame: retries a sample position a stream did not take yet.
    void Update();
    void ReapplyConeOrientation(int key);
    static AudioKitResult KitChannelCallback(AudioKitChannel* channel, AudioKitChannelCallbackType type, void* data1, void* data2);

    /// The record to hang on the kit channel (setUserData).
    SoundUserDataGeneric* GetUserData() { return &m_UserData; }
    /// 0 to 1, 1 at construction; the rolloff callback hands it to the kit for the channel.
    float GetDistanceAttenuation() const { return m_DistanceAttenuation.load(std::memory_order_relaxed); }
    void SetDistanceAttenuation(float value) { m_DistanceAttenuation.store(value, std::memory_order_relaxed); }
    AudioKitChannel* GetKitChannel() const { return m_KitChannel; }
    const SoundHandle& GetSoundHandle() const { return m_Sound; }
    const ParameterBuffer& GetBuffer() const { return m_Buffer; }
    WeakPtr<SoundChannelInstance>::SharedData* GetWeakPtrSharedData() const { return m_WeakData; }
    /// Destroys the instance and frees its memory.
    void Destroy();

    // The frame walk reads the manager link, the kit channel and the buffer's flags: kept together.
    ListNode<SoundChannelInstance> m_ManagerNode;

private:
    AudioKitChannel* m_KitChannel = nullptr;
    ParameterBuffer m_Buffer;

public:
    ListNode<SoundChannelInstance> m_SoundNode;
    ListNode<SoundChannelInstance> m_PendingNode;

    float m_Volume = 1.0f;
    float m_OneShotVolume = 1.0f;
    float m_Pitch = 1.0f;
    float m_DopplerPitch = 1.0f;
    float m_BaseFrequency = 1.0f;
    int m_ConeReapplyKey = 0;
    bool m_Paused;
    float m_AmbisonicAttenuation = 1.0f;
    bool m_OneShot = false;

private:
    AudioKitResult Report(AudioKitResult result, int line, const char* callText);
    /// Whether the frame update still has a sample position to send (counted by the manager).
    void SetAwaitingPosition(bool awaiting);

    SoundUserDataGeneric m_UserData;
    bool m_AwaitingPosition = false;
    SoundHandle m_Sound;
    std::atomic<float> m_DistanceAttenuation{1.0f};
    WeakPtr<SoundChannelInstance>::SharedData* m_WeakData;
};
