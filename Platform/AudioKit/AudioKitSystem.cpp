/*
 * Runs the audio engine from setup to shutdown: settings are collected before init, init builds
 * the mixing graph and starts the worker threads, and close stops them and tears everything down.
 * Each block is mixed by pulling the graph from its root, either on the mixer thread, which hands
 * the result to an output, or inside pump when the output is offline. A second thread keeps the
 * decode rings of playing streams filled, and a third runs the loader. These threads and nearly
 * every public call share the state of SystemImpl under one recursive lock. End-of-play notices
 * and device-list changes wait in that state until update or close deals with them.
 */
#include "Platform/AudioKit/AudioKitSystem.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "Platform/AudioKit/AudioKitInternal.h"

using namespace audiokit;

namespace
{
constexpr unsigned int kAudioKitVersion = 0x00010000;
// Upper limit for both the channel array sized by init and the real voices set by
// setSoftwareChannels.
constexpr int kAudioKitMaxVirtualChannels = 4095;
constexpr int kAudioKitSupportedRates[] = {8000, 11025, 16000, 22050, 24000, 32000, 44100, 48000, 88200, 96000, 176400, 192000};

using Lock = std::unique_lock<std::recursive_mutex>;

// Exact match against the table, so 44100 passes and 44101 fails; nothing is rounded to the
// nearest rate.
bool AudioKitRateSupported(int rate)
{
    return std::find(std::begin(kAudioKitSupportedRates), std::end(kAudioKitSupportedRates), rate) != std::end(kAudioKitSupportedRates);
}

// The default branch covers autodetect as well as ALSA, so an engine that has not been initialised
// yet is described by the device it will try first.
const char* AudioKitDriverName(AudioKitOutputType type)
{
    switch (type)
    {
    case AUDIOKIT_OUTPUTTYPE_NOSOUND: return "No sound";
    case AUDIOKIT_OUTPUTTYPE_CAPTURE: return "Capture";
    case AUDIOKIT_OUTPUTTYPE_OFFLINE: return "Offline";
    default: return "ALSA default";
    }
}
} // namespace

namespace audiokit
{
// Gives the output width when no explicit channel count was requested. Stereo and every mode
// without its own case, raw included, count as 2 channels.
int SpeakerModeChannels(AudioKitSpeakerMode mode)
{
    switch (mode)
    {
    case AUDIOKIT_SPEAKERMODE_MONO: return 1;
    case AUDIOKIT_SPEAKERMODE_QUAD: return 4;
    case AUDIOKIT_SPEAKERMODE_SURROUND: return 5;
    case AUDIOKIT_SPEAKERMODE_5POINT1: return 6;
    case AUDIOKIT_SPEAKERMODE_7POINT1: return 8;
    default: return 2;
    }
}

// Mixes one block of blockLength frames into destination. The caller holds the system lock,
// because channels, groups and graph units are all read and changed here. The mixer thread and
// pump are its two callers.
void SystemImpl::MixBlock(float* destination)
{
    const int O = outputChannels;
    ++blockSerial;
    // Which channels get a real voice: the most important (lowest priority number), then the most
    // audible, then the oldest.
    candidates.clear();
    for (int i = 0; i < maxChannels; ++i)
    {
        ChannelImpl& c = channels[i];
        if (c.state != ChannelState::Playing)
            continue;
        // Cleared before the graph runs, so that after ProcessUnit a flag still false marks a
        // voice the graph did not render in this block.
        c.renderedThisBlock = false;
        float audibilityFactor = 1.0f, pitch = 1.0f;
        // A muted channel gets gain 0 but stays a candidate, so its position keeps advancing and
        // it resumes in the right place when unmuted.
        float gain = c.mute ? 0.0f : c.volume * GroupChainGain(c.group, &audibilityFactor, &pitch);
        if ((c.mode & AUDIOKIT_3D) && rolloff)
        {
            const float dx = c.pos3D.x - listenerPos.x, dy = c.pos3D.y - listenerPos.y, dz = c.pos3D.z - listenerPos.z;
            c.distanceAttenuation = rolloff(&c, std::sqrt(dx * dx + dy * dy + dz * dz));
        }
        else
            c.distanceAttenuation = 1.0f;
        // baseGain leaves out the distance attenuation, which is stored separately; folding it in
        // here would apply it to the 2D share of the sound too.
        c.baseGain = gain;
        // The distance attenuation belongs to the positioned share of the sound (the voice gains
        // apply it there): a channel mixed as 2D (pan level 0) keeps its level at any distance.
        const float level = (c.mode & AUDIOKIT_3D) != 0 ? std::clamp(c.panLevel, 0.0f, 1.0f) : 0.0f;
        // Blends an unattenuated and an attenuated share. With gain 0.5, pan level 0.25 and
        // attenuation 0.2 this is 0.5 * (0.75 + 0.25 * 0.2) = 0.4, before the group factor.
        c.audibility = gain * (1.0f - level + level * c.distanceAttenuation) * audibilityFactor;
        // Paused channels do not compete for a real voice, nor are they advanced by the loop after
        // the mix.
        if (!c.paused)
            candidates.push_back(&c);
    }
    // Sorting is needed just when there are more candidates than voices; otherwise each one gets a
    // real voice whatever the order.
    if (static_cast<int>(candidates.size()) > softwareChannels)
        std::sort(candidates.begin(), candidates.end(), [](const ChannelImpl* a, const ChannelImpl* b) {
            if (a->priority != b->priority)
                return a->priority < b->priority;
            if (a->audibility != b->audibility)
                return a->audibility > b->audibility;
            // The start order as last tie-break keeps equal channels from swapping between real
            // and virtual from block to block.
            return a->serial < b->serial;
        });
    // After the sort, the first softwareChannels entries are real. With 32 voices and 40
    // candidates, positions 32 to 39 become virtual; with 0 voices every candidate does.
    for (size_t k = 0; k < candidates.size(); ++k)
        candidates[k]->isVirtual = static_cast<int>(k) >= softwareChannels;

    // Pulling the root makes each connected unit produce its input first. The selection above has
    // to be finished by now, since isVirtual and the gains are set for this block.
    const float* mixed = ProcessUnit(this, root);
    std::memcpy(destination, mixed, sizeof(float) * blockLength * O);
    // Voices the graph did not reach (virtual ones, groups cut off the output) keep their time.
    for (ChannelImpl* c : candidates)
        if (c->state == ChannelState::Playing && !c->paused && !c->renderedThisBlock)
            PlayVoice(this, c, nullptr);
    // The clock counts frames and moves after the mix, so code that reads it during the block sees
    // the block's starting time.
    dspClock.fetch_add(blockLength);
}

// Refills the rings of streams that a channel is playing, looking at each listed sound and its
// direct sub-sounds. The caller holds the system lock. With fill set, every such ring is topped
// up; without it, a ring is left alone until it is at most half full.
void SystemImpl::ServiceStreams(bool fill)
{
    for (SoundImpl* s = firstSound; s; s = s->nextInSystem)
    {
        auto service = [&](SoundImpl* sound) {
            // The open state first: a sound joins the system's list before its decoder is set,
            // and only its ready state, stored after that, makes the decoder safe to read here.
            if (sound->openState.load(std::memory_order_acquire) != AUDIOKIT_OPENSTATE_READY || !sound->isStream || !sound->decoder)
                return;
            // A stream no channel plays has nobody draining its ring, so it is not decoded further
            // here.
            if (!sound->streamChannel)
                return;
            // Waiting for the half mark makes each refill a larger piece of decoding. A ring of
            // 8192 frames is skipped at 4097 and refilled at 4096.
            if (fill || sound->ring.Count() <= sound->ring.capacity / 2)
                FillStream(sound, sound->ring.capacity);
        };
        service(s);
        for (SoundImpl* sub : s->subsounds)
            service(sub);
    }
}

// Tears down everything init built, including a partly finished init. The caller holds the lock,
// and the worker threads must have been joined or not yet started, because the memory they use
// goes away here. Users go before what they use: channels before sounds, groups and units before
// the root.
void SystemImpl::CloseLocked()
{
    // Every channel ends first: their callbacks run here, on the closing thread.
    for (int i = 0; i < maxChannels; ++i)
        if (channels[i].state != ChannelState::Free)
        {
            // A playing channel still has to be ended; one that is neither playing nor free has
            // already ended and just has its notice outstanding.
            if (channels[i].state == ChannelState::Playing)
                EndChannel(&channels[i], true);
            else
                DeliverEnd(&channels[i]);
        }
    // This loop and the two after it rely on the free call taking the item off its list; otherwise
    // they would not terminate.
    while (firstSound)
        FreeSound(firstSound);
    while (!groups.empty())
        FreeGroup(groups.back());
    while (firstDSP)
    {
        DSPImpl* unit = firstDSP;
        // The release callback runs while the unit still exists, since it is handed the unit's own
        // state.
        if (unit->description.release)
            unit->description.release(&unit->state);
        FreeUnit(unit);
    }
    // The master group goes after the ordinary groups, which may be its children, and before the
    // root it feeds.
    FreeGroup(master);
    master = nullptr;
    FreeUnit(root);
    root = nullptr;
    // The channels were built with placement new in raw memory, so their destructors are called by
    // hand before the block is freed.
    for (int i = 0; i < maxChannels; ++i)
        channels[i].~ChannelImpl();
    Free(channels);
    channels = nullptr;
    maxChannels = 0;
    // Swapping with an empty temporary gives the storage back, which clear would not do.
    KitVector<ChannelImpl*>().swap(candidates);
    KitVector<ChannelImpl*>().swap(pendingEnds);
    KitVector<SoundImpl*>().swap(loaderQueue);
    Free(scratch);
    scratch = nullptr;
    Free(pumpBlock);
    pumpBlock = nullptr;
    output.reset();
    CloseCapture(capture);
    // From here the settings that are locked during a run can be changed again, and init may be
    // called anew.
    initialized = false;
}
} // namespace audiokit

// Creates an engine that is not yet initialised. The creation is noted before the allocation, so
// the failure path has to take that note back; on failure the caller's pointer is left null.
AudioKitResult AudioKitSystemCreate(AudioKitSystem** system)
{
    if (!system)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *system = nullptr;
    NoteSystemCreated();
    SystemImpl* impl = New<SystemImpl>(AUDIOKIT_MEMORY_NORMAL);
    if (!impl)
    {
        NoteSystemReleased();
        return AUDIOKIT_ERR_MEMORY;
    }
    *system = impl;
    return AUDIOKIT_OK;
}

// Closing first joins the worker threads, which hold a raw pointer to this object; deleting before
// that would leave them running on freed memory. The pointer is dead once this returns.
AudioKitResult AudioKitSystem::release()
{
    SystemImpl* self = Impl(this);
    close();
    Delete(self);
    NoteSystemReleased();
    return AUDIOKIT_OK;
}

// Builds channels, graph and output, then starts the threads. The lock is held throughout, so a
// thread started early waits at its first lock until init has returned. The flags and driver data
// are ignored.
AudioKitResult AudioKitSystem::init(int maxchannels, AudioKitInitFlags, void*)
{
    SystemImpl& s = *Impl(this);
    Lock lock(s.lock);
    if (s.initialized)
        return AUDIOKIT_ERR_ALREADY_INITIALIZED;
    if (maxchannels < 1 || maxchannels > kAudioKitMaxVirtualChannels)
        return AUDIOKIT_ERR_INVALID_PARAM;
    // An explicit count wins over the speaker mode: 0 requested with quad gives 4 channels, 2
    // requested with quad gives 2.
    s.outputChannels = s.requestedOutputChannels > 0 ? s.requestedOutputChannels : SpeakerModeChannels(s.speakerMode);
    s.channels = static_cast<ChannelImpl*>(Allocate(sizeof(ChannelImpl) * maxchannels, AUDIOKIT_MEMORY_NORMAL));
    if (!s.channels)
        return AUDIOKIT_ERR_MEMORY;
    for (int i = 0; i < maxchannels; ++i)
    {
        new (&s.channels[i]) ChannelImpl();
        s.channels[i].system = &s;
        s.channels[i].index = i;
    }
    // Set once every channel is constructed, so CloseLocked destroys exactly the channels that
    // exist.
    s.maxChannels = maxchannels;
    // At most maxchannels entries can be gathered per block, so reserving here keeps MixBlock from
    // allocating while it mixes.
    s.candidates.reserve(maxchannels);
    s.pendingEnds.reserve(maxchannels);
    s.scratch = AllocateFloats(size_t(s.blockLength * 4 + 8) * kAudioKitMaxChannels, AUDIOKIT_MEMORY_DSP_BUFFER);
    s.pumpBlock = AllocateFloats(size_t(s.blockLength) * s.outputChannels, AUDIOKIT_MEMORY_DSP_BUFFER);
    s.initialized = true; // units and groups below need the block size
    s.root = s.MakeUnit(UnitKind::Root, nullptr);
    s.master = s.MakeGroup("master", true);
    // The results are checked together, so one CloseLocked call undoes whichever parts succeeded.
    if (!s.scratch || !s.pumpBlock || !s.root || !s.master)
    {
        s.CloseLocked();
        return AUDIOKIT_ERR_MEMORY;
    }
    Connect(s.master->unit, s.root, 1.0f);
    // A system opened again after close starts its clock from 0.
    s.dspClock.store(0);
    s.blockSerial = 0;

    // A local copy, so falling back to another output leaves the requested type alone and the next
    // init tries the device again.
    AudioKitOutputType type = s.outputType;
    if (type == AUDIOKIT_OUTPUTTYPE_AUTODETECT || type == AUDIOKIT_OUTPUTTYPE_ALSA)
    {
        AudioKitResult result = AUDIOKIT_ERR_OUTPUT_INIT;
        Output* alsa = AlsaDeviceAvailable() ? CreateAlsaOutput(s.sampleRate, s.outputChannels, s.outputFormat, s.blockLength, s.numBuffers, &result) : nullptr;
        // A missing device is an error when ALSA was asked for by name; autodetect carries on with
        // the no-sound output.
        if (alsa)
            s.output.reset(alsa);
        else if (type == AUDIOKIT_OUTPUTTYPE_ALSA)
        {
            s.CloseLocked();
            return AUDIOKIT_ERR_OUTPUT_INIT;
        }
        else
        {
            Log(AUDIOKIT_LOG_INFO, "no audio device: ALSA's \"default\" playback device did not open, so the no-sound output plays instead");
            type = AUDIOKIT_OUTPUTTYPE_NOSOUND;
        }
    }
    // Autodetect that reaches this point has opened the device, so the active type is recorded as
    // ALSA and getOutput reports what really plays.
    if (type == AUDIOKIT_OUTPUTTYPE_ALSA || type == AUDIOKIT_OUTPUTTYPE_AUTODETECT)
        type = AUDIOKIT_OUTPUTTYPE_ALSA;
    s.activeOutput = type;
    // The mixer loop has no timing of its own; the output's Write sets its pace. Capture therefore
    // needs this output too, while offline has none because pump drives the mixing.
    if (type == AUDIOKIT_OUTPUTTYPE_NOSOUND || type == AUDIOKIT_OUTPUTTYPE_CAPTURE)
        s.output.reset(CreateRealTimeOutput(s.sampleRate));
    // Opened before any thread starts, so a failure here can still unwind through CloseLocked
    // without a join.
    if (type == AUDIOKIT_OUTPUTTYPE_CAPTURE || type == AUDIOKIT_OUTPUTTYPE_OFFLINE)
    {
        const AudioKitResult result = OpenCapture(s.capture, s.outputChannels, s.sampleRate, s.captureWavPath);
        if (result != AUDIOKIT_OK)
        {
            s.CloseLocked();
            return result;
        }
    }
    // close leaves this flag set, so without the reset the threads of a second init would stop at
    // once.
    s.stopThreads.store(false);
    SystemImpl* self = &s;
    // Offline gets neither a mixer nor a stream thread: pump does both jobs on the caller's
    // thread, so the result does not depend on thread timing.
    if (type != AUDIOKIT_OUTPUTTYPE_OFFLINE)
    {
        s.mixerThread = std::thread([self] {
            ThreadStarted("AudioKit Mixer");
            float* block = AllocateFloats(size_t(self->blockLength) * self->outputChannels, AUDIOKIT_MEMORY_DSP_BUFFER);
            while (block && !self->stopThreads.load())
            {
                {
                    // The lock covers the mix and the capture but not the Write below, so API
                    // calls can get in while the output waits for room.
                    Lock inner(self->lock);
                    self->MixBlock(block);
                    AppendCapture(self->capture, block, self->blockLength);
                }
                // The block just mixed has drained the stream rings, so the stream thread is woken
                // to check them.
                self->streamWake.notify_one();
                if (self->output->Write(block, self->blockLength) != AUDIOKIT_OK)
                    break;
            }
            Free(block);
            ThreadExiting("AudioKit Mixer");
        });
        s.streamThread = std::thread([self] {
            ThreadStarted("AudioKit Stream");
            // Held for the life of the loop except inside wait_for, which lets go of it while
            // sleeping; that is when the mixer and API calls get their turn.
            Lock inner(self->lock);
            // Half a block in microseconds, as an upper limit on the sleep if no wake arrives. For
            // 1024 frames at 48000 Hz this is 10667, against about 21333 for the whole block. The
            // added 1 keeps it above zero.
            const auto period = std::chrono::microseconds(uint64_t(self->blockLength) * 500000ull / self->sampleRate + 1);
            while (!self->stopThreads.load())
            {
                self->ServiceStreams(false);
                self->streamWake.wait_for(inner, period);
            }
            inner.unlock();
            ThreadExiting("AudioKit Stream");
        });
    }
    // Started for every output type, offline included, because opening sounds in the background
    // does not depend on how mixing is driven.
    s.loaderThread = std::thread([self] { LoaderMain(self); });
    return AUDIOKIT_OK;
}

// Stops the threads and frees the engine's contents while keeping its settings; closing a system
// that is not open succeeds and does nothing.
AudioKitResult AudioKitSystem::close()
{
    SystemImpl& s = *Impl(this);
    {
        Lock lock(s.lock);
        if (!s.initialized)
            return AUDIOKIT_OK;
        // Set under the lock, because the stream thread tests the flag with the lock held. It
        // therefore either sees the flag or is already waiting when the notify comes.
        s.stopThreads.store(true);
    }
    s.streamWake.notify_all();
    s.loaderWake.notify_all();
    // Joined without the lock: the workers need it to finish their current round, and holding it
    // here would deadlock. Joinable is tested because offline has just the loader thread.
    for (std::thread* t : {&s.mixerThread, &s.streamThread, &s.loaderThread})
        if (t->joinable())
            t->join();
    Lock lock(s.lock);
    s.CloseLocked();
    return AUDIOKIT_OK;
}

// Delivers queued notices on the calling thread. Callbacks run with the lock held; since the lock
// is recursive, they may call back into the system from the same thread.
AudioKitResult AudioKitSystem::update()
{
    SystemImpl& s = *Impl(this);
    Lock lock(s.lock);
    if (!s.initialized)
        return AUDIOKIT_ERR_NOT_INITIALIZED;
    // DeliverEnd has to take the entry off the queue for this loop to advance. Reading the front
    // afresh each time also covers ends that a callback adds.
    while (!s.pendingEnds.empty())
        s.DeliverEnd(s.pendingEnds.front());
    if (s.deviceListChanged)
    {
        // Cleared before the callback, so a change raised from inside it is kept for the next
        // update.
        s.deviceListChanged = false;
        if (s.systemCallback)
            s.systemCallback(this, AUDIOKIT_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED, nullptr, nullptr);
    }
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitSystem::getVersion(unsigned int* version)
{
    if (!version)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *version = kAudioKitVersion;
    return AUDIOKIT_OK;
}

// Opens a setter whose value init reads. It declares s and lock in the calling method's scope, so
// the lock stays held until that method returns; use it once, as the first statement.
#define AUDIOKIT_BEFORE_INIT()                 \
    SystemImpl& s = *Impl(this);               \
    Lock lock(s.lock);                         \
    if (s.initialized)                         \
        return AUDIOKIT_ERR_ALREADY_INITIALIZED;

AudioKitResult AudioKitSystem::setOutput(AudioKitOutputType output)
{
    AUDIOKIT_BEFORE_INIT();
    switch (output)
    {
    case AUDIOKIT_OUTPUTTYPE_AUTODETECT:
    case AUDIOKIT_OUTPUTTYPE_NOSOUND:
    case AUDIOKIT_OUTPUTTYPE_CAPTURE:
    case AUDIOKIT_OUTPUTTYPE_OFFLINE:
    case AUDIOKIT_OUTPUTTYPE_ALSA: s.outputType = output; return AUDIOKIT_OK;
    default: return AUDIOKIT_ERR_INVALID_PARAM;
    }
}

// Before init this is the requested type; afterwards it is the one in use, so autodetect turns
// into ALSA or no-sound.
AudioKitResult AudioKitSystem::getOutput(AudioKitOutputType* output)
{
    SystemImpl& s = *Impl(this);
    Lock lock(s.lock);
    if (!output)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *output = s.initialized ? s.activeOutput : s.outputType;
    return AUDIOKIT_OK;
}

// ALSA and autodetect count one driver if the device is available and none otherwise; the built-in
// outputs always count one.
AudioKitResult AudioKitSystem::getNumDrivers(int* numdrivers)
{
    SystemImpl& s = *Impl(this);
    Lock lock(s.lock);
    if (!numdrivers)
        return AUDIOKIT_ERR_INVALID_PARAM;
    const AudioKitOutputType type = s.initialized ? s.activeOutput : s.outputType;
    *numdrivers = type == AUDIOKIT_OUTPUTTYPE_AUTODETECT || type == AUDIOKIT_OUTPUTTYPE_ALSA ? (AlsaDeviceAvailable() ? 1 : 0) : 1;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitSystem::getDriverInfo(int id, char* name, int namelen, AudioKitGuid* guid)
{
    int count = 0;
    getNumDrivers(&count);
    SystemImpl& s = *Impl(this);
    Lock lock(s.lock);
    if (id < 0 || id >= count)
        return AUDIOKIT_ERR_INVALID_PARAM;
    const AudioKitOutputType type = s.initialized ? s.activeOutput : s.outputType;
    if (name && namelen > 0)
        CopyName(name, static_cast<size_t>(namelen), AudioKitDriverName(type));
    if (guid)
    {
        *guid = AudioKitGuid{};
        // The type is merged into a fixed base, which gives each output its own stable id.
        // Autodetect is mapped to ALSA, so the id is the same before and after the device opens.
        guid->data1 = 0x41554B00u | static_cast<uint32_t>(type == AUDIOKIT_OUTPUTTYPE_AUTODETECT ? AUDIOKIT_OUTPUTTYPE_ALSA : type);
    }
    return AUDIOKIT_OK;
}

// The answers are fixed, 48000 Hz and stereo, and are not queried from a device; just the id is
// checked.
AudioKitResult AudioKitSystem::getDriverCaps(int id, unsigned int* caps, int* controlpaneloutputrate, AudioKitSpeakerMode* controlpanelspeakermode)
{
    int count = 0;
    getNumDrivers(&count);
    if (id < 0 || id >= count)
        return AUDIOKIT_ERR_INVALID_PARAM;
    if (caps)
        *caps = 0;
    if (controlpaneloutputrate)
        *controlpaneloutputrate = 48000;
    if (controlpanelspeakermode)
        *controlpanelspeakermode = AUDIOKIT_SPEAKERMODE_STEREO;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitSystem::setDriver(int driver)
{
    int count = 0;
    getNumDrivers(&count);
    SystemImpl& s = *Impl(this);
    Lock lock(s.lock);
    // Driver 0 is accepted even when no driver is found, so a caller that selects the first one
    // does not fail on a machine without a sound device. With one driver, 0 passes and 1 is
    // refused.
    if (driver < 0 || (driver >= count && count > 0) || (count == 0 && driver != 0))
        return AUDIOKIT_ERR_INVALID_PARAM;
    s.driver = driver;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitSystem::getDriver(int* driver)
{
    SystemImpl& s = *Impl(this);
    Lock lock(s.lock);
    if (!driver)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *driver = s.driver;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitSystem::setSpeakerMode(AudioKitSpeakerMode speakermode)
{
    AUDIOKIT_BEFORE_INIT();
    if (speakermode < AUDIOKIT_SPEAKERMODE_RAW || speakermode >= AUDIOKIT_SPEAKERMODE_MAX)
        return AUDIOKIT_ERR_INVALID_PARAM;
    s.speakerMode = speakermode;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitSystem::getSpeakerMode(AudioKitSpeakerMode* speakermode)
{
    SystemImpl& s = *Impl(this);
    Lock lock(s.lock);
    if (!speakermode)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *speakermode = s.speakerMode;
    return AUDIOKIT_OK;
}

// Sets frames per block and the number of blocks the device output buffers. It must come before
// init, which sizes the scratch and pump buffers from the block length.
AudioKitResult AudioKitSystem::setDSPBufferSize(unsigned int bufferlength, int numbuffers)
{
    AUDIOKIT_BEFORE_INIT();
    if (bufferlength < 16 || bufferlength > 8192 || numbuffers < 2 || numbuffers > 16)
        return AUDIOKIT_ERR_INVALID_PARAM;
    s.blockLength = bufferlength;
    s.numBuffers = numbuffers;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitSystem::getDSPBufferSize(unsigned int* bufferlength, int* numbuffers)
{
    SystemImpl& s = *Impl(this);
    Lock lock(s.lock);
    if (bufferlength)
        *bufferlength = s.blockLength;
    if (numbuffers)
        *numbuffers = s.numBuffers;
    return AUDIOKIT_OK;
}

// Everything is checked before anything is stored, so a refused call leaves the old format whole.
// Zero output channels means follow the speaker mode, and zero input channels becomes 8. The
// resampler argument is ignored.
AudioKitResult AudioKitSystem::setSoftwareFormat(int samplerate, AudioKitSoundFormat format, int numoutputchannels, int maxinputchannels, AudioKitResampler)
{
    AUDIOKIT_BEFORE_INIT();
    if (!AudioKitRateSupported(samplerate) || numoutputchannels < 0 || numoutputchannels > 8 || maxinputchannels < 0 ||
        maxinputchannels > kAudioKitMaxChannels)
        return AUDIOKIT_ERR_INVALID_PARAM;
    if (format != AUDIOKIT_SOUND_FORMAT_PCM16 && format != AUDIOKIT_SOUND_FORMAT_PCM24 && format != AUDIOKIT_SOUND_FORMAT_PCM32 &&
        format != AUDIOKIT_SOUND_FORMAT_PCMFLOAT)
        return AUDIOKIT_ERR_INVALID_PARAM;
    s.sampleRate = samplerate;
    s.outputFormat = format;
    s.requestedOutputChannels = numoutputchannels;
    s.maxInputChannels = maxinputchannels > 0 ? maxinputchannels : 8;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitSystem::getSoftwareFormat(int* samplerate, AudioKitSoundFormat* format, int* numoutputchannels, int* maxinputchannels,
                                                 AudioKitResampler* resamplemethod, int* bits)
{
    SystemImpl& s = *Impl(this);
    Lock lock(s.lock);
    if (samplerate)
        *samplerate = s.sampleRate;
    if (format)
        *format = s.outputFormat;
    // Before init this predicts the width by the same rule init uses, so the answer does not
    // change when the system opens.
    if (numoutputchannels)
        *numoutputchannels = s.initialized ? s.outputChannels : (s.requestedOutputChannels > 0 ? s.requestedOutputChannels : SpeakerModeChannels(s.speakerMode));
    if (maxinputchannels)
        *maxinputchannels = s.maxInputChannels;
    if (resamplemethod)
        *resamplemethod = AUDIOKIT_RESAMPLER_LINEAR;
    // Both 32-bit integer and float output report 32.
    if (bits)
        *bits = s.outputFormat == AUDIOKIT_SOUND_FORMAT_PCM16 ? 16 : s.outputFormat == AUDIOKIT_SOUND_FORMAT_PCM24 ? 24 : 32;
    return AUDIOKIT_OK;
}

// Limits how many channels are really rendered in a block; 0 is allowed and makes every channel
// virtual.
AudioKitResult AudioKitSystem::setSoftwareChannels(int numsoftwarechannels)
{
    AUDIOKIT_BEFORE_INIT();
    if (numsoftwarechannels < 0 || numsoftwarechannels > kAudioKitMaxVirtualChannels)
        return AUDIOKIT_ERR_INVALID_PARAM;
    s.softwareChannels = numsoftwarechannels;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitSystem::getSoftwareChannels(int* numsoftwarechannels)
{
    SystemImpl& s = *Impl(this);
    Lock lock(s.lock);
    if (!numsoftwarechannels)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *numsoftwarechannels = s.softwareChannels;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitSystem::setStreamBufferSize(unsigned int filebuffersize, AudioKitTimeUnit filebuffersizetype)
{
    SystemImpl& s = *Impl(this);
    Lock lock(s.lock);
    if (filebuffersize == 0 || (filebuffersizetype != AUDIOKIT_TIMEUNIT_RAWBYTES && filebuffersizetype != AUDIOKIT_TIMEUNIT_MS &&
                                filebuffersizetype != AUDIOKIT_TIMEUNIT_PCM && filebuffersizetype != AUDIOKIT_TIMEUNIT_PCMBYTES))
        return AUDIOKIT_ERR_INVALID_PARAM;
    s.streamBufferSize = filebuffersize;
    return AUDIOKIT_OK;
}

// Takes all four callbacks or none; passing none clears the set installed earlier. A partial set
// is refused, as are the asynchronous callbacks.
AudioKitResult AudioKitSystem::setFileSystem(AudioKitFileOpenCallback useropen, AudioKitFileCloseCallback userclose, AudioKitFileReadCallback userread,
                                             AudioKitFileSeekCallback userseek, void* userasyncread, void* userasynccancel, int)
{
    SystemImpl& s = *Impl(this);
    Lock lock(s.lock);
    if (userasyncread || userasynccancel)
        return AUDIOKIT_ERR_UNSUPPORTED;
    const bool all = useropen && userclose && userread && userseek;
    const bool none = !useropen && !userclose && !userread && !userseek;
    if (!all && !none)
        return AUDIOKIT_ERR_INVALID_PARAM;
    s.files = FileCallbacks{useropen, userclose, userread, userseek, nullptr};
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitSystem::setCallback(AudioKitSystemCallback callback)
{
    SystemImpl& s = *Impl(this);
    Lock lock(s.lock);
    s.systemCallback = callback;
    return AUDIOKIT_OK;
}

// With a null callback, MixBlock leaves the distance attenuation of 3D channels at 1.
AudioKitResult AudioKitSystem::set3DRolloffCallback(AudioKit3DRolloffCallback callback)
{
    SystemImpl& s = *Impl(this);
    Lock lock(s.lock);
    s.rolloff = callback;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitSystem::registerOutput(const AudioKitOutputDescription* description, unsigned int* handle)
{
    SystemImpl& s = *Impl(this);
    Lock lock(s.lock);
    if (!description || !handle || !description->name || !description->name[0])
        return AUDIOKIT_ERR_INVALID_PARAM;
    *handle = s.nextOutputHandle++;
    return AUDIOKIT_OK;
}

// Streams share the whole open path of createSound; the added mode bit is the sole difference.
AudioKitResult AudioKitSystem::createStream(const char* name_or_data, AudioKitMode mode, AudioKitCreateSoundExInfo* exinfo, AudioKitSound** sound)
{
    return createSound(name_or_data, mode | AUDIOKIT_CREATESTREAM, exinfo, sound);
}

AudioKitResult AudioKitSystem::createChannelGroup(const char* name, AudioKitChannelGroup** channelgroup)
{
    SystemImpl& s = *Impl(this);
    Lock lock(s.lock);
    if (!channelgroup)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *channelgroup = nullptr;
    if (!s.initialized)
        return AUDIOKIT_ERR_NOT_INITIALIZED;
    GroupImpl* group = s.MakeGroup(name, false);
    if (!group)
        return AUDIOKIT_ERR_MEMORY;
    // A new group starts as a child of the master group.
    s.master->addGroup(group);
    *channelgroup = group;
    return AUDIOKIT_OK;
}

// Without an open system there is no master group, so the caller's pointer becomes null along with
// the error.
AudioKitResult AudioKitSystem::getMasterChannelGroup(AudioKitChannelGroup** channelgroup)
{
    SystemImpl& s = *Impl(this);
    Lock lock(s.lock);
    if (!channelgroup)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *channelgroup = s.master;
    return s.initialized ? AUDIOKIT_OK : AUDIOKIT_ERR_NOT_INITIALIZED;
}

// Makes a custom unit that is not connected to anything yet. The caller's pointer is nulled once
// the arguments pass and set when creation has succeeded.
AudioKitResult AudioKitSystem::createDSP(const AudioKitDSPDescription* description, AudioKitDSP** dsp)
{
    SystemImpl& s = *Impl(this);
    Lock lock(s.lock);
    if (!description || !dsp || description->numparameters < 0 || (description->numparameters > 0 && !description->paramdesc) ||
        description->channels < 0 || description->channels > kAudioKitMaxChannels)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *dsp = nullptr;
    if (!s.initialized)
        return AUDIOKIT_ERR_NOT_INITIALIZED;
    DSPImpl* unit = s.MakeUnit(UnitKind::Custom, description);
    if (!unit)
        return AUDIOKIT_ERR_MEMORY;
    if (description->create)
    {
        // If create fails, its own error code is returned and the unit is freed without calling
        // description.release, so create must clean up what it had allocated.
        const AudioKitResult result = description->create(&unit->state);
        if (result != AUDIOKIT_OK)
        {
            s.FreeUnit(unit);
            return result;
        }
    }
    *dsp = unit;
    return AUDIOKIT_OK;
}

// Built-in effect types are not supported; the pointer is still nulled so that a caller who
// ignores the result does not hold a stray value.
AudioKitResult AudioKitSystem::createDSPByType(AudioKitDSPType, AudioKitDSP** dsp)
{
    if (dsp)
        *dsp = nullptr;
    return AUDIOKIT_ERR_UNSUPPORTED;
}

AudioKitResult AudioKitSystem::createReverb(void** reverb)
{
    if (reverb)
        *reverb = nullptr;
    return AUDIOKIT_ERR_UNSUPPORTED;
}

// Starts a sound on a free channel; picking a specific channel id is refused. The lock is held to
// the end, so the mixer cannot see a channel that is half set up.
AudioKitResult AudioKitSystem::playSound(int channelid, AudioKitSound* soundPublic, bool paused, AudioKitChannel** channel)
{
    SystemImpl& s = *Impl(this);
    Lock lock(s.lock);
    if (channel)
        *channel = nullptr;
    if (!s.initialized)
        return AUDIOKIT_ERR_NOT_INITIALIZED;
    if (channelid != AUDIOKIT_CHANNEL_FREE || !soundPublic)
        return AUDIOKIT_ERR_INVALID_PARAM;
    // The exchange puts AUDIOKIT_OK back as it reads, so a forced error hits one call and the next
    // behaves normally.
    if (AudioKitResult forced = std::exchange(s.forced[AUDIOKIT_FORCED_PLAYSOUND], AUDIOKIT_OK))
        return forced;
    SoundImpl* sound = Impl(soundPublic);
    // The acquire load ensures that once READY is seen, the fields the opening thread filled in
    // beforehand are visible too.
    if (sound->openState.load(std::memory_order_acquire) != AUDIOKIT_OPENSTATE_READY)
        return sound->openState.load() == AUDIOKIT_OPENSTATE_ERROR ? AUDIOKIT_ERR_BAD_STATE : AUDIOKIT_ERR_NOTREADY;
    if (!sound->subsounds.empty())
        return AUDIOKIT_ERR_BAD_STATE; // a container plays through its sub-sounds
    if (sound->isStream)
    {
        // A stream has one decoder and one ring, hence one position, so a second channel cannot
        // play it at the same time.
        if (sound->streamChannel)
            return AUDIOKIT_ERR_STREAM_IN_USE;
        if (!sound->primed)
            return AUDIOKIT_ERR_NOTREADY;
        // Done before a channel is taken, so the new playback starts from the beginning and not
        // where the last one stopped.
        RewindStream(sound);
    }
    ChannelImpl* c = s.AllocateChannel();
    if (!c)
        return AUDIOKIT_ERR_CHANNEL_ALLOC;
    c->sound = sound;
    c->mode = sound->mode;
    c->volume = sound->defaultVolume;
    c->frequency = sound->defaultFrequency;
    c->pan = sound->defaultPan;
    c->priority = sound->defaultPriority;
    c->paused = paused;
    if (sound->isStream)
    {
        // Claimed before the buffers are allocated, so that EndChannel finds a complete link to
        // undo if either allocation fails.
        sound->streamChannel = c;
        c->seqChannels = sound->format.channels;
        // Four blocks plus 4 spare frames: 4100 for a block of 1024. The positions array has one
        // entry per frame, the sample array one per frame and channel.
        c->seqCapacity = s.blockLength * 4 + 4;
        c->seq = AllocateFloats(size_t(c->seqCapacity) * c->seqChannels, AUDIOKIT_MEMORY_STREAM_DECODE);
        c->seqPositions = static_cast<uint32_t*>(Allocate(sizeof(uint32_t) * c->seqCapacity, AUDIOKIT_MEMORY_STREAM_DECODE));
        if (!c->seq || !c->seqPositions)
        {
            s.EndChannel(c, true);
            return AUDIOKIT_ERR_MEMORY;
        }
    }
    // Comes last, because joining the group is what puts the channel within reach of the mixing
    // graph.
    AttachChannel(c, s.master);
    if (channel)
        *channel = c;
    return AUDIOKIT_OK;
}

// Plays a custom unit as a sound source, following the same steps as playSound.
AudioKitResult AudioKitSystem::playDSP(int channelid, AudioKitDSP* dspPublic, bool paused, AudioKitChannel** channel)
{
    SystemImpl& s = *Impl(this);
    Lock lock(s.lock);
    if (channel)
        *channel = nullptr;
    if (!s.initialized)
        return AUDIOKIT_ERR_NOT_INITIALIZED;
    if (channelid != AUDIOKIT_CHANNEL_FREE || !dspPublic)
        return AUDIOKIT_ERR_INVALID_PARAM;
    if (AudioKitResult forced = std::exchange(s.forced[AUDIOKIT_FORCED_PLAYDSP], AUDIOKIT_OK))
        return forced;
    DSPImpl* dsp = Impl(dspPublic);
    // The units inside groups and the root belong to the graph and cannot serve as a source.
    if (dsp->kind != UnitKind::Custom)
        return AUDIOKIT_ERR_DSP_OWNED;
    // A unit has a single state, so it can feed one channel at a time; playedBy marks it as taken.
    if (dsp->playedBy)
        return AUDIOKIT_ERR_STREAM_IN_USE;
    ChannelImpl* c = s.AllocateChannel();
    if (!c)
        return AUDIOKIT_ERR_CHANNEL_ALLOC;
    c->sourceDSP = dsp;
    dsp->playedBy = c;
    c->mode = AUDIOKIT_LOOP_OFF | AUDIOKIT_2D | AUDIOKIT_SOFTWARE;
    // Running at the system rate means one source frame per output frame until the caller changes
    // the frequency.
    c->frequency = static_cast<float>(s.sampleRate);
    c->paused = paused;
    // A description with 0 channels takes the output's width, so a stereo system asks the unit for
    // 2.
    c->seqChannels = dsp->description.channels > 0 ? dsp->description.channels : s.outputChannels;
    c->seqCapacity = s.blockLength * 4 + 4;
    c->seq = AllocateFloats(size_t(c->seqCapacity) * c->seqChannels, AUDIOKIT_MEMORY_DSP_BUFFER);
    if (!c->seq)
    {
        s.EndChannel(c, true);
        return AUDIOKIT_ERR_MEMORY;
    }
    AttachChannel(c, s.master);
    if (channel)
        *channel = c;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitSystem::getChannelsPlaying(int* count)
{
    SystemImpl& s = *Impl(this);
    Lock lock(s.lock);
    if (!count)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *count = 0;
    // Paused and virtual channels count too, as both remain in the Playing state.
    for (int i = 0; i < s.maxChannels; ++i)
        *count += s.channels[i].state == ChannelState::Playing ? 1 : 0;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitSystem::getDSPClock(unsigned int* hi, unsigned int* lo)
{
    // One atomic load without the lock, so both halves come from the same instant. A clock of
    // 0x100000005 gives hi 1 and lo 5; at 48000 Hz the low half wraps after about 24.9 hours.
    const uint64_t clock = Impl(this)->dspClock.load();
    if (hi)
        *hi = static_cast<unsigned int>(clock >> 32);
    if (lo)
        *lo = static_cast<unsigned int>(clock);
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitSystem::set3DSettings(float dopplerscale, float distancefactor, float rolloffscale)
{
    SystemImpl& s = *Impl(this);
    Lock lock(s.lock);
    // Written as negated comparisons so that NaN is refused too: every comparison with NaN is
    // false. A distance factor of 0 is refused, while the other two may be 0.
    if (!(dopplerscale >= 0.0f) || !(distancefactor > 0.0f) || !(rolloffscale >= 0.0f))
        return AUDIOKIT_ERR_INVALID_PARAM;
    s.dopplerScale = dopplerscale;
    s.distanceFactor = distancefactor;
    s.rolloffScale = rolloffscale;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitSystem::get3DSettings(float* dopplerscale, float* distancefactor, float* rolloffscale)
{
    SystemImpl& s = *Impl(this);
    Lock lock(s.lock);
    if (dopplerscale)
        *dopplerscale = s.dopplerScale;
    if (distancefactor)
        *distancefactor = s.distanceFactor;
    if (rolloffscale)
        *rolloffscale = s.rolloffScale;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitSystem::set3DListenerAttributes(int listener, const AudioKitVector* pos, const AudioKitVector* vel, const AudioKitVector* forward,
                                                       const AudioKitVector* up)
{
    SystemImpl& s = *Impl(this);
    Lock lock(s.lock);
    if (listener < 0 || listener > 3)
        return AUDIOKIT_ERR_INVALID_PARAM;
    // Listeners 1 to 3 are accepted but ignored, since one listener is stored; the matching getter
    // answers for 0 alone.
    if (listener != 0)
        return AUDIOKIT_OK;
    // A null vector keeps the stored value, so a caller can update the position by itself.
    if (pos)
        s.listenerPos = *pos;
    if (vel)
        s.listenerVel = *vel;
    if (forward)
        s.listenerForward = *forward;
    if (up)
        s.listenerUp = *up;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitSystem::get3DListenerAttributes(int listener, AudioKitVector* pos, AudioKitVector* vel, AudioKitVector* forward, AudioKitVector* up)
{
    SystemImpl& s = *Impl(this);
    Lock lock(s.lock);
    if (listener != 0)
        return AUDIOKIT_ERR_INVALID_PARAM;
    if (pos)
        *pos = s.listenerPos;
    if (vel)
        *vel = s.listenerVel;
    if (forward)
        *forward = s.listenerForward;
    if (up)
        *up = s.listenerUp;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitSystem::setUserData(void* userdata)
{
    Impl(this)->userdata = userdata;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitSystem::getUserData(void** userdata)
{
    if (!userdata)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *userdata = Impl(this)->userdata;
    return AUDIOKIT_OK;
}

// Mixes numblocks blocks right now on the calling thread, as fast as they compute. Ten blocks of
// 1024 frames move the clock by 10240. The lock is held for the whole run, so other threads' calls
// wait until it ends.
AudioKitResult AudioKitSystem::pump(unsigned int numblocks)
{
    SystemImpl& s = *Impl(this);
    Lock lock(s.lock);
    if (!s.initialized)
        return AUDIOKIT_ERR_NOT_INITIALIZED;
    // With the other outputs the mixer thread advances the blocks, and mixing here as well would
    // take time away from what it plays.
    if (s.activeOutput != AUDIOKIT_OUTPUTTYPE_OFFLINE)
        return AUDIOKIT_ERR_BAD_STATE;
    float* block = s.pumpBlock;
    for (unsigned int b = 0; b < numblocks; ++b)
    {
        // Rings are filled before each block because no stream thread runs offline; mixing first
        // could find them empty.
        s.ServiceStreams(true);
        s.MixBlock(block);
        AppendCapture(s.capture, block, s.blockLength);
    }
    return AUDIOKIT_OK;
}

// init passes this path to OpenCapture, which is why it has to be set beforehand. It applies to
// the capture and offline outputs.
AudioKitResult AudioKitSystem::setCaptureWavFile(const char* path)
{
    AUDIOKIT_BEFORE_INIT();
    CopyName(s.captureWavPath, sizeof(s.captureWavPath), path);
    return AUDIOKIT_OK;
}

// Hands out the capture's own storage, not a copy, so read it before more blocks are mixed or the
// buffer is cleared. count holds samples over all channels: 2048 samples in stereo are 1024
// frames.
AudioKitResult AudioKitSystem::getCaptureBuffer(const float** frames, unsigned int* numframes)
{
    SystemImpl& s = *Impl(this);
    Lock lock(s.lock);
    if (!frames || !numframes)
        return AUDIOKIT_ERR_INVALID_PARAM;
    if (!s.capture.keep)
        return AUDIOKIT_ERR_BAD_STATE;
    *frames = s.capture.frames;
    *numframes = static_cast<unsigned int>(s.capture.count / s.capture.channels);
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitSystem::clearCaptureBuffer()
{
    SystemImpl& s = *Impl(this);
    Lock lock(s.lock);
    ClearCapture(s.capture);
    return AUDIOKIT_OK;
}

// Arms one result per kind of call, which playSound and playDSP consume after their basic argument
// checks. Setting it again replaces the earlier one, and AUDIOKIT_OK disarms it.
AudioKitResult AudioKitSystem::forceNextResult(AudioKitForcedCall call, AudioKitResult result)
{
    SystemImpl& s = *Impl(this);
    Lock lock(s.lock);
    if (call < 0 || call >= AUDIOKIT_FORCED_CALL_COUNT)
        return AUDIOKIT_ERR_INVALID_PARAM;
    s.forced[call] = result;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitSystem::holdNonBlockingOpens(bool hold)
{
    SystemImpl& s = *Impl(this);
    {
        Lock lock(s.lock);
        // Changed under the lock that guards the loader's shared state, then announced after
        // unlocking, so the woken thread does not run straight into a lock still held here.
        s.holdOpens = hold;
    }
    s.loaderWake.notify_all();
    return AUDIOKIT_OK;
}

// Just records the change; the system callback runs at the next update, on that caller's thread.
// Several calls before then lead to a single callback.
AudioKitResult AudioKitSystem::raiseDeviceListChanged()
{
    SystemImpl& s = *Impl(this);
    Lock lock(s.lock);
    s.deviceListChanged = true;
    return AUDIOKIT_OK;
}
