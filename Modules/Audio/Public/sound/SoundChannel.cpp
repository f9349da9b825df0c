/*
 * Carries the settings of one sound from its request until the kit ends it. Setters store each
 * value in the parameter buffer; without a kit channel they flag it for later, and with one they
 * drop the flag and call the kit at once. SetKitChannel joins the two phases: it installs the user
 * data and callback, reads the base frequency, then sends the buffered values followed by volume,
 * frequency and pause state. Stop destroys a deferred instance directly, while an attached one is
 * destroyed from the kit's end callback.
 */
#include "Modules/Audio/Public/sound/SoundChannel.h"

#include <algorithm>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioKitCalls.h"
#include "Modules/Audio/Public/AudioReporting.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Runtime/Memory/MemoryManager.h"

// A checked kit call of this file, reported with the call's text as written in the source.
#define CHANNEL_KIT_CHECK(result, text) ReportAudioKitCall((result), __FILE__, __LINE__, (text))

namespace SoundChannelDetail
{
// The manager is looked up on each call, so channel code still has a set of kit calls to use when
// no manager exists.
AudioKitCalls& Kit()
{
    SoundManager* manager = GetSoundManager();
    return manager != nullptr ? manager->GetKit() : GetDefaultAudioKitCalls();
}
} // namespace SoundChannelDetail

SoundChannel SoundChannel::Create(const SoundHandle& handle, bool paused)
{
    CheckMainThread("static SoundChannel SoundChannel::Create(SoundHandle, bool)");
    SoundChannelInstance* instance = ONDREL_NEW(SoundChannelInstance, kMemAudio)(handle, paused);
    // The result is only a weak reference: dropping it does not end the sound, and the instance
    // lives on until Destroy runs.
    return SoundChannel(instance->GetWeakPtrSharedData());
}

SoundChannelInstance* SoundChannel::operator->() const
{
    CheckMainThread("SoundChannelInstance *SoundChannel::operator->() const");
    // Gives null once the instance has been destroyed, so a caller that keeps a SoundChannel
    // across frames has to test it before using the arrow.
    return m_Ref.Get();
}

SoundChannelInstance::SoundChannelInstance(const SoundHandle& sound, bool paused)
    : m_ManagerNode(this), m_SoundNode(this), m_PendingNode(this), m_Paused(paused), m_Sound(sound),
      m_WeakData(WeakPtr<SoundChannelInstance>::CreateSharedData(kMemAudio, this))
{
    CheckMainThread("SoundChannelInstance::SoundChannelInstance(SoundHandle, bool)");
    // The kit hands this record back in KitChannelCallback, which is how the callback gets from a
    // kit channel to its instance.
    m_UserData.SetOwner(this);
    // Only the manager link is made here. The sound and pending nodes start outside any list, and
    // the paused flag waits in m_Paused until a kit channel is attached.
    if (SoundManager* manager = GetSoundManager())
        manager->GetChannels().push_back(m_ManagerNode);
}

SoundChannelInstance::~SoundChannelInstance()
{
    CheckMainThread("virtual SoundChannelInstance::~SoundChannelInstance()");
    // Takes back this instance's share of the manager's count of waiting channels; without it the
    // count would stay one too high after the instance is gone.
    SetAwaitingPosition(false);
    // The nodes are members of this object, so they must leave their lists before its memory goes,
    // or a list walk would reach freed memory.
    m_SoundNode.RemoveFromList();
    m_PendingNode.RemoveFromList();
    m_ManagerNode.RemoveFromList();
    // A finished stream read from a resource lets its clip's own handle go, so the stream closes.
    if (SoundHandle::Instance* sound = m_Sound.GetInstance())
    {
        SampleClip* clip = sound->GetClip();
        if ((sound->m_Mode & AUDIOKIT_CREATESTREAM) != 0 && sound->m_Resource.m_Size != 0 && clip != nullptr)
            clip->ReleaseSoundIfSame(m_Sound);
    }
    // SoundChannel references that share this record read as empty from here on.
    WeakPtr<SoundChannelInstance>::ClearAndRelease(m_WeakData);
    // Comes after the clip check above, which needs m_Sound to still refer to its instance both
    // for reading the mode and for the comparison.
    m_Sound.Release();
}

void SoundChannelInstance::Destroy()
{
    // Uses the same memory label as the allocation in Create. No member may be touched after this
    // line.
    ONDREL_DELETE(this, kMemAudio);
}

AudioKitResult SoundChannelInstance::Report(AudioKitResult result, int line, const char* callText)
{
    // The line number comes from the caller, so a report points at the kit call and not at this
    // helper. The result passes through unchanged, which lets setters report and return in one
    // statement.
    ReportAudioKitCall(result, __FILE__, line, callText);
    return result;
}

// ---- setters -------------------------------------------------------------------------------

AudioKitResult SoundChannelInstance::set3DAttributes(const AudioKitVector* pos, const AudioKitVector* vel)
{
    CheckMainThread("AudioKitResult SoundChannelInstance::set3DAttributes(const AudioKitVector *, const AudioKitVector *)");
    // Collects only the halves that were given: a position alone yields 1, position and velocity
    // together 1 | 2 = 3. A null argument leaves its stored value and its flag as they were.
    uint32_t flags = 0;
    if (pos != nullptr)
    {
        m_Buffer.position = *pos;
        flags |= ParameterBuffer::kPosition;
    }
    if (vel != nullptr)
    {
        m_Buffer.velocity = *vel;
        flags |= ParameterBuffer::kVelocity;
    }
    if (m_KitChannel == nullptr)
    {
        m_Buffer.Set(flags);
        return AUDIOKIT_OK;
    }
    // The kit gets the value right now, so its flags are dropped and a later Apply will not send
    // it a second time. The other setters follow the same pattern.
    m_Buffer.dirty &= ~flags;
    return Report(SoundChannelDetail::Kit().set3DAttributes(m_KitChannel, pos, vel), __LINE__, "m_KitChannel->set3DAttributes(pos, vel)");
}

AudioKitResult SoundChannelInstance::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    CheckMainThread("AudioKitResult SoundChannelInstance::set3DMinMaxDistance(float, float)");
    m_Buffer.minDistance = minDistance;
    m_Buffer.maxDistance = maxDistance;
    const uint32_t flags = ParameterBuffer::kMinDistance | ParameterBuffer::kMaxDistance;
    if (m_KitChannel == nullptr)
    {
        m_Buffer.Set(flags);
        return AUDIOKIT_OK;
    }
    m_Buffer.dirty &= ~flags;
    // Only the values sent are corrected; the buffer keeps the raw arguments. The minimum is
    // raised to 0 and the maximum is raised to the minimum: (-1, 5) is sent as (0, 5), and (10, 5)
    // as (10, 10).
    const float minValue = minDistance > 0.0f ? minDistance : 0.0f;
    const float maxValue = minValue < maxDistance ? maxDistance : minValue;
    return Report(SoundChannelDetail::Kit().set3DMinMaxDistance(m_KitChannel, minValue, maxValue), __LINE__,
        "m_KitChannel->set3DMinMaxDistance(minDist, maxDist)");
}

AudioKitResult SoundChannelInstance::set3DPanLevel(float level)
{
    CheckMainThread("AudioKitResult SoundChannelInstance::set3DPanLevel(float)");
    m_Buffer.panLevel = level;
    if (m_KitChannel == nullptr)
    {
        m_Buffer.Set(ParameterBuffer::kPanLevel);
        return AUDIOKIT_OK;
    }
    m_Buffer.dirty &= ~ParameterBuffer::kPanLevel;
    // The clamp affects the kit call alone: a level of 1.5 is sent as 1 while the buffer still
    // holds 1.5.
    return Report(SoundChannelDetail::Kit().set3DPanLevel(m_KitChannel, std::clamp(level, 0.0f, 1.0f)), __LINE__,
        "m_KitChannel->set3DPanLevel(panlevel)");
}

AudioKitResult SoundChannelInstance::set3DSpread(float spread)
{
    CheckMainThread("AudioKitResult SoundChannelInstance::set3DSpread(float)");
    m_Buffer.spread = spread;
    if (m_KitChannel == nullptr)
    {
        m_Buffer.Set(ParameterBuffer::kSpread);
        return AUDIOKIT_OK;
    }
    m_Buffer.dirty &= ~ParameterBuffer::kSpread;
    // Limited in the same way: 400 is sent as 360, and a negative spread as 0.
    return Report(SoundChannelDetail::Kit().set3DSpread(m_KitChannel, std::clamp(spread, 0.0f, 360.0f)), __LINE__,
        "m_KitChannel->set3DSpread(spread)");
}

AudioKitResult SoundChannelInstance::setChannelGroup(AudioKitChannelGroup* group)
{
    CheckMainThread("AudioKitResult SoundChannelInstance::setChannelGroup(AudioKitChannelGroup *)");
    // Held as a plain pointer with no ownership, so a group given to a deferred channel has to
    // stay alive until the buffer is applied.
    m_Buffer.group = group;
    if (m_KitChannel == nullptr)
    {
        m_Buffer.Set(ParameterBuffer::kGroup);
        return AUDIOKIT_OK;
    }
    m_Buffer.dirty &= ~ParameterBuffer::kGroup;
    return Report(SoundChannelDetail::Kit().setChannelGroup(m_KitChannel, group), __LINE__, "m_KitChannel->setChannelGroup(group)");
}

AudioKitResult SoundChannelInstance::setDelay(AudioKitDelayType type, unsigned int hi, unsigned int lo)
{
    CheckMainThread("AudioKitResult SoundChannelInstance::setDelay(AudioKitDelayType, unsigned int, unsigned int)");
    // The type is both an array index and a shift count below, so it must be checked before either
    // use.
    if (type < 0 || type >= AUDIOKIT_DELAYTYPE_MAX)
        return AUDIOKIT_ERR_INVALID_PARAM;
    m_Buffer.delayHi[type] = hi;
    m_Buffer.delayLo[type] = lo;
    // Each delay type has one flag for its high word and one for its low word. Type 2 gives bits 7
    // + 2 = 9 and 11 + 2 = 13. The two runs hold four types each; a fifth would make the high run
    // overlap the low one.
    const uint32_t flags = (ParameterBuffer::kDelayHiFirst << type) | (ParameterBuffer::kDelayLoFirst << type);
    if (m_KitChannel == nullptr)
    {
        m_Buffer.Set(flags);
        return AUDIOKIT_OK;
    }
    m_Buffer.dirty &= ~flags;
    return Report(SoundChannelDetail::Kit().setDelay(m_KitChannel, type, hi, lo), __LINE__, "m_KitChannel->setDelay(delaytype, delayhi, delaylo)");
}

AudioKitResult SoundChannelInstance::setMute(bool mute)
{
    CheckMainThread("AudioKitResult SoundChannelInstance::setMute(bool)");
    m_Buffer.mute = mute;
    if (m_KitChannel == nullptr)
    {
        m_Buffer.Set(ParameterBuffer::kMute);
        return AUDIOKIT_OK;
    }
    m_Buffer.dirty &= ~ParameterBuffer::kMute;
    return Report(SoundChannelDetail::Kit().setMute(m_KitChannel, mute), __LINE__, "m_KitChannel->setMute(mute)");
}

AudioKitResult SoundChannelInstance::setPan(float pan)
{
    CheckMainThread("AudioKitResult SoundChannelInstance::setPan(float)");
    m_Buffer.pan = pan;
    if (m_KitChannel == nullptr)
    {
        m_Buffer.Set(ParameterBuffer::kPan);
        return AUDIOKIT_OK;
    }
    m_Buffer.dirty &= ~ParameterBuffer::kPan;
    return Report(SoundChannelDetail::Kit().setPan(m_KitChannel, pan), __LINE__, "m_KitChannel->setPan(pan)");
}

AudioKitResult SoundChannelInstance::setPriority(int priority)
{
    CheckMainThread("AudioKitResult SoundChannelInstance::setPriority(int)");
    m_Buffer.priority = priority;
    if (m_KitChannel == nullptr)
    {
        m_Buffer.Set(ParameterBuffer::kPriority);
        return AUDIOKIT_OK;
    }
    m_Buffer.dirty &= ~ParameterBuffer::kPriority;
    return Report(SoundChannelDetail::Kit().setPriority(m_KitChannel, priority), __LINE__, "m_KitChannel->setPriority(priority)");
}

AudioKitResult SoundChannelInstance::setReverbProperties(const AudioKitReverbChannelProperties* properties)
{
    CheckMainThread("AudioKitResult SoundChannelInstance::setReverbProperties(const AudioKitReverbChannelProperties *)");
    if (properties != nullptr)
        m_Buffer.reverb = *properties;
    if (m_KitChannel == nullptr)
    {
        m_Buffer.Set(ParameterBuffer::kReverb);
        return AUDIOKIT_OK;
    }
    m_Buffer.dirty &= ~ParameterBuffer::kReverb;
    return Report(SoundChannelDetail::Kit().setReverbProperties(m_KitChannel, properties), __LINE__,
        "m_KitChannel->setReverbProperties(reverbproperties)");
}

AudioKitResult SoundChannelInstance::SetLoop(bool loop)
{
    CheckMainThread("AudioKitResult SoundChannelInstance::SetLoop(bool)");
    m_Buffer.loop = loop;
    if (m_KitChannel == nullptr)
    {
        m_Buffer.Set(ParameterBuffer::kLoop);
        return AUDIOKIT_OK;
    }
    m_Buffer.dirty &= ~ParameterBuffer::kLoop;
    return Report(SoundChannelDetail::Kit().setMode(m_KitChannel, loop ? AUDIOKIT_LOOP_NORMAL : AUDIOKIT_LOOP_OFF), __LINE__,
        "m_KitChannel->setMode(loop ? AUDIOKIT_LOOP_NORMAL : AUDIOKIT_LOOP_OFF)");
}

AudioKitResult SoundChannelInstance::SetPositionPCM(unsigned int samples)
{
    CheckMainThread("AudioKitResult SoundChannelInstance::SetPositionPCM(unsigned int)");
    // Stored before the kit is asked, because Update sends the value from the buffer when it
    // retries.
    m_Buffer.positionPCM = samples;
    if (m_KitChannel == nullptr)
    {
        m_Buffer.Set(ParameterBuffer::kPositionPCM);
        return AUDIOKIT_OK;
    }
    m_Buffer.dirty &= ~ParameterBuffer::kPositionPCM;
    const AudioKitResult result = SoundChannelDetail::Kit().setPosition(m_KitChannel, samples, AUDIOKIT_TIMEUNIT_PCM);
    if (result == AUDIOKIT_ERR_NOTREADY)
        m_Buffer.Set(ParameterBuffer::kPositionPCM); // a stream still buffering: Update retries
    else if (result != AUDIOKIT_OK)
        Report(result, __LINE__, "result");
    // The wait follows the latest attempt: not ready starts it or keeps it going, while success or
    // another error ends a wait left by an earlier call.
    SetAwaitingPosition(result == AUDIOKIT_ERR_NOTREADY);
    // Callers get OK even when the kit did not take the position: a not-ready stream is retried,
    // and other errors have already been reported above.
    return AUDIOKIT_OK;
}

// ---- getters -------------------------------------------------------------------------------

AudioKitResult SoundChannelInstance::getDelay(AudioKitDelayType type, unsigned int* hi, unsigned int* lo)
{
    CheckMainThread("AudioKitResult SoundChannelInstance::getDelay(AudioKitDelayType, unsigned int *, unsigned int *)");
    if (type < 0 || type >= AUDIOKIT_DELAYTYPE_MAX)
        return AUDIOKIT_ERR_INVALID_PARAM;
    // Answered from the buffer alone, attached or not, since setDelay stores the words in both
    // cases. Either pointer may be null when only one word is wanted.
    if (hi != nullptr)
        *hi = m_Buffer.delayHi[type];
    if (lo != nullptr)
        *lo = m_Buffer.delayLo[type];
    return AUDIOKIT_OK;
}

AudioKitResult SoundChannelInstance::getReverbProperties(AudioKitReverbChannelProperties* properties)
{
    CheckMainThread("AudioKitResult SoundChannelInstance::getReverbProperties(AudioKitReverbChannelProperties *)");
    // The buffered values are written first and are the whole answer for a deferred channel. With
    // a kit channel, the same struct then goes to the kit to be filled.
    if (properties != nullptr)
        *properties = m_Buffer.reverb;
    if (m_KitChannel == nullptr)
        return AUDIOKIT_OK;
    return Report(SoundChannelDetail::Kit().getReverbProperties(m_KitChannel, properties), __LINE__,
        "m_KitChannel->getReverbProperties(reverbproperties)");
}

AudioKitResult SoundChannelInstance::isPlaying(bool* playing)
{
    CheckMainThread("AudioKitResult SoundChannelInstance::isPlaying(bool *)");
    // A deferred channel counts as not playing, so false does not prove that the sound has ended;
    // it may not have started yet.
    if (m_KitChannel == nullptr)
    {
        if (playing != nullptr)
            *playing = false;
        return AUDIOKIT_OK;
    }
    return Report(SoundChannelDetail::Kit().isPlaying(m_KitChannel, playing), __LINE__, "m_KitChannel->isPlaying(playing)");
}

AudioKitResult SoundChannelInstance::isVirtual(bool* isVirtual)
{
    CheckMainThread("AudioKitResult SoundChannelInstance::isVirtual(bool *)");
    // With no kit channel nothing can be heard, so a deferred channel answers true here and false
    // in isPlaying.
    if (m_KitChannel == nullptr)
    {
        if (isVirtual != nullptr)
            *isVirtual = true;
        return AUDIOKIT_OK;
    }
    return Report(SoundChannelDetail::Kit().isVirtual(m_KitChannel, isVirtual), __LINE__, "m_KitChannel->isVirtual(isVirtual)");
}

AudioKitResult SoundChannelInstance::GetPositionPCM(unsigned int* position)
{
    CheckMainThread("AudioKitResult SoundChannelInstance::GetPositionPCM(unsigned int *)");
    // Before attaching, the answer is the position asked for, or 0 if none was set; afterwards it
    // is the kit's current position.
    if (m_KitChannel == nullptr)
    {
        if (position != nullptr)
            *position = m_Buffer.positionPCM;
        return AUDIOKIT_OK;
    }
    return Report(SoundChannelDetail::Kit().getPosition(m_KitChannel, position, AUDIOKIT_TIMEUNIT_PCM), __LINE__,
        "m_KitChannel->getPosition(position_pcm, AUDIOKIT_TIMEUNIT_PCM)");
}

// ---- attaching and composed values ---------------------------------------------------------

void SoundChannelInstance::SetKitChannel(AudioKitChannel* channel)
{
    CheckMainThread("void SoundChannelInstance::SetKitChannel(AudioKitChannel *)");
    m_KitChannel = channel;
    // With null stored, the setters go back to recording values, and the next attached channel
    // receives them.
    if (channel == nullptr)
        return;
    AudioKitCalls& kit = SoundChannelDetail::Kit();
    // Set before the callback, because KitChannelCallback finds the instance through the user data
    // and does nothing when there is no owner.
    Report(kit.setUserData(channel, &m_UserData), __LINE__, "kitchannel->setUserData(&m_UserData)");
    Report(kit.setCallback(channel, &KitChannelCallback), __LINE__, "kitchannel->setCallback(KitChannelCallback)");
    // Must be read before the buffer is applied: UpdatePitch multiplies by this base and
    // overwrites the channel's frequency, so reading it later would take an already scaled value
    // as the base.
    Report(kit.getFrequency(channel, &m_BaseFrequency), __LINE__, "kitchannel->getFrequency(&m_BaseFrequency)");
    ApplyBufferedParameters();
}

void SoundChannelInstance::ApplyBufferedParameters()
{
    CheckMainThread("void SoundChannelInstance::ApplyBufferedParameters()");
    if (m_KitChannel == nullptr)
        return;
    m_Buffer.Apply(m_KitChannel);
    // Once no position is flagged, Update has nothing left to retry, so the manager's count has to
    // come down too.
    if (!m_Buffer.IsDirty(ParameterBuffer::kPositionPCM))
        SetAwaitingPosition(false);
    // These three values are not in the buffer and have no dirty flags, so they are sent on each
    // call. Pause state goes last, so that a channel still paused gets its other settings before
    // it may run.
    UpdateVolume();
    UpdatePitch();
    UpdatePauseState();
}

void SoundChannelInstance::ParameterBuffer::Apply(AudioKitChannel* channel)
{
    // A cheap way out when nothing was recorded. Direct setters clear single flags but not this
    // one, so it can be true with no flag left; the tests below then simply find nothing.
    if (!anyDirty)
        return;
    anyDirty = false;
    AudioKitCalls& kit = SoundChannelDetail::Kit();
    // Tests and clears a flag in one step. The flag goes before the kit call is made, so a value
    // the kit rejects is reported but not sent again by the next Apply.
    auto take = [this](uint32_t flag) {
        const bool was = (dirty & flag) != 0;
        dirty &= ~flag;
        return was;
    };
    if (take(kMute))
        CHANNEL_KIT_CHECK(kit.setMute(channel, mute), "channel->setMute(mute)");
    if (take(kLoop))
        kit.setMode(channel, loop ? AUDIOKIT_LOOP_NORMAL : AUDIOKIT_LOOP_OFF);
    if (IsDirty(kPositionPCM))
    {
        const AudioKitResult result = kit.setPosition(channel, positionPCM, AUDIOKIT_TIMEUNIT_PCM);
        CHANNEL_KIT_CHECK(result, "channel->setPosition(position_pcm, AUDIOKIT_TIMEUNIT_PCM)");
        dirty &= ~kPositionPCM;
    }
    if (take(kGroup))
        CHANNEL_KIT_CHECK(kit.setChannelGroup(channel, group), "channel->setChannelGroup(group)");
    if (take(kPriority))
        CHANNEL_KIT_CHECK(kit.setPriority(channel, priority), "channel->setPriority(priority)");
    if (take(kReverb))
        CHANNEL_KIT_CHECK(kit.setReverbProperties(channel, &reverb), "channel->setReverbProperties(&reverbproperties)");
    // Indexed by delay type. Entry 0 is null because the loop below starts after that type and
    // never reads it.
    static const char* const kDelayTexts[AUDIOKIT_DELAYTYPE_MAX] = {nullptr,
        "channel->setDelay(AUDIOKIT_DELAYTYPE_DSPCLOCK_START, delayhi[AUDIOKIT_DELAYTYPE_DSPCLOCK_START], delaylo[AUDIOKIT_DELAYTYPE_DSPCLOCK_START])",
        "channel->setDelay(AUDIOKIT_DELAYTYPE_DSPCLOCK_END, delayhi[AUDIOKIT_DELAYTYPE_DSPCLOCK_END], delaylo[AUDIOKIT_DELAYTYPE_DSPCLOCK_END])",
        "channel->setDelay(AUDIOKIT_DELAYTYPE_DSPCLOCK_PAUSE, delayhi[AUDIOKIT_DELAYTYPE_DSPCLOCK_PAUSE], delaylo[AUDIOKIT_DELAYTYPE_DSPCLOCK_PAUSE])"};
    // A delay of the end-in-milliseconds kind is never applied from the buffer.
    for (int type = AUDIOKIT_DELAYTYPE_DSPCLOCK_START; type < AUDIOKIT_DELAYTYPE_MAX; ++type)
    {
        // One kit call carries both words, so either flag is enough to send the pair, and both are
        // cleared together. For type 3 these are bits 10 and 14.
        const uint32_t flags = (kDelayHiFirst << type) | (kDelayLoFirst << type);
        if ((dirty & flags) == 0)
            continue;
        dirty &= ~flags;
        CHANNEL_KIT_CHECK(kit.setDelay(channel, static_cast<AudioKitDelayType>(type), delayHi[type], delayLo[type]), kDelayTexts[type]);
    }
    if (take(kPan))
        CHANNEL_KIT_CHECK(kit.setPan(channel, pan), "channel->setPan(pan)");
    if (IsDirty(kPosition))
    {
        dirty &= ~(kPosition | kVelocity);
        CHANNEL_KIT_CHECK(kit.set3DAttributes(channel, &position, &velocity), "channel->set3DAttributes(&pos, &vel)");
    }
    // set3DMinMaxDistance raises both distance flags together, so testing one of them is enough.
    if (IsDirty(kMinDistance))
    {
        dirty &= ~(kMinDistance | kMaxDistance);
        // As stored: the direct setter's clamping does not apply to buffered distances.
        CHANNEL_KIT_CHECK(kit.set3DMinMaxDistance(channel, minDistance, maxDistance), "channel->set3DMinMaxDistance(minDist, maxDist)");
    }
    // Pan level and spread also go out as stored, since their range limits sit in the direct
    // setters.
    if (take(kPanLevel))
        CHANNEL_KIT_CHECK(kit.set3DPanLevel(channel, panLevel), "channel->set3DPanLevel(panlevel)");
    if (take(kSpread))
        CHANNEL_KIT_CHECK(kit.set3DSpread(channel, spread), "channel->set3DSpread(spread)");
}

void SoundChannelInstance::UpdateVolume()
{
    CheckMainThread("void SoundChannelInstance::UpdateVolume()");
    if (m_KitChannel == nullptr)
        return;
    // The one-shot factor counts only for one-shot channels: volume 0.5 with one-shot volume 0.5
    // sends 0.25, while an ordinary channel sends 0.5. The factors are plain public fields, so
    // changing one has no effect on an attached channel until this method runs.
    const float mixVolume = m_OneShot ? m_Volume * m_OneShotVolume : m_Volume;
    Report(SoundChannelDetail::Kit().setVolume(m_KitChannel, mixVolume), __LINE__, "m_KitChannel->setVolume(mixVolume)");
}

void SoundChannelInstance::UpdatePitch()
{
    CheckMainThread("void SoundChannelInstance::UpdatePitch()");
    if (m_KitChannel == nullptr)
        return;
    // Pitch and Doppler are ratios on the sound's own frequency: a base of 44100 with pitch 1.5
    // and Doppler 1 sends 66150. Starting from the stored base each time keeps repeated calls from
    // compounding.
    Report(SoundChannelDetail::Kit().setFrequency(m_KitChannel, m_Pitch * m_DopplerPitch * m_BaseFrequency), __LINE__,
        "m_KitChannel->setFrequency(m_Pitch * m_DopplerPitch * m_BaseFrequency)");
}

void SoundChannelInstance::UpdatePauseState()
{
    CheckMainThread("void SoundChannelInstance::UpdatePauseState()");
    if (m_KitChannel == nullptr)
        return;
    // Nothing is lost by returning early while deferred: m_Paused keeps the state, and
    // ApplyBufferedParameters sends it after attaching.
    Report(SoundChannelDetail::Kit().setPaused(m_KitChannel, m_Paused), __LINE__, "m_KitChannel->setPaused(paused)");
}

void SoundChannelInstance::Stop()
{
    CheckMainThread("void SoundChannelInstance::Stop()");
    // Without a kit channel no end callback will come, so the instance has to destroy itself. In
    // both cases callers must treat the instance as gone once Stop returns.
    if (m_KitChannel == nullptr)
    {
        Destroy();
        return;
    }
    // The kit delivers the end callback (which destroys this) before stop returns.
    Report(SoundChannelDetail::Kit().stop(m_KitChannel), __LINE__, "m_KitChannel->stop()");
}

void SoundChannelInstance::Update()
{
    // Deferred channels are skipped even with a position flagged, because ApplyBufferedParameters
    // delivers that one on attaching.
    if (m_KitChannel == nullptr || !m_Buffer.IsDirty(ParameterBuffer::kPositionPCM))
        return;
    // A refusal is expected while a stream buffers, so it is not reported; the flag stays set and
    // the next Update tries again.
    if (SoundChannelDetail::Kit().setPosition(m_KitChannel, m_Buffer.positionPCM, AUDIOKIT_TIMEUNIT_PCM) == AUDIOKIT_OK)
    {
        m_Buffer.dirty &= ~ParameterBuffer::kPositionPCM;
        SetAwaitingPosition(false);
    }
}

void SoundChannelInstance::SetAwaitingPosition(bool awaiting)
{
    // Only a real change reaches the manager, which keeps its count exact: true, true, false sends
    // +1, nothing, -1. Repeated calls, such as the one in the destructor, are therefore harmless.
    if (awaiting == m_AwaitingPosition)
        return;
    m_AwaitingPosition = awaiting;
    if (SoundManager* manager = GetSoundManager())
        manager->AddChannelAwaitingPosition(awaiting ? 1 : -1);
}

void SoundChannelInstance::ReapplyConeOrientation(int key)
{
    // Reads the cone orientation and writes the same value back, once for each change of key. The
    // stored key starts at 0, so passing 0 to a new instance does nothing.
    if (key != m_ConeReapplyKey && m_KitChannel != nullptr)
    {
        AudioKitVector vec{};
        AudioKitCalls& kit = SoundChannelDetail::Kit();
        Report(kit.get3DConeOrientation(m_KitChannel, &vec), __LINE__, "m_KitChannel->get3DConeOrientation(&vec)");
        Report(kit.set3DConeOrientation(m_KitChannel, &vec), __LINE__, "m_KitChannel->set3DConeOrientation(&vec)");
    }
    // Recorded even when no kit channel is attached, so a channel attached later under the same
    // key is not treated again.
    m_ConeReapplyKey = key;
}

AudioKitResult SoundChannelInstance::KitChannelCallback(AudioKitChannel* channel, AudioKitChannelCallbackType type, void*, void*)
{
    CheckMainThread("static AudioKitResult SoundChannelInstance::KitChannelCallback(AudioKitChannel *, AudioKitChannelCallbackType, void *, void *)");
    AudioKitCalls& kit = SoundChannelDetail::Kit();
    void* userData = nullptr;
    CHANNEL_KIT_CHECK(kit.getUserData(channel, &userData), "kitchannel->getUserData((void**)&userData)");
    SoundChannelInstance* owner = SoundUserDataGeneric::GetOwner<SoundChannelInstance>(userData);
    // Only the end of a channel that still has an owner matters; other callback types are
    // acknowledged and ignored.
    if (owner == nullptr || type != AUDIOKIT_CHANNEL_CALLBACKTYPE_END)
        return AUDIOKIT_OK;
    // The user data points into the instance about to be freed, so the kit must let go of it
    // first. A further callback on this channel then finds no owner and returns early.
    CHANNEL_KIT_CHECK(kit.setUserData(channel, nullptr), "kitchannel->setUserData(NULL)");
    owner->Destroy();
    return AUDIOKIT_OK;
}
