/*
 * Renders a channel's source into the mix, moves channels through their life cycle and implements
 * the public channel calls. For each block PlayVoice cuts out the slice in which the channel
 * sounds, AudioKitRenderSource mixes or skips that slice, and the channel is then ended or paused
 * if due. A slot goes from Free to Playing in AllocateChannel, to Ended in EndChannel and back to
 * Free in DeliverEnd. Ends found while rendering wait in pendingEnds, while stop delivers them at
 * once. The public calls share this state under the system's recursive lock.
 */
#include "Platform/AudioKit/AudioKitChannel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/AudioKit/AudioKitInternal.h"

using namespace audiokit;

namespace
{
using Lock = std::unique_lock<std::recursive_mutex>;

// Joins the two 32-bit halves of a delay: high 1 and low 5 give 4294967301. The cast must come
// before the shift, since a 32-bit value cannot be shifted by 32.
uint64_t AudioKitTick(const ChannelImpl& c, AudioKitDelayType type)
{
    return uint64_t(c.delayHi[type]) << 32 | c.delayLo[type];
}

// AUDIOKIT_LOOP_OFF wins when both loop bits are set.
bool AudioKitLooping(const ChannelImpl& c)
{
    return (c.mode & AUDIOKIT_LOOP_NORMAL) && !(c.mode & AUDIOKIT_LOOP_OFF);
}

// Source frames to advance per output frame, as 32.32 fixed point. A 22050 Hz channel at pitch 1
// on a 44100 Hz output has ratio 0.5, so the step is 2147483648.
uint64_t AudioKitStep(const SystemImpl& s, const ChannelImpl& c)
{
    float audibility = 1.0f, pitch = 1.0f;
    GroupChainGain(c.group, &audibility, &pitch);
    double ratio = double(c.frequency) * pitch / s.sampleRate;
    // Written as a negation so that a NaN ratio also gives 0.
    if (!(ratio > 0.0))
        return 0; // a frequency of 0 (or below) holds the position
    // Caps the step at 64 source frames (2^38), which leaves the 64-bit products of step and frame
    // count plenty of room.
    ratio = std::min(ratio, 64.0);
    return static_cast<uint64_t>(ratio * 4294967296.0 + 0.5);
}

// Pulls frames of a sequential source into the channel's window; returns what arrived.
uint32_t AudioKitPull(SystemImpl& s, ChannelImpl& c, uint32_t want)
{
    const int S = c.seqChannels;
    // New frames go behind those already in the window. The caller keeps seqCount + want within
    // seqCapacity.
    float* to = c.seq + size_t(c.seqCount) * S;
    if (c.sourceDSP)
    {
        DSPImpl& dsp = *c.sourceDSP;
        // Cleared first, so an inactive or bypassed unit, or one without a read function, plays as
        // silence. A unit always delivers the full request and so does not end by itself.
        std::memset(to, 0, sizeof(float) * want * S);
        if (dsp.active && !dsp.bypass && dsp.description.read)
            dsp.description.read(&dsp.state, s.scratch, to, want, S, S);
        return want;
    }
    SoundImpl& sound = *c.sound;
    StreamRing& ring = sound.ring;
    const uint32_t take = std::min(want, ring.Count());
    for (uint32_t i = 0; i < take; ++i)
    {
        // The read counter runs on without being wrapped; the modulo finds the slot. With capacity
        // 8, read 6 and i 3 the slot is 1.
        const uint32_t at = (ring.read + i) % ring.capacity;
        std::memcpy(to + size_t(i) * S, ring.frames + size_t(at) * S, sizeof(float) * S);
        // Each frame keeps its source position, which getPosition later reports for the frame
        // being played.
        c.seqPositions[c.seqCount + i] = ring.positions[at];
    }
    ring.read += take;
    // A short pull alone means the decoder is behind. The source has ended once the decoder is
    // done and the ring is drained as well.
    if (take < want && sound.decoderAtEnd && ring.Count() == 0)
        c.sourceAtEnd = true;
    return take;
}

// Renders (or, without mix, skips) up to frames output frames of the channel's source; false when
// the source has ended.
bool AudioKitRenderSource(SystemImpl& s, ChannelImpl& c, float* mix, int frames, int* rendered)
{
    const int O = s.outputChannels;
    const uint64_t step = AudioKitStep(s, c);
    *rendered = 0;
    float gains[kAudioKitMaxChannels * 8];
    // Sounds held in memory are read in place: the upper 32 bits of c.position index sound.data
    // directly.
    if (c.sound && !c.sound->isStream)
    {
        SoundImpl& sound = *c.sound;
        const int S = sound.format.channels;
        if (mix)
            ComputeVoiceGains(s, c, S, c.baseGain, gains);
        const bool loop = AudioKitLooping(c) && sound.loopEnd > sound.loopStart;
        const uint32_t length = sound.format.frames;
        // loopEnd is inclusive, hence the + 1. A loop from 100 to 199 has its segment end at 200.
        const uint32_t segmentEnd = loop ? sound.loopEnd + 1 : length;
        int guard = 0;
        while (*rendered < frames)
        {
            if ((c.position >> 32) >= segmentEnd)
            {
                if (!loop)
                    return false;
                // Steps back by the loop length and keeps the fraction, so the pitch stays even
                // across the seam: in a loop from 100 to 199, 200.5 becomes 100.5.
                c.position -= uint64_t(sound.loopEnd + 1 - sound.loopStart) << 32;
                // Bounds the work when a tiny loop is played with a large step. The count covers
                // the whole call, and passing it ends the channel.
                if (++guard > 1000000)
                    return false;
                continue;
            }
            int k;
            if (mix)
            {
                // The neighbour for interpolating past the segment's last frame: the loop's first
                // frame, so that the seam is smooth, or null at the end of a sound that does not
                // loop.
                const float* next = loop ? sound.data + size_t(sound.loopStart) * S : (segmentEnd < length ? sound.data + size_t(segmentEnd) * S : nullptr);
                k = ResampleAdd(sound.data, segmentEnd, next, S, c.position, step, mix + size_t(*rendered) * O, O, frames - *rendered, gains);
            }
            else
            {
                // Skipping must advance as mixing would. reach is room / step rounded up, the
                // output frames needed to arrive at or cross the end: 3 source frames left at a
                // step of 2 give 2 frames, and the overshoot of 1 is handled on the next turn. A
                // step of 0 uses up the request without moving.
                const uint64_t room = (uint64_t(segmentEnd) << 32) - c.position;
                const uint64_t reach = step ? (room + step - 1) / step : uint64_t(frames);
                k = static_cast<int>(std::min<uint64_t>(uint64_t(frames - *rendered), reach));
                c.position += step * uint64_t(k);
            }
            *rendered += k;
            // No progress would otherwise repeat this loop forever.
            if (k == 0)
                break;
        }
        // A sound that finishes exactly with the request still counts as alive; the next call
        // finds the position at the end and returns false.
        return true;
    }
    // Streams and played units: a window of frames pulled in order.
    const int S = c.seqChannels;
    if (mix)
        ComputeVoiceGains(s, c, S, c.baseGain, gains);
    while (*rendered < frames)
    {
        // Drops the frames already passed. With 5 frames in the window and position 3.25, 3 go, 2
        // stay and the position becomes 0.25. If the position is beyond the window, the excess
        // stays in c.position and is taken from frames that arrive later.
        const uint32_t consumed = std::min<uint32_t>(static_cast<uint32_t>(c.position >> 32), c.seqCount);
        if (consumed > 0)
        {
            std::memmove(c.seq, c.seq + size_t(consumed) * S, sizeof(float) * (c.seqCount - consumed) * S);
            // Positions must shift together with their frames, or getPosition would report the
            // wrong place.
            if (c.seqPositions)
                std::memmove(c.seqPositions, c.seqPositions + consumed, sizeof(uint32_t) * (c.seqCount - consumed));
            c.seqCount -= consumed;
            c.position -= uint64_t(consumed) << 32;
        }
        // Frames needed for the rest of the request. Position 0.25, step 0.5 and 4 output frames
        // reach 2.25, so 2 + 2 = 4: the extra two are the frame the end falls in and its
        // neighbour.
        const uint64_t need = ((c.position + step * uint64_t(frames - *rendered)) >> 32) + 2;
        // When the window is smaller than the need, the loop plays what fits and comes round for
        // more.
        const uint32_t target = static_cast<uint32_t>(std::min<uint64_t>(need, c.seqCapacity));
        if (target > c.seqCount && !c.sourceAtEnd)
            c.seqCount += AudioKitPull(s, c, target - c.seqCount);
        if (c.seqCount == 0)
            return !c.sourceAtEnd; // starving: silence until the stream catches up
        // While more is to come, the last frame is held back as the interpolation neighbour: 5
        // frames give 4 playable ones. At the end of the source it is played too, with no
        // neighbour.
        const uint32_t count = c.sourceAtEnd ? c.seqCount : c.seqCount - 1;
        const float* next = c.sourceAtEnd ? nullptr : c.seq + size_t(c.seqCount - 1) * S;
        // Nothing can be played yet. True keeps a starved stream alive with the rest of its output
        // silent; false ends a finished one.
        if (count == 0 || (c.position >> 32) >= count)
            return !c.sourceAtEnd;
        int k;
        if (mix)
            k = ResampleAdd(c.seq, count, next, S, c.position, step, mix + size_t(*rendered) * O, O, frames - *rendered, gains);
        else
        {
            const uint64_t room = (uint64_t(count) << 32) - c.position;
            const uint64_t reach = step ? (room + step - 1) / step : uint64_t(frames);
            k = static_cast<int>(std::min<uint64_t>(uint64_t(frames - *rendered), reach));
            c.position += step * uint64_t(k);
        }
        *rendered += k;
        if (k == 0)
            break;
    }
    return true;
}
} // namespace

namespace audiokit
{
// Plays one block of a channel. The slice from..to starts as the whole block; the start delay
// moves its beginning, then the end delay, the pause delay and the millisecond limit may each
// shorten it. With a null mix the source advances without being heard.
void PlayVoice(SystemImpl* system, ChannelImpl* channel, float* mix)
{
    SystemImpl& s = *system;
    ChannelImpl& c = *channel;
    // Set before the early return below, so a channel whose start is still ahead counts as handled
    // in this block.
    c.renderedThisBlock = true;
    const int O = s.outputChannels;
    const uint64_t start = s.dspClock.load();
    const uint64_t N = s.blockLength;
    uint64_t from = 0, to = N;
    const uint64_t startTick = AudioKitTick(c, AUDIOKIT_DELAYTYPE_DSPCLOCK_START);
    // A start tick of 0 or in the past plays from the first frame. With the clock at 1000 and a
    // block of 512, tick 1100 starts at frame 100, and tick 1512 waits for the next block.
    if (startTick > start)
    {
        if (startTick >= start + N)
            return; // not yet
        from = startTick - start;
    }
    bool ends = false, pauses = false;
    const uint64_t endTick = AudioKitTick(c, AUDIOKIT_DELAYTYPE_DSPCLOCK_END);
    // Zero means no end is set. A tick exactly at the block's end is left to the next block, which
    // then plays nothing and ends the channel.
    if (endTick != 0 && endTick < start + to)
    {
        // An end at or before the start gives an empty slice instead of a negative length.
        to = endTick > start + from ? endTick - start : from;
        ends = true;
    }
    const uint64_t pauseTick = AudioKitTick(c, AUDIOKIT_DELAYTYPE_DSPCLOCK_PAUSE);
    // Measured against the slice already cut by the end tick: an earlier pause cancels the end for
    // now, while a pause on the same tick loses to it.
    if (pauseTick != 0 && pauseTick < start + to)
    {
        to = pauseTick > start + from ? pauseTick - start : from;
        pauses = true;
        ends = false;
    }
    // The limit is in milliseconds and uses the high half alone. It counts rendered output frames,
    // so paused or starved time does not use it up: 500 ms at 48000 Hz is 24000 frames, and after
    // 23900 there are 100 left.
    if (c.delayHi[AUDIOKIT_DELAYTYPE_END_MS] != 0)
    {
        const uint64_t limit = uint64_t(c.delayHi[AUDIOKIT_DELAYTYPE_END_MS]) * s.sampleRate / 1000;
        const uint64_t left = limit > c.playedFrames ? limit - c.playedFrames : 0;
        // Equality counts, so the channel ends in the block that plays its last allowed frame.
        // This limit overrides a pause found above.
        if (left <= to - from)
        {
            to = from + left;
            ends = true;
            pauses = false;
        }
    }
    int rendered = 0;
    bool alive = true;
    // The mix is interleaved, so skipping from frames means skipping from * O floats. An empty
    // slice leaves alive true.
    if (to > from)
        alive = AudioKitRenderSource(s, c, mix ? mix + from * O : nullptr, static_cast<int>(to - from), &rendered);
    c.playedFrames += static_cast<uint64_t>(rendered);
    if (!alive || ends)
    {
        // Queued rather than delivered, so the end callback does not run in the middle of
        // rendering. A finished source also takes precedence over a pause.
        s.EndChannel(&c, false);
        return;
    }
    if (pauses)
    {
        c.paused = true;
        // Cleared because the tick will lie in the past on resume and would pause the channel
        // again at once.
        c.delayHi[AUDIOKIT_DELAYTYPE_DSPCLOCK_PAUSE] = c.delayLo[AUDIOKIT_DELAYTYPE_DSPCLOCK_PAUSE] = 0;
    }
}

// Hands out the lowest free slot, or null when all are in use. A slot whose end callback is still
// pending is Ended, not Free, and is passed over.
ChannelImpl* SystemImpl::AllocateChannel()
{
    for (int i = 0; i < maxChannels; ++i)
    {
        ChannelImpl& c = channels[i];
        if (c.state != ChannelState::Free)
            continue;
        // Saved because rebuilding the object in place resets every field. The rebuild keeps
        // volume, delays or callback of the previous voice from carrying over, and the slot's
        // address does not change.
        const int index = c.index;
        c.~ChannelImpl();
        new (&c) ChannelImpl();
        c.system = this;
        c.index = index;
        c.state = ChannelState::Playing;
        c.serial = nextSerial++;
        return &c;
    }
    return nullptr;
}

// First half of ending a channel. Acting on Playing alone makes a repeated call harmless, so the
// group's count drops once per voice. The sound and group stay attached until DeliverEnd, so the
// callback can still query them.
void SystemImpl::EndChannel(ChannelImpl* c, bool deliverNow)
{
    if (c->state != ChannelState::Playing)
        return;
    CountPlaying(c->group, -1);
    c->state = ChannelState::Ended;
    // A stream is tied to one channel at a time; a channel that does not hold it must leave it
    // alone.
    if (c->sound && c->sound->streamChannel == c)
    {
        c->sound->streamChannel = nullptr;
        c->sound->decoderAtEnd = true; // the next play rewinds
    }
    if (c->sourceDSP)
    {
        // Both directions are cut here, so stopping the unit later does not reach a channel that
        // has already ended.
        c->sourceDSP->playedBy = nullptr;
        c->sourceDSP = nullptr;
    }
    if (deliverNow)
        DeliverEnd(c);
    else
        pendingEnds.push_back(c);
}

// Second half of ending a channel: runs the end callback, then releases the buffers and the slot.
// It does nothing unless the channel is Ended.
void SystemImpl::DeliverEnd(ChannelImpl* c)
{
    // Taken off the queue first, so an early delivery through stop is not repeated when the queue
    // is processed.
    auto pending = std::find(pendingEnds.begin(), pendingEnds.end(), c);
    if (pending != pendingEnds.end())
        pendingEnds.erase(pending);
    if (c->state != ChannelState::Ended)
        return;
    // Taking the callback first makes a stop() from inside it a no-op.
    AudioKitChannelCallback callback = std::exchange(c->callback, nullptr);
    if (callback)
        callback(c, AUDIOKIT_CHANNEL_CALLBACKTYPE_END, nullptr, nullptr);
    // Checked again because the callback may have called stop, whose nested DeliverEnd has already
    // freed the slot, and AllocateChannel may even have handed it out anew. Going on would tear
    // down the new voice.
    if (c->state != ChannelState::Ended)
        return;
    DetachChannel(c);
    Free(c->seq);
    Free(c->seqPositions);
    c->seq = nullptr;
    c->seqPositions = nullptr;
    c->sound = nullptr;
    // Last step: from here the public calls refuse the channel and AllocateChannel may reuse it.
    c->state = ChannelState::Free;
}

// Ended channels are included because they still point at the sound until their callback has been
// delivered. The callbacks run before this returns.
void SystemImpl::StopChannelsOf(SoundImpl* sound)
{
    for (int i = 0; i < maxChannels; ++i)
        if (channels[i].sound == sound)
        {
            if (channels[i].state == ChannelState::Playing)
                EndChannel(&channels[i], true);
            else if (channels[i].state == ChannelState::Ended)
                DeliverEnd(&channels[i]);
        }
}

// One pointer is enough here: a unit has a single playing channel, and EndChannel clears the link.
void SystemImpl::StopChannelsOf(DSPImpl* dsp)
{
    if (dsp->playedBy)
        EndChannel(dsp->playedBy, true);
}
} // namespace audiokit

// A channel answers while it plays or waits for its end callback; a free slot is a stale pointer.
#define AUDIOKIT_CHANNEL()                        \
    ChannelImpl& c = *Impl(this);                 \
    Lock lock(c.system->lock);                    \
    if (c.state == ChannelState::Free)            \
        return AUDIOKIT_ERR_INVALID_HANDLE;

AudioKitResult AudioKitChannel::getSystemObject(AudioKitSystem** system)
{
    // Declares c and holds the lock to the end of the method. The handle is tested first, so a
    // freed channel reports that error even when the arguments are wrong too.
    AUDIOKIT_CHANNEL();
    if (!system)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *system = c.system;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::stop()
{
    AUDIOKIT_CHANNEL();
    // A channel that has ended but still waits in the queue gets its callback here, ahead of its
    // turn. The lock is held meanwhile; being recursive, it lets the callback call back into the
    // channel on the same thread.
    if (c.state == ChannelState::Playing)
        c.system->EndChannel(&c, true);
    else
        c.system->DeliverEnd(&c);
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::setPaused(bool paused)
{
    AUDIOKIT_CHANNEL();
    c.paused = paused;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::getPaused(bool* paused)
{
    AUDIOKIT_CHANNEL();
    if (!paused)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *paused = c.paused;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::setVolume(float volume)
{
    AUDIOKIT_CHANNEL();
    // The negated comparison refuses NaN along with negative values. Gains above 1 are accepted.
    if (!(volume >= 0.0f) || std::isinf(volume))
        return AUDIOKIT_ERR_INVALID_PARAM;
    c.volume = volume;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::getVolume(float* volume)
{
    AUDIOKIT_CHANNEL();
    if (!volume)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *volume = c.volume;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::setFrequency(float frequency)
{
    AUDIOKIT_CHANNEL();
    // Negative rates are accepted; AudioKitStep treats them like 0 and holds the position.
    if (std::isnan(frequency) || std::isinf(frequency))
        return AUDIOKIT_ERR_INVALID_PARAM;
    c.frequency = frequency;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::getFrequency(float* frequency)
{
    AUDIOKIT_CHANNEL();
    if (!frequency)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *frequency = c.frequency;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::setPan(float pan)
{
    AUDIOKIT_CHANNEL();
    if (std::isnan(pan))
        return AUDIOKIT_ERR_INVALID_PARAM;
    // Out-of-range values are clamped, so 1.5 becomes 1. NaN is refused above because clamp would
    // pass it through.
    c.pan = std::clamp(pan, -1.0f, 1.0f);
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::getPan(float* pan)
{
    AUDIOKIT_CHANNEL();
    if (!pan)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *pan = c.pan;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::setMute(bool mute)
{
    AUDIOKIT_CHANNEL();
    c.mute = mute;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::getMute(bool* mute)
{
    AUDIOKIT_CHANNEL();
    if (!mute)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *mute = c.mute;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::setPriority(int priority)
{
    AUDIOKIT_CHANNEL();
    if (priority < 0 || priority > 256)
        return AUDIOKIT_ERR_INVALID_PARAM;
    c.priority = priority;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::getPriority(int* priority)
{
    AUDIOKIT_CHANNEL();
    if (!priority)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *priority = c.priority;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::setPosition(unsigned int position, AudioKitTimeUnit postype)
{
    AUDIOKIT_CHANNEL();
    if (c.sourceDSP || !c.sound)
        return AUDIOKIT_ERR_UNSUPPORTED;
    SoundImpl& sound = *c.sound;
    // Everything is converted to source frames: 1500 ms at 44100 Hz is frame 66150, and byte 4002
    // of 16-bit stereo is frame 1000, rounded down to a whole frame. The 64-bit type keeps the
    // millisecond product from overflowing.
    uint64_t frame = position;
    if (postype == AUDIOKIT_TIMEUNIT_MS)
        frame = uint64_t(position) * sound.format.rate / 1000;
    else if (postype == AUDIOKIT_TIMEUNIT_PCMBYTES)
        frame = position / std::max(1, sound.format.channels * (sound.format.bits / 8));
    else if (postype != AUDIOKIT_TIMEUNIT_PCM)
        return AUDIOKIT_ERR_INVALID_PARAM;
    // A frame count of 0xFFFFFFFF turns this range check off.
    if (sound.format.frames != 0xFFFFFFFFu && frame >= sound.format.frames)
        return AUDIOKIT_ERR_INVALID_PARAM;
    if (!sound.isStream)
    {
        // Starts on a whole frame with no fraction. In a looping sound a position past loopEnd is
        // accepted and wrapped when rendered: 250 in a loop from 100 to 199 becomes 150.
        c.position = frame << 32;
        return AUDIOKIT_OK;
    }
    // Seeks before touching anything else, so a failed seek leaves the buffered audio playing on.
    if (!sound.decoder->Seek(static_cast<uint32_t>(frame)))
        return AUDIOKIT_ERR_FILE_COULDNOTSEEK;
    // The ring and the channel's window both hold audio from the old place and must be emptied
    // together. Both end flags are cleared too, or the next pull could take the empty ring for the
    // end of the stream.
    sound.ring.read = sound.ring.write = 0;
    sound.decodePosition = static_cast<uint32_t>(frame);
    sound.decoderAtEnd = false;
    c.seqCount = 0;
    c.position = 0;
    c.sourceAtEnd = false;
    // Refilled on the calling thread with the lock held, so the next block need not start from an
    // empty ring.
    FillStream(&sound, sound.ring.capacity);
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::getPosition(unsigned int* position, AudioKitTimeUnit postype)
{
    AUDIOKIT_CHANNEL();
    if (!position)
        return AUDIOKIT_ERR_INVALID_PARAM;
    uint64_t frame = 0;
    // Defaults for a played unit, which has no source format: its position is the count of output
    // frames rendered, at the system's rate with 4 bytes per sample.
    int rate = c.system->sampleRate, channels = c.seqChannels, bytes = 4;
    if (c.sound)
    {
        rate = c.sound->format.rate;
        channels = c.sound->format.channels;
        bytes = std::max(1, c.sound->format.bits / 8);
        if (!c.sound->isStream)
            frame = c.position >> 32;
        else
        {
            // A stream's position comes from the frame being played if it is in the window, else
            // from the oldest frame in the ring, else from where the decoder stands. The decoder
            // alone would report a place ahead of what is heard.
            const uint32_t i = static_cast<uint32_t>(c.position >> 32);
            frame = i < c.seqCount ? c.seqPositions[i]
                    : c.sound->ring.Count() ? c.sound->ring.positions[c.sound->ring.read % c.sound->ring.capacity]
                                            : c.sound->decodePosition;
        }
    }
    else
        frame = c.playedFrames;
    if (postype == AUDIOKIT_TIMEUNIT_MS)
        frame = rate ? frame * 1000 / rate : 0;
    else if (postype == AUDIOKIT_TIMEUNIT_PCMBYTES)
        frame *= uint64_t(channels) * bytes;
    else if (postype != AUDIOKIT_TIMEUNIT_PCM)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *position = static_cast<unsigned int>(frame);
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::setChannelGroup(AudioKitChannelGroup* channelgroup)
{
    AUDIOKIT_CHANNEL();
    // Null puts the channel back in the master group.
    AttachChannel(&c, channelgroup ? Impl(channelgroup) : c.system->master);
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::getChannelGroup(AudioKitChannelGroup** channelgroup)
{
    AUDIOKIT_CHANNEL();
    if (!channelgroup)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *channelgroup = c.group;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::setCallback(AudioKitChannelCallback callback)
{
    AUDIOKIT_CHANNEL();
    // Read at delivery, so a callback set on an ended channel that is still queued will run.
    c.callback = callback;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::setUserData(void* userdata)
{
    AUDIOKIT_CHANNEL();
    c.userdata = userdata;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::getUserData(void** userdata)
{
    AUDIOKIT_CHANNEL();
    if (!userdata)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *userdata = c.userdata;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::setMode(AudioKitMode mode)
{
    AUDIOKIT_CHANNEL();
    // Setting one loop bit clears the other, which matters because AudioKitLooping lets
    // AUDIOKIT_LOOP_OFF win. With both given, AUDIOKIT_LOOP_NORMAL is taken; with neither, looping
    // stays as it was. The 2D and 3D bits below work alike, 3D first.
    if (mode & AUDIOKIT_LOOP_NORMAL)
        c.mode = (c.mode & ~AUDIOKIT_LOOP_OFF) | AUDIOKIT_LOOP_NORMAL;
    else if (mode & AUDIOKIT_LOOP_OFF)
        c.mode = (c.mode & ~AUDIOKIT_LOOP_NORMAL) | AUDIOKIT_LOOP_OFF;
    if (mode & AUDIOKIT_3D)
        c.mode = (c.mode & ~AUDIOKIT_2D) | AUDIOKIT_3D;
    else if (mode & AUDIOKIT_2D)
        c.mode = (c.mode & ~AUDIOKIT_3D) | AUDIOKIT_2D;
    // These bits are added but not removed, and mode bits not named in this method are ignored.
    c.mode |= mode & (AUDIOKIT_SOFTWARE | AUDIOKIT_HARDWARE);
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::getMode(AudioKitMode* mode)
{
    AUDIOKIT_CHANNEL();
    if (!mode)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *mode = c.mode;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::setDelay(AudioKitDelayType delaytype, unsigned int delayhi, unsigned int delaylo)
{
    AUDIOKIT_CHANNEL();
    // The type indexes the delay arrays, so it must be checked before use.
    if (delaytype < 0 || delaytype >= AUDIOKIT_DELAYTYPE_MAX)
        return AUDIOKIT_ERR_INVALID_PARAM;
    c.delayHi[delaytype] = delayhi;
    c.delayLo[delaytype] = delaylo;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::getDelay(AudioKitDelayType delaytype, unsigned int* delayhi, unsigned int* delaylo)
{
    AUDIOKIT_CHANNEL();
    if (delaytype < 0 || delaytype >= AUDIOKIT_DELAYTYPE_MAX)
        return AUDIOKIT_ERR_INVALID_PARAM;
    // Either half may be left out by passing null.
    if (delayhi)
        *delayhi = c.delayHi[delaytype];
    if (delaylo)
        *delaylo = c.delayLo[delaytype];
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::isPlaying(bool* isplaying)
{
    AUDIOKIT_CHANNEL();
    // Inside the end callback the channel is already Ended, so this answers false with AUDIOKIT_OK
    // rather than an invalid handle.
    if (!isplaying)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *isplaying = c.state == ChannelState::Playing;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::isVirtual(bool* isvirtual)
{
    AUDIOKIT_CHANNEL();
    if (!isvirtual)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *isvirtual = c.isVirtual;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::getAudibility(float* audibility)
{
    AUDIOKIT_CHANNEL();
    if (!audibility)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *audibility = c.audibility;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::getCurrentSound(AudioKitSound** sound)
{
    AUDIOKIT_CHANNEL();
    // The result is null for a channel without a sound. During the end callback the sound is still
    // set.
    if (!sound)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *sound = c.sound;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::getIndex(int* index)
{
    AUDIOKIT_CHANNEL();
    if (!index)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *index = c.index;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::set3DAttributes(const AudioKitVector* pos, const AudioKitVector* vel)
{
    AUDIOKIT_CHANNEL();
    // A null argument leaves that vector unchanged.
    if (pos)
        c.pos3D = *pos;
    if (vel)
        c.vel3D = *vel;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::get3DAttributes(AudioKitVector* pos, AudioKitVector* vel)
{
    AUDIOKIT_CHANNEL();
    if (pos)
        *pos = c.pos3D;
    if (vel)
        *vel = c.vel3D;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::set3DMinMaxDistance(float mindistance, float maxdistance)
{
    AUDIOKIT_CHANNEL();
    // Equal distances are allowed; the negated tests also refuse NaN.
    if (!(mindistance >= 0.0f) || !(maxdistance >= mindistance))
        return AUDIOKIT_ERR_INVALID_PARAM;
    c.minDistance = mindistance;
    c.maxDistance = maxdistance;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::get3DMinMaxDistance(float* mindistance, float* maxdistance)
{
    AUDIOKIT_CHANNEL();
    if (mindistance)
        *mindistance = c.minDistance;
    if (maxdistance)
        *maxdistance = c.maxDistance;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::set3DPanLevel(float level)
{
    AUDIOKIT_CHANNEL();
    // Out-of-range levels are refused, not clamped as in setPan, and the old level stays.
    if (!(level >= 0.0f && level <= 1.0f))
        return AUDIOKIT_ERR_INVALID_PARAM;
    c.panLevel = level;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::get3DPanLevel(float* level)
{
    AUDIOKIT_CHANNEL();
    if (!level)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *level = c.panLevel;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::set3DSpread(float angle)
{
    AUDIOKIT_CHANNEL();
    if (!(angle >= 0.0f && angle <= 360.0f))
        return AUDIOKIT_ERR_INVALID_PARAM;
    c.spread = angle;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::get3DSpread(float* angle)
{
    AUDIOKIT_CHANNEL();
    if (!angle)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *angle = c.spread;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::set3DConeOrientation(const AudioKitVector* orientation)
{
    AUDIOKIT_CHANNEL();
    if (!orientation)
        return AUDIOKIT_ERR_INVALID_PARAM;
    c.cone = *orientation;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::get3DConeOrientation(AudioKitVector* orientation)
{
    AUDIOKIT_CHANNEL();
    if (!orientation)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *orientation = c.cone;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::setReverbProperties(const AudioKitReverbChannelProperties* prop)
{
    AUDIOKIT_CHANNEL();
    if (!prop)
        return AUDIOKIT_ERR_INVALID_PARAM;
    c.reverb = *prop;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::getReverbProperties(AudioKitReverbChannelProperties* prop)
{
    AUDIOKIT_CHANNEL();
    if (!prop)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *prop = c.reverb;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannel::addDSP(AudioKitDSP*, AudioKitDSPConnection** connection)
{
    // Cleared so the caller does not go on with an old pointer. The channel is not looked at, so
    // the answer is the same for one already freed.
    if (connection)
        *connection = nullptr;
    return AUDIOKIT_ERR_UNSUPPORTED;
}
