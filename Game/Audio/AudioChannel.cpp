/*
 * Gathers the parts of one music channel from a holder object and forwards calls to them. Create
 * finds the parts, AssignEntry loads a sound into the source and fader, and SetPlaying switches
 * the player. The calls that reach a part test first that it is live, so after the holder is
 * destroyed they do nothing or answer 0, false or null.
 */
#include "Game/Audio/AudioChannel.h"

#include <cmath>

#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Random.h"

namespace Brelloq
{
mr::Ref<AudioChannel> AudioChannel::Create(mr::Ref<OndrelEngine::Component> component)
{
    if (!IsLive(component))
        return nullptr;
    mr::Ref<AudioChannel> channel = mr::New<AudioChannel>();
    mr::Ref<OndrelEngine::GameObject> holder = component->get_gameObject();
    channel->source = component->GetComponent<OndrelEngine::AudioSource>();
    channel->fader = component->GetComponent<FloatTweenBehaviour>();
    mr::Array<mr::Ref<GameBehaviourBase>> behaviours = holder->GetComponents<GameBehaviourBase>();
    const int32_t count = behaviours ? behaviours.get_Length() : 0;
    // Compares object identity to pass over the fader, which is itself a game behaviour and would
    // otherwise be taken when it comes first.
    for (int32_t i = 0; i < count && !channel->player; ++i)
        if (behaviours[i].Get().ObjectStart() != channel->fader.ObjectStart())
            channel->player = behaviours[i].Get();
    // The player stays null when there is no fader either; SetPlaying then has no effect.
    if (!channel->player)
        channel->player = channel->fader;
    channel->flag = true;
    return channel;
}

float AudioChannel::RandomStart(float length)
{
    // Written as a negation so that a NaN length also gives 0.
    if (!(length > 0.0f))
        return 0.0f;
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        const float time = OndrelEngine::Random::Range(0.0f, length);
        if (time < length)
            return time;
    }
    // Reached only when four draws in a row gave the length itself. It answers the largest float
    // below it, about 9.999999 for a length of 10.
    return std::nextafter(length, 0.0f);
}

void AudioChannel::AssignEntry(mr::Ref<SoundEntry> assigned, bool randomStart)
{
    // Stored before the checks: assigning null clears the entry but leaves the source's clip and
    // position as they were.
    entry = assigned;
    if (!assigned || !IsLive(source))
        return;
    source->set_clip(assigned->get_Clip());
    // Sets only the fade's target; nothing here starts the fade.
    if (IsLive(fader))
        fader->to = assigned->get_Volume();
    mr::Ref<OndrelEngine::AudioClip> clip = source->get_clip();
    // The position belongs to the clip, so it is set after the clip and left alone when there is
    // none.
    if (IsLive(clip))
        source->set_time(randomStart ? RandomStart(clip->get_length()) : 0.0f);
}

void AudioChannel::SetPlaying(bool on)
{
    if (IsLive(player))
        player->set_State(on);
}

bool AudioChannel::IsPlayerRunning()
{
    return IsLive(player) && player->get_IsRunning();
}

bool AudioChannel::IsPlaying()
{
    return IsLive(source) && source->get_isPlaying();
}

mr::Ref<OndrelEngine::AudioClip> AudioChannel::get_Clip()
{
    return IsLive(source) ? source->get_clip() : nullptr;
}

void AudioChannel::set_Clip(mr::Ref<OndrelEngine::AudioClip> value)
{
    if (IsLive(source))
        source->set_clip(value);
}

float AudioChannel::get_Time()
{
    return IsLive(source) ? source->get_time() : 0.0f;
}

void AudioChannel::set_Time(float value)
{
    if (IsLive(source))
        source->set_time(value);
}

float AudioChannel::ClipLength()
{
    mr::Ref<OndrelEngine::AudioClip> clip = get_Clip();
    return IsLive(clip) ? clip->get_length() : 0.0f;
}

void AudioChannel::SetPriority(int32_t priority)
{
    if (IsLive(source))
        source->set_priority(priority);
}

float AudioChannel::FaderSpeed()
{
    return IsLive(fader) ? fader->speed : 0.0f;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::AudioChannel, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AudioChannel");
    MR_FIELD(c, player, mr::Public);
    MR_FIELD(c, source, mr::Public);
    MR_FIELD(c, fader, mr::Public);
    MR_FIELD(c, entry, mr::Private);
    MR_FIELD(c, flag, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, Create, mr::Public);
    MR_PROPERTY(c, Entry);
    MR_PROPERTY(c, Flag);
    MR_METHOD(c, AssignEntry, mr::Public);
    MR_METHOD(c, SetPlaying, mr::Public);
    MR_METHOD(c, IsPlayerRunning, mr::Public);
    MR_METHOD(c, IsPlaying, mr::Public);
    MR_PROPERTY(c, Clip);
    MR_PROPERTY(c, Time);
    MR_METHOD(c, ClipLength, mr::Public);
    MR_METHOD(c, SetPriority, mr::Public);
    MR_METHOD(c, FaderSpeed, mr::Public);
    MR_STATIC_METHOD(c, RandomStart, mr::Public);
}
