/*
 * Opens sounds, either decoded whole into float samples or streamed through a ring, and answers
 * the calls made on them. createSound links a new SoundImpl into its system, then runs
 * OpenSoundData itself or queues the sound for LoaderMain; both paths decode without the system
 * lock and take it again to publish the outcome. OpenSoundData picks a decoder, or one sub-sound
 * per bank entry, and AudioKitFinishSound turns each decoder into sample data or a filled ring.
 * The loading and queuedForLoader flags, changed under the lock, tell FreeSound whether to wait or
 * to take the sound off the queue.
 */
#include "Platform/AudioKit/AudioKitSound.h"

#include <algorithm>
#include <cstring>

#include "Platform/AudioKit/AudioKitInternal.h"
#include "Platform/AudioKit/AudioKitPCM.h"

using namespace audiokit;

namespace
{
using Lock = std::unique_lock<std::recursive_mutex>;

// In frames, used when the caller's exinfo gives no decodebuffersize; about a third of a second at
// 48000 Hz.
constexpr uint32_t kAudioKitDefaultStreamFrames = 16384;
/// The most floats a sample may decode to (512 MiB).
constexpr uint64_t kAudioKitMaxSampleFloats = 128ull * 1024 * 1024;
// The most frames asked of a decoder in one Read, for samples and streams alike.
constexpr uint32_t kAudioKitDecodeChunk = 16384;

// Decodes everything into one growing float buffer. The sound takes the buffer only on success;
// each failure frees it here. The decoder stays the caller's to destroy.
AudioKitResult AudioKitDecodeSample(SoundImpl* sound, Decoder* decoder)
{
    const int channels = sound->format.channels;
    const uint32_t known = sound->format.frames;
    if (known == 0xFFFFFFFFu)
        return AUDIOKIT_ERR_INVALID_PARAM; // an endless source cannot be a sample
    // Start from the stated length, but never trust it for more than the chunk size: a damaged
    // header may claim far more than the data holds.
    uint64_t capacity = std::max<uint64_t>(std::min<uint64_t>(known, uint64_t(kAudioKitDecodeChunk) * 64), kAudioKitDecodeChunk);
    // The first buffer holds 16384 to 1048576 frames. A stated length of 0 (unknown) starts at the
    // lower bound and relies on growth.
    float* data = AllocateFloats(capacity * channels, AUDIOKIT_MEMORY_SAMPLEDATA);
    if (!data)
        return AUDIOKIT_ERR_MEMORY;
    uint64_t frames = 0;
    for (;;)
    {
        // Each Read may deliver a full chunk, so a whole chunk must fit beforehand. With 20000
        // stated frames the first read fills 16384, then the buffer doubles to 40000 although only
        // 3616 frames are left.
        if (frames + kAudioKitDecodeChunk > capacity)
        {
            const uint64_t grown = capacity * 2;
            // The limit counts floats, not frames: a stereo sample may grow to 67108864 frames, a
            // mono one to twice that.
            if (grown * channels > kAudioKitMaxSampleFloats)
            {
                Free(data);
                Log(AUDIOKIT_LOG_ERROR, "\"%s\" decodes to more than %llu samples; open it as a stream", sound->name,
                    static_cast<unsigned long long>(kAudioKitMaxSampleFloats));
                return AUDIOKIT_ERR_DATA;
            }
            float* bigger = AllocateFloats(grown * channels, AUDIOKIT_MEMORY_SAMPLEDATA);
            if (!bigger)
            {
                Free(data);
                return AUDIOKIT_ERR_MEMORY;
            }
            std::memcpy(bigger, data, frames * channels * sizeof(float));
            Free(data);
            data = bigger;
            capacity = grown;
        }
        const long got = decoder->Read(data + frames * channels, kAudioKitDecodeChunk);
        if (got < 0)
        {
            Free(data);
            return AUDIOKIT_ERR_DECODE;
        }
        frames += static_cast<uint64_t>(got);
        // A known length ends the loop without one more empty read. MPEG data is read until the
        // decoder returns nothing, so its stated length does not cut it short.
        if (got == 0 || (known != 0 && frames >= known && sound->format.type != AUDIOKIT_SOUND_TYPE_MPEG))
            break;
        // 0xFFFFFFFF as a frame count means endless, so a finished sample has to stay below it.
        if (frames >= 0xFFFFFFFEull)
        {
            Free(data);
            return AUDIOKIT_ERR_DATA;
        }
    }
    sound->data = data;
    // The decoded count replaces the stated one; later length, loop and read checks rely on it
    // matching the data.
    sound->format.frames = static_cast<uint32_t>(frames);
    return AUDIOKIT_OK;
}

// Takes over the decoder in every case: a stream keeps it for later reads, while a sample, or a
// stream whose buffers cannot be allocated, destroys it. Callers must not touch the decoder
// afterwards.
AudioKitResult AudioKitFinishSound(SystemImpl* system, SoundImpl* sound, Decoder* decoder)
{
    sound->format = decoder->Format();
    sound->defaultFrequency = static_cast<float>(sound->format.rate);
    AudioKitResult result = AUDIOKIT_OK;
    if (sound->isStream)
    {
        uint32_t capacity = sound->hasExinfo && sound->exinfo.decodebuffersize ? sound->exinfo.decodebuffersize : kAudioKitDefaultStreamFrames;
        // The ring holds at least two mixer blocks and at most 4194304 frames, whatever size the
        // caller asked for. The upper limit comes last, so it wins if the two conflict.
        capacity = std::max(capacity, system->blockLength * 2);
        capacity = std::min(capacity, 1u << 22);
        sound->ring.capacity = capacity;
        sound->ring.frames = AllocateFloats(size_t(capacity) * sound->format.channels, AUDIOKIT_MEMORY_STREAM_DECODE);
        sound->ring.positions = static_cast<uint32_t*>(Allocate(sizeof(uint32_t) * capacity, AUDIOKIT_MEMORY_STREAM_DECODE));
        if (!sound->ring.frames || !sound->ring.positions)
        {
            // Whichever of the two buffers was allocated stays in the ring and is released by
            // AudioKitFreeSoundData when the sound is freed.
            DestroyDecoder(decoder);
            return AUDIOKIT_ERR_MEMORY;
        }
        sound->decoder = decoder;
        FillStream(sound, capacity);
        sound->primed = true;
    }
    else
    {
        result = AudioKitDecodeSample(sound, decoder);
        DestroyDecoder(decoder);
    }
    if (result == AUDIOKIT_OK)
    {
        sound->loopStart = 0;
        // loopEnd is the last frame played, not one past it: 1000 frames loop from 0 to 999. Empty
        // and endless sounds have no last frame and get 0.
        sound->loopEnd = sound->format.frames > 0 && sound->format.frames != 0xFFFFFFFFu ? sound->format.frames - 1 : 0;
    }
    return result;
}

// The caller's callbacks replace the system's as a complete set, chosen by useropen alone; the two
// sets are never mixed.
FileCallbacks AudioKitSoundFiles(const SystemImpl* system, const SoundImpl* sound)
{
    if (sound->hasExinfo && sound->exinfo.useropen)
        return FileCallbacks{sound->exinfo.useropen, sound->exinfo.userclose, sound->exinfo.userread, sound->exinfo.userseek, sound->exinfo.userdata};
    return system->files;
}

// Builds an unlinked sound, so sub-sounds can be made the same way without entering the system's
// list. Returns null when memory runs out.
SoundImpl* AudioKitMakeSound(SystemImpl* system, const char* name, AudioKitMode mode, const AudioKitCreateSoundExInfo* exinfo)
{
    SoundImpl* sound = New<SoundImpl>(AUDIOKIT_MEMORY_NORMAL);
    if (!sound)
        return nullptr;
    sound->system = system;
    CopyName(sound->name, sizeof(sound->name), name);
    sound->mode = mode;
    sound->isStream = (mode & AUDIOKIT_CREATESTREAM) != 0;
    if (exinfo)
    {
        // The struct is copied because a non-blocking open reads it after createSound has
        // returned. Pointers inside it are copied as they are, so what they point to has to last
        // as long as the sound uses it.
        sound->exinfo = *exinfo;
        sound->hasExinfo = true;
        sound->userdata = exinfo->userdata;
    }
    return sound;
}

// Puts the sound at the head of the system's doubly linked list; createSound calls it with the
// lock held.
void AudioKitLink(SystemImpl* system, SoundImpl* sound)
{
    sound->nextInSystem = system->firstSound;
    if (system->firstSound)
        system->firstSound->previousInSystem = sound;
    system->firstSound = sound;
}

// The check against firstSound leaves the list head alone when a sound without a predecessor was
// never linked.
void AudioKitUnlink(SystemImpl* system, SoundImpl* sound)
{
    if (sound->previousInSystem)
        sound->previousInSystem->nextInSystem = sound->nextInSystem;
    else if (system->firstSound == sound)
        system->firstSound = sound->nextInSystem;
    if (sound->nextInSystem)
        sound->nextInSystem->previousInSystem = sound->previousInSystem;
    sound->nextInSystem = sound->previousInSystem = nullptr;
}

// Frees what the sound holds but not the sound itself; sub-sounds go completely, as their parent
// owns them. Pointers are reset, so a second call, as after a failed bank open followed by
// FreeSound, finds nothing left to free.
void AudioKitFreeSoundData(SoundImpl* sound)
{
    for (SoundImpl* sub : sound->subsounds)
    {
        AudioKitFreeSoundData(sub);
        Delete(sub);
    }
    sound->subsounds.clear();
    DestroyDecoder(sound->decoder);
    sound->decoder = nullptr;
    Free(sound->data);
    sound->data = nullptr;
    Free(sound->ring.frames);
    Free(sound->ring.positions);
    sound->ring = StreamRing{};
}

// Opens most calls on a sound: it defines self, takes the system lock until the calling method
// returns, and leaves early while the sound is opening or after its open failed. Use it once per
// method and before reading format or data, which the loader fills in without the lock.
#define AUDIOKIT_SOUND_READY()                                                                  \
    SoundImpl& self = *Impl(this);                                                              \
    Lock lock(self.system->lock);                                                               \
    if (self.openState.load(std::memory_order_acquire) == AUDIOKIT_OPENSTATE_OPENING)           \
        return AUDIOKIT_ERR_NOTREADY;                                                           \
    if (self.openState.load(std::memory_order_acquire) == AUDIOKIT_OPENSTATE_ERROR)             \
        return AUDIOKIT_ERR_BAD_STATE;

// Converts to whole frames, rounding down; any unit other than the three listed clears *ok and
// gives 0.
uint32_t AudioKitToFrames(const SoundImpl& sound, uint32_t value, AudioKitTimeUnit unit, bool* ok)
{
    *ok = true;
    switch (unit)
    {
    case AUDIOKIT_TIMEUNIT_PCM: return value;
    // The product needs 64 bits: 100000 ms at 48000 Hz passes through 4800000000 before the
    // division gives 4800000 frames.
    case AUDIOKIT_TIMEUNIT_MS: return static_cast<uint32_t>(uint64_t(value) * sound.format.rate / 1000);
    case AUDIOKIT_TIMEUNIT_PCMBYTES:
    {
        // A format with no sample size counts as one byte per sample, which avoids a division by
        // zero. Stereo 16-bit has 4-byte frames, so 4410 bytes give 1102 frames.
        const uint32_t frameBytes = sound.format.channels * std::max<uint32_t>(PCMBytes(sound.format.format), 1);
        return value / frameBytes;
    }
    default: *ok = false; return 0;
    }
}

// Rounds down as well, so a round trip can lose time: 1 ms at 44100 Hz is 44 frames, and 44 frames
// come back as 0 ms. A unit it does not know gives plain frames instead of an error.
uint32_t AudioKitFromFrames(const SoundImpl& sound, uint64_t frames, AudioKitTimeUnit unit)
{
    switch (unit)
    {
    case AUDIOKIT_TIMEUNIT_MS: return sound.format.rate ? static_cast<uint32_t>(frames * 1000 / sound.format.rate) : 0;
    case AUDIOKIT_TIMEUNIT_PCMBYTES:
        // Byte counts beyond 32 bits stop at 0xFFFFFFFF instead of wrapping: 1073741824 frames of
        // 4 bytes would otherwise come out as 0.
        return static_cast<uint32_t>(std::min<uint64_t>(frames * sound.format.channels * std::max<uint32_t>(PCMBytes(sound.format.format), 1), 0xFFFFFFFFu));
    default: return static_cast<uint32_t>(frames);
    }
}
} // namespace

namespace audiokit
{
// Runs without the system lock, on the loader thread or in a blocking createSound, while the
// loading flag is set. It does not set this sound's openState; the caller does that once it holds
// the lock again.
AudioKitResult OpenSoundData(SystemImpl* system, SoundImpl* sound)
{
    DecoderRequest request;
    request.mode = sound->mode;
    request.exinfo = sound->hasExinfo ? &sound->exinfo : nullptr;
    request.suggested = sound->hasExinfo ? sound->exinfo.suggestedsoundtype : AUDIOKIT_SOUND_TYPE_UNKNOWN;
    request.sound = sound;
    Decoder* decoder = nullptr;
    if (sound->mode & AUDIOKIT_OPENUSER)
    {
        const AudioKitResult result = OpenUserDecoder(request, &decoder);
        return result == AUDIOKIT_OK ? AudioKitFinishSound(system, sound, decoder) : result;
    }
    ByteView view;
    const uint64_t offset = request.exinfo ? request.exinfo->fileoffset : 0;
    const uint64_t length = request.exinfo ? request.exinfo->length : 0;
    AudioKitResult result = OpenByteView(AudioKitSoundFiles(system, sound), sound->name, offset, length, &view);
    if (result != AUDIOKIT_OK)
        return result;
    if (LooksLikeSoundBank(view))
    {
        SoundBankEntry* entries = nullptr;
        uint32_t count = 0;
        result = ReadSoundBank(view, sound->name, &entries, &count);
        for (uint32_t i = 0; i < count && result == AUDIOKIT_OK; ++i)
        {
            // Sub-sounds are opened right here as part of the parent's open, so they must not
            // carry the non-blocking flag.
            SoundImpl* sub = AudioKitMakeSound(system, sound->name, sound->mode & ~AUDIOKIT_NONBLOCKING, request.exinfo);
            if (!sub)
            {
                result = AUDIOKIT_ERR_MEMORY;
                break;
            }
            sub->parent = sound;
            // Attached before it is opened, so the clean-up below also reaches an entry that fails
            // halfway.
            sound->subsounds.push_back(sub);
            DecoderRequest subRequest = request;
            subRequest.sound = sub;
            result = OpenSoundBankEntry(view, entries[i], subRequest, &decoder);
            // The bank's table and the decoder must agree on channels and rate. On a mismatch the
            // decoder is destroyed here, because AudioKitFinishSound has not taken it over yet.
            if (result == AUDIOKIT_OK && (decoder->Format().channels != static_cast<int>(entries[i].channels) ||
                                          decoder->Format().rate != static_cast<int>(entries[i].rate)))
            {
                Log(AUDIOKIT_LOG_ERROR, "sound bank \"%s\": sub-sound %u states %u channels at %u Hz but holds %d at %d Hz", sound->name, i,
                    entries[i].channels, entries[i].rate, decoder->Format().channels, decoder->Format().rate);
                DestroyDecoder(decoder);
                result = AUDIOKIT_ERR_DATA;
            }
            if (result == AUDIOKIT_OK)
                result = AudioKitFinishSound(system, sub, decoder);
            if (result == AUDIOKIT_OK)
                sub->openState.store(AUDIOKIT_OPENSTATE_READY, std::memory_order_release);
        }
        Free(entries);
        CloseByteView(view);
        if (result != AUDIOKIT_OK)
        {
            // One bad entry fails the whole bank: the sub-sounds already opened are freed too, and
            // the parent is left empty.
            AudioKitFreeSoundData(sound);
            return result;
        }
        sound->format = DecodedFormat{};
        sound->format.type = AUDIOKIT_SOUND_TYPE_SOUNDBANK;
        if (!sound->subsounds.empty())
        {
            // The parent has no samples of its own, so it reports the channels, rate and format of
            // its first sub-sound.
            sound->format.channels = sound->subsounds[0]->format.channels;
            sound->format.rate = sound->subsounds[0]->format.rate;
            sound->format.format = sound->subsounds[0]->format.format;
        }
        sound->defaultFrequency = static_cast<float>(sound->format.rate);
        // A bank opened as a stream has streaming sub-sounds, but the parent has neither ring nor
        // decoder and must not be treated as a stream.
        sound->isStream = false;
        return AUDIOKIT_OK;
    }
    if (request.suggested == AUDIOKIT_SOUND_TYPE_SOUNDBANK)
    {
        CloseByteView(view);
        return AUDIOKIT_ERR_FORMAT; // the caller may try again without the hint
    }
    result = OpenDecoder(view, request, &decoder);
    return result == AUDIOKIT_OK ? AudioKitFinishSound(system, sound, decoder) : result;
}

// Decodes up to maxFrames into the ring and returns how many were added, which is fewer when the
// ring fills or the data ends. Once decoderAtEnd is set it adds nothing until something clears the
// flag, such as RewindStream.
uint32_t FillStream(SoundImpl* sound, uint32_t maxFrames)
{
    StreamRing& ring = sound->ring;
    const int channels = sound->format.channels;
    uint32_t added = 0;
    const ChannelImpl* channel = sound->streamChannel;
    // While the stream plays, its channel's loop setting counts; otherwise the sound's own does.
    const AudioKitMode mode = channel ? channel->mode : sound->mode;
    const bool loop = (mode & AUDIOKIT_LOOP_NORMAL) && !(mode & AUDIOKIT_LOOP_OFF);
    // One past the last frame to decode. With loopStart 100 and loopEnd 499 this is 500, and on
    // reaching it the decoder jumps back to 100.
    const uint32_t end = loop ? sound->loopEnd + 1 : sound->format.frames;
    int emptyReads = 0;
    while (added < maxFrames && !sound->decoderAtEnd && ring.Count() < ring.capacity)
    {
        if (loop && sound->decodePosition >= end)
        {
            if (!sound->decoder->Seek(sound->loopStart))
            {
                sound->decoderAtEnd = true;
                break;
            }
            sound->decodePosition = sound->loopStart;
        }
        const uint32_t at = ring.write % ring.capacity;
        // The write counter runs on past the capacity and only its remainder picks the slot, so a
        // read has to stop at the buffer's edge. With a capacity of 16384 and write at 16000, at
        // most 384 frames go in now and the next pass starts at slot 0.
        uint32_t chunk = std::min({maxFrames - added, ring.capacity - ring.Count(), ring.capacity - at, kAudioKitDecodeChunk});
        // Keeps a read from passing the loop end or the stated length; only an endless stream that
        // does not loop has no such limit.
        if (loop || sound->format.frames != 0xFFFFFFFFu)
            chunk = std::min(chunk, end > sound->decodePosition ? end - sound->decodePosition : 0u);
        if (chunk == 0)
        {
            sound->decoderAtEnd = !loop;
            // A looping stream gets here only if loopStart is not below the end, where seeking
            // back cannot help. The second empty pass ends it, so the loop cannot spin forever.
            if (loop && ++emptyReads > 1)
                sound->decoderAtEnd = true;
            if (!loop)
                break;
            continue;
        }
        const long got = sound->decoder->Read(ring.frames + size_t(at) * channels, chunk);
        if (got <= 0)
        {
            // The data ends before its stated length (or cannot be decoded further): a looping
            // stream starts over, any other ends here.
            if (got < 0 || !loop || ++emptyReads > 1)
            {
                sound->decoderAtEnd = true;
                break;
            }
            // Pretends the loop end was reached, so the next pass seeks to loopStart. A second
            // empty read in a row ends the stream.
            sound->decodePosition = end;
            continue;
        }
        emptyReads = 0;
        // Records the source frame of every ring slot, because after a loop jump the position can
        // no longer be worked out from the ring counters.
        for (long i = 0; i < got; ++i)
            ring.positions[(at + i) % ring.capacity] = sound->decodePosition + static_cast<uint32_t>(i);
        ring.write += static_cast<uint32_t>(got);
        sound->decodePosition += static_cast<uint32_t>(got);
        added += static_cast<uint32_t>(got);
    }
    return added;
}

// Brings a stream back to frame 0 with a full ring, and skips the work if nothing has been
// consumed. readData sets decoderAtEnd, so a stream it has used fails that test and is refilled.
void RewindStream(SoundImpl* sound)
{
    if (!sound->decoder || (sound->ring.read == 0 && sound->decodePosition == sound->ring.write && !sound->decoderAtEnd))
        return; // never played: still primed from its start
    sound->ring.read = sound->ring.write = 0;
    // If the seek fails the stream counts as ended, and the fill below adds nothing.
    sound->decoderAtEnd = !sound->decoder->Seek(0);
    sound->decodePosition = 0;
    FillStream(sound, sound->ring.capacity);
}

// The loader thread's body: opens queued sounds one at a time, in the order they were queued. It
// holds the lock except while decoding or waiting, and looks at stopThreads only between sounds,
// so an open in progress is finished first.
void LoaderMain(SystemImpl* system)
{
    ThreadStarted("AudioKit Loader");
    Lock lock(system->lock);
    while (!system->stopThreads.load())
    {
        // While holdOpens is set, queued sounds stay in the OPENING state; whoever clears it has
        // to notify loaderWake, or this thread sleeps on.
        if (!system->loaderQueue.empty() && !system->holdOpens)
        {
            SoundImpl* sound = system->loaderQueue.front();
            system->loaderQueue.erase(system->loaderQueue.begin());
            // Both flags change under one hold of the lock, so FreeSound sees the sound either
            // still queued or already loading, never in between.
            sound->queuedForLoader = false;
            sound->loading = true;
            lock.unlock();
            // A forced result replaces one open and is reset to OK by being taken, so the next
            // open runs normally.
            AudioKitResult result = std::exchange(system->forced[AUDIOKIT_FORCED_CREATESOUND], AUDIOKIT_OK);
            if (result == AUDIOKIT_OK)
                result = OpenSoundData(system, sound);
            lock.lock();
            sound->loading = false;
            sound->openResult = result;
            // Stored after openResult, so whoever sees the final state also sees its result. A
            // failed sound stays allocated in the ERROR state until it is released.
            sound->openState.store(result == AUDIOKIT_OK ? AUDIOKIT_OPENSTATE_READY : AUDIOKIT_OPENSTATE_ERROR, std::memory_order_release);
            system->loaderIdle.notify_all();
            continue;
        }
        system->loaderWake.wait(lock);
    }
    lock.unlock();
    ThreadExiting("AudioKit Loader");
}

// Call it with the system lock held exactly once: the wait below gives up a single level of the
// recursive mutex, and with a second level held the thread that is loading could never finish.
void SystemImpl::FreeSound(SoundImpl* sound)
{
    if (sound->queuedForLoader)
    {
        loaderQueue.erase(std::remove(loaderQueue.begin(), loaderQueue.end(), sound), loaderQueue.end());
        sound->queuedForLoader = false;
    }
    // The loading thread still writes to the sound, so it cannot be freed yet. The wait lets go of
    // the lock, which that thread needs to clear the flag.
    while (sound->loading)
        loaderIdle.wait(lock);
    // Channels are stopped before any data goes, those of the sub-sounds too, since they are freed
    // along with their parent.
    StopChannelsOf(sound);
    for (SoundImpl* sub : sound->subsounds)
        StopChannelsOf(sub);
    AudioKitUnlink(this, sound);
    AudioKitFreeSoundData(sound);
    Delete(sound);
}
} // namespace audiokit

// With AUDIOKIT_NONBLOCKING the call returns at once and a failed open shows up later through
// getOpenState; otherwise the result comes back directly. *soundOut stays null on every failure.
AudioKitResult AudioKitSystem::createSound(const char* name_or_data, AudioKitMode mode, AudioKitCreateSoundExInfo* exinfo, AudioKitSound** soundOut)
{
    SystemImpl& s = *Impl(this);
    if (!soundOut)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *soundOut = nullptr;
    // cbsize must match this build's struct exactly, because the whole struct is copied into the
    // sound later.
    if (exinfo && exinfo->cbsize != static_cast<int>(sizeof(AudioKitCreateSoundExInfo)))
        return AUDIOKIT_ERR_INVALID_PARAM;
    if (!(mode & AUDIOKIT_OPENUSER) && !name_or_data)
        return AUDIOKIT_ERR_INVALID_PARAM;
    SoundImpl* sound = nullptr;
    {
        Lock lock(s.lock);
        if (!s.initialized)
            return AUDIOKIT_ERR_NOT_INITIALIZED;
        // A blocking open uses up the forced result here. A non-blocking one leaves it for
        // LoaderMain, so that the error appears in the open state as a real one would.
        if (!(mode & AUDIOKIT_NONBLOCKING))
            if (AudioKitResult forced = std::exchange(s.forced[AUDIOKIT_FORCED_CREATESOUND], AUDIOKIT_OK))
                return forced;
        sound = AudioKitMakeSound(&s, name_or_data, mode, exinfo);
        if (!sound)
            return AUDIOKIT_ERR_MEMORY;
        AudioKitLink(&s, sound);
        if (mode & AUDIOKIT_NONBLOCKING)
        {
            sound->queuedForLoader = true;
            s.loaderQueue.push_back(sound);
            s.loaderWake.notify_all();
            *soundOut = sound;
            return AUDIOKIT_OK;
        }
        sound->loading = true;
    }
    // A blocking open decodes without the lock, so mixing goes on meanwhile; the sound is not
    // reachable by anyone else until it is returned.
    const AudioKitResult result = OpenSoundData(&s, sound);
    Lock lock(s.lock);
    // Must be cleared before FreeSound is called below; otherwise this thread would wait for its
    // own open to end.
    sound->loading = false;
    s.loaderIdle.notify_all();
    if (result != AUDIOKIT_OK)
    {
        s.FreeSound(sound);
        return result;
    }
    sound->openResult = AUDIOKIT_OK;
    sound->openState.store(AUDIOKIT_OPENSTATE_READY, std::memory_order_release);
    *soundOut = sound;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitSound::release()
{
    SoundImpl& self = *Impl(this);
    Lock lock(self.system->lock);
    // Sub-sounds belong to their parent and go with it; freeing one alone would leave a dangling
    // pointer in the parent's list.
    if (self.parent)
        return AUDIOKIT_ERR_BAD_STATE;
    self.system->FreeSound(&self);
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitSound::getSystemObject(AudioKitSystem** system)
{
    if (!system)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *system = Impl(this)->system;
    return AUDIOKIT_OK;
}

// Leaves out the readiness check, since its purpose is to be polled while the sound opens or after
// it failed. Every output may be null.
AudioKitResult AudioKitSound::getOpenState(AudioKitOpenState* openstate, unsigned int* percentbuffered, bool* starving, bool* diskbusy)
{
    SoundImpl& self = *Impl(this);
    Lock lock(self.system->lock);
    const int state = self.openState.load(std::memory_order_acquire);
    if (openstate)
        *openstate = static_cast<AudioKitOpenState>(state);
    // Streams report how full the ring is, other sounds 0 or 100. The ring's limit of 4194304
    // frames keeps the product at 419430400 or less, within 32 bits.
    if (percentbuffered)
        *percentbuffered = self.isStream && self.ring.capacity ? self.ring.Count() * 100u / self.ring.capacity : (state == AUDIOKIT_OPENSTATE_READY ? 100u : 0u);
    // Starving means that a channel plays the stream and the ring has run dry although the decoder
    // has more to give; a stream that has simply ended does not count.
    if (starving)
        *starving = self.isStream && self.streamChannel && self.ring.Count() == 0 && !self.decoderAtEnd;
    if (diskbusy)
        *diskbusy = self.loading;
    // The call itself returns the reason for a failed open, whereas other calls on such a sound
    // only say AUDIOKIT_ERR_BAD_STATE.
    return state == AUDIOKIT_OPENSTATE_ERROR ? self.openResult : AUDIOKIT_OK;
}

AudioKitResult AudioKitSound::getLength(unsigned int* length, AudioKitTimeUnit lengthtype)
{
    AUDIOKIT_SOUND_READY();
    if (!length)
        return AUDIOKIT_ERR_INVALID_PARAM;
    // Other units are refused here because AudioKitFromFrames would silently answer in frames. An
    // endless sound reports 0xFFFFFFFF in every unit, without conversion.
    if (lengthtype != AUDIOKIT_TIMEUNIT_PCM && lengthtype != AUDIOKIT_TIMEUNIT_MS && lengthtype != AUDIOKIT_TIMEUNIT_PCMBYTES)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *length = self.format.frames == 0xFFFFFFFFu ? 0xFFFFFFFFu : AudioKitFromFrames(self, self.format.frames, lengthtype);
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitSound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    AUDIOKIT_SOUND_READY();
    if (frequency)
        *frequency = self.defaultFrequency;
    if (volume)
        *volume = self.defaultVolume;
    if (pan)
        *pan = self.defaultPan;
    if (priority)
        *priority = self.defaultPriority;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitSound::setDefaults(float frequency, float volume, float pan, int priority)
{
    AUDIOKIT_SOUND_READY();
    // The conditions are written as negated comparisons so that NaN, which fails every comparison,
    // is refused as well.
    if (!(frequency >= 0.0f) || !(volume >= 0.0f) || !(pan >= -1.0f && pan <= 1.0f) || priority < 0 || priority > 256)
        return AUDIOKIT_ERR_INVALID_PARAM;
    self.defaultFrequency = frequency;
    self.defaultVolume = volume;
    self.defaultPan = pan;
    self.defaultPriority = priority;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitSound::getFormat(AudioKitSoundType* type, AudioKitSoundFormat* format, int* channels, int* bits)
{
    AUDIOKIT_SOUND_READY();
    if (type)
        *type = self.format.type;
    if (format)
        *format = self.format.format;
    if (channels)
        *channels = self.format.channels;
    if (bits)
        *bits = self.format.bits;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitSound::getNumSubSounds(int* numsubsounds)
{
    AUDIOKIT_SOUND_READY();
    if (!numsubsounds)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *numsubsounds = static_cast<int>(self.subsounds.size());
    return AUDIOKIT_OK;
}

// The sub-sound stays owned by this sound and is valid only until this one is released. *subsound
// is null after a bad index.
AudioKitResult AudioKitSound::getSubSound(int index, AudioKitSound** subsound)
{
    AUDIOKIT_SOUND_READY();
    if (!subsound)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *subsound = nullptr;
    if (index < 0 || index >= static_cast<int>(self.subsounds.size()))
        return AUDIOKIT_ERR_INVALID_PARAM;
    *subsound = self.subsounds[index];
    return AUDIOKIT_OK;
}

// Needs neither lock nor readiness: the name is set when the sound is made, before createSound
// hands it out.
AudioKitResult AudioKitSound::getName(char* name, int namelen)
{
    if (!name || namelen <= 0)
        return AUDIOKIT_ERR_INVALID_PARAM;
    CopyName(name, static_cast<size_t>(namelen), Impl(this)->name);
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitSound::setLoopPoints(unsigned int loopstart, AudioKitTimeUnit loopstarttype, unsigned int loopend, AudioKitTimeUnit loopendtype)
{
    AUDIOKIT_SOUND_READY();
    bool okStart = false, okEnd = false;
    const uint32_t start = AudioKitToFrames(self, loopstart, loopstarttype, &okStart);
    const uint32_t end = AudioKitToFrames(self, loopend, loopendtype, &okEnd);
    // Both points are inclusive, so the end must lie below the length. In a sound of 44100 frames
    // at 44100 Hz, an end of 1000 ms converts to frame 44100 and is refused; 999 ms gives 44055
    // and passes.
    if (!okStart || !okEnd || start >= end || (self.format.frames != 0xFFFFFFFFu && end >= self.format.frames))
        return AUDIOKIT_ERR_INVALID_PARAM;
    self.loopStart = start;
    self.loopEnd = end;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitSound::getLoopPoints(unsigned int* loopstart, AudioKitTimeUnit loopstarttype, unsigned int* loopend, AudioKitTimeUnit loopendtype)
{
    AUDIOKIT_SOUND_READY();
    if (loopstart)
        *loopstart = AudioKitFromFrames(self, self.loopStart, loopstarttype);
    if (loopend)
        *loopend = AudioKitFromFrames(self, self.loopEnd, loopendtype);
    return AUDIOKIT_OK;
}

// Changes only the loop and 2D/3D bits; how the sound was opened stays fixed. All four bits are
// replaced, so a mode without loop bits clears the old loop setting as well.
AudioKitResult AudioKitSound::setMode(AudioKitMode mode)
{
    AUDIOKIT_SOUND_READY();
    constexpr AudioKitMode changeable = AUDIOKIT_LOOP_OFF | AUDIOKIT_LOOP_NORMAL | AUDIOKIT_2D | AUDIOKIT_3D;
    self.mode = (self.mode & ~changeable) | (mode & changeable);
    // If both bits of a pair are passed, LOOP_NORMAL beats LOOP_OFF and, below, 3D beats 2D, so
    // the stored mode never holds both.
    if (mode & AUDIOKIT_LOOP_NORMAL)
        self.mode &= ~AUDIOKIT_LOOP_OFF;
    else if (mode & AUDIOKIT_LOOP_OFF)
        self.mode &= ~AUDIOKIT_LOOP_NORMAL;
    if (mode & AUDIOKIT_3D)
        self.mode &= ~AUDIOKIT_2D;
    else if (mode & AUDIOKIT_2D)
        self.mode &= ~AUDIOKIT_3D;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitSound::getMode(AudioKitMode* mode)
{
    if (!mode)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *mode = Impl(this)->mode;
    return AUDIOKIT_OK;
}

// Copies whole frames from readPosition on, in the sound's own format, and moves that position
// forward. A stream that is playing is refused, as the channel and this call would share one
// decoder.
AudioKitResult AudioKitSound::readData(void* buffer, unsigned int lenbytes, unsigned int* read)
{
    AUDIOKIT_SOUND_READY();
    if (read)
        *read = 0;
    if (!buffer || !self.subsounds.empty())
        return AUDIOKIT_ERR_INVALID_PARAM;
    // Sounds without a PCM format are delivered as floats, which also keeps the frame size from
    // being zero.
    const AudioKitSoundFormat format = self.format.format == AUDIOKIT_SOUND_FORMAT_NONE ? AUDIOKIT_SOUND_FORMAT_PCMFLOAT : self.format.format;
    const uint32_t frameBytes = self.format.channels * PCMBytes(format);
    uint32_t frames = lenbytes / frameBytes;
    uint32_t done = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    if (self.isStream)
    {
        if (self.streamChannel)
            return AUDIOKIT_ERR_STREAM_IN_USE;
        float chunk[4096];
        const uint32_t per = std::max<uint32_t>(1, 4096 / self.format.channels);
        // readData reads the stream's decoder directly; the ring is dropped and primed again on play.
        self.ring.read = self.ring.write = 0;
        self.decoderAtEnd = false;
        // readPosition belongs to this call and decodePosition to the decoder. Playback moves only
        // the latter, so the decoder is sought back whenever the two differ.
        if (self.readPosition == 0 && self.decodePosition != 0)
            self.decoder->Seek(0);
        else if (self.readPosition != self.decodePosition)
            self.decoder->Seek(self.readPosition);
        while (done < frames)
        {
            const long got = self.decoder->Read(chunk, std::min(per, frames - done));
            if (got <= 0)
                break;
            FloatToPCM(format, chunk, out + size_t(done) * frameBytes, static_cast<uint32_t>(got) * self.format.channels);
            done += static_cast<uint32_t>(got);
        }
        self.readPosition += done;
        self.decodePosition = self.readPosition;
        self.primed = true;
        self.decoderAtEnd = true; // force a rewind and refill at the next play
    }
    else
    {
        // A position at or past the end leaves nothing to copy, and the check keeps the
        // subtraction from wrapping.
        const uint32_t left = self.readPosition < self.format.frames ? self.format.frames - self.readPosition : 0;
        done = std::min(frames, left);
        FloatToPCM(format, self.data + size_t(self.readPosition) * self.format.channels, out, done * self.format.channels);
        self.readPosition += done;
    }
    if (read)
        *read = done * frameBytes;
    // Also reports the end when lenbytes is not a whole number of frames: 10 bytes of 4-byte
    // frames deliver 8, and *read holds that count.
    return done < frames || lenbytes % frameBytes ? AUDIOKIT_ERR_FILE_EOF : AUDIOKIT_OK;
}

// Sets where readData goes on. A position equal to the length is allowed, and the next read then
// delivers nothing.
AudioKitResult AudioKitSound::seekData(unsigned int pcm)
{
    AUDIOKIT_SOUND_READY();
    if (self.format.frames != 0xFFFFFFFFu && pcm > self.format.frames)
        return AUDIOKIT_ERR_INVALID_PARAM;
    // The channel is checked first, so a playing stream's decoder is never moved.
    if (self.isStream && (self.streamChannel || !self.decoder->Seek(pcm)))
        return self.streamChannel ? AUDIOKIT_ERR_STREAM_IN_USE : AUDIOKIT_ERR_FILE_COULDNOTSEEK;
    if (self.isStream)
        self.decodePosition = pcm;
    self.readPosition = pcm;
    return AUDIOKIT_OK;
}

// Replaces the pointer taken from exinfo at creation; it is stored without the lock and works in
// any open state.
AudioKitResult AudioKitSound::setUserData(void* userdata)
{
    Impl(this)->userdata = userdata;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitSound::getUserData(void** userdata)
{
    if (!userdata)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *userdata = Impl(this)->userdata;
    return AUDIOKIT_OK;
}
