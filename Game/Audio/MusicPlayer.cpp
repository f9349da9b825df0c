/*
 * Music runs on two channels, so that one can fade out while the other starts. Update and the
 * level entry handler both go through SwitchTo, which runs at most one switch routine at a time.
 * The routine exchanges current and next only after both channels have come to rest. Channels are
 * started through SetChannelPlaying, which applies the music switch.
 */
#include "Game/Audio/MusicPlayer.h"

#include <cmath>

#include "Game/Audio/AudioCueManager.h"
#include "Game/Scenes/LevelGroup.h"
#include "Game/Util/LiveObjects.h"
#include "Game/Util/PersistentObjects.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Platform/ManagedRuntime/Enumerator.h"

namespace Brelloq
{
namespace
{
// Runs one change of track from start to swap. The two channels are held in locals, so the routine
// works on the same pair across its waits.
mr::Enumerator SwitchRoutine(mr::Ref<MusicPlayer> player, mr::Ref<SoundEntry> music)
{
    // A fade may still be running, for example from the music switch, and must end before a
    // channel gets a new entry.
    while (player->IsAnyChannelBusy())
        co_yield nullptr;
    mr::Ref<AudioChannel> current = player->current;
    mr::Ref<AudioChannel> next = player->next;
    if (!IsLive(current->get_Clip()))
    {
        // The first track: no swap.
        current->AssignEntry(music, true);
        // With music switched off this leaves the channel silent but holding its entry, so that
        // switching music on later can start it.
        MusicPlayer::SetChannelPlaying(current, true);
        while (current->IsPlayerRunning())
            co_yield nullptr;
        co_return;
    }
    // Identity of the entry object decides. The same entry means a loop restart: the old channel
    // is stopped and the new one started without a wait between, so the two overlap. A different
    // entry waits for the old channel first.
    const bool same = music.ObjectStart() == current->get_Entry().ObjectStart();
    next->AssignEntry(music, !same);
    MusicPlayer::SetChannelPlaying(current, false);
    if (!same)
    {
        // A new track starts once the old one has faded out.
        while (current->IsPlayerRunning())
            co_yield nullptr;
    }
    MusicPlayer::SetChannelPlaying(next, true);
    while (player->IsAnyChannelBusy())
        co_yield nullptr;
    // Must come before the swap or use the local, as here: the speed wanted is that of the channel
    // that has just faded out.
    player->ApplyFadeSpeed(current->FaderSpeed());
    player->current = next;
    player->next = current;
}
} // namespace

void MusicPlayer::Awake()
{
    PersistentObjects::Keep(get_gameObject());
    // The child behaviours are initialized before the channels are built from the holders. The
    // argument false leaves out inactive objects.
    mr::Array<mr::Ref<GameBehaviourBase>> behaviours = GetComponentsInChildren<GameBehaviourBase>(false);
    const int32_t count = behaviours ? behaviours.get_Length() : 0;
    for (int32_t i = 0; i < count; ++i)
        if (mr::Ref<GameBehaviourBase> behaviour = behaviours[i].Get())
            behaviour->Initialize();
    const int32_t holders = channelHolders ? channelHolders.get_Length() : 0;
    if (holders >= 2)
    {
        current = AudioChannel::Create(channelHolders[0].Get());
        next = AudioChannel::Create(channelHolders[1].Get());
    }
    if (!current || !next)
    {
        // Both are cleared even if only one failed, so the other methods need to test current
        // alone to know that there are no channels.
        current = next = nullptr;
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"MusicPlayer: two channel holders are needed; the music stays silent"_ms),
            OndrelEngine::LogContextRef(this));
    }
    else
    {
        channels = mr::Array<mr::Ref<AudioChannel>>::New(2);
        channels[0] = current;
        channels[1] = next;
        current->SetPriority(0);
        next->SetPriority(0);
    }
    // Both handlers are kept in fields because OnDestroy has to remove the same objects that were
    // added here.
    entryHandler = mr::New<SceneEntry::Handler>(mr::Bind<&MusicPlayer::OnCurrentEntryChanged>(mr::Ref<MusicPlayer>(this)));
    SceneEntry::add_CurrentChanged(entryHandler);
    loopHandler = mr::New<System::Action<bool>>(mr::Bind<&MusicPlayer::OnLoopEnabledChanged>(mr::Ref<MusicPlayer>(this)));
    AudioCueManager::S().loopEnabled->AddListenerSilent(loopHandler);
}

void MusicPlayer::OnDestroy()
{
    if (entryHandler)
        SceneEntry::remove_CurrentChanged(entryHandler);
    if (loopHandler)
        AudioCueManager::S().loopEnabled->RemoveListener(loopHandler);
}

void MusicPlayer::Update()
{
    if (IsSwitching() || !current)
        return;
    // With fadeTime 2 and a clip of 120 seconds the restart begins once the position passes 117.9.
    // The test for a running switch above keeps later frames from asking again until the channels
    // are swapped.
    if (current->IsPlaying() && fadeTime + 0.1f > current->ClipLength() - current->get_Time())
        SwitchTo(current->get_Entry());
}

void MusicPlayer::OnCurrentEntryChanged(mr::Ref<SceneEntry> entry)
{
    if (!entry || !current)
        return;
    mr::Ref<SoundEntry> music = LevelGroup::ThemeEntry(entry->chapter);
    if (!music)
    {
        if (!reportedNoMusic)
        {
            reportedNoMusic = true;
            OndrelEngine::Debug::LogWarning(mr::Ref<mr::Object>(u"MusicPlayer: the chapter has no music; the current track plays on"_ms),
                OndrelEngine::LogContextRef(this));
        }
        return;
    }
    // Moving between levels that share a theme entry lets the track play on instead of restarting
    // it.
    if (music.ObjectStart() == current->get_Entry().ObjectStart())
        return;
    SwitchTo(music);
}

void MusicPlayer::OnLoopEnabledChanged(bool enabled)
{
    // Switching on starts current alone. Switching off stops both, since during a switch next may
    // be sounding as well.
    if (enabled)
        SetChannelPlaying(current, true);
    else
    {
        SetChannelPlaying(current, false);
        SetChannelPlaying(next, false);
    }
}

void MusicPlayer::SwitchTo(mr::Ref<SoundEntry> music)
{
    if (IsSwitching() || !current || !music)
        return;
    switchTask = mr::New<Task>(SwitchRoutine(mr::Ref<MusicPlayer>(this), music), true, true);
}

void MusicPlayer::SetChannelPlaying(mr::Ref<AudioChannel> channel, bool on)
{
    if (!channel || !channel->flag)
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"MusicPlayer: no channel to play on"_ms));
        return;
    }
    // The condition applies to starting only; a stop always goes through. A start that is refused
    // reaches the channel as a stop.
    if (on)
        on = AudioCueManager::S().loopEnabled->get_Value() && IsLive(channel->get_Clip());
    channel->SetPlaying(on);
}

bool MusicPlayer::IsAnyChannelBusy()
{
    return (current && current->IsPlayerRunning()) || (next && next->IsPlayerRunning());
}

void MusicPlayer::ApplyFadeSpeed(float speed)
{
    // A speed of 0.5 gives a lead time of 2 seconds. The reciprocal is tested too, because a tiny
    // speed such as 1e-39 is finite and above 0 while 1 divided by it overflows a float. NaN fails
    // the first test.
    if (std::isfinite(speed) && speed > 0.0f && std::isfinite(1.0f / speed))
    {
        fadeTime = 1.0f / speed;
        return;
    }
    if (!reportedFadeSpeed)
    {
        reportedFadeSpeed = true;
        OndrelEngine::Debug::LogWarning(mr::Ref<mr::Object>(u"MusicPlayer: a fader speed that is not above 0 keeps the lead time"_ms),
            OndrelEngine::LogContextRef(this));
    }
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::MusicPlayer, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "MusicPlayer");
    // No method here assigns the holders, so they have to come from stored data. The fields marked
    // NonSerialized are state that Awake and the later calls build anew in each run.
    MR_FIELD(c, channelHolders, mr::Public);
    MR_FIELD(c, fadeTime, mr::Public);
    MR_FIELD(c, settingA, mr::Public);
    MR_FIELD(c, settingB, mr::Public);
    MR_FIELD(c, current, mr::Private).NonSerialized();
    MR_FIELD(c, next, mr::Private).NonSerialized();
    MR_FIELD(c, channels, mr::Private).NonSerialized();
    MR_FIELD(c, switchTask, mr::Private).NonSerialized();
    MR_FIELD(c, entryHandler, mr::Private).NonSerialized();
    MR_FIELD(c, loopHandler, mr::Private).NonSerialized();
    MR_FIELD(c, reportedFadeSpeed, mr::Private).NonSerialized();
    MR_FIELD(c, reportedNoMusic, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
    MR_METHOD(c, Awake, mr::Private);
    MR_METHOD(c, OnDestroy, mr::Private);
    MR_METHOD(c, Update, mr::Private);
    MR_METHOD(c, OnCurrentEntryChanged, mr::Public);
    MR_METHOD(c, OnLoopEnabledChanged, mr::Public);
    MR_METHOD(c, SwitchTo, mr::Public);
    MR_STATIC_METHOD(c, SetChannelPlaying, mr::Public);
    MR_METHOD(c, IsAnyChannelBusy, mr::Public);
    MR_METHOD(c, ApplyFadeSpeed, mr::Public);
}
