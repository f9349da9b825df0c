// The audio kit's inner records: what stands behind each interface class, the memory and log
// helpers, and the mixer's entry points. Only the kit's own sources include this. Every record
// is guarded by its system's lock unless a field says otherwise.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/AudioKitDecoders.h"
#include "Platform/AudioKit/AudioKitOutputs.h"

namespace audiokit
{
// ---- memory, log, threads ----------------------------------------------------------------------
void* Allocate(size_t size, AudioKitMemoryType type);
void Free(void* pointer);
bool SystemExists();
void NoteSystemCreated();
void NoteSystemReleased();

template <class T, AudioKitMemoryType Type = AUDIOKIT_MEMORY_NORMAL>
struct KitAllocator
{
    using value_type = T;
    KitAllocator() = default;
    template <class U>
    KitAllocator(const KitAllocator<U, Type>&) {}
    T* allocate(size_t n)
    {
        void* p = Allocate(n * sizeof(T), Type);
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { Free(p); }
    template <class U>
    struct rebind
    {
        using other = KitAllocator<U, Type>;
    };
    bool operator==(const KitAllocator&) const { return true; }
    bool operator!=(const KitAllocator&) const { return false; }
};
template <class T, AudioKitMemoryType Type = AUDIOKIT_MEMORY_NORMAL>
using KitVector = std::vector<T, KitAllocator<T, Type>>;

template <class T, class... Args>
T* New(AudioKitMemoryType type, Args&&... args)
{
    void* p = Allocate(sizeof(T), type);
    return p ? new (p) T(std::forward<Args>(args)...) : nullptr;
}
template <class T>
void Delete(T* object)
{
    if (object)
    {
        object->~T();
        Free(object);
    }
}
/// Zeroed float buffer of count floats.
float* AllocateFloats(size_t count, AudioKitMemoryType type);

void Log(AudioKitLogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ThreadStarted(const char* name);
void ThreadExiting(const char* name);
void CopyName(char* destination, size_t capacity, const char* source);

struct SystemImpl;
struct SoundImpl;
struct ChannelImpl;
struct GroupImpl;
struct DSPImpl;

// ---- DSP graph ----------------------------------------------------------------------------------
struct ConnectionImpl final : AudioKitDSPConnection
{
    DSPImpl* input = nullptr;
    DSPImpl* output = nullptr;
    float mix = 1.0f;
    void* userdata = nullptr;
};

enum class UnitKind : uint8_t
{
    Custom,
    Group, ///< a channel group's mixing unit
    Root,  ///< the system's output unit
};

struct DSPImpl final : AudioKitDSP
{
    SystemImpl* system = nullptr;
    UnitKind kind = UnitKind::Custom;
    AudioKitDSPDescription description{};
    AudioKitDSPState state{};
    GroupImpl* unitOf = nullptr;  ///< the group whose mixing unit this is
    GroupImpl* chainOf = nullptr; ///< the group whose chain holds this unit (addDSP)
    ChannelImpl* playedBy = nullptr;
    KitVector<ConnectionImpl*> inputs;
    KitVector<ConnectionImpl*> outputs;
    bool active = true;
    bool bypass = false;
    void* userdata = nullptr;
    float* mixBuffer = nullptr; ///< block × output channels: the mix of the inputs
    float* outBuffer = nullptr; ///< block × output channels: the read callback's output (custom units)
    const float* result = nullptr;
    uint64_t processedBlock = ~0ull;
    DSPImpl* nextInSystem = nullptr;
    DSPImpl* previousInSystem = nullptr;
};

// ---- channel groups -----------------------------------------------------------------------------
struct GroupImpl final : AudioKitChannelGroup
{
    SystemImpl* system = nullptr;
    char name[64] = {};
    GroupImpl* parent = nullptr;
    KitVector<GroupImpl*> children;
    KitVector<ChannelImpl*> channels;
    DSPImpl* unit = nullptr;
    KitVector<DSPImpl*> chain; ///< added units, first added first
    float volume = 1.0f;
    /// Set without the system lock (the mixer thread holds it for a whole block), read by the mix.
    std::atomic<float> pitch{1.0f};
    std::atomic<float> audibilityFactor{1.0f};
    bool mute = false;
    bool isMaster = false;
    /// Playing channels attached to this group or to a group below it (kept by AttachChannel,
    /// DetachChannel, EndChannel and addGroup), so asking whether a group plays walks nothing.
    int playingBelow = 0;
    void* userdata = nullptr;
    DSPImpl* Head() const { return chain.empty() ? unit : chain.back(); }
};

// ---- sounds -------------------------------------------------------------------------------------
/// The decoded frames of a stream waiting to be mixed, with the sound position of each frame.
struct StreamRing
{
    float* frames = nullptr;       ///< capacity × channels
    uint32_t* positions = nullptr; ///< capacity
    uint32_t capacity = 0;
    uint32_t read = 0;  ///< free-running frame counters
    uint32_t write = 0;
    uint32_t Count() const { return write - read; }
};

struct SoundImpl final : AudioKitSound
{
    SystemImpl* system = nullptr;
    char name[256] = {};
    AudioKitMode mode = 0;
    std::atomic<int> openState{AUDIOKIT_OPENSTATE_OPENING};
    AudioKitResult openResult = AUDIOKIT_OK;
    AudioKitCreateSoundExInfo exinfo{};
    bool hasExinfo = false;
    bool isStream = false;
    SoundImpl* parent = nullptr;
    KitVector<SoundImpl*> subsounds;
    DecodedFormat format{};
    float* data = nullptr; ///< samples: length × channels floats
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0; ///< inclusive
    float defaultFrequency = 0.0f;
    float defaultVolume = 1.0f;
    float defaultPan = 0.0f;
    int defaultPriority = 128;
    void* userdata = nullptr;
    uint32_t readPosition = 0; ///< readData's frame position
    // Streams: the decoder runs on the stream thread (or in pump) under the system lock.
    Decoder* decoder = nullptr;
    StreamRing ring;
    uint32_t decodePosition = 0; ///< next frame the decoder gives
    bool decoderAtEnd = false;
    bool primed = false;
    ChannelImpl* streamChannel = nullptr;
    // Non-blocking opens.
    bool queuedForLoader = false;
    bool loading = false;
    SoundImpl* nextInSystem = nullptr;
    SoundImpl* previousInSystem = nullptr;
};

// ---- channels -----------------------------------------------------------------------------------
enum class ChannelState : uint8_t
{
    Free,
    Playing,
    Ended, ///< ended on the mixer; its end callback waits for update()
};

struct ChannelImpl final : AudioKitChannel
{
    SystemImpl* system = nullptr;
    int index = 0;
    ChannelState state = ChannelState::Free;
    SoundImpl* sound = nullptr;
    DSPImpl* sourceDSP = nullptr;
    GroupImpl* group = nullptr;
    AudioKitMode mode = 0;
    float volume = 1.0f;
    float frequency = 0.0f;
    float pan = 0.0f;
    bool mute = false;
    bool paused = false;
    bool isVirtual = false;
    bool renderedThisBlock = false;
    int priority = 128;
    uint64_t position = 0; ///< 32.32 fixed point, in source frames (sequential sources: within seq)
    uint64_t serial = 0;   ///< play order, for ties between equal channels
    AudioKitVector pos3D{}, vel3D{}, cone{0, 0, 1};
    float minDistance = 1.0f, maxDistance = 10000.0f, panLevel = 1.0f, spread = 0.0f;
    AudioKitReverbChannelProperties reverb{};
    uint32_t delayHi[AUDIOKIT_DELAYTYPE_MAX] = {};
    uint32_t delayLo[AUDIOKIT_DELAYTYPE_MAX] = {};
    uint64_t playedFrames = 0; ///< output frames played, for the end delay in ms
    AudioKitChannelCallback callback = nullptr;
    void* userdata = nullptr;
    float audibility = 0.0f;
    float baseGain = 0.0f;
    /// The rolloff callback's distance attenuation of this block (the positioned share only).
    float distanceAttenuation = 1.0f;
    // Sequential sources (streams, played units): decoded frames not yet passed.
    float* seq = nullptr;
    uint32_t* seqPositions = nullptr;
    uint32_t seqCapacity = 0;
    uint32_t seqCount = 0;
    int seqChannels = 0;
    bool sourceAtEnd = false;
};

// ---- the system ---------------------------------------------------------------------------------
struct PendingEnd
{
    ChannelImpl* channel;
};

struct SystemImpl final : AudioKitSystem
{
    std::recursive_mutex lock;
    bool initialized = false;
    // Settings made before init.
    AudioKitOutputType outputType = AUDIOKIT_OUTPUTTYPE_AUTODETECT;
    AudioKitOutputType activeOutput = AUDIOKIT_OUTPUTTYPE_NOSOUND;
    AudioKitSpeakerMode speakerMode = AUDIOKIT_SPEAKERMODE_STEREO;
    int driver = 0;
    unsigned int blockLength = 1024;
    int numBuffers = 4;
    int sampleRate = 48000;
    AudioKitSoundFormat outputFormat = AUDIOKIT_SOUND_FORMAT_PCMFLOAT;
    int requestedOutputChannels = 0;
    int outputChannels = 2;
    int maxInputChannels = 8;
    int softwareChannels = 32;
    int maxChannels = 0;
    unsigned int streamBufferSize = 16384;
    FileCallbacks files{};
    AudioKitSystemCallback systemCallback = nullptr;
    AudioKit3DRolloffCallback rolloff = nullptr;
    unsigned int nextOutputHandle = 1;
    void* userdata = nullptr;
    // 3D.
    float dopplerScale = 1.0f, distanceFactor = 1.0f, rolloffScale = 1.0f;
    AudioKitVector listenerPos{}, listenerVel{}, listenerForward{0, 0, 1}, listenerUp{0, 1, 0};
    // Objects.
    GroupImpl* master = nullptr;
    DSPImpl* root = nullptr;
    KitVector<GroupImpl*> groups; ///< every group but the master
    DSPImpl* firstDSP = nullptr;
    SoundImpl* firstSound = nullptr;
    ChannelImpl* channels = nullptr; ///< maxChannels slots
    KitVector<ChannelImpl*> candidates;
    KitVector<ChannelImpl*> pendingEnds;
    uint64_t nextSerial = 1;
    // Mixing.
    std::atomic<uint64_t> dspClock{0};
    uint64_t blockSerial = 0;
    float* scratch = nullptr; ///< zeros: the input of units played as sources
    float* pumpBlock = nullptr; ///< block × output channels, pump()'s mix
    std::unique_ptr<Output, void (*)(Output*)> output{nullptr, &DestroyOutput};
    CaptureSink capture;
    char captureWavPath[512] = {};
    // Threads.
    std::thread mixerThread;
    std::thread streamThread;
    std::thread loaderThread;
    std::atomic<bool> stopThreads{false};
    std::condition_variable_any streamWake;
    std::condition_variable_any loaderWake;
    std::condition_variable_any loaderIdle;
    KitVector<SoundImpl*> loaderQueue;
    bool holdOpens = false;
    // Test hooks.
    AudioKitResult forced[AUDIOKIT_FORCED_CALL_COUNT] = {};
    bool deviceListChanged = false;

    // Mixing entry points (AudioKitSystem.cpp), lock held.
    void MixBlock(float* destination);
    void ServiceStreams(bool fill);
    // Channel lifetime (AudioKitChannel.cpp), lock held.
    ChannelImpl* AllocateChannel();
    void EndChannel(ChannelImpl* channel, bool deliverNow);
    void DeliverEnd(ChannelImpl* channel);
    void StopChannelsOf(SoundImpl* sound);
    void StopChannelsOf(DSPImpl* dsp);
    // Objects (their own files), lock held.
    GroupImpl* MakeGroup(const char* name, bool isMaster);
    void FreeGroup(GroupImpl* group);
    DSPImpl* MakeUnit(UnitKind kind, const AudioKitDSPDescription* description);
    void FreeUnit(DSPImpl* unit);
    void FreeSound(SoundImpl* sound);
    void CloseLocked();
};

// DSP graph helpers (AudioKitDSP.cpp), lock held.
ConnectionImpl* Connect(DSPImpl* input, DSPImpl* output, float mix);
void Disconnect(ConnectionImpl* connection);
bool Feeds(DSPImpl* from, DSPImpl* to); ///< true when from reaches to through outputs
const float* ProcessUnit(SystemImpl* system, DSPImpl* unit);

// Group helpers (AudioKitChannelGroup.cpp), lock held.
/// Adds delta to the playing count of group and of every group above it.
void CountPlaying(GroupImpl* group, int delta);
void DetachChannel(ChannelImpl* channel);
void AttachChannel(ChannelImpl* channel, GroupImpl* group);
float GroupChainGain(const GroupImpl* group, float* audibilityFactor, float* pitch);

// Sound helpers (AudioKitSound.cpp).
AudioKitResult OpenSoundData(SystemImpl* system, SoundImpl* sound); ///< decodes or primes; no lock needed before publication
void RewindStream(SoundImpl* sound);                                 ///< lock held
uint32_t FillStream(SoundImpl* sound, uint32_t maxFrames);           ///< lock held; frames added
void LoaderMain(SystemImpl* system);

// Mixer kernels (AudioKitMixer.cpp).
/// Pan and gain of one voice: gains[c * outChannels + o] for source channel c to output o.
void ComputeVoiceGains(const SystemImpl& system, const ChannelImpl& channel, int sourceChannels, float baseGain, float* gains);
/// Resamples frames [0, count) of src (positions in 32.32 fixed point) into dst, adding
/// gains × the interpolated frame; next is the frame after count-1 (null: zero). Renders while the
/// position stays below count; returns the output frames rendered and advances position.
int ResampleAdd(const float* src, uint32_t count, const float* next, int sourceChannels, uint64_t& position, uint64_t step,
                float* dst, int outChannels, int frames, const float* gains);
} // namespace audiokit

namespace audiokit
{
// Voices (AudioKitChannel.cpp), lock held. mix null: the voice advances silently.
void PlayVoice(SystemImpl* system, ChannelImpl* channel, float* mix);
int SpeakerModeChannels(AudioKitSpeakerMode mode);
/// Sound behind a public pointer, or null when the pointer is null.
inline SoundImpl* Impl(AudioKitSound* s) { return static_cast<SoundImpl*>(s); }
inline ChannelImpl* Impl(AudioKitChannel* c) { return static_cast<ChannelImpl*>(c); }
inline GroupImpl* Impl(AudioKitChannelGroup* g) { return static_cast<GroupImpl*>(g); }
inline DSPImpl* Impl(AudioKitDSP* d) { return static_cast<DSPImpl*>(d); }
inline ConnectionImpl* Impl(AudioKitDSPConnection* c) { return static_cast<ConnectionImpl*>(c); }
inline SystemImpl* Impl(AudioKitSystem* s) { return static_cast<SystemImpl*>(s); }
} // namespace audiokit
